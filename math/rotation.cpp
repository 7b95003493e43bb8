/*
 * Multiplies 3 x 3 matrices, vectors and quaternions, builds rotations from Euler angles and
 * interpolates between two quaternions. The functions keep no state and return new values, so an
 * argument may also be the target of the assignment. The Double variants widen their operands
 * before multiplying and round once per output element, while the others work on float operands.
 * Changing where a value is narrowed changes the result bits.
 */
#include "math/rotation.h"

#include <cmath>

namespace zalvern::math {

namespace {

// Sine and cosine are evaluated in double and rounded once; the float overloads could differ in
// the last bit.
float sinF(double x) { return static_cast<float>(std::sin(x)); }
float cosF(double x) { return static_cast<float>(std::cos(x)); }

}  // namespace

Mat3 matrixProduct(Mat3 const& a, Mat3 const& b) {
  Mat3 out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    }
  }
  return out;
}

Mat3 matrixProductDouble(Mat3 const& a, Mat3 const& b) {
  Mat3 out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Casting the left operand makes each whole product double, so the only rounding to float is
      // the one on the finished sum.
      double const sum = static_cast<double>(a[3 * i]) * b[j] +
                         static_cast<double>(a[3 * i + 1]) * b[3 + j] +
                         static_cast<double>(a[3 * i + 2]) * b[6 + j];
      out[3 * i + j] = static_cast<float>(sum);
    }
  }
  return out;
}

Vec3 vectorTimesMatrix(Vec3 const& v, Mat3 const& m) {
  Vec3 out{};
  for (int j = 0; j < 3; ++j) out[j] = v[0] * m[j] + v[1] * m[3 + j] + v[2] * m[6 + j];
  return out;
}

Vec3 vectorTimesMatrixDouble(Vec3 const& v, Mat3 const& m) {
  return vectorTimesMatrixXyz(v[0], v[1], v[2], m);
}

Vec3 vectorTimesMatrixXyz(float x, float y, float z, Mat3 const& m) {
  Vec3 out{};
  for (int j = 0; j < 3; ++j) {
    out[j] = static_cast<float>(static_cast<double>(x) * m[j] + static_cast<double>(y) * m[3 + j] +
                                static_cast<double>(z) * m[6 + j]);
  }
  return out;
}

Vec3 matrixTimesVectorDouble(Mat3 const& m, Vec3 const& v) {
  Vec3 out{};
  for (int i = 0; i < 3; ++i) {
    out[i] = static_cast<float>(static_cast<double>(m[3 * i]) * v[0] +
                                static_cast<double>(m[3 * i + 1]) * v[1] +
                                static_cast<double>(m[3 * i + 2]) * v[2]);
  }
  return out;
}

// Expects unit length and does not normalise; another length gives a matrix that is no pure
// rotation. For q = (0.7071, 0, 0, 0.7071), z2 is 1.4142, so w * z2 and z * z2 are both 1 and the
// rows become (0, -1, 0), (1, 0, 0), (0, 0, 1).
Mat3 quaternionToMatrix(Quat const& q) {
  float const w = q[0], x = q[1], y = q[2], z = q[3];
  float const x2 = x + x, y2 = y + y, z2 = z + z;
  return {1.0f - (y * y2 + z * z2), x * y2 - w * z2,          x * z2 + w * y2,
          x * y2 + w * z2,          1.0f - (x * x2 + z * z2), y * z2 - w * x2,
          x * z2 - w * y2,          y * z2 + w * x2,          1.0f - (x * x2 + y * y2)};
}

Quat quaternionProduct(Quat const& q1, Quat const& q2) {
  float const w1 = q1[0], x1 = q1[1], y1 = q1[2], z1 = q1[3];
  float const w2 = q2[0], x2 = q2[1], y2 = q2[2], z2 = q2[3];
  return {w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2,
          w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
          w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2,
          w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2};
}

Mat3 eulerToMatrix(float aboutX, float aboutY, float aboutZ) {
  float const sa = sinF(aboutX), ca = cosF(aboutX), sb = sinF(aboutY), cb = cosF(aboutY), sc = sinF(aboutZ),
              cc = cosF(aboutZ);
  return {cb * cc,                 -cb * sc,                sb,
          sa * sb * cc + ca * sc,  ca * cc - sa * sb * sc,  -cb * sa,
          sa * sc - ca * sb * cc,  sa * cc + ca * sb * sc,  ca * cb};
}

Mat3 eulerDegreesToMatrix(float aboutX, float aboutY, float aboutZ) {
  constexpr double toRadians = 0.017453292519943295;
  // The conversion runs in double and is narrowed before the sines are taken, so the angle is
  // rounded once here and its sine once more.
  return eulerToMatrix(static_cast<float>(aboutX * toRadians), static_cast<float>(aboutY * toRadians),
                       static_cast<float>(aboutZ * toRadians));
}

Mat3 eulerToMatrixZyx(float aboutX, float aboutY, float aboutZ) {
  float const sa = sinF(aboutX), ca = cosF(aboutX), sb = sinF(aboutY), cb = cosF(aboutY), sc = sinF(aboutZ),
              cc = cosF(aboutZ);
  // The written-out product; it equals the transpose of eulerToMatrix with all three angles
  // negated.
  return {cb * cc,  sa * sb * cc - ca * sc,  ca * sb * cc + sa * sc,
          cb * sc,  sa * sb * sc + ca * cc,  ca * sb * sc - sa * cc,
          -sb,      sa * cb,                 ca * cb};
}

// The parameters run z, y, x, the reverse of the matrix functions. Apart from rounding,
// quaternionToMatrix of the result is the matrix eulerToMatrixZyx gives for the same angles.
Quat eulerToQuaternion(float aboutZ, float aboutY, float aboutX) {
  double const ha = aboutZ / 2.0, hb = aboutY / 2.0, hc = aboutX / 2.0;
  float const sa = sinF(ha), ca = cosF(ha), sb = sinF(hb), cb = cosF(hb), sc = sinF(hc), cc = cosF(hc);
  return {ca * cb * cc + sa * sb * sc,
          ca * cb * sc - sa * sb * cc,
          sa * cb * sc + ca * sb * cc,
          sa * cb * cc - ca * sb * sc};
}

Quat slerpQuaternions(Quat const& q1, Quat const& q2, unsigned n) {
  // n = 64 gives s = 0.25 and r = 0.75. n is not clamped, so a value above 256 makes r negative
  // and extrapolates.
  float const s = static_cast<float>(n * 0.00390625);
  float const r = static_cast<float>(1.0 - s);
  float w1 = q1[0];
  float w2 = q2[0];
  float x2 = q2[1], y2 = q2[2], z2 = q2[3];

  // Step 1-2: the half angles of both rotations and their sines.
  float const a1 = (w1 > -1.0f && w1 < 1.0f) ? static_cast<float>(std::acos(static_cast<double>(w1))) : 0.0f;
  // The range test keeps acos from returning NaN for a scalar part slightly past 1. It also maps
  // exactly -1 to 0 instead of pi, so the sine is exactly 0 and the zero tests below recognise a
  // rotation without an axis. Unlike a1, a2 stays in double.
  double const a2 = (w2 > -1.0f && w2 < 1.0f) ? std::acos(static_cast<double>(w2)) : 0.0;
  float h = sinF(a1);
  float g = sinF(a2);

  // Step 3: the cosine of the angle between the two rotation axes.
  float t = static_cast<float>(static_cast<double>(q1[1]) * q2[1] + static_cast<double>(q1[2]) * q2[2] +
                               static_cast<double>(q1[3]) * q2[3]);
  // The vector parts have the lengths of these sines, so dividing by their product turns the dot
  // product into a cosine. With a zero sine there is no axis to compare and t keeps the plain dot
  // product.
  double const axisScale = static_cast<double>(h) * std::sin(a2);
  if (axisScale != 0.0) t = static_cast<float>(t / axisScale);

  // Steps 4-5: the interpolated scalar part.
  double scalar = 0.0;
  if (t >= 0.0f) {
    if (std::fabs(a2 - a1) > 1.5707963267948966) {
      // Negating a scalar part together with its sine stands for the negated quaternion, which is
      // the same rotation: the sine later divides the weight of that vector part and so reverses
      // it.
      if (w1 < 0.0f) { w1 = -w1; h = -h; }
      else { w2 = -w2; g = -g; }
    }
    scalar = static_cast<double>(r) * w1 + static_cast<double>(s) * w2;
  } else {
    t = -t;
    if (static_cast<double>(w1) * w2 < 0.0) {
      if (w1 >= 0.0f) { w2 = -w2; g = -g; }
      else { w1 = -w1; h = -h; }
      scalar = static_cast<double>(r) * w1 + static_cast<double>(s) * w2;
    } else {
      double halfAngle = 0.0;
      if (a1 + a2 <= 1.5707963705062866) {
        halfAngle = static_cast<double>(r) * a1 + static_cast<double>(s) * a2;
      } else {
        // Heads for the negated q2, whose half angle is pi - a2 and whose vector part is reversed
        // on the next line. With a1 = 1, a2 = 2 and s = 0.5 the half angle is about 1 + 0.5 *
        // 0.1416 = 1.0708.
        halfAngle = a1 + s * (3.1415927410125732 - a2 - a1);
        x2 = -x2; y2 = -y2; z2 = -z2;
      }
      scalar = std::cos(halfAngle);
    }
  }

  // Steps 6-8.
  float const w = static_cast<float>(scalar);
  float const e = static_cast<float>(std::acos(static_cast<double>(w)));
  float const angle = static_cast<float>(std::acos(static_cast<double>(t)));
  // Here w is 1, where the vector part vanishes, or rounding has pushed it outside -1..1 and acos
  // gave NaN.
  if (e == 0.0f || std::isnan(e)) return {w, 0.0f, 0.0f, 0.0f};

  // Neither rotation has an axis (both scalar parts are +1 or -1, e.g. the
  // identity and its negation): both are the identity rotation, and the
  // weights below would divide by zero.
  if (h == 0.0f && g == 0.0f) return {w < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f};

  // Step 9: the weights of the two vector parts.
  float const sinE = sinF(e);
  double k = 0.0;
  double l = 0.0;
  if (h == 0.0f) {
    // q1 has no axis, so k stays 0 and only q2 supplies a direction, its length growing with s.
    l = std::sin(angle * s) * (sinE / g) / std::sin(angle);
  } else if (g == 0.0f) {
    k = std::sin(r * angle) * (sinE / h) / std::sin(angle);
  } else if (angle > 0.10000000149011612) {
    float const p = static_cast<float>(std::sin(angle) / sinE);
    k = sinF(r * angle) / (h * p);
    l = static_cast<float>(std::sin(angle * s) / (g * p));
  } else {
    // For nearly parallel axes the sine of the angle approaches 0, so linear weights replace the
    // division by it. A NaN angle, from a t rounded just past 1, fails the comparison above and
    // also ends up here.
    l = static_cast<float>(sinE / g * s);
    k = sinE / h * r;
  }
  // Rounds l to float whichever branch set it, while k keeps the precision of its own branch.
  l = static_cast<float>(l);

  // Step 10.
  return {w, static_cast<float>(q1[1] * k + x2 * l), static_cast<float>(q1[2] * k + y2 * l),
          static_cast<float>(q1[3] * k + z2 * l)};
}

}  // namespace zalvern::math

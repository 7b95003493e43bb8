/*
 * Turns a SceneView into the numbers used for projecting and culling. makeViewTransform derives
 * the projection scales, gets the camera axes from lookRotation and the fixed-point distances from
 * toFixedDepth. frustumPlanes then takes that transform together with the same view, and
 * sphereOutsidePlanes tests spheres against the result. The functions share no state; intermediate
 * work is mostly in double and results are stored as float.
 */
#include "render/view/view_math.h"

#include <cmath>
#include <limits>

namespace zalvern::render {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

using Vec3d = std::array<double, 3>;

// Takes a camera-space vector to world space, since the matrix columns are the camera axes.
Vec3d rotateColumn(Rotation const& m, double x, double y, double z) {
  return {m[0] * x + m[1] * y + m[2] * z, m[3] * x + m[4] * y + m[5] * z, m[6] * x + m[7] * y + m[8] * z};
}

Vec3d cross(Vec3d const& a, Vec3d const& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

int32_t toFixedDepth(float value) {
  double const scaled = std::trunc(static_cast<double>(value) * 16384.0);
  // The negated range test also catches NaN, which fails both comparisons. 2.0 gives 32768, while
  // 131072.0 scales to 2^31, one past the maximum, and gives INT32_MIN.
  if (!(scaled >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        scaled <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(scaled);
}

Rotation lookRotation(float dx, float dy, float dz, float rollDegrees) {
  double const x = dx;
  double const y = dy;
  double const z = dz;
  double const h = std::sqrt(x * x + z * z);
  // atan2 also turns a direction whose lengths are infinite the right way,
  // where the cosine dz / h would be inf / inf.
  double const yaw = h >= 1e-5 ? std::atan2(x, z) : 0.0;
  // Turning the direction back by the yaw leaves its horizontal length in t and almost nothing in
  // r; with the yaw forced to 0, t and r are simply z and x.
  double const t = x * std::sin(yaw) + z * std::cos(yaw);
  double const r = x * std::cos(yaw) - z * std::sin(yaw);
  double const length = std::sqrt(y * y + r * r + t * t);
  // A zero direction, or one whose horizontal and whole lengths are both
  // infinite (no cosine), looks level; straight up stays straight up however
  // far.
  double pitch = 0.0;
  double const cosine = length > 0.0 ? t / length : std::numeric_limits<double>::quiet_NaN();
  if (!std::isnan(cosine)) {
    // Rounding can push the cosine just past 1, where acos would give NaN. acos has no sign, so y
    // supplies it.
    pitch = std::acos(std::fmin(1.0, std::fmax(-1.0, cosine)));
    if (y > 0.0) pitch = -pitch;
  }
  // The angles are kept in single precision, as the matrix is.
  double const yawF = static_cast<float>(yaw);
  double const pitchF = static_cast<float>(pitch);
  double const rollF = static_cast<float>(rollDegrees * kDegreesToRadians);
  double const sy = std::sin(yawF), cy = std::cos(yawF);
  double const sp = std::sin(pitchF), cp = std::cos(pitchF);
  double const sr = std::sin(rollF), cr = std::cos(rollF);
  // Yaw times pitch times roll. The third column, forward, has no roll term; direction (1, 0, 0)
  // without roll gives forward (1, 0, 0) and right (0, 0, -1).
  return {static_cast<float>(sy * sp * sr + cr * cy), static_cast<float>(sy * sp * cr - sr * cy),
          static_cast<float>(sy * cp),                static_cast<float>(sr * cp),
          static_cast<float>(cr * cp),                static_cast<float>(-sp),
          static_cast<float>(cy * sp * sr - cr * sy), static_cast<float>(cy * sp * cr + sr * sy),
          static_cast<float>(cy * cp)};
}

ViewTransform makeViewTransform(SceneView const& view) {
  ViewTransform out;
  int const width = view.viewportWidth;
  int const height = view.viewportHeight;
  double const a = std::tan(static_cast<double>(view.fov) * 0.5 * kDegreesToRadians);
  float const half4x3 = static_cast<float>(height >> 1) * 1.3333334f;
  // At 1280 x 720 and 90 degrees the tangent is 1, so scaleX is 640, or 480 with keep43; scaleY is
  // 480 either way.
  float const extent =
      (view.keep43 && width * 3 != height * 4) ? half4x3 : static_cast<float>(width >> 1);
  // A tiny, negative or NaN tangent leaves the scales undivided.
  if (!(a >= 1e-4)) {
    out.scaleX = extent;
    out.scaleY = half4x3;
  } else {
    out.scaleX = static_cast<float>(extent / a);
    out.scaleY = static_cast<float>(half4x3 / a);
  }
  out.rotation = lookRotation(view.target[0] - view.eye[0], view.target[1] - view.eye[1],
                              view.target[2] - view.eye[2], view.roll);
  Rotation const& m = out.rotation;
  for (int k = 0; k < 3; ++k) {
    // Column k dotted with the eye, negated, so that the eye itself lands on the camera origin.
    out.translation[k] = -(m[k] * view.eye[0] + m[3 + k] * view.eye[1] + m[6 + k] * view.eye[2]);
  }
  out.centreX = static_cast<float>(width >> 1);
  out.centreY = static_cast<float>(height >> 1);
  out.viewportWidth = width;
  out.viewportHeight = height;
  out.nearDistance = view.near;
  out.inverseNear = 1.0f / view.near;
  out.farDistance = view.far;
  out.scaleXOverNear = out.scaleX * out.inverseNear;
  out.scaleYOverNear = out.scaleY * out.inverseNear;
  out.fogStart = view.fogStart;
  out.nearFixed = toFixedDepth(view.near);
  out.fogStartFixed = toFixedDepth(view.fogStart);
  out.fogEndFixed = toFixedDepth(view.fogEnd);
  out.farFixed = toFixedDepth(view.far);
  out.eye = view.eye;
  return out;
}

FrustumPlanes frustumPlanes(SceneView const& view, ViewTransform const& transform) {
  double const f = view.far;
  // Half the picture's width at the far distance: far 1000, width 1280 and scaleX 640 give 1000.
  double const hx = f * view.viewportWidth / (2.0 * transform.scaleX);
  double const hy = f * view.viewportHeight / (2.0 * transform.scaleY);
  Rotation const& m = transform.rotation;
  Vec3d const c1 = rotateColumn(m, -hx, -hy, f);
  Vec3d const c2 = rotateColumn(m, hx, -hy, f);
  Vec3d const c3 = rotateColumn(m, hx, hy, f);
  Vec3d const c4 = rotateColumn(m, -hx, hy, f);
  // The operand order makes each normal point outward; swapping a pair would reject what is in
  // view.
  std::array<Vec3d, 4> const normals{cross(c2, c1), cross(c4, c3), cross(c1, c4), cross(c3, c2)};
  FrustumPlanes planes;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    Vec3d const& n = normals[i];
    double const length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    FrustumPlane& plane = planes[i];
    // With far 0 the corners collapse and the normal stays zero.
    if (length >= 1e-4 && std::isfinite(length)) {
      for (int k = 0; k < 3; ++k) plane.normal[k] = static_cast<float>(n[k] / length);
    }
    // Each side plane passes through the eye.
    plane.d = -(plane.normal[0] * view.eye[0] + plane.normal[1] * view.eye[1] + plane.normal[2] * view.eye[2]);
  }
  return planes;
}

bool sphereOutsidePlanes(FrustumPlanes const& planes, float x, float y, float z, float radius) {
  for (FrustumPlane const& plane : planes) {
    float const distance = plane.normal[0] * x + plane.normal[1] * y + plane.normal[2] * z + plane.d;
    // A sphere just touching a plane from outside is kept.
    if (!(radius >= distance)) return true;
  }
  // Near and far are not tested, and a sphere beyond a frustum corner can still pass.
  return false;
}

}  // namespace zalvern::render

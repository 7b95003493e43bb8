/*
 * Answers the geometric questions of collision work: where rays meet boxes, spheres and cylinders,
 * where lines and planes meet, and how points lie to polygons and segments. The functions share no
 * state and can be called in any order; results go out through reference parameters beside a
 * status. Products are largely formed in double and narrowed to float at the end. Lengths below an
 * epsilon get their own branch, so nearly parallel or collapsed input does not reach a division.
 */
#include "game/characters/collision_geometry.h"

#include <cmath>

namespace zalvern::game {

using namespace collision_math;

namespace collision_math {

Vec3 cross(Vec3 const& a, Vec3 const& b) {
  return {static_cast<float>(static_cast<double>(a[1]) * b[2] - static_cast<double>(a[2]) * b[1]),
          static_cast<float>(static_cast<double>(a[2]) * b[0] - static_cast<double>(a[0]) * b[2]),
          static_cast<float>(static_cast<double>(a[0]) * b[1] - static_cast<double>(a[1]) * b[0])};
}

double length(Vec3 const& a) { return std::sqrt(dot(a, a)); }

}  // namespace collision_math

// The ray has no far limit: t counts lengths of direction and may exceed 1. The point is written
// only when the result is true.
bool intersectRayBox(Vec3 const& boxMin, Vec3 const& boxMax, Vec3 const& origin, Vec3 const& direction, Vec3& point) {
  enum Class { kBelow, kAbove, kInside };
  std::array<Class, 3> side{};
  Vec3 candidate{};
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    if (origin[i] < boxMin[i]) {
      side[i] = kBelow;
      candidate[i] = boxMin[i];
      inside = false;
    } else if (origin[i] > boxMax[i]) {
      side[i] = kAbove;
      candidate[i] = boxMax[i];
      inside = false;
    } else {
      side[i] = kInside;
    }
  }
  if (inside) {
    point = origin;
    return true;
  }
  // -1 marks an axis that offers no plane, because the origin lies between its faces or the ray
  // runs parallel to them. If no axis offers one, the test for negative t rejects the ray.
  std::array<float, 3> parameter{-1.0f, -1.0f, -1.0f};
  for (int i = 0; i < 3; ++i) {
    if (side[i] != kInside && direction[i] != 0.0f) parameter[i] = (candidate[i] - origin[i]) / direction[i];
  }
  // Of the planes facing the origin, the one crossed last is where the ray can enter. From x = -2
  // toward a face at 0 with direction 4, the parameter is 0.5.
  int chosen = 0;
  for (int i = 1; i < 3; ++i) {
    if (parameter[i] > parameter[chosen]) chosen = i;
  }
  float const t = parameter[chosen];
  if (t < 0.0f) return false;
  Vec3 out{};
  for (int i = 0; i < 3; ++i) {
    if (i == chosen) {
      // Copied from the face rather than computed, so rounding cannot put the point off the plane.
      out[i] = candidate[i];
      continue;
    }
    out[i] = static_cast<float>(origin[i] + static_cast<double>(t) * direction[i]);
    if (side[i] == kAbove && out[i] < boxMin[i]) return false;
    if (side[i] == kBelow && out[i] > boxMax[i]) return false;
  }
  point = out;
  return true;
}

// The direction must have unit length, as the quadratic leaves out its square. Starting 5 before
// the centre of a sphere of radius 3 gives b = -5, a root of 3, near 2 and far 8. A start inside
// gives a negative near, and a sphere behind the origin still returns true with both values
// negative.
bool intersectRaySphere(Vec3 const& origin, Vec3 const& direction, Vec3 const& centre, float radius, float& near,
                        float& far) {
  Vec3 const w = sub(origin, centre);
  double const b = dot(direction, w);
  double const disc = b * b - (dot(w, w) - static_cast<double>(radius) * radius);
  if (disc < 0.0) return false;
  double const root = std::sqrt(disc);
  near = static_cast<float>(-b - root);
  far = static_cast<float>(root - b);
  return true;
}

// Distances come out along a unit direction. The cylinder is treated as endless: s is not clamped
// to A-B, so the height of the hit is left unchecked.
bool rayHitsUprightCylinder(Vec3 const& origin, Vec3 const& direction, Vec3 const& a, Vec3 const& b, float radius,
                            float& enter, float& leave) {
  double const h = std::sqrt(static_cast<double>(direction[0]) * direction[0] +
                             static_cast<double>(direction[2]) * direction[2]);
  // A vertical ray has no horizontal part to build the plane from and counts as a miss.
  if (h <= kCollisionEpsilon) return false;
  // The vertical plane through A facing back along the ray's horizontal part.
  Vec3 const normal{static_cast<float>(-direction[0] / h), 0.0f, static_cast<float>(-direction[2] / h)};
  double const along = dot(direction, normal);
  if (std::fabs(along) <= kCollisionEpsilon) return false;
  double const e = -dot(sub(origin, a), normal) / along;
  Vec3 const x = addScaled(origin, direction, static_cast<float>(e));
  Vec3 const axis = sub(b, a);
  double const axisSquared = dot(axis, axis);
  double const s = axisSquared > kCollisionEpsilon ? dot(sub(x, a), axis) / axisSquared : 0.0;
  Vec3 const offset = sub(x, addScaled(a, axis, static_cast<float>(s)));
  double const k = static_cast<double>(radius) * radius - dot(offset, offset);
  if (k < 0.0) return false;
  double const ratio = direction[1] / h;
  // Half the chord, stretched by the ray's slope. A level ray passing 3 from the axis of a radius
  // 5 cylinder gives 4; with direction[1] 0.6 and h 0.8 the factor is 1.25 and n is 5.
  double const n = std::sqrt(1.0 + ratio * ratio) * std::sqrt(k);
  enter = static_cast<float>(e - n);
  leave = static_cast<float>(e + n);
  return true;
}

namespace {

bool degenerate(Vec3 const& v) {
  return std::fabs(v[0]) < kCollisionEpsilon && std::fabs(v[1]) < kCollisionEpsilon &&
         std::fabs(v[2]) < kCollisionEpsilon;
}

}  // namespace

// Finds t on P + tD and s on Q + sE where the lines come closest; point lies on the first line.
// Returns 1 when t is within 0 to 1 and 2 when it is outside. The range of s is not judged. On 0
// the outputs are left unwritten.
int closestPointsOfLines(Vec3 const& p, Vec3 const& d, Vec3 const& q, Vec3 const& e, Vec3& point, float& t,
                         float& s) {
  if (degenerate(d) || degenerate(e)) return 0;
  double const a = dot(e, e);
  double const b = dot(d, e);
  double const c = dot(d, d);
  double const denominator = c * a - b * b;
  // Parallel lines have no single pair of closest points.
  if (std::fabs(denominator) < kCollisionEpsilon) return 0;
  Vec3 const w = sub(p, q);
  double const f = dot(e, w);
  double const tt = (f * b - dot(d, w) * a) / denominator;
  point = addScaled(p, d, static_cast<float>(tt));
  t = static_cast<float>(tt);
  s = static_cast<float>((tt * b + f) / a);
  return t >= 0.0f && t <= 1.0f ? 1 : 2;
}

// The planes are n.x + d = 0 and m.x + e = 0. For x = 2 and y = 3, that is d = -2 and e = -3 with
// axis normals, the point is (2, 3, 0) and the direction (0, 0, 1).
bool intersectPlanes(Vec3 const& n, float d, Vec3 const& m, float e, Vec3& direction, Vec3& point) {
  Vec3 const c = cross(n, m);
  double const cx = static_cast<double>(c[0]) * c[0];
  double const cy = static_cast<double>(c[1]) * c[1];
  double const cz = static_cast<double>(c[2]) * c[2];
  // Two plane equations in the two coordinates that stay free.
  auto solve = [&](int i, int j, double det) {
    Vec3 out{};
    out[i] = static_cast<float>((static_cast<double>(n[j]) * e - static_cast<double>(d) * m[j]) / det);
    out[j] = static_cast<float>((static_cast<double>(d) * m[i] - static_cast<double>(e) * n[i]) / det);
    return out;
  };
  // The largest component of the cross product becomes the divisor, which keeps the division well
  // conditioned; the point's coordinate on that axis is set to 0.
  if (cz > cy && cz > cx && cz > kCollisionEpsilon) {
    point = solve(0, 1, c[2]);
  } else if (cy > cx && cy > kCollisionEpsilon) {
    point = solve(2, 0, c[1]);
  } else if (cx > kCollisionEpsilon) {
    point = solve(1, 2, c[0]);
  } else {
    return false;
  }
  double const len = length(c);
  direction = scaled(c, static_cast<float>(1.0 / len));
  return true;
}

// Counts the edges lying beyond the point in v and flips the answer at each, so the winding does
// not matter. The count must be at least 1, since the last vertex is read first to close the
// outline.
bool pointInPolygon(VertexTable vertices, uint16_t const* polygon, int count, int i, int j, float u, float v) {
  bool inside = false;
  Vec3 previous = vertices[polygon[count - 1]].position();
  for (int k = 0; k < count; ++k) {
    Vec3 const current = vertices[polygon[k]].position();
    float const u1 = previous[i];
    float const u2 = current[i];
    // The half-open comparison counts a vertex shared by two edges once, and skips edges of
    // constant u.
    if ((u <= u1) != (u <= u2)) {
      bool const firstLow = u1 < u2;
      Vec3 const& low = firstLow ? previous : current;
      Vec3 const& high = firstLow ? current : previous;
      // Cross-multiplied to avoid a division; this works because high minus low is positive in i.
      double const lhs = (static_cast<double>(high[j]) - low[j]) * (static_cast<double>(u) - low[i]);
      double const rhs = (static_cast<double>(high[i]) - low[i]) * (static_cast<double>(v) - low[j]);
      if (lhs > rhs) inside = !inside;
    }
    previous = current;
  }
  return inside;
}

bool pointInPolygonDropAxis(VertexTable vertices, uint16_t const* polygon, int count, int droppedAxis,
                            Vec3 const& point) {
  switch (droppedAxis) {
    case 0:
      return pointInPolygon(vertices, polygon, count, 1, 2, point[1], point[2]);
    case 1:
      return pointInPolygon(vertices, polygon, count, 0, 2, point[0], point[2]);
    default:
      return pointInPolygon(vertices, polygon, count, 0, 1, point[0], point[1]);
  }
}

// Ties go to the lower axis: (1, 1, 1) gives 0 and (0, 1, 1) gives 1. Dropping this axis keeps a
// polygon's projection from collapsing to a line.
int dominantAxis(Vec3 const& normal) {
  float const x = std::fabs(normal[0]);
  float const y = std::fabs(normal[1]);
  float const z = std::fabs(normal[2]);
  if (z > x && z > y) return 2;
  if (y > x) return 1;
  return 0;
}

namespace {

// The parameter of P's projection on A-B; 0 for a degenerate segment.
double segmentParameter(Vec3 const& p, Vec3 const& a, Vec3 const& b, bool& degenerateSegment) {
  Vec3 const ab = sub(b, a);
  double const squared = dot(ab, ab);
  degenerateSegment = squared <= kCollisionEpsilon;
  return degenerateSegment ? 0.0 : dot(sub(p, a), ab) / squared;
}

}  // namespace

// Points past either end fail even within the radius, so the ends are not rounded. t is written in
// every case; a collapsed segment gives 0 and tests the distance to A.
bool pointNearSegment(Vec3 const& p, Vec3 const& a, Vec3 const& b, float radius, float& t) {
  bool flat = false;
  double const tt = segmentParameter(p, a, b, flat);
  t = static_cast<float>(tt);
  if (tt < 0.0 || tt > 1.0) return false;
  Vec3 const nearest = addScaled(a, sub(b, a), t);
  Vec3 const offset = sub(p, nearest);
  return dot(offset, offset) <= static_cast<double>(radius) * radius;
}

// Tells which end a point lies beyond, in the same cases where pointNearSegment fails on range: -1
// before A, 1 past B.
int segmentParameterSide(Vec3 const& p, Vec3 const& a, Vec3 const& b) {
  bool flat = false;
  double const t = segmentParameter(p, a, b, flat);
  if (flat) return 0;
  if (t < 0.0) return -1;
  if (t > 1.0) return 1;
  return 0;
}

// w is a direction, not a point; only its part perpendicular to A-B counts. With A-B along x, w =
// (3, 4, 0) and distance 2, both ends move by 2 in y. If nothing perpendicular is left, the ends
// are copied and the result is false.
bool offsetSegmentToward(Vec3 const& w, Vec3 const& a, Vec3 const& b, float distance, Vec3& outA, Vec3& outB) {
  Vec3 const ab = sub(b, a);
  double const squared = dot(ab, ab);
  double const t = squared > kCollisionEpsilon ? dot(w, ab) / squared : 0.0;
  Vec3 const across = sub(w, scaled(ab, static_cast<float>(t)));
  double const len = length(across);
  if (len <= kCollisionEpsilon) {
    outA = a;
    outB = b;
    return false;
  }
  Vec3 const u = scaled(across, static_cast<float>(1.0 / len));
  outA = addScaled(a, u, distance);
  outB = addScaled(b, u, distance);
  return true;
}

// Each 16-bit half of the mask holds two bits per axis, the lower blocking positive movement and
// the upper negative. Bit 0x4 blocks +y, so (3, 5, 4) becomes (3, 0, 4) and comes out as (0.6, 0,
// 0.8).
bool clampBlockedAxes(BlockedAxisMask mask, int half, Vec3 const& v, Vec3& out) {
  uint32_t const bits = mask >> (16 * half);
  Vec3 rest = v;
  for (int axis = 0; axis < 3; ++axis) {
    uint32_t const positive = 1u << (2 * axis);
    uint32_t const negative = 2u << (2 * axis);
    if (((bits & positive) && v[axis] > 0.0f) || ((bits & negative) && v[axis] < 0.0f)) rest[axis] = 0.0f;
  }
  double const len = length(rest);
  // The result has unit length even when nothing was blocked; a remainder of 0.01 or less counts
  // as no movement.
  if (len > 0.01) {
    out = scaled(rest, static_cast<float>(1.0 / len));
    return true;
  }
  out = {0.0f, 0.0f, 0.0f};
  return false;
}

}  // namespace zalvern::game

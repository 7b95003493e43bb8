#pragma once
// The small geometric tests beneath the scene collision queries and the
// character sweep: a ray against a box, a sphere and an upright cylinder,
// closest points of two lines, the line where two planes meet, point in
// polygon in a projection, point-against-segment tests and the removal of
// blocked directions from a normal. Each is a free function without state;
// sums of products and square roots are formed in double precision and
// rounded to float when stored. The y axis points down.

#include <cstdint>
#include <span>

#include "formats/three_do_model.h"
#include "math/rotation.h"

namespace zalvern::game {

using math::Vec3;

// A mask of signed directions: bit 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z. The
// character modes use 0xC000C, whose low bits remove y of either sign.
using BlockedAxisMask = uint32_t;
inline constexpr BlockedAxisMask kRemoveVertical = 0xC000C;

// The common tolerance for lengths, dot products and parameters.
inline constexpr float kCollisionEpsilon = 1e-4f;

using VertexTable = std::span<formats::ThreeDoModel::VertexRecord const>;

// Slab test with candidate planes; may accept a ray that passes the box, so
// it serves only as a pre-filter. An origin inside the box answers itself.
bool intersectRayBox(Vec3 const& boxMin, Vec3 const& boxMax, Vec3 const& origin, Vec3 const& direction, Vec3& point);

// A unit-direction ray against a sphere: near < 0 means the origin is inside
// or past the sphere.
bool intersectRaySphere(Vec3 const& origin, Vec3 const& direction, Vec3 const& centre, float radius, float& near,
                        float& far);

// The ray against the side of an upright cylinder with axis A-B.
bool rayHitsUprightCylinder(Vec3 const& origin, Vec3 const& direction, Vec3 const& a, Vec3 const& b, float radius,
                            float& enter, float& leave);

// Closest points of the lines p + t d and q + s e: 1 when 0 <= t <= 1, 2
// otherwise, 0 (outputs untouched) for a degenerate direction or parallel
// lines.
int closestPointsOfLines(Vec3 const& p, Vec3 const& d, Vec3 const& q, Vec3 const& e, Vec3& point, float& t,
                         float& s);

// The line where the planes n.p + d = 0 and m.p + e = 0 meet; false when
// they are parallel.
bool intersectPlanes(Vec3 const& n, float d, Vec3 const& m, float e, Vec3& direction, Vec3& point);

// Crossing parity of (u, v) against the polygon on axes i and j. The indices
// must lie inside the table.
bool pointInPolygon(VertexTable vertices, uint16_t const* polygon, int count, int i, int j, float u, float v);
bool pointInPolygonDropAxis(VertexTable vertices, uint16_t const* polygon, int count, int droppedAxis,
                            Vec3 const& point);
// The axis a face test drops for a normal: its dominant component.
int dominantAxis(Vec3 const& normal);

// Whether P lies within r of segment A-B between its ends; t its parameter.
bool pointNearSegment(Vec3 const& p, Vec3 const& a, Vec3 const& b, float radius, float& t);
// -1 before A, 1 past B, 0 along (and for a degenerate segment).
int segmentParameterSide(Vec3 const& p, Vec3 const& a, Vec3 const& b);
// Moves A-B by r along the part of w perpendicular to it; false (A, B kept)
// when that part vanishes.
bool offsetSegmentToward(Vec3 const& w, Vec3 const& a, Vec3 const& b, float distance, Vec3& outA, Vec3& outB);

// v without the blocked signed directions of the mask (shifted by 16 x half),
// normalised; false with the zero vector when the rest is 0.01 or shorter.
bool clampBlockedAxes(BlockedAxisMask mask, int half, Vec3 const& v, Vec3& out);

// Small vector helpers shared by the collision code.
namespace collision_math {
inline Vec3 add(Vec3 const& a, Vec3 const& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 sub(Vec3 const& a, Vec3 const& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 scaled(Vec3 const& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
inline Vec3 addScaled(Vec3 const& a, Vec3 const& b, float k) {
  return {static_cast<float>(a[0] + static_cast<double>(b[0]) * k),
          static_cast<float>(a[1] + static_cast<double>(b[1]) * k),
          static_cast<float>(a[2] + static_cast<double>(b[2]) * k)};
}
inline double dot(Vec3 const& a, Vec3 const& b) {
  return static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] + static_cast<double>(a[2]) * b[2];
}
Vec3 cross(Vec3 const& a, Vec3 const& b);
double length(Vec3 const& a);
}  // namespace collision_math

}  // namespace zalvern::game

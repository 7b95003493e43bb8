#pragma once
// The small vector, angle and easing helpers of the camera: distances,
// angles brought into [-180, 180], offsets turned by three angles in degrees,
// eased and blended values and headings of horizontal directions. Sums and
// products are computed in double precision and each result is rounded to
// float.

#include "math/rotation.h"

namespace zalvern::game::camera_geometry {

using math::Vec3;

// The angle brought into [-180, 180] by whole turns.
float normaliseAngle(double degrees);
float distance(Vec3 const& a, Vec3 const& b);
// The row vector turned by the rotation of the three angles (degrees).
Vec3 turned(Vec3 const& v, Vec3 const& angles);
// position - (offset turned by angles): where an offset binding puts a point.
Vec3 offsetFrom(Vec3 const& position, Vec3 const& offset, Vec3 const& angles);
// from + (to - from) x factor, each coordinate rounded.
Vec3 along(Vec3 const& from, Vec3 const& to, double factor);
// value + (goal - value) x dt / divisor; a divisor of 0 (or less) reaches
// the goal at once.
float ease(float value, float goal, double dt, double divisor);
// a x p + b x q, each product rounded: a blend of a and b with p + q = 1.
float mix(float a, float b, float p, float q);
// atan2 of the unit direction (z over x) in degrees, plus 90. A direction
// of length 0 gives 90.
float headingDegrees(double dx, double dz);

}  // namespace zalvern::game::camera_geometry

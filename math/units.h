#pragma once
// Conversions between the game's file units and the engine's world units.
// File angles count 4,096 units a turn; file distances are the game's own
// integer units. World angles are degrees; world distances are world units.

#include <cstdint>

namespace zalvern::math {

// trunc(angle x 360 / 4096), in double precision.
int fileAngleToDegrees(int angle);

// trunc((distance x 100) / 256 / 2.54 - 1). The product distance x 100 wraps
// like the game's 32-bit product (computed through an unsigned value, so no
// overflow).
int fileDistanceToWorld(int distance);

// fileDistanceToWorld(distance) - 9: the heights of zone points.
int fileDistanceToWorldLowered(int distance);

// The single-precision form used to place a character from its saved
// position, without truncation: float(distance x 100) / 256 / 2.54 - 1 (the
// product wraps as above).
float fileDistanceToWorldFloat(int32_t distance);

// The saved heading of a character: file angle units angle x 360 / 4096, as
// single-precision degrees.
float fileAngleToDegreesFloat(int32_t angle);

// The inverse of fileDistanceToWorld used when saving a position, rounded to
// the nearer file unit; the 1 subtracted when reading is not added back.
int32_t toFileDistance(float distance);

// Degrees to a file angle 0..4095 (trunc(degrees x 4096 / 360) & 0xFFF);
// a value outside the 32-bit range, or not a number, gives 0.
int32_t degreesToFileAngle(float degrees);

}  // namespace zalvern::math

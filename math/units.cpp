/*
 * Converts distances and angles between file integers and world values. Reading scales the wrapped
 * product and subtracts 1; saving scales back, picks between two neighbouring integers and guards
 * the cast to 32 bits.
 */
#include "math/units.h"

#include <cmath>
#include <limits>

namespace zalvern::math {

namespace {

// The game multiplies with 32-bit wrap-around; do the same without the
// undefined behaviour of a signed overflow.
int32_t timesHundredWrapped(int32_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) * 100u);
}

// True when the truncation of v fits a signed 32-bit integer (false for NaN).
bool truncFitsInt32(double v) {
  // The bounds are exclusive because truncation drops the fraction: -2147483648.5 still fits.
  return v > -2147483649.0 && v < 2147483648.0;
}

}  // namespace

int fileAngleToDegrees(int angle) {
  return static_cast<int>(std::trunc(static_cast<double>(angle) * 0.087890625));
}

int fileDistanceToWorld(int distance) {
  // A distance of 256 gives 25600 / 256 = 100, then 39.37 - 1 = 38.37, truncated to 38.
  double const v = static_cast<double>(timesHundredWrapped(distance)) * 0.00390625 * 0.39370078740157477 - 1.0;
  return static_cast<int>(std::trunc(v));
}

int fileDistanceToWorldLowered(int distance) { return fileDistanceToWorld(distance) - 9; }

float fileDistanceToWorldFloat(int32_t distance) {
  return static_cast<float>(timesHundredWrapped(distance)) * 0.00390625f * 0.39370078f - 1.0f;
}

float fileAngleToDegreesFloat(int32_t angle) {
  return static_cast<float>(angle) * 0.087890625f;
}

int32_t toFileDistance(float distance) {
  double const scaled = std::trunc(static_cast<double>(distance) * 0.02539999969303608 * 256.0);
  // A 64-bit v lets v + 1 below be formed without overflow even at the 32-bit maximum.
  int64_t const v = truncFitsInt32(scaled) ? static_cast<int64_t>(scaled)
                                           : std::numeric_limits<int32_t>::min();
  constexpr double k = 0.15378937125205994;
  // Compares the distances to v and v + 1. For 1.0 the scaled value 6.5024 truncates to 6; 7 * k =
  // 1.0765 is nearer than 6 * k = 0.9227, so 7 is returned.
  double const here = std::fabs(static_cast<double>(distance) - static_cast<double>(v) * k);
  double const next = std::fabs(static_cast<double>(distance) - static_cast<double>(v + 1) * k);
  if (next < here && v + 1 <= std::numeric_limits<int32_t>::max()) return static_cast<int32_t>(v + 1);
  return static_cast<int32_t>(v);
}

int32_t degreesToFileAngle(float degrees) {
  double const units = std::trunc(static_cast<double>(degrees) * 11.377777777777778);
  if (!truncFitsInt32(units)) return 0;
  // The mask wraps negative angles into the turn: -1 degree gives -11, which becomes 4085.
  return static_cast<int32_t>(units) & 0xFFF;
}

}  // namespace zalvern::math

/*
 * Does the arithmetic under the camera's follows, obstacle handling and travel blends. The
 * functions keep no state and can be called in any order; offsetFrom builds on turned, and the
 * others stand alone. ease and headingDegrees write their guards as negated comparisons, so that a
 * NaN takes the same path as zero.
 */
#include "game/scene/camera_geometry.h"

#include <cmath>

namespace zalvern::game::camera_geometry {

namespace {
constexpr double kDegrees = 57.29577951308232;
}  // namespace

float normaliseAngle(double degrees) {
  // Infinities and NaN go back unchanged; fmod would turn an infinity into NaN.
  if (!std::isfinite(degrees)) return static_cast<float>(degrees);
  // Far outside one turn, take the whole turns off at once.
  if (std::abs(degrees) > 3600.0) degrees = std::fmod(degrees, 360.0);
  while (degrees > 180.0) degrees -= 360.0;
  while (degrees < -180.0) degrees += 360.0;
  return static_cast<float>(degrees);
}

float distance(Vec3 const& a, Vec3 const& b) {
  double const dx = static_cast<double>(a[0]) - b[0];
  double const dy = static_cast<double>(a[1]) - b[1];
  double const dz = static_cast<double>(a[2]) - b[2];
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

Vec3 turned(Vec3 const& v, Vec3 const& angles) {
  return math::vectorTimesMatrixDouble(v, math::eulerDegreesToMatrix(angles[0], angles[1], angles[2]));
}

Vec3 offsetFrom(Vec3 const& position, Vec3 const& offset, Vec3 const& angles) {
  Vec3 const t = turned(offset, angles);
  return {static_cast<float>(static_cast<double>(position[0]) - t[0]),
          static_cast<float>(static_cast<double>(position[1]) - t[1]),
          static_cast<float>(static_cast<double>(position[2]) - t[2])};
}

// A factor above 1 goes past the end point, which the obstacle rays use to look beyond the eye.
Vec3 along(Vec3 const& from, Vec3 const& to, double factor) {
  Vec3 out;
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(from[i] + (static_cast<double>(to[i]) - from[i]) * factor);
  return out;
}

float ease(float value, float goal, double dt, double divisor) {
  if (!(divisor > 0.0)) return goal;
  return static_cast<float>(value + (static_cast<double>(goal) - value) * dt / divisor);
}

float mix(float a, float b, float p, float q) {
  float const first = static_cast<float>(static_cast<double>(a) * p);
  float const second = static_cast<float>(static_cast<double>(b) * q);
  return static_cast<float>(static_cast<double>(first) + second);
}

// The result lies in [-90, 270]: (1, 0) gives 90, (0, 1) gives 180 and (-1, 0) gives 270.
float headingDegrees(double dx, double dz) {
  double const length = std::sqrt(dx * dx + dz * dz);
  if (!(length > 0.0)) return 90.0f;
  return static_cast<float>(std::atan2(dz / length, dx / length) * kDegrees + 90.0);
}

}  // namespace zalvern::game::camera_geometry

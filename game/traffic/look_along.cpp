/*
 * Turns one direction into three matrix rows: (0, 0, 1) gives (-1, 0, 0), (0, 1, 0), (0, 0, -1),
 * the first being the negated cross product of up and direction, z mirrored.
 */
#include "game/traffic/look_along.h"

#include <cmath>

namespace zalvern::game {

namespace {

void normaliseAboveTolerance(std::array<float, 3>& v) {
  float const length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A shorter vector stays unscaled, which avoids dividing by zero.
  if (length > 1e-4f) {
    for (float& c : v) c /= length;
  }
}

}  // namespace

std::array<float, 9> lookAlongRotation(std::array<float, 3> const& direction) {
  std::array<float, 3> d = direction;
  normaliseAboveTolerance(d);
  std::array<float, 3> u{-d[0] * d[1], 1.0f - d[1] * d[1], -d[2] * d[1]};
  normaliseAboveTolerance(u);
  return {-(u[1] * d[2] - u[2] * d[1]), u[2] * d[0] - u[0] * d[2], u[0] * d[1] - u[1] * d[0],
          u[0], u[1], -u[2],
          d[0], d[1], -d[2]};
}

}  // namespace zalvern::game

#include <gtest/gtest.h>

#include <cmath>

#include "game/traffic/look_along.h"

namespace zalvern::game {
namespace {

TEST(LookAlong, RowsFollowTheDirectionWithZMirrored) {
  EXPECT_EQ(lookAlongRotation({0, 0, 1}), (std::array<float, 9>{-1, 0, 0, 0, 1, 0, 0, 0, -1}));
  EXPECT_EQ(lookAlongRotation({0, 0, 0}), (std::array<float, 9>{-0.0f, 0, 0, 0, 1, -0.0f, 0, 0, -0.0f}));
  // A long direction that climbs: the rows stay of unit length, row 2 is
  // the normalised direction and row 1 (z mirrored back) stands on it.
  std::array<float, 9> const m = lookAlongRotation({30, -40, 0});
  for (int r = 0; r < 3; ++r) {
    float const len = std::hypot(m[3 * r], m[3 * r + 1], m[3 * r + 2]);
    EXPECT_NEAR(len, 1.0f, 1e-5f) << r;
  }
  EXPECT_NEAR(m[6], 0.6f, 1e-6f);
  EXPECT_NEAR(m[7], -0.8f, 1e-6f);
  float const dot = m[3] * m[6] + m[4] * m[7] - m[5] * m[8];
  EXPECT_NEAR(dot, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace zalvern::game

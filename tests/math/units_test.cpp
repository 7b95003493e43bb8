#include "math/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zalvern::math {
namespace {

TEST(UnitsTest, FileAnglesToDegrees) {
  EXPECT_EQ(fileAngleToDegrees(1024), 90);
  EXPECT_EQ(fileAngleToDegrees(-1024), -90);
  EXPECT_EQ(fileAngleToDegrees(11), 0);
  EXPECT_EQ(fileAngleToDegrees(4095), 359);
  EXPECT_FLOAT_EQ(fileAngleToDegreesFloat(11), 0.966796875f);
}

TEST(UnitsTest, FileDistancesToWorld) {
  EXPECT_EQ(fileDistanceToWorld(0), -1);
  EXPECT_EQ(fileDistanceToWorld(256), 38);
  EXPECT_EQ(fileDistanceToWorld(-256), -40);
  EXPECT_EQ(fileDistanceToWorldLowered(256), 29);
  EXPECT_FLOAT_EQ(fileDistanceToWorldFloat(256), 38.370079f);
  EXPECT_FLOAT_EQ(fileDistanceToWorldFloat(0), -1.0f);
}

// a x 100 leaves the 32-bit range above 21,474,836: the product wraps like the
// game's instead of overflowing, and every smaller value is unchanged.
TEST(UnitsTest, LargeDistancesWrapInsteadOfOverflowing) {
  int const big = 21474837;  // x 100 = 2,147,483,700 -> wraps to -2,147,483,596
  double const wrapped = -2147483596.0 * 0.00390625 * 0.39370078740157477 - 1.0;
  EXPECT_EQ(fileDistanceToWorld(big), static_cast<int>(std::trunc(wrapped)));
  EXPECT_EQ(fileDistanceToWorld(std::numeric_limits<int>::max()),
            static_cast<int>(std::trunc(-100.0 * 0.00390625 * 0.39370078740157477 - 1.0)));
  EXPECT_EQ(fileDistanceToWorld(std::numeric_limits<int>::min()), -1);
  EXPECT_EQ(fileDistanceToWorld(21474836), static_cast<int>(std::trunc(
                                                2147483600.0 * 0.00390625 * 0.39370078740157477 - 1.0)));
  EXPECT_TRUE(std::isfinite(fileDistanceToWorldFloat(std::numeric_limits<int32_t>::max())));
  EXPECT_FLOAT_EQ(fileDistanceToWorldFloat(big), static_cast<float>(-2147483596) * 0.00390625f * 0.39370078f - 1.0f);
}

TEST(UnitsTest, ToFileDistanceRoundsToTheNearerUnit) {
  EXPECT_EQ(toFileDistance(0.0f), 0);
  EXPECT_EQ(toFileDistance(1.0f), 7);
  // Only the next unit up is tried: -6.5 truncates to -6, and -5 is farther.
  EXPECT_EQ(toFileDistance(-1.0f), -6);
  // About one world unit lower after a round trip, within half a file unit.
  for (int a : {0, 7, 256, 5000, 100000}) {
    float const world = fileDistanceToWorldFloat(a);
    EXPECT_NEAR(fileDistanceToWorldFloat(toFileDistance(world)), world - 1.0f, 0.08f) << a;
  }
  EXPECT_EQ(toFileDistance(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(toFileDistance(-1e30f), std::numeric_limits<int32_t>::min());
}

TEST(UnitsTest, DegreesToFileAngle) {
  struct Case { float degrees; int32_t units; };
  Case const cases[] = {{0.0f, 0}, {-90.0f, 3072}, {90.0f, 1024}, {360.0f, 0}, {359.99f, 4095},
                        {1e30f, 0}, {-1e30f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 0}};
  for (auto const& c : cases) EXPECT_EQ(degreesToFileAngle(c.degrees), c.units) << c.degrees;
}

}  // namespace
}  // namespace zalvern::math

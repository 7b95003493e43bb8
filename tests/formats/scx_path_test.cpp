/*
 * Samples ScxPath::sampleAt outside, on and between the keys of a path that runs from time 0 to
 * time 2. Between keys the mode decides whether the position is written, while the rotation is
 * blended in both modes tried. Results are compared exactly where a key or plain arithmetic gives
 * them, and within a tolerance where angles are blended.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "formats/scx.h"
#include "math/rotation.h"
#include "tests/support/record_store.h"

namespace zalvern::formats {
namespace {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<float, 9>;

// Values that none of the test keys hold, so an unwanted write shows up in the comparison.
constexpr Vec3 kUntouched{-99.0f, -99.0f, -99.0f};
constexpr Mat3 kUntouchedRotation{9, 9, 9, 9, 9, 9, 9, 9, 9};

// The keys of the paths of these tests.
testing::RecordStore pathKeys;

ScxPath twoKeys(math::Quat second) {
  return ScxPath{"path", 0, pathKeys.keep<ScxPathKey>({{0.0f, {0, 0, 0}, {1, 0, 0, 0}}, {2.0f, {10, 20, -4}, second}})};
}

// Quaternions are ordered w, x, y, z and hold the half angle: a quarter turn gives about (0.707,
// 0, 0.707, 0).
math::Quat aboutY(double radians) {
  return {static_cast<float>(std::cos(radians / 2)), 0.0f, static_cast<float>(std::sin(radians / 2)), 0.0f};
}

void expectNear(Mat3 const& actual, Mat3 const& expected) {
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

TEST(ScxPathSampleAt, OutsideTheKeysWritesNothing) {
  struct Case {
    char const* name;
    ScxPath path;
    float time;
  };
  ScxPath const path = twoKeys(aboutY(M_PI / 2));
  // NaN compares false with both ends, so the range test has to be written in a way that rejects
  // it. A lone key is refused even at its own time, 0.
  Case const cases[] = {
      {"before the first key", path, -0.5f},
      {"after the last key", path, 2.5f},
      {"not a number", path, std::nanf("")},
      {"a single key", ScxPath{"one", 0, path.keys.first(1)}, 0.0f},
      {"no keys", ScxPath{}, 0.0f},
  };
  for (Case const& c : cases) {
    Vec3 position = kUntouched;
    Mat3 rotation = kUntouchedRotation;
    EXPECT_FALSE(c.path.sampleAt(c.time, position, &rotation, 1)) << c.name;
    EXPECT_EQ(position, kUntouched) << c.name;
    EXPECT_EQ(rotation, kUntouchedRotation) << c.name;
  }
}

TEST(ScxPathSampleAt, AtAKeyTakesItsPoseInEveryMode) {
  ScxPath const path = twoKeys(aboutY(M_PI / 2));
  // On a key the position is written in modes 0 and 7 too, unlike between keys.
  for (int mode : {0, 1, 7}) {
    Vec3 position = kUntouched;
    Mat3 rotation = kUntouchedRotation;
    ASSERT_TRUE(path.sampleAt(2.0f, position, &rotation, mode));
    EXPECT_EQ(position, (Vec3{10, 20, -4}));
    EXPECT_EQ(rotation, math::quaternionToMatrix(path.keys[1].rotation));
    ASSERT_TRUE(path.sampleAt(0.0f, position, nullptr, mode));
    EXPECT_EQ(position, (Vec3{0, 0, 0}));
  }
}

TEST(ScxPathSampleAt, BetweenKeysBlendsTheRotationAndInModeOneThePosition) {
  ScxPath const path = twoKeys(aboutY(M_PI / 2));
  Vec3 position = kUntouched;
  Mat3 rotation{};
  ASSERT_TRUE(path.sampleAt(1.0f, position, &rotation, 1));
  EXPECT_EQ(position, (Vec3{5, 10, -2}));
  expectNear(rotation, math::quaternionToMatrix(aboutY(M_PI / 4)));

  // Other modes keep the caller's position but still turn.
  position = kUntouched;
  rotation = {};
  // A quarter of the way gives pi/2 x 0.25 = pi/8. Normalised linear weights would miss this
  // angle, though they agree at the midpoint.
  ASSERT_TRUE(path.sampleAt(0.5f, position, &rotation, 0));
  EXPECT_EQ(position, kUntouched);
  expectNear(rotation, math::quaternionToMatrix(aboutY(M_PI / 8)));
}

TEST(ScxPathSampleAt, CloseKeysBlendLinearlyWithoutRenormalising) {
  math::Quat const second = aboutY(0.1);  // 0.05 rad apart: linear weights
  ScxPath const path = twoKeys(second);
  Vec3 position{};
  Mat3 rotation{};
  ASSERT_TRUE(path.sampleAt(1.0f, position, &rotation, 1));
  // This blend has length cos(0.025), about 0.9997, and the exact comparison fails if it is scaled
  // back to 1. The sum is made in double and narrowed once, as earlier rounding could change the
  // last bit.
  math::Quat const half{static_cast<float>(0.5 + second[0] * 0.5), 0.0f, static_cast<float>(second[2] * 0.5),
                        0.0f};
  EXPECT_EQ(rotation, math::quaternionToMatrix(half));
}

TEST(ScxPathSampleAt, OppositeKeysGiveTheirCommonRotation) {
  // q and -q are one rotation; the sine of the angle between them is ~0.
  ScxPath const path = twoKeys({-1.0f, 0.0f, 0.0f, 0.0f});
  // At the midpoint, time 1, plain linear weights would cancel: 0.5 x 1 + 0.5 x -1 = 0, which is
  // no rotation.
  for (float time : {0.5f, 1.0f, 1.5f}) {
    Vec3 position{};
    Mat3 rotation{};
    ASSERT_TRUE(path.sampleAt(time, position, &rotation, 1));
    for (float element : rotation) EXPECT_TRUE(std::isfinite(element));
    expectNear(rotation, math::quaternionToMatrix({1, 0, 0, 0}));
  }
}

}  // namespace
}  // namespace zalvern::formats

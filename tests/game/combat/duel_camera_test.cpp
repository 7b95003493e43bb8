/*
 * Checks the duel camera by setting fighter state by hand, running the duel's update and reading
 * back mode, eye, target and angles. The fixture class starts a duel in its constructor, so a test
 * begins with a running fight and both fighters standing. Camera state carries over from one
 * update to the next, which is why several tests run one plain update first to get a baseline.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/combat/duel_fixture.h"

namespace zalvern::testing {
namespace {

using game::Duel;

class DuelCameraTest : public ::testing::Test, public DuelArena {
 protected:
  DuelCameraTest() {
    start();
    duel.a.kind = Duel::kStand;
    duel.b.kind = Duel::kStand;
  }
  bool finite() const {
    for (float v : duel.camera.eye)
      if (!std::isfinite(v)) return false;
    for (float v : duel.camera.target)
      if (!std::isfinite(v)) return false;
    return true;
  }
};

// The arc is 180 degrees plus the draw modulo 90: a draw of 89 gives 269, while 90 wraps to 180.
// The speed is the arc divided by the end frame, so 180 over 30 frames gives 6; an end frame of 0
// leaves the speed equal to the arc.
TEST_F(DuelCameraTest, AThrowOrbitsByARandomArcSpreadOverTheThrowersMove) {
  struct Case {
    int draw;
    float frames;
    float arc;
    float speed;
  };
  for (Case c : {Case{0, 30.0f, 180.0f, 6.0f}, Case{89, 30.0f, 269.0f, 269.0f / 30.0f}, Case{90, 10.0f, 180.0f, 18.0f},
                 Case{5, 0.0f, 185.0f, 185.0f}}) {
    // The previous lambda refers to the loop variable of an iteration that has ended, so it must
    // be gone before start() can draw a number.
    duel.randomOverride = nullptr;
    start();
    duel.randomOverride = [&](uint32_t key) {
      EXPECT_EQ(key, 0x4462A9u);
      return c.draw;
    };
    duel.update();  // side view
    float const before = duel.camera.orbitAngle;
    player().control->endFrame = c.frames;
    duel.a.kind = Duel::kThrower;
    duel.update();
    EXPECT_EQ(duel.cameraMode, Duel::kThrowOrbit);
    EXPECT_FLOAT_EQ(duel.camera.orbitSpeed, c.speed) << c.draw << " " << c.frames;
    EXPECT_NEAR(duel.camera.orbitAngle, before + c.arc + c.speed * updater.globals.dt, 1e-3);
    EXPECT_TRUE(finite());
  }
}

TEST_F(DuelCameraTest, AfterAThrowTheCameraBlendsBackOverTenTicks) {
  duel.randomOverride = [](uint32_t) { return 0; };
  duel.a.kind = Duel::kThrower;
  duel.update();
  duel.a.kind = Duel::kStand;
  int blending = 0;
  // The mode is still the throw orbit before the first update, hence the exception for i == 0. The
  // cap of 20 ends the loop if the blend never finishes.
  for (int i = 0; i < 20 && (i == 0 || duel.cameraMode == Duel::kBlendBack); ++i) {
    duel.update();
    if (duel.cameraMode == Duel::kBlendBack) ++blending;
  }
  EXPECT_FLOAT_EQ(duel.camera.blendSteps, 10.0f);
  EXPECT_EQ(blending, 10);
  EXPECT_EQ(duel.cameraMode, Duel::kSideView);
}

TEST_F(DuelCameraTest, AWallPullsTheEyeInAndDownByAtMostTheLimit) {
  struct Case {
    bool style;
    float limit;
  };
  for (Case c : {Case{true, 98.425201f}, Case{false, 59.055119f}}) {
    duel.cameraStyle = c.style;
    start();
    // The wall of the previous case would otherwise lower the height taken here as the free one.
    wall.reset();
    duel.update();
    float const freeY = duel.camera.eye[1];
    wall = std::array<float, 3>{20.0f, 0.0f, -15.0f};
    duel.update();
    ASSERT_FALSE(rays.empty());
    // The eye moved to the wall, then 9.84 towards the target (straight in
    // x), by its distance from the fighters' midpoint.
    float const d = std::sqrt(20.0f * 20.0f + freeY * freeY);
    EXPECT_NEAR(duel.camera.eye[0], 20.0f - 9.8425198f * 20.0f / d, 1e-3);
    EXPECT_NEAR(duel.camera.eye[2], -15.0f, 1e-3);
    EXPECT_NEAR(duel.camera.eye[1], freeY - c.limit, 1e-3) << c.style;
  }
}

TEST_F(DuelCameraTest, NearTheBoundTheEyeNeverBecomesNaN) {
  for (int i = 0; i < 4000; ++i) {
    float const x = 110.0f + static_cast<float>(i) * 0.005f;
    wall = std::array<float, 3>{x, 0.0f, -15.0f};
    duel.update();
    ASSERT_TRUE(finite()) << x;
  }
}

TEST_F(DuelCameraTest, AKnockoutShakesForTwentyStepsAndWritesTheHealth) {
  duel.b.kindByte3 = 0x1;
  duel.b.kindByte2 = 0;
  duel.b.previousFrame = 1.0f;
  duel.b.health = 0;
  duel.b.syncSuppressed = true;
  stats.set(kOpponent, 1, 55);
  duel.update();
  EXPECT_TRUE(duel.camera.knockout);
  EXPECT_EQ(stats.get(kOpponent, 1), 0);
  EXPECT_FALSE(duel.b.syncSuppressed);
  float const base = duel.camera.shakeBaseEyeY;
  EXPECT_NEAR(duel.camera.eye[1], base - std::sin(80.0f * 0.017453292f) * 7.874016f, 1e-3);
  // The update above was already the first shaking step, so the loop has to find 19 more rises of
  // the timer.
  int shaking = 1;
  for (int i = 0; i < 40; ++i) {
    float const timer = duel.camera.knockoutTimer;
    duel.update();
    if (duel.camera.knockoutTimer > timer) ++shaking;
  }
  EXPECT_EQ(shaking, 20);
  // Without a knockout the timer starts again.
  duel.b.kindByte3 = 0;
  duel.update();
  EXPECT_EQ(duel.camera.knockoutTimer, 0.0f);
}

TEST_F(DuelCameraTest, AHoldInProgressKeepsTheCameraWhereItIs) {
  duel.update();
  auto const eye = duel.camera.eye;
  duel.a.flags |= Duel::kHolds;
  // Without the hold this would shift the fighters' midpoint by 25 in x.
  player().position[0] = 50.0f;
  duel.update();
  EXPECT_EQ(duel.camera.eye, eye);
}

}  // namespace
}  // namespace zalvern::testing

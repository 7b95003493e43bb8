// The player controller of the shooting mode: the speed table, the set-up
// from the player's statistics, steering and aiming limits, the keys and the
// motion, bob and footsteps of a step.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/characters/player_controller.h"

namespace zalvern::game {
namespace {

// A statistic between two rows takes the next higher row: 51 gives row 55, and 106 gives 115.
// Values below the first key use row 50, and those above the last use row 195.
TEST(PlayerController, SpeedRows) {
  struct Case {
    int stat, key, speed, accel;
  };
  std::vector<Case> const cases{
      {0, 50, 9, 7},      {50, 50, 9, 7},     {51, 55, 9, 8},     {105, 105, 14, 13}, {106, 115, 15, 13},
      {110, 115, 15, 13}, {115, 115, 15, 13}, {170, 170, 20, 20}, {195, 195, 23, 23}, {196, 195, 23, 23},
      {1000, 195, 23, 23},
  };
  for (Case const& c : cases) {
    PlayerController::SpeedRow const row = PlayerController::speedRow(c.stat);
    EXPECT_EQ(row.key, c.key) << c.stat;
    EXPECT_EQ(row.speed, c.speed) << c.stat;
    EXPECT_EQ(row.accel, c.accel) << c.stat;
  }
}

// Records what the controller asks of its host. It does not touch the character, so any change to
// the hero's position in these tests comes from the controller itself.
struct Recorder : PlayerController::Host {
  void setCameraTarget(math::Vec3 const& t) override { target = t; }
  void placeCharacter(Perso&, math::Vec3 const& m) override { motions.push_back(m); }
  math::Vec3 target{};
  std::vector<math::Vec3> motions;
};

struct Controlled : ::testing::Test {
  void SetUp() override {
    hero.animator = std::make_unique<CharacterAnimator>(nullptr);
    // Set before setup so that a test can check that setup leaves it alone.
    controller.sensitivityY = 100;
    controller.playSound = [this](short id) { sounds.push_back(id); };
    controller.setup(hero, 40.0f, {100, 20, 0, 5, {1, 2}, 10});
  }
  Perso hero;
  PlayerController controller;
  Recorder host;
  std::vector<short> sounds;
};

TEST_F(Controlled, SetupTakesTheStatistics) {
  EXPECT_EQ(controller.player, &hero);
  // 9 * 1.3 = 11.7, and the deceleration is a fifth of that, 2.34. The acceleration comes to 0.52
  // and the jump impulse to 7.8; the motion tests build on these numbers.
  EXPECT_FLOAT_EQ(controller.maxSpeed, (4 + 5) * 1.3f);
  EXPECT_FLOAT_EQ(controller.deceleration, controller.maxSpeed * 0.2f);
  EXPECT_FLOAT_EQ(controller.accel, 12 * 0.043333333f);
  EXPECT_FLOAT_EQ(controller.jumpImpulse, 20 * 0.39f);
  EXPECT_EQ(controller.stepLimit, 3);
  EXPECT_EQ(controller.sensitivityY, 100);  // kept
  EXPECT_TRUE(controller.flags & PlayerController::kAimFixed);
  EXPECT_EQ(controller.footstepSounds, (std::array<int16_t, 3>{69, 70, 68}));
  // A second set-up on the same controller must clear the aim flag and replace the sounds, not
  // just add to what the first one left.
  controller.setup(hero, 40.0f, {100, 20, 2, 1, {}, 0});
  EXPECT_FALSE(controller.flags & PlayerController::kAimFixed);
  EXPECT_EQ(controller.footstepSounds, (std::array<int16_t, 3>{161, 162, 191}));
  EXPECT_EQ(controller.stepLimit, 2);
}

TEST_F(Controlled, AimingIsClampedAndFixedAimStaysLevel) {
  controller.steer(0, 100, 1.0f, false);
  EXPECT_EQ(controller.aim, 0);  // aim fixed
  // Setup left the aim fixed, so it has to be released before steering can reach the limits of -45
  // and 45.
  controller.flags &= ~PlayerController::kAimFixed;
  controller.steer(10, 100, 1.0f, false);
  EXPECT_EQ(controller.aim, -45);
  // A horizontal input of 10 turns the heading by -2. The frozen call further down passes 50 and
  // must leave it there.
  EXPECT_FLOAT_EQ(hero.angles[1], -2.0f);
  controller.steer(0, -1000, 1.0f, false);
  EXPECT_EQ(controller.aim, 45);
  controller.steer(50, -1000, 1.0f, true);  // frozen
  EXPECT_FLOAT_EQ(hero.angles[1], -2.0f);
}

// The fall state blocks the keys first; once it is cleared, the started jump blocks the strafe key
// in its place.
TEST_F(Controlled, KeysAreIgnoredInAFallAndWhileAJumpStarts) {
  hero.fallState = 1;
  controller.forwardKey(true, 1.0f);
  controller.jumpKey();
  EXPECT_EQ(controller.flags & (PlayerController::kForwardOrBack | PlayerController::kJumping), 0u);
  hero.fallState = 0;
  controller.jumpKey();
  EXPECT_TRUE(controller.flags & PlayerController::kJumpStarted);
  EXPECT_FLOAT_EQ(controller.jumpSpeed, controller.jumpImpulse);
  controller.strafeKey(true);
  EXPECT_FALSE(controller.flags & PlayerController::kStrafe);
}

TEST_F(Controlled, ForwardMotionWithBobAndFootsteps) {
  // Bob and footsteps depend on the frame and the one before it, so both are set before the
  // update.
  hero.animator->frame = 5;
  hero.animator->previousFrame = 4;
  controller.forwardKey(true, 1.0f);
  controller.update(hero, 1.0f, host);
  ASSERT_EQ(host.motions.size(), 1u);
  float const v = -controller.accel;  // heading 0: forward is -z
  EXPECT_FLOAT_EQ(controller.forwardSpeed, v);
  EXPECT_NEAR(host.motions[0][0], 0, 1e-6);
  EXPECT_FLOAT_EQ(host.motions[0][2], v);
  // The bob is the change in height since the last frame, not the height itself: two waves per
  // 40-frame cycle make 18 degrees a frame, so 3 * cos(90) - 3 * cos(72) is about -0.93.
  float const bob = 3 * std::cos(5 * 720.0 / 40 * M_PI / 180) - 3 * std::cos(4 * 720.0 / 40 * M_PI / 180);
  EXPECT_NEAR(host.motions[0][1], bob, 1e-5);
  EXPECT_FLOAT_EQ(hero.position[2], v);
  EXPECT_EQ(sounds, (std::vector<short>{69}));  // frame 5 of a 40-frame cycle: the first phase
  EXPECT_FALSE(controller.flags & PlayerController::kForwardOrBack);  // keys last one step
  EXPECT_FLOAT_EQ(host.target[0], 1);
  // Still 10 although the character has moved along z, so the target does not include its
  // position.
  EXPECT_FLOAT_EQ(host.target[2], 10);

  // The next quarter of the cycle plays the second footstep.
  hero.animator->frame = 15;
  controller.forwardKey(true, 1.0f);
  controller.update(hero, 1.0f, host);
  EXPECT_FLOAT_EQ(controller.forwardSpeed, 2 * v);
  EXPECT_EQ(sounds, (std::vector<short>{69, 70}));

  // Without the key the speed runs down by the deceleration.
  controller.update(hero, 1.0f, host);
  // Two steps reached -1.04. Adding 2.34 would give 1.30 and turn the walk around, so the speed
  // has to stop at 0.
  EXPECT_FLOAT_EQ(controller.forwardSpeed, std::min(0.0f, 2 * v + controller.deceleration));
}

// Under aim lock forward and back raise and lower the aim; the player who
// walked before stands while aiming, whichever key it holds.
TEST_F(Controlled, UnderAimLockForwardAndBackOnlyMoveTheAim) {
  controller.forwardKey(true, 1.0f);
  controller.update(hero, 1.0f, host);
  // The walking speed has to run out first, or the zero speed checked below could not be put down
  // to the lock. The count keeps a speed that never reaches 0 from hanging the test.
  for (int i = 0; i < 20 && controller.forwardSpeed != 0.0f; ++i) controller.update(hero, 1.0f, host);
  ASSERT_EQ(controller.forwardSpeed, 0.0f);
  controller.aimLock(true);
  struct Case {
    bool forward;
    float aim;  // after the key, from 0
  };
  for (Case const& c : {Case{true, 3.0f}, Case{false, -3.0f}}) {
    // Aim and motions are reset so that both cases start alike and the count of 3 covers this case
    // alone.
    controller.aim = 0.0f;
    math::Vec3 const before = hero.position;
    host.motions.clear();
    for (int i = 0; i < 3; ++i) {
      // Three presses with a time step of 0.5 move the aim by 3, so the aim changes by 2 per unit
      // of time.
      controller.forwardKey(c.forward, 0.5f);
      controller.update(hero, 1.0f, host);
    }
    EXPECT_FLOAT_EQ(controller.aim, c.aim) << c.forward;
    EXPECT_FLOAT_EQ(controller.aimRadians, c.aim * 0.01745328f) << c.forward;
    EXPECT_EQ(controller.forwardSpeed, 0.0f) << c.forward;
    EXPECT_EQ(hero.position, before) << c.forward;
    ASSERT_EQ(host.motions.size(), 3u);
    EXPECT_EQ(host.motions.back()[2], 0.0f) << c.forward;
  }
  // Without the lock the same key walks again.
  controller.aimLock(false);
  controller.forwardKey(true, 1.0f);
  controller.update(hero, 1.0f, host);
  EXPECT_FLOAT_EQ(controller.forwardSpeed, -controller.accel);
}

// The bob formula divides by the cycle length, which is first given to setup. Without it the bob
// must be 0, since a division by zero would spread infinite or undefined values into the position.
TEST(PlayerController, NoBobBeforeSetup) {
  Perso hero;
  hero.animator = std::make_unique<CharacterAnimator>(nullptr);
  hero.animator->frame = 3;
  PlayerController controller;
  // Speed and flag are written directly, so that the character is moving and the bob would be due.
  controller.forwardSpeed = 4;
  controller.flags = PlayerController::kForwardOrBack;
  Recorder host;
  controller.update(hero, 1.0f, host);
  ASSERT_EQ(host.motions.size(), 1u);
  EXPECT_EQ(host.motions[0][1], 0);
  EXPECT_TRUE(std::isfinite(hero.position[2]));
}

}  // namespace
}  // namespace zalvern::game

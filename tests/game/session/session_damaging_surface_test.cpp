// A damaging surface that a scripted object runs into the player, as the
// scene scripts report it to the session's shooting mode: outside a shooting
// sequence it floors no one, and the player walks on; in a sequence it floors
// the player, who gets up again once the fall has played, and a player
// already down is not floored again by the next step of contact.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SessionWorld;
using testing::SyntheticGame;

constexpr int kWalkSteps = 30;

// One step of contact with the surface, as the scene scripts report it.
void touchTheSurface(GameSession& s) {
  std::array<float, 3> const move{0.0f, 0.0f, 4.0f};
  (void)s.sceneGraphEffects.damageCharacter(s.persos.controlledSlot(), -1, move.data());
}

TEST(SessionDamagingSurfaceTest, OutsideASequenceTheSurfaceFloorsNoOneAndThePlayerWalksOn) {
  SessionWorld world;
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int i = 0; i < 3; ++i) world.step();
  ASSERT_FALSE(s.shooter.active);
  Perso const& player = *s.persos.controlled();
  ASSERT_EQ(player.controlMode, Perso::kModeControlFile);

  for (int i = 0; i < 5; ++i) {
    touchTheSurface(s);
    world.step();
  }
  EXPECT_EQ(player.controlMode, Perso::kModeControlFile) << "the player is not floored";
  std::array<float, 3> const from = player.position;
  for (int i = 0; i < kWalkSteps; ++i) world.step(SyntheticGame::kForwardInput);
  EXPECT_NEAR(std::hypot(player.position[0] - from[0], player.position[2] - from[2]),
              SyntheticGame::kWalkStride * kWalkSteps, 1e-3)
      << "the player walks as a fresh player";
}

TEST(SessionDamagingSurfaceTest, InASequenceTheSurfaceFloorsThePlayerOnceWhoGetsUpAgain) {
  SessionWorld world({.shooting = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  ASSERT_TRUE(s.shooter.active);
  Perso const& player = *s.persos.controlled();
  ASSERT_EQ(player.controlMode, 3) << "the shooting mode";

  touchTheSurface(s);
  ASSERT_EQ(player.controlMode, Perso::kModeShooting) << "floored";
  float const fall = s.shooter.respawnDelay;
  ASSERT_GT(fall, 0.0f) << "the fall of the player's graph";
  // The script of the player down shows its picture over the fall; a key
  // takes it away.
  ASSERT_TRUE(world.stepUntil([&] { return player.controlMode == Perso::kModeCutscene; }, 5)) << "the picture";
  world.step(SyntheticGame::kFireInput);
  ASSERT_TRUE(world.stepUntil([&] { return player.controlMode == Perso::kModeShooting; }, 5)) << "the picture stayed";
  world.step();
  float const left = s.shooter.respawnDelay;
  ASSERT_LT(left, fall) << "the fall plays";

  // The next step of contact, the player down.
  touchTheSurface(s);
  EXPECT_EQ(s.shooter.respawnDelay, left) << "the fall starts again";
  for (int i = 0; i < 3; ++i) {
    world.step();
    EXPECT_EQ(player.controlMode, Perso::kModeShooting) << "the picture of a second fall, step " << i;
  }
  EXPECT_TRUE(world.stepUntil([&] { return player.controlMode == 3; }, static_cast<int>(fall) + 5))
      << "the player gets up once the fall has played";
}

}  // namespace
}  // namespace zalvern::game

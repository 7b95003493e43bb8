// The shooting stand of a running session played by the player's input
// words: a key that no move of the stand answers is dropped, so the keys
// pressed after it still act.

#include <gtest/gtest.h>

#include <cmath>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

TEST(SessionShootingKeysTest, AKeyTheStandDoesNotAnswerHoldsUpNoLaterKey) {
  testing::SessionWorld world({.shooting = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  ASSERT_TRUE(s.shooter.active) << "the entry script started the sequence";
  Perso& player = *s.persos.controlled();
  ASSERT_EQ(player.controlMode, 3) << "the player fights in the sequence";

  // The action key: the shooting stand offers no move for it.
  for (int i = 0; i < 3; ++i) world.step(SyntheticGame::kActionInput);
  for (int i = 0; i < 3; ++i) world.step();

  float const before = player.angles[1];
  for (int i = 0; i < 20 && player.angles[1] == before; ++i) world.step(SyntheticGame::kTurnLeftInput);
  EXPECT_NEAR(std::remainder(player.angles[1] - before, 360.0f), 10.0f, 0.01f) << "the turn key was held up";
}

}  // namespace
}  // namespace zalvern::game

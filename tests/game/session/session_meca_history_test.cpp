// The Meca screen's list of shot codes as the player sees it: the screen
// shows only what happened while it was up. A shot the enemy fired, and its
// hit, while the screen was closed (a screen taken down under the sequence) is not pushed
// into the list as the screen opens again, nor starts its noise.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SessionWorld;

// The shots fired so far by every character of the sequence.
int shotsFired(GameSession const& s) {
  int shots = 0;
  for (Shooter::CombatRecord const& r : s.shooter.records) shots += r.shotCount;
  return shots;
}

int playerHealth(GameSession& s) {
  auto const health = s.tagCharacters.GetCharacterStat(s.persos.controlledSlot(), 1, 0);
  return health.ok() ? health.value() : 0;
}

TEST(SessionMecaHistoryTest, TheMecaScreenOpensWithoutWhatHappenedWhileItWasClosed) {
  SessionWorld world({.shooting = true, .mecaPlayer = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  ASSERT_TRUE(s.shooter.active);
  ASSERT_EQ(s.openScreenCode, I2dScreens::kMecaScreen);

  // The screen taken down while the sequence goes on; the enemy fires and
  // hits the player.
  s.closeAllScreens();
  ASSERT_EQ(s.openScreenCode, 0);
  int const fired = shotsFired(s);
  int const unhurt = playerHealth(s);
  ASSERT_TRUE(world.stepUntil([&] { return shotsFired(s) > fired && playerHealth(s) < unhurt; }, 1500))
      << "the enemy never hit the player";

  // The screen again, as the sequence opens it; a step in which nothing new
  // happens.
  int const shots = shotsFired(s);
  int const health = playerHealth(s);
  s.openShootScreen(I2dScreens::kMecaScreen);
  ASSERT_EQ(s.shotHistory.codes, (std::array<uint8_t, ShootHistory::kCodes>{})) << "opening the Meca clears it";
  world.step();
  ASSERT_TRUE(s.shootOverlayActive);
  ASSERT_EQ(shotsFired(s), shots) << "the enemy fired again in the step the screen opened";
  ASSERT_EQ(playerHealth(s), health) << "the player was hit in the step the screen opened";
  EXPECT_EQ(s.shotHistory.codes, (std::array<uint8_t, ShootHistory::kCodes>{}))
      << "a code from before the screen opened";
  EXPECT_FALSE(s.fadeNoiseRunning()) << "the noise of a hit from before the screen opened";
}

}  // namespace
}  // namespace zalvern::game

// Two doors on a session over the synthetic game: the hall's door to the
// outdoor area begins inside the first door's zone, so the player walking
// into the hall enters it while the first door still holds the hall shown
// and waits to be left.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/scenario/area_transition.h"
#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

bool shown(GameSession& s, int area) {
  std::vector<int> const& areas = s.sceneGraph.shownAreas();
  return std::find(areas.begin(), areas.end(), area) != areas.end();
}

// The second door asked for its area while the first one still waited: once
// the player has left the first door behind, the outdoor area loads and
// shows, where the request used to be answered as done with nothing loaded
// and the hall's door led into the void until the player walked into it a
// second time.
TEST(SessionDoorTest, ADoorEnteredWhileTheLastDoorStillWaitsBringsItsAreaOnceThatDoorIsLeft) {
  testing::SessionWorld world({.startMenu = true, .savedGame = true, .door = true, .street = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  ASSERT_TRUE(world.stepUntil([&] { return s.startMenuOpen(); }, 10));
  ASSERT_TRUE(s.closeStartMenu());
  s.requestLoad(SyntheticGame::kSavedSlot);
  ASSERT_TRUE(world.stepUntil([&] { return s.savedGames.currentSave.name == SyntheticGame::kSavedName; }, 30));
  auto z = [&] { return s.persos.controlled()->position[2]; };

  // Into the hall, over the first door's zone, into the second's.
  ASSERT_TRUE(world.stepUntil([&] { return z() < SyntheticGame::kStreetDoorNear - 10.0f; }, 400,
                              SyntheticGame::kForwardInput));
  ASSERT_GT(z(), SyntheticGame::kDoorFar) << "still within the first door";
  ASSERT_TRUE(shown(s, SyntheticGame::kNeighbourArea));
  ASSERT_EQ(s.tagVm.transition().stage, AreaTransition::kAreaShown) << "the first door waits to be left";
  EXPECT_FALSE(shown(s, SyntheticGame::kOutdoorArea));

  // Past the first door, still within the second: the player stops there.
  ASSERT_TRUE(
      world.stepUntil([&] { return z() < SyntheticGame::kDoorFar - 20.0f; }, 200, SyntheticGame::kForwardInput));
  ASSERT_GT(z(), SyntheticGame::kStreetDoorFar) << "still within the second door";
  EXPECT_TRUE(world.stepUntil([&] { return shown(s, SyntheticGame::kOutdoorArea); }, 200))
      << "the outdoor area never came";
  EXPECT_TRUE(shown(s, SyntheticGame::kNeighbourArea)) << "the hall the player stands in";
  for (std::string const& error : s.loop->engine().errors()) ADD_FAILURE() << error;
}

}  // namespace
}  // namespace zalvern::game

// A first area that the scenario start cannot finish loading in its own calls
// is finished by the steps that follow, and only then do its scripts run.

#include <gtest/gtest.h>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

struct StartLoadingTest : testing::SessionFixture {};

TEST_F(StartLoadingTest, AHalfLoadedStartSlotIsFinishedByTheSteps) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  // A paced decor read keeps the loader busy through every call of the start.
  s.loadPacer.setMode(2);
  s.start();
  ASSERT_NE(s.sceneSlots.loadStep(), 0);
  EXPECT_EQ(s.sceneSlots.loadingSlot(), 0);
  EXPECT_EQ(s.sceneSlots.areaContext(0), nullptr);
  EXPECT_EQ(s.hostCommandCounts[SyntheticGame::kEntryCommand], 0u);

  for (int i = 0; i < 20 && s.sceneSlots.loadStep() != 0; ++i) s.step(1.0f);
  EXPECT_EQ(s.sceneSlots.loadStep(), 0);
  EXPECT_EQ(s.sceneSlots.loadingSlot(), -1);
  EXPECT_EQ(s.sceneSlots.currentSlot(), 0);
  EXPECT_EQ(s.sceneSlots.areaOf(0), SyntheticGame::kArea);

  // The entry script starts with the finished load and runs its host command once.
  s.step(1.0f);
  s.step(1.0f);
  EXPECT_EQ(s.hostCommandCounts[SyntheticGame::kEntryCommand], 1u);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

}  // namespace
}  // namespace zalvern::game

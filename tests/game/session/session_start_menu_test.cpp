// A game whose start opens the start menu: the title area's entry script
// opens it and waits; the menu closed by a load request gives the script its
// result, and the saved game loads once the script has ended.

#include <gtest/gtest.h>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

TEST(SessionStartMenuTest, TheStartMenuWaitsForItsChoiceAndASlotChosenThereLoads) {
  testing::SessionWorld world;
  testing::writeSyntheticGame(world.folder, {.startMenu = true, .savedGame = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  EXPECT_EQ(s.sceneSlots.areaOf(s.sceneSlots.currentSlot()), SyntheticGame::kTitleArea);

  // The title area's script opens the start menu and waits for it.
  for (int i = 0; i < 3; ++i) s.step(1.0f);
  ASSERT_TRUE(s.startMenuOpen());
  vm::TagContext const* waiting = s.tagVm.foreground();
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(waiting->state, vm::kTagWaitScreen);

  // As an automated run's --slot does: the menu closes with a load request.
  ASSERT_TRUE(s.closeStartMenu());
  s.requestLoad(SyntheticGame::kSavedSlot);
  for (int i = 0; i < 4 && s.loop->engine().pendingSaveSlot() != -1; ++i) s.step(1.0f);
  EXPECT_FALSE(s.startMenuOpen());
  EXPECT_EQ(s.tagVm.foreground(), nullptr) << "the script took the menu's result and ended";
  ASSERT_EQ(s.loop->engine().pendingSaveSlot(), -1);
  EXPECT_EQ(s.sceneSlots.areaOf(s.sceneSlots.currentSlot()), SyntheticGame::kArea);
  Perso const* player = s.persos.controlled();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->controlMode, Perso::kModeControlFile);
  std::array<float, 3> const saved = testing::worldPlace(SyntheticGame::kSavedPosition);
  EXPECT_NEAR(player->position[0], saved[0], 1e-3);
  EXPECT_NEAR(player->position[2], saved[2], 1e-3);
  EXPECT_EQ(s.menuHost.gameName(), SyntheticGame::kSavedName);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

}  // namespace
}  // namespace zalvern::game

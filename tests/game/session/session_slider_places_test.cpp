// The slider-call screen's list of places on a session over the synthetic
// game, chosen by keys: choosing a place asks where it is to send the slider
// there, and the question takes no one anywhere.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/i2d_screens.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

// The game's one enabled place, the hall, lies in area 1, in no scene slot
// while the player is in area 0: where it is is not known here, so no slider
// goes there, the screen stays for another choice and the player stays where
// it is, where choosing it used to send a slider to the hall's place in
// area 0's ground and switch the player into the hall at the step's end.
TEST(SessionSliderPlacesTest, APlaceInAnotherAreaSendsNoSliderAndTakesNoOneThere) {
  testing::SessionWorld world({.outdoor = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int i = 0; i < 10; ++i) world.step();
  ASSERT_EQ(s.shownArea(), static_cast<uint32_t>(SyntheticGame::kArea));
  Perso const* player = s.persos.controlled();
  ASSERT_NE(player, nullptr);
  std::array<float, 3> const place = player->position;

  // The screen opens on its choose-a-place button: validating it goes to the
  // list, validating the list's first row (the hall) chooses it.
  s.openScreen(I2dScreens::kSliderCallScreen, -1, -1);
  ASSERT_TRUE(s.screens.isOpen(I2dScreens::kSliderCallScreen));
  for (int i = 0; i < 40; ++i) world.step();  // the opening slide
  for (uint32_t key : {ui::kInputValidate, ui::kInputValidate}) {
    world.step(key);
    for (int i = 0; i < 5; ++i) world.step();
  }
  EXPECT_EQ(s.passers.currentSlot, -1) << "a slider was sent";
  EXPECT_TRUE(s.screens.isOpen(I2dScreens::kSliderCallScreen));
  for (int i = 0; i < 10; ++i) world.step();
  EXPECT_EQ(s.pendingAreaSwitch, -1);
  EXPECT_EQ(s.shownArea(), static_cast<uint32_t>(SyntheticGame::kArea)) << "the player was taken to the place";
  ASSERT_EQ(s.persos.controlled(), player);
  EXPECT_EQ(player->position, place);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

}  // namespace
}  // namespace zalvern::game

/*
 * Drives the pause menu through ScreenDriver and checks both sides of it: the page and element in
 * focus, and what the recording pause host was told. Opening stops clock and audio and switches
 * the host to binding mode 0. Closing undoes this in reverse order and puts back the earlier mode.
 * Each test builds its own driver, so host counters start at zero but add up over several pauses
 * within one test.
 */
#include "game/ui/pause_menu.h"

#include <gtest/gtest.h>

#include "tests/game/ui/screen_driver.h"

namespace zalvern::game {
namespace {

using testing::ScreenDriver;
using ui::kInputDown;
using ui::kInputUp;
using ui::kInputValidate;

constexpr int kPauseMenu = I2dScreens::kPauseMenuScreen;
constexpr uint32_t kPausePage = 0x4E26C8;
constexpr uint32_t kPauseConfirmPage = 0x4E2730;
constexpr uint32_t kResume = 0x4E2490;
constexpr uint32_t kConfirmEntry = 0x4E24D8;
constexpr uint32_t kYes = 0x4E2598;
constexpr uint32_t kNo = 0x4E25E0;

// Reads bit 11 of the page's flags2. The index is used directly, so the id must belong to an
// existing page.
bool drawnAlone(ScreenDriver& d, uint32_t pageId) {
  return (d.screens.system.pages[d.screens.system.pageIndex(pageId)].flags2 & ui::bit(11)) != 0;
}

TEST(PauseMenu, FreezesTheGameAndResumes) {
  ScreenDriver d;
  d.pauseHost.bindingMode = 2;
  ASSERT_TRUE(d.screens.open(kPauseMenu, -1, -1));
  EXPECT_EQ(d.pageId(kPauseMenu), kPausePage);
  EXPECT_EQ(d.selectedId(kPauseMenu), kResume);
  EXPECT_EQ(d.globals.textMenuSuspended, 1);
  EXPECT_EQ(d.pauseHost.bindingMode, 0);  // menu mode
  EXPECT_FALSE(d.pauseHost.controlEnabled);
  // Only calls that push a name show up here. Binding mode, control state, delay and pause count
  // go into plain fields, so their place in this order is not tested.
  EXPECT_EQ(d.pauseHost.calls, (std::vector<std::string>{"pauseClock", "pauseAudio", "resetPlayerControl"}));
  EXPECT_TRUE(drawnAlone(d, kPausePage));
  EXPECT_TRUE(drawnAlone(d, kPauseConfirmPage));

  d.step(kInputValidate);
  EXPECT_FALSE(d.screens.isOpen(kPauseMenu));
  EXPECT_EQ(d.globals.textMenuSuspended, 0);
  EXPECT_EQ(d.pauseHost.bindingMode, 2);  // the mode in force before
  EXPECT_EQ(d.pauseHost.delayMs, 500);
  EXPECT_EQ(d.pauseHost.pauseCount, 1);
  EXPECT_TRUE(d.pauseHost.controlEnabled);
  EXPECT_EQ(d.pauseHost.calls, (std::vector<std::string>{"pauseClock", "pauseAudio", "resetPlayerControl",
                                                         "resumeAudio", "resumeClock", "clearPauseRequest"}));
}

TEST(PauseMenu, RestoresWhateverModeWasInForce) {
  ScreenDriver d;
  // Both modes differ from 0, the menu mode, so a mode that was never restored would be noticed.
  for (int mode : {3, 1}) {
    d.pauseHost.bindingMode = mode;
    d.screens.open(kPauseMenu, -1, -1);
    d.screens.closePauseMenu();
    d.step(0);
    EXPECT_EQ(d.pauseHost.bindingMode, mode);
  }
  // One driver serves both rounds, so the 500 ms added per pause gives 2 x 500 = 1000.
  EXPECT_EQ(d.pauseHost.delayMs, 1000);
  EXPECT_EQ(d.pauseHost.pauseCount, 2);
}

TEST(PauseMenu, OverAnotherScreenIsNotDrawnAlone) {
  ScreenDriver d;
  d.screens.open(I2dScreens::kLift, -1, -1);
  d.screens.open(kPauseMenu, -1, -1);
  EXPECT_FALSE(drawnAlone(d, kPausePage));
  EXPECT_FALSE(drawnAlone(d, kPauseConfirmPage));
}

TEST(PauseMenu, ConfirmPageAlwaysSelectsNo) {
  ScreenDriver d;
  d.screens.open(kPauseMenu, -1, -1);
  d.press(kInputDown);
  EXPECT_EQ(d.selectedId(kPauseMenu), kConfirmEntry);
  d.press(kInputValidate);
  EXPECT_EQ(d.pageId(kPauseMenu), kPauseConfirmPage);
  EXPECT_EQ(d.selectedId(kPauseMenu), kNo);
  d.press(kInputUp);
  EXPECT_EQ(d.selectedId(kPauseMenu), kYes);
  d.press(kInputValidate);  // yes: releases the Sneak and closes
  EXPECT_FALSE(d.screens.isOpen(kPauseMenu));
  // The three calls made on opening take indices 0 to 2, and moving through the pages records
  // nothing, so index 3 is the first call caused by choosing yes.
  EXPECT_EQ(d.pauseHost.calls[3], "setSneakReleased");

  // The last visit left the selection on yes, so a second visit shows that the page selects no
  // afresh instead of keeping the old choice.
  d.screens.open(kPauseMenu, -1, -1);
  d.press(kInputDown);
  d.press(kInputValidate);
  EXPECT_EQ(d.selectedId(kPauseMenu), kNo);
  d.press(kInputValidate);  // no: back to the pause page
  EXPECT_EQ(d.pageId(kPauseMenu), kPausePage);
  EXPECT_TRUE(d.screens.isOpen(kPauseMenu));
}

}  // namespace
}  // namespace zalvern::game

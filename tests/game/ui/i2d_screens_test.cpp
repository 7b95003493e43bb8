#include "game/ui/i2d_screens.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/ui/screen_driver.h"

namespace zalvern::game {
namespace {

using testing::ScreenDriver;
using ui::kInputDown;
using ui::kInputLeft;
using ui::kInputRight;
using ui::kInputUp;
using ui::kInputValidate;

constexpr int kPause = I2dScreens::kPauseMenuScreen;
constexpr int kLift = I2dScreens::kLift;
constexpr int kSymbolLock = 14;

TEST(I2dScreens, OpenAnswersForKnownIdsOnly) {
  ScreenDriver d;
  EXPECT_TRUE(d.screens.open(kPause, -1, -1));
  EXPECT_TRUE(d.screens.open(kPause, -1, -1));  // already open: nothing more
  EXPECT_EQ(d.screens.instances.size(), 1u);
  EXPECT_EQ(d.host.loads, 1);
  for (int id : {1, 3, 6, 8, 10, 35, 37, -1}) {
    EXPECT_FALSE(d.screens.open(id, -1, -1)) << id;
  }
  EXPECT_EQ(d.screens.instances.size(), 1u);
  EXPECT_EQ(d.focused(), std::vector<int>{kPause});
}

TEST(I2dScreens, FocusFollowsOpensAndCloses) {
  ScreenDriver d;
  d.screens.open(kPause, -1, -1);
  d.screens.open(kSymbolLock, -1, -1);
  EXPECT_EQ(d.focused(), std::vector<int>{kSymbolLock});
  d.screens.open(kLift, -1, -1);
  EXPECT_EQ(d.focused(), std::vector<int>{kLift});
  d.screens.focusScreen(kPause);
  EXPECT_EQ(d.focused(), std::vector<int>{kPause});
  EXPECT_TRUE(d.screens.close(kPause));
  EXPECT_EQ(d.focused(), std::vector<int>{kLift});  // the topmost takes the focus
  EXPECT_TRUE(d.screens.close(kSymbolLock));        // not active: the focus stays
  EXPECT_EQ(d.focused(), std::vector<int>{kLift});
  EXPECT_FALSE(d.screens.close(kSymbolLock));
}

TEST(I2dScreens, DeferredCloseThroughTheOptionsBridge) {
  ScreenDriver d;
  d.screens.open(kPause, -1, -1);
  d.screens.open(kLift, -1, -1);
  OptionsScreen::Host& bridge = d.screens.optionsBridge;
  EXPECT_TRUE(bridge.isScreenOpen(kPause));
  bridge.focusScreen(kPause);
  EXPECT_EQ(d.focused(), std::vector<int>{kPause});
  bridge.closeScreenLater(kPause);
  EXPECT_TRUE(d.screens.isOpen(kPause));  // not while screens are walked
  d.step(0);
  EXPECT_FALSE(d.screens.isOpen(kPause));
  EXPECT_TRUE(d.screens.deferredCloses.empty());
  EXPECT_EQ(d.focused(), std::vector<int>{kLift});
  // Without an options host the bridge answers the defaults.
  EXPECT_EQ(bridge.settings().viewDistancePercent, 150);
  EXPECT_EQ(bridge.engineSettings().frameRate, 30);
  EXPECT_TRUE(bridge.supportsMsaa(8));
}

TEST(I2dScreens, MessageLineLastsFiveSeconds) {
  ScreenDriver d;
  d.screens.open(kPause, -1, -1);
  d.step(0);
  d.screens.showMessage(std::string(200, 'm'));
  EXPECT_EQ(d.screens.message.text.size(), 127u);
  uint32_t const shownAt = d.nowMs;
  d.screens.update(shownAt + 4999);
  EXPECT_TRUE(d.screens.message.shown);
  d.screens.update(shownAt + 5000);
  EXPECT_FALSE(d.screens.message.shown);
}

TEST(I2dScreens, NoWorkWithoutOpenScreens) {
  ScreenDriver d;
  d.screens.showMessage("kept");
  d.screens.update(123456);
  EXPECT_EQ(d.screens.lastTimeMs, 0u);
  EXPECT_TRUE(d.screens.message.shown);
  EXPECT_EQ(d.screens.message.elapsedMs, 0u);
  EXPECT_TRUE(d.host.sounds.empty());
}

TEST(I2dScreens, RepeatGuardThinsHeldInput) {
  ScreenDriver d;
  d.screens.open(kLift, -1, -1);
  ui::Instance& lift = d.screens.instances[0];
  lift.repeatGuarded = 1;
  ui::Group const& keys = d.screens.system.groups[d.screens.liftGroup];
  std::vector<int> positions;
  for (int i = 0; i < 15; ++i) {
    d.globals.edgeKeyMask = 0;  // level-triggered: the key counts on every step it is held
    d.step(kInputRight);
    positions.push_back(keys.selected);
  }
  // Taken on the first step, then ignored while the guard runs (200 ms = 7 steps of 33 ms).
  EXPECT_EQ(positions, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 0}));
}

// A handler that opens screens (a script it runs may open one) and closes
// its own screen: the running instance lives on until its handler returns,
// the screens opened stay, and the step goes on with them.
TEST(I2dScreens, AHandlerThatOpensScreensAndClosesItsOwnReturnsToAnInstanceThatLives) {
  ScreenDriver d;
  d.screens.open(kLift, -1, -1);
  uint32_t const liftSerial = d.screens.instances[0].serial;
  int handled = 0;
  d.screens.system.handlers[I2dScreens::kLiftKeypadKey] = [&](ui::Instance& instance, int) {
    ++handled;
    for (int id : {kSymbolLock, kSymbolLock - 1, kPause}) EXPECT_TRUE(d.screens.open(id, -1, -1)) << id;
    EXPECT_TRUE(d.screens.close(kLift));
    instance.state = ui::Instance::kClosing;  // the handler goes on with its instance
    return 1;
  };
  d.step(kInputRight);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(d.screens.findBySerial(liftSerial), nullptr);
  std::vector<int> open;
  for (ui::Instance const& instance : d.screens.instances) open.push_back(instance.screenId);
  EXPECT_EQ(open, (std::vector<int>{kSymbolLock, kSymbolLock - 1, kPause}));
  for (ui::Instance const& instance : d.screens.instances) EXPECT_EQ(instance.state, ui::Instance::kRunning);
}

TEST(I2dScreens, EdgeKeysMoveOncePerPress) {
  ScreenDriver d;
  d.screens.open(kLift, -1, -1);
  EXPECT_EQ(d.globals.edgeKeyMask, ui::kMenuEdgeKeys);
  for (int i = 0; i < 5; ++i) d.step(kInputRight);
  EXPECT_EQ(d.screens.system.groups[d.screens.liftGroup].selected, 1);
}

TEST(I2dScreens, LastCloseClearsTheHeldKeys) {
  ScreenDriver d;
  d.globals.scriptedScreenState = CharacterGlobals::kScreenOpen;
  d.screens.open(kPause, -1, -1);
  d.step(kInputUp);
  EXPECT_EQ(d.globals.edgeKeyMask, ui::kMenuEdgeKeys);
  d.screens.closeAll();
  EXPECT_TRUE(d.screens.instances.empty());
  EXPECT_EQ(d.globals.edgeKeyMask, 0u);
  EXPECT_EQ(d.globals.uiInput, 0u);
  EXPECT_EQ(d.globals.screensClosedCount, 1);
  EXPECT_EQ(d.host.calls, std::vector<std::string>{"screenClosed"});
  EXPECT_EQ(d.host.releases, 1);
}

// The save menu opened over the pause menu alone, as a script does that
// waits for the menu's answer: the pause menu goes, but the screens never
// all close on the way, so the script goes on waiting until the save menu
// itself closes.
TEST(I2dScreens, TheSaveMenuTakesThePauseMenusPlaceWithoutClosingTheScreens) {
  ScreenDriver d;
  d.screens.open(kPause, -1, -1);
  d.globals.scriptedScreenState = CharacterGlobals::kScreenOpen;
  ASSERT_TRUE(d.screens.open(I2dScreens::kSaveMenuScreen, -1, -1));
  EXPECT_FALSE(d.screens.isOpen(kPause));
  EXPECT_EQ(d.focused(), std::vector<int>{I2dScreens::kSaveMenuScreen});
  EXPECT_TRUE(d.host.calls.empty()) << d.host.calls.front();
  EXPECT_EQ(d.globals.screensClosedCount, 0);
  EXPECT_EQ(d.globals.textMenuSuspended, 0) << "the pause menu's hold is let go";
  d.screens.closeAll();
  EXPECT_EQ(d.host.calls, std::vector<std::string>{"screenClosed"});
  EXPECT_EQ(d.globals.screensClosedCount, 1);
}

TEST(I2dScreens, LiftKeypad) {
  struct Move {
    int from;
    uint32_t input;
    int to;
  };
  for (Move const& m : {Move{1, kInputUp, 6}, Move{0, kInputUp, 6}, Move{6, kInputUp, 4}, Move{4, kInputUp, 1},
                        Move{6, kInputDown, 1}, Move{2, kInputDown, 5}, Move{5, kInputDown, 6},
                        Move{6, kInputLeft, 6}, Move{6, kInputRight, 6}, Move{3, kInputLeft, 5},
                        Move{5, kInputRight, 3}, Move{1, kInputLeft, 0}, Move{2, kInputRight, 0},
                        Move{4, kInputUp | kInputLeft, 1}}) {
    SCOPED_TRACE(::testing::Message() << m.from << " input " << m.input);
    ScreenDriver d;
    d.screens.open(kLift, -1, -1);
    d.screens.system.groups[d.screens.liftGroup].selected = m.from;
    d.press(m.input);
    EXPECT_EQ(d.screens.system.groups[d.screens.liftGroup].selected, m.to);
    EXPECT_TRUE(d.screens.isOpen(kLift));
  }
  for (auto [position, result] : {std::pair{0, 6}, std::pair{4, 3}, std::pair{6, 5}}) {
    ScreenDriver d;
    d.screens.open(kLift, -1, -1);
    d.screens.system.groups[d.screens.liftGroup].selected = position;
    d.step(kInputValidate);
    EXPECT_EQ(d.globals.screenResult, result) << position;
    EXPECT_FALSE(d.screens.isOpen(kLift));
    EXPECT_EQ(d.host.sounds.back(), 29);  // the close sound after the validate sound
  }
}

TEST(I2dScreens, UiSoundsOfInputAndPages) {
  ScreenDriver d;
  d.screens.open(kPause, -1, -1);
  EXPECT_EQ(d.host.sounds, std::vector<int32_t>{3});  // page enter
  d.press(kInputDown);
  d.press(ui::kInputBack);
  EXPECT_EQ(d.host.sounds, (std::vector<int32_t>{3, 0, 2}));
  d.screens.instances[0].muted = 1;
  d.press(kInputDown);
  EXPECT_EQ(d.host.sounds.size(), 3u);
}

TEST(I2dScreens, MecaAndShootScreensShowTheirPage) {
  ScreenDriver d;
  EXPECT_TRUE(d.screens.open(I2dScreens::kMecaScreen, -1, -1));
  EXPECT_EQ(d.pageId(I2dScreens::kMecaScreen), 0x4C4578u);
  EXPECT_TRUE(d.screens.open(I2dScreens::kShootScreen, -1, -1));
  EXPECT_EQ(d.pageId(I2dScreens::kShootScreen), 0x4C4618u);
  EXPECT_EQ(d.screens.instances[1].state, ui::Instance::kRunning);
  EXPECT_EQ(d.pageId(kPause), 0u);
}

TEST(I2dScreens, SneakMainClosesInTwoPhases) {
  ScreenDriver d;
  d.globals.scriptedScreenState = CharacterGlobals::kScreenOpen;
  ASSERT_TRUE(d.screens.open(I2dScreens::kSneakMain, -1, -1));
  EXPECT_EQ(d.pageId(I2dScreens::kSneakMain), 0x4DF128u);
  EXPECT_TRUE(d.screens.sneakResumePending);
  EXPECT_EQ(d.host.calls, std::vector<std::string>{"resumeScreenScript"});
  d.step(0);
  d.screens.closeAll();  // first phase: the close notice, then a 100 ms delay
  EXPECT_TRUE(d.screens.isOpen(I2dScreens::kSneakMain));
  EXPECT_FALSE(d.screens.sneakResumePending);
  EXPECT_EQ(d.host.calls.back(), "screenClosed");
  d.screens.closeAll();  // the delay runs and the game has not released the Sneak
  EXPECT_TRUE(d.screens.isOpen(I2dScreens::kSneakMain));
  d.step(0, 60);
  EXPECT_TRUE(d.screens.isOpen(I2dScreens::kSneakMain));
  EXPECT_EQ(d.globals.screenFinished, 0);
  d.step(0, 40);  // 100 ms: closed
  EXPECT_FALSE(d.screens.isOpen(I2dScreens::kSneakMain));
  EXPECT_EQ(d.globals.screenFinished, 1);
  EXPECT_EQ(d.host.calls, (std::vector<std::string>{"resumeScreenScript", "screenClosed", "closeObjectView",
                                                    "screenClosed"}));
}

TEST(I2dScreens, SneakMainClosesAtOnceWhenReleased) {
  ScreenDriver d;
  d.screens.open(I2dScreens::kSneakMain, -1, -1);
  d.step(0);
  d.screens.closeAll();
  d.host.released = true;
  d.screens.closeAll();
  EXPECT_FALSE(d.screens.isOpen(I2dScreens::kSneakMain));
  EXPECT_EQ(d.globals.screenFinished, 1);
}

// Solves the symbol lock: 7, 3, 10 and 5 presses on buttons 0 to 3.
void solveSymbolLock(ScreenDriver& d) {
  for (int presses : {7, 3, 10, 5}) {
    for (int i = 0; i < presses; ++i) d.press(kInputValidate);
    d.press(kInputRight);
  }
}

// The delayed close names its instance: removing a screen below it does not
// make it miss, and another screen's page enter does not disarm it.
TEST(I2dScreensMendedDelayedClose, SurvivesTheRemovalOfAScreenBelow) {
  ScreenDriver d;
  d.screens.open(kPause, -1, -1);
  d.screens.open(kSymbolLock, -1, -1);
  solveSymbolLock(d);
  ASSERT_TRUE(d.screens.delayedClose.armed);
  uint32_t const solvedAt = d.nowMs - d.screens.delayedClose.elapsedMs;
  EXPECT_TRUE(d.screens.closePauseMenu());
  d.step(0);
  EXPECT_FALSE(d.screens.isOpen(kPause));
  EXPECT_TRUE(d.screens.isOpen(kSymbolLock));
  d.screens.update(solvedAt + 3990);
  EXPECT_TRUE(d.screens.isOpen(kSymbolLock));
  d.screens.update(solvedAt + 4000);
  EXPECT_FALSE(d.screens.isOpen(kSymbolLock));
  EXPECT_EQ(d.globals.screenResult, 1);
}

TEST(I2dScreensMendedDelayedClose, AnotherScreensPageEnterKeepsIt) {
  ScreenDriver d;
  d.screens.open(kSymbolLock, -1, -1);
  solveSymbolLock(d);
  uint32_t const solvedAt = d.nowMs - d.screens.delayedClose.elapsedMs;
  d.screens.open(kLift, -1, -1);  // enters its page
  EXPECT_TRUE(d.screens.delayedClose.armed);
  d.screens.update(solvedAt + 4000);
  EXPECT_FALSE(d.screens.isOpen(kSymbolLock));
  EXPECT_TRUE(d.screens.isOpen(kLift));
  EXPECT_EQ(d.focused(), std::vector<int>{kLift});
}

TEST(I2dScreensMendedDelayedClose, ItsOwnPageEnterDisarmsIt) {
  ScreenDriver d;
  d.screens.open(kPause, -1, -1);
  ui::Instance& pause = d.screens.instances[0];
  d.screens.system.delayedAction(5, 1000, pause);
  d.screens.system.enterPage(pause);
  EXPECT_FALSE(d.screens.delayedClose.armed);
}

// The time the game ran without screens does not run down the timers a new
// screen arms when it opens.
TEST(I2dScreensMendedClock, FirstStepAfterOpeningStartsTheClock) {
  ScreenDriver d;
  d.screens.open(kPause, -1, -1);
  d.step(0);
  d.screens.closeAll();
  d.nowMs += 60000;
  d.screens.open(5, -1, -1);  // terminal 5: 7000 ms without input
  d.step(0);
  EXPECT_TRUE(d.screens.inputPause.armed);
  EXPECT_EQ(d.screens.inputPause.elapsedMs, 0u);
  d.step(0);
  EXPECT_EQ(d.screens.inputPause.elapsedMs, ScreenDriver::kStepMs);
}

// An armed timer holds the input of the screens, as it always has; but the
// pause menu only by a timer armed for itself.
TEST(I2dScreensMendedTimers, OnlyThePauseMenuPassesAnotherScreensTimer) {
  struct Case {
    char const* what;
    void (*open)(ScreenDriver&);
    int screen;  // the one the keys are pressed on
    bool moves;
  };
  Case const cases[] = {
      {"the pause menu over terminal 5's input pause",
       [](ScreenDriver& d) {
         d.screens.open(5, -1, -1);
         d.step(0);
         d.screens.open(kPause, -1, -1);
       },
       kPause, true},
      {"the lift over the solved lock's delayed close",
       [](ScreenDriver& d) {
         d.screens.open(kSymbolLock, -1, -1);
         solveSymbolLock(d);
         d.screens.open(kLift, -1, -1);
       },
       kLift, false},
      {"the pause menu with an input pause of its own",
       [](ScreenDriver& d) {
         d.screens.open(kPause, -1, -1);
         d.screens.system.delayedAction(6, 500, d.screens.instances.back());
       },
       kPause, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenDriver d;
    c.open(d);
    ASSERT_TRUE(d.screens.delayedClose.armed || d.screens.inputPause.armed);
    uint32_t const before = d.selectedId(c.screen);
    ASSERT_NE(before, 0u);
    d.press(kInputDown);
    EXPECT_EQ(d.selectedId(c.screen) != before, c.moves);
  }
}

// A timer goes with the screen it was armed for: what was left of it does
// not hold the next screen's keys.
TEST(I2dScreensMendedTimers, ARemovedScreensTimerGoesWithIt) {
  struct Case {
    char const* what;
    void (*armAndRemove)(ScreenDriver&);
  };
  Case const cases[] = {
      {"the high-score screen's timed close, the screen removed as the lift opens",
       [](ScreenDriver& d) {
         d.screens.openHighScore(0, 2);
         d.step(0);
         d.screens.open(kLift, -1, -1);
       }},
      {"terminal 5's input pause, the terminal closed",
       [](ScreenDriver& d) {
         d.screens.open(5, -1, -1);
         d.step(0);
         d.screens.close(5);
         d.screens.open(kLift, -1, -1);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenDriver d;
    c.armAndRemove(d);
    ASSERT_EQ(d.screens.instances.size(), 1u);
    ASSERT_TRUE(d.screens.isOpen(kLift));
    int const before = d.screens.system.groups[d.screens.liftGroup].selected;
    d.press(kInputDown);
    EXPECT_NE(d.screens.system.groups[d.screens.liftGroup].selected, before) << "the lift takes its keys at once";
  }
}

}  // namespace
}  // namespace zalvern::game

/*
 * Opens the high score screen in its two forms and follows it through presses and time. With
 * variant -1 it takes input and pages through the tables; with a variant given it ignores input
 * and closes by itself after about ten seconds.
 */
#include "game/ui/high_score_screen.h"

#include <gtest/gtest.h>

#include "game/ui/ui_flags.h"
#include "tests/game/ui/screen_driver.h"

namespace zalvern::game {
namespace {

using testing::ScreenDriver;
using ui::kInputLeft;
using ui::kInputRight;

constexpr int kHighScore = I2dScreens::kHighScoreScreen;

TEST(HighScoreScreen, BrowsingFlipsThroughTheFourTables) {
  ScreenDriver d;
  EXPECT_TRUE(d.screens.openHighScore(0, -1));
  ui::Instance* in = d.instance(kHighScore);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->variant, 0);
  EXPECT_EQ(in->noInput, 0);
  EXPECT_EQ(d.pageId(kHighScore), HighScoreScreen::kPageId);
  d.press(kInputLeft);
  // The variants form a ring of 0 to 3: left from 0 gives 3, and right from 3 gives 0 again.
  EXPECT_EQ(in->variant, 3);
  d.press(kInputRight);
  EXPECT_EQ(in->variant, 0);
  d.press(kInputRight);
  EXPECT_EQ(in->variant, 1);
  // The sum is 0 only if neither form of message 36 was shown.
  EXPECT_EQ(d.host.count("showScreenMessage 36 0") + d.host.count("showScreenMessage 36 1"), 0);
}

TEST(HighScoreScreen, IsRemovedWhenAnotherScreenOpens) {
  ScreenDriver d;
  d.screens.openHighScore(0, 0);
  EXPECT_TRUE(d.screens.isOpen(kHighScore));
  d.screens.open(I2dScreens::kLift, -1, -1);
  EXPECT_FALSE(d.screens.isOpen(kHighScore));
  EXPECT_EQ(d.focused(), std::vector<int>{I2dScreens::kLift});
}

TEST(HighScoreScreen, AfterATimedRunShowsItsMessageTakesNoInputAndClosesByTimer) {
  struct Case {
    int argument;
    int variant;
    std::string message;
  };
  for (Case const& c : {Case{0, 2, "showScreenMessage 36 1"}, Case{4, 1, "showScreenMessage 36 0"}}) {
    ScreenDriver d;
    // Set before the screen opens, so that a script is already waiting when openHighScore runs.
    d.globals.scriptedScreenState = 1;
    d.screens.openHighScore(c.argument, c.variant);
    ui::Instance* in = d.instance(kHighScore);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->noInput, 1);
    // The message has to be the very first call to the host, ahead of screenClosed.
    EXPECT_EQ(d.host.calls.front(), c.message);
    EXPECT_EQ(d.host.count("screenClosed"), 1);  // the waiting script goes on at once
    d.press(kInputLeft);
    d.press(kInputRight);
    EXPECT_EQ(in->variant, c.variant);
    // Still open after 9800 ms and closed 300 ms later, which puts the timer near ten seconds.
    d.idle(9800);
    EXPECT_TRUE(d.screens.isOpen(kHighScore));
    d.idle(300);
    EXPECT_FALSE(d.screens.isOpen(kHighScore));
  }
}

TEST(HighScoreScreen, StillClosesWhenAScreenBelowGoesFirst) {
  ScreenDriver d;
  d.screens.open(I2dScreens::kLift, -1, -1);
  d.screens.openHighScore(0, 3);
  ASSERT_EQ(d.screens.instances.size(), 2u);
  d.idle(2000);
  // Takes out the instance that was opened first while the timer is running. The timer must still
  // find the high score screen once it is the only one left: 2000 + 8200 ms is past its time.
  EXPECT_TRUE(d.screens.close(I2dScreens::kLift));
  d.idle(8200);
  EXPECT_TRUE(d.screens.instances.empty());
}

}  // namespace
}  // namespace zalvern::game

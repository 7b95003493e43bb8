/*
 * Drives the keypad terminals through a ScreenDriver and checks cursor moves, page changes,
 * results and closing times. A test opens a terminal by id, feeds it input masks, then reads the
 * cursor, the page, the result global or the element table. Terminals 5 and 11 ignore input for a
 * while after opening, so tests that use their keys first let that pause run out; 18 and 19 take
 * keys at once. Key positions index the members of the keypad's element group.
 */
#include "game/ui/terminal_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/ui/screen_driver.h"

namespace zalvern::game {
namespace {

using testing::ScreenDriver;
using ui::kInputBack;
using ui::kInputClose;
using ui::kInputDown;
using ui::kInputLeft;
using ui::kInputRight;
using ui::kInputUp;
using ui::kInputValidate;

constexpr uint32_t kTerminalMainPage = 0x4E4108;
constexpr uint32_t kReadPage = 0x4E4170;

int cursor(ScreenDriver& d) { return d.screens.terminal.cursor(); }

// Ids 4 and 12 lie next to valid ones but are no terminals, so they map to -1.
TEST(TerminalScreen, IndexOfEachScreen) {
  std::vector<int> indexes;
  for (int id : {5, 11, 19, 18, 15, 16, 17, 4, 12}) indexes.push_back(terminalIndex(id));
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, -1, -1}));
}

TEST(TerminalScreen, KeypadMoves) {
  struct Move {
    int from;
    uint32_t input;
    int to;
  };
  // Keys 0 to 8 form rows of three, with 9 and 10 below in rows of their own. Left and right wrap
  // within a row, 3 to 5 and back, while up and down stop at the ends. Down held with right from 0
  // gives 3, not 4, so down wins.
  for (Move const& m : {Move{7, kInputDown, 9}, Move{9, kInputDown, 10}, Move{10, kInputDown, 10},
                        Move{10, kInputUp, 9}, Move{9, kInputUp, 7}, Move{1, kInputUp, 1}, Move{4, kInputUp, 1},
                        Move{3, kInputLeft, 5}, Move{5, kInputRight, 3}, Move{9, kInputLeft, 9},
                        Move{10, kInputRight, 10}, Move{6, kInputDown, 9}, Move{0, kInputDown | kInputRight, 3}}) {
    SCOPED_TRACE(::testing::Message() << m.from << " input " << m.input);
    ScreenDriver d;
    d.screens.open(18, -1, -1);  // no input pause
    d.screens.system.groups[d.screens.terminal.keypad()].selected = m.from;
    d.press(m.input);
    EXPECT_EQ(cursor(d), m.to);
    // The text box shows the section of the key under the cursor.
    EXPECT_EQ(d.screens.system.elements[d.screens.terminal.display()].textWord >> 16, m.to);
  }
}

// Terminal 5 hands back which of keys 3 and 4 were read.
TEST(TerminalScreen, TerminalFiveResultFromTheKeysRead) {
  struct Case {
    std::vector<int> read;
    int result;
  };
  // Key 4 adds 1 and key 3 adds 2, so reading both gives 3; keys 0 and 1 add nothing.
  for (Case const& c : {Case{{3, 4}, 3}, Case{{4}, 1}, Case{{3}, 2}, Case{{}, 0}, Case{{0, 1}, 0}}) {
    ScreenDriver d;
    // Starting at -1 tells a written result of 0 apart from one that was not written.
    d.globals.screenResult = -1;
    d.screens.open(5, -1, -1);
    d.idle(TerminalScreen::kOpeningInputPauseMs + 100);
    for (int key : c.read) {
      d.screens.system.groups[d.screens.terminal.keypad()].selected = key;
      d.press(kInputValidate);
      EXPECT_EQ(d.pageId(5), kReadPage);
      d.idle(600);  // the text box turns the keys level-triggered after a pause
      d.press(kInputBack);
      EXPECT_EQ(d.pageId(5), kTerminalMainPage);
    }
    d.press(kInputClose);
    EXPECT_FALSE(d.screens.isOpen(5));
    EXPECT_EQ(d.globals.screenResult, c.result);
  }
}

TEST(TerminalScreen, TerminalElevenChoosesPlaysAndClosesLater) {
  ScreenDriver d;
  d.screens.open(11, -1, -1);
  d.idle(TerminalScreen::kOpeningInputPauseMs + 100);
  d.press(kInputRight);
  d.step(kInputValidate);
  uint32_t const chosenAt = d.nowMs;
  EXPECT_EQ(d.globals.screenResult, 2);
  EXPECT_NE(std::find(d.host.sounds.begin(), d.host.sounds.end(), 26), d.host.sounds.end());
  EXPECT_EQ(d.screens.system.elements[d.screens.system.groups[d.screens.terminal.keypad()].members[1]].value, 6);
  // Explicit times pin the delay: 4499 ms after the choice the screen is still open, at 4500 it is
  // gone.
  d.screens.update(chosenAt + 4499);
  EXPECT_TRUE(d.screens.isOpen(11));
  d.screens.update(chosenAt + 4500);
  EXPECT_FALSE(d.screens.isOpen(11));
}

TEST(TerminalScreen, KeysDoNothingDuringTheOpeningPause) {
  for (int id : {5, 11}) {
    SCOPED_TRACE(id);
    ScreenDriver d;
    d.globals.screenResult = -1;
    d.screens.open(id, -1, -1);
    d.step(0);
    uint32_t const openedAt = d.nowMs;
    for (uint32_t input : {kInputRight, kInputDown, kInputValidate, kInputClose, kInputBack}) {
      d.press(input);
      EXPECT_EQ(cursor(d), 0);
      EXPECT_EQ(d.pageId(id), kTerminalMainPage);
    }
    EXPECT_EQ(d.globals.screenResult, -1);
    d.screens.update(openedAt + 6999);
    // Latching an empty mask first makes Right a new press at 7000 ms, when the pause ends.
    d.globals.inputMask = 0;
    d.globals.latchInputEdges();
    d.globals.inputMask = kInputRight;
    d.globals.latchInputEdges();
    d.screens.update(openedAt + 7000);
    EXPECT_EQ(cursor(d), 1);
  }
}

TEST(TerminalScreen, TerminalNineteenRemembersTheCursor) {
  ScreenDriver d;
  EXPECT_EQ(d.screens.open(19, -1, -1), true);
  EXPECT_EQ(cursor(d), 0);
  d.press(kInputRight);
  d.press(kInputRight);
  d.step(kInputValidate);
  // The result is the key position plus one, so position 2 gives 3.
  EXPECT_EQ(d.globals.screenResult, 3);
  d.idle(2100);
  EXPECT_FALSE(d.screens.isOpen(19));
  d.screens.open(19, -1, -1);
  EXPECT_EQ(cursor(d), 2);
  d.screens.close(19);
  d.screens.open(18, -1, -1);  // another terminal starts at key 0
  EXPECT_EQ(cursor(d), 0);
}

TEST(TerminalScreen, KeysGetLabelsAndValues) {
  ScreenDriver d;
  d.screens.open(18, -1, -1);
  ui::System& s = d.screens.system;
  std::vector<int32_t> const& keys = s.groups[d.screens.terminal.keypad()].members;
  std::vector<int> values;
  std::vector<int> labels;
  for (int p = 0; p < 4; ++p) {
    values.push_back(s.elements[keys[p]].value);
    labels.push_back(s.elements[keys[p]].textWord);
  }
  EXPECT_EQ(values, (std::vector<int>{6, 7, 8, 9}));
  EXPECT_EQ(labels, (std::vector<int>{0, 1, 2, 3}));
  // Position 10 carries label 4, so labels do not simply follow positions.
  EXPECT_EQ(s.elements[keys[10]].textWord, 4);
  EXPECT_EQ(s.elements[keys[10]].id, 0x4E3F68u);
}

}  // namespace
}  // namespace zalvern::game

/*
 * Drives the multiplan screen with key presses against a scripted host and checks focus, pages,
 * messages and host calls. The fixture opens the screen over a list of a given length. Focus group
 * 0 holds four modes, reached with zero to three presses of Down: store, take back, view and
 * discard. Group 1 holds the object rows, where Validate carries out the chosen mode. Refusals are
 * pairs of object and command, and those that should grey a row on opening must be given to the
 * fixture's constructor.
 */
#include "game/ui/multiplan_screen.h"

#include <gtest/gtest.h>

#include "game/ui/ui_flags.h"
#include "tests/game/ui/screen_driver.h"

namespace zalvern::game {
namespace {

using testing::ScreenDriver;
using ui::kInputDown;
using ui::kInputLeft;
using ui::kInputRight;
using ui::kInputValidate;

constexpr int kMultiplan = I2dScreens::kMultiplanScreen;
// Ids of the first three object rows, 72 apart; unavailable() takes an index from 0 to 2.
constexpr uint32_t kRowIds[] = {0x4E53C0, 0x4E5408, 0x4E5450};

struct MultiplanFixture {
  explicit MultiplanFixture(int n, std::set<std::pair<int, int>> refused = {}) {
    // The host is scripted before open, because opening already fills the list and greys the
    // refused rows.
    d.host.listLength = n;
    d.host.listStatus = ui::HostResult::kValid;
    d.host.refusedCommands = std::move(refused);
    d.screens.open(kMultiplan, -1, -1);
  }
  ui::Page& mainPage() { return d.screens.system.pages[d.screens.multiplan.mainPage()]; }
  // Bit 25 of flags2 marks a greyed row.
  bool unavailable(int row) { return (d.element(kRowIds[row]).flags2 & ui::bit(25)) != 0; }

  ScreenDriver d;
};

TEST(MultiplanScreen, OpensOnThePlayersListWithStoreRefusalsGreyed) {
  MultiplanFixture f(3, {{1, MultiplanScreen::kCanStore}});
  ui::Instance* in = f.d.instance(kMultiplan);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->variant, -1);
  EXPECT_EQ(f.d.pageId(kMultiplan), MultiplanScreen::kMainPageId);
  EXPECT_EQ(f.d.selectedId(kMultiplan), MultiplanScreen::kFirstModeId);
  EXPECT_EQ(f.d.screens.multiplan.listKind, 0);
  EXPECT_EQ(f.d.host.count("setObjectList 0"), 1);
  EXPECT_FALSE(f.unavailable(0));
  EXPECT_TRUE(f.unavailable(1));
  EXPECT_FALSE(f.unavailable(2));
  // Greying row 1 must not show up as a command sent to the object.
  EXPECT_EQ(f.d.host.count("objectCommand 1 10"), 0);
}

TEST(MultiplanScreen, DiscardModeAsksForConfirmationThenSendsCommandSix) {
  MultiplanFixture f(3, {{2, MultiplanScreen::kCanDiscard}});
  // Three moves lead from the first mode to the last. The last three modes share list 1, hence the
  // three refills expected below.
  for (int i = 0; i < 3; ++i) f.d.press(kInputDown);
  ASSERT_EQ(f.d.selectedId(kMultiplan), MultiplanScreen::kLastModeId);
  EXPECT_EQ(f.d.screens.multiplan.listKind, 1);
  EXPECT_EQ(f.d.host.count("setObjectList 1"), 3);  // each move refills
  EXPECT_FALSE(f.unavailable(0));
  EXPECT_TRUE(f.unavailable(2));
  f.d.press(kInputRight);
  EXPECT_EQ(f.mainPage().focusedGroup, 1);
  f.d.press(kInputValidate);
  ASSERT_EQ(f.d.pageId(kMultiplan), MultiplanScreen::kConfirmPageId);
  // The confirmation opens with the accepting choice selected, so a second Validate is enough.
  f.d.press(kInputValidate);
  EXPECT_EQ(f.d.host.count("objectCommand 0 6"), 1);
  EXPECT_TRUE(f.d.host.messages.empty());
  EXPECT_EQ(f.d.pageId(kMultiplan), MultiplanScreen::kMainPageId);
  // A refused discard shows its message.
  f.d.host.refusedCommands.insert({0, MultiplanScreen::kDiscard});
  // The focus is still on row 0 after the return, so the first press reopens the confirmation and
  // the second accepts it.
  f.d.press(kInputValidate);
  f.d.press(kInputValidate);
  EXPECT_EQ(f.d.host.messages, std::vector<int>{MultiplanScreen::kDiscardRefusedMessage});
}

TEST(MultiplanScreen, SendingAndTakingBack) {
  struct Case {
    int downs;
    int command;
    bool refused;
    int message;
  };
  Case const cases[] = {
      {0, MultiplanScreen::kStore, true, MultiplanScreen::kStoreRefusedMessage},
      {0, MultiplanScreen::kStore, false, MultiplanScreen::kDoneMessage},
      {1, MultiplanScreen::kTakeBack, true, MultiplanScreen::kTakeRefusedMessage},
      {1, MultiplanScreen::kTakeBack, false, MultiplanScreen::kDoneMessage},
  };
  for (Case const& c : cases) {
    MultiplanFixture f(3);
    // This refuses the command itself, so the row can still be validated and the refusal appears
    // when the command is sent.
    if (c.refused) f.d.host.refusedCommands.insert({0, c.command});
    for (int i = 0; i < c.downs; ++i) f.d.press(kInputDown);
    f.d.press(kInputValidate);  // the mode element: the focus goes to the rows
    ASSERT_EQ(f.mainPage().focusedGroup, 1);
    // Taken just before the command, so the difference below leaves out the reads made on opening
    // and on mode changes.
    int const countsBefore = f.d.host.count("objectCount");
    f.d.press(kInputValidate);
    EXPECT_EQ(f.d.host.count("objectCommand 0 " + std::to_string(c.command)), 1);
    EXPECT_EQ(f.d.host.messages, std::vector<int>{c.message});
    // A refusal leaves the list as it was.
    EXPECT_EQ(f.d.host.count("objectCount") - countsBefore, c.refused ? 0 : 1);
    EXPECT_EQ(f.mainPage().focusedGroup, 1);
  }
}

TEST(MultiplanScreen, ViewingAStoredObject) {
  MultiplanFixture f(3);
  f.d.host.itemState = 5;
  f.d.press(kInputDown);
  f.d.press(kInputDown);
  f.d.press(kInputRight);
  // With the focus on the rows, Down moves from object 0 to object 1 instead of changing the mode.
  f.d.press(kInputDown);
  f.d.press(kInputValidate);
  ASSERT_EQ(f.d.pageId(kMultiplan), MultiplanScreen::kViewPageId);
  EXPECT_EQ(f.d.element(MultiplanScreen::kViewBoxId).value, 1);
  EXPECT_EQ(f.d.host.count("selectObject 1"), 1);
  EXPECT_EQ(f.d.host.count("addZoneToScene 4 1"), 1);
  // The instance is muted while the object is viewed, and Back must undo both the mute and the
  // selection.
  EXPECT_EQ(f.d.instance(kMultiplan)->muted, 1);
  f.d.idle(600);
  f.d.press(ui::kInputBack);
  EXPECT_EQ(f.d.pageId(kMultiplan), MultiplanScreen::kMainPageId);
  EXPECT_EQ(f.d.instance(kMultiplan)->muted, 0);
  EXPECT_EQ(f.d.host.count("clearSelectedObject"), 1);
}

TEST(MultiplanScreen, LeftOnTheModesWithAnEmptyListKeepsTheFocus) {
  MultiplanFixture f(0);
  f.d.press(kInputLeft);
  EXPECT_EQ(f.mainPage().focusedGroup, 0);
  f.d.press(kInputValidate);  // the mode element has no rows to go to
  EXPECT_EQ(f.mainPage().focusedGroup, 0);
  // With no rows, neither key may try to show an object 0 that does not exist.
  EXPECT_EQ(f.d.host.count("showObject 0"), 0);
}

TEST(MultiplanScreen, ClosingEndsTheObjectView) {
  MultiplanFixture f(1);
  // On the main page one Back closes the whole screen, and the object view must be ended exactly
  // once.
  f.d.press(ui::kInputBack);
  EXPECT_FALSE(f.d.screens.isOpen(kMultiplan));
  EXPECT_EQ(f.d.host.count("closeObjectView"), 1);
}

}  // namespace
}  // namespace zalvern::game

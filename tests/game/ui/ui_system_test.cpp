/*
 * Checks the UI state machine without drawing: its tables, flag words, handler dispatch, page
 * input, selection and focus moves, scrolling lists, page slides, and its answers to indexes
 * outside their tables. A page lists group rows and a group lists element rows, so the tests reach
 * records through that chain or by row number. Each test gets its own System, writes the fields
 * and the input word it needs straight into the records, makes its calls and reads the records
 * back. Row numbers and many starting flags come from the built tables, so a table change can fail
 * tests far from the table checks.
 */
#include "game/ui/ui_system.h"

#include <gtest/gtest.h>

#include "game/ui/ui_flags.h"

namespace zalvern::game::ui {
namespace {

// Must have no handler in a newly built System, since the dispatch test counts it as missing
// before binding it.
constexpr uint32_t kTestKey = 0x7E57;

TEST(UiTables, BuildThePagesGroupsAndElements) {
  System system;
  ASSERT_EQ(system.pages.size(), 55u);
  ASSERT_EQ(system.groups.size(), 64u);
  ASSERT_EQ(system.elements.size(), 210u);
  EXPECT_EQ(system.pageIndex(0x4DED80), 0);
  EXPECT_EQ(system.groupIndex(0x4C4558), 63);
  EXPECT_EQ(system.elementIndex(0x4C4340), 209);
  EXPECT_EQ(system.pages[9].groups, (std::vector<int32_t>{10, 0}));
  // Members keep an order of their own, not row order: element 202 comes last here, and it is also
  // a member of the group at 0x4C45F8.
  EXPECT_EQ(system.groups[63].members, (std::vector<int32_t>{203, 204, 205, 206, 207, 208, 209, 202}));
  EXPECT_EQ(system.elements[5].handlerKey, 0x49BC60u);
  EXPECT_NE(system.elements[29].flags & bit(2), 0u);  // skipped by selection moves
  EXPECT_NE(system.elements[26].flags & bit(6), 0u);  // follows its target page at once
  EXPECT_EQ(system.elements[26].targetPage, 5);
}

// A clone has its own id, enter key and back page but lists the same group rows as its source
// page. The group records are therefore shared, and a selection changed through one page is seen
// through the other.
TEST(UiTables, CloneThreeOptionsPages) {
  System system;
  struct Clone {
    int row;
    uint32_t id;
    uint32_t enterKey;
    int backPage;
    // Row of the source page, whose groups and leave key the clone must repeat.
    int staticRow;
  };
  for (Clone const& c : {Clone{52, 0xE0000100, 0xE0000101, 25, 28}, Clone{53, 0xE0000102, 0xE0000103, 24, 35},
                         Clone{54, 0xE0000104, 0xE0000105, 25, 28}}) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(system.pageIndex(c.id), c.row);
    Page const& page = system.pages[c.row];
    EXPECT_EQ(page.enterKey, c.enterKey);
    EXPECT_EQ(page.backPage, c.backPage);
    EXPECT_EQ(page.staticRow, c.staticRow);
    EXPECT_EQ(page.groups, system.pages[c.staticRow].groups);
    EXPECT_EQ(page.leaveKey, system.pages[c.staticRow].leaveKey);
  }
  // The source page is still found under its own id at its old row, as the clones sit after it in
  // rows 52 to 54.
  EXPECT_EQ(system.pageIndex(0x4DD438), 24);
}

TEST(UiTables, AnElementInTwoGroupsIsOneRecord) {
  System system;
  int const shoot = system.groupIndex(0x4C45F8);
  int const meca = system.groupIndex(0x4C4558);
  // The selector bit picks the word and the remaining bits say what to set in it, so this sets bit
  // 5 in flags2 of the group's members.
  system.setGroupElementFlags(shoot, kFlags2 | bit(5), true);
  EXPECT_NE(system.elements[202].flags2 & bit(5), 0u);
  Group const& g = system.groups[meca];
  EXPECT_EQ(g.members.back(), 202);
  EXPECT_NE(system.elements[g.members.back()].flags2 & bit(5), 0u);
}

// The selector bits are tested in order and the first one found wins. With both kFlags1 and
// kFlags2 given, the write goes to flags, and only kFlags1 is stripped: kFlags2 | bit(2) is stored
// there as ordinary bits while flags2 stays 0. Without a selector bit nothing is written.
TEST(UiFlags, SelectorWordsPickTheWord) {
  struct Case {
    char const* label;
    uint32_t selector;
    uint32_t flags, flags2, flags3;  // of element 0 after setting on all-clear words
  };
  for (Case const& c : {Case{"bit 29", kFlags1 | bit(3), bit(3), 0, 0}, Case{"bit 30", kFlags2 | bit(3), 0, bit(3), 0},
                        Case{"bit 31", kFlags3 | bit(3), 0, 0, bit(3)}, Case{"none", bit(3), 0, 0, 0},
                        Case{"bits 29 and 30", kFlags1 | kFlags2 | bit(2), kFlags2 | bit(2), 0, 0}}) {
    SCOPED_TRACE(c.label);
    System system;
    Element& e = system.elements[0];
    // The table's own flags would otherwise mix into the exact comparisons below.
    e.flags = e.flags2 = e.flags3 = 0;
    system.setElementFlags(0, c.selector, true);
    EXPECT_EQ(e.flags, c.flags);
    EXPECT_EQ(e.flags2, c.flags2);
    EXPECT_EQ(e.flags3, c.flags3);
    // Clearing goes through the same choice of word, so it removes exactly what was set, including
    // the stray selector bit of the last case.
    system.setElementFlags(0, c.selector, false);
    EXPECT_EQ(e.flags | e.flags2 | e.flags3, 0u);
  }
}

TEST(UiFlags, GroupsAndPagesHaveTwoWords) {
  System system;
  Group& g = system.groups[1];
  g.flags = g.flags2 = 0;
  // Groups have no third word, so a kFlags3 selector changes nothing instead of falling back to
  // another word.
  system.setGroupFlags(1, kFlags3 | bit(4), true);
  EXPECT_EQ(g.flags | g.flags2, 0u);
  system.setGroupFlags(1, kFlags2 | bit(4), true);
  // The answer is the matching bits themselves with the selector removed, not a plain 0 or 1.
  EXPECT_EQ(system.groupFlags(1, kFlags2 | bit(4)), bit(4));
  EXPECT_EQ(system.groupFlags(1, kFlags1 | bit(4)), 0u);
  EXPECT_EQ(system.groupFlags(1, bit(4)), 0u);  // no selector bit: answers 0
  Page& page = system.pages[0];
  EXPECT_EQ(System::pageFlags(page, kFlags1 | bit(4) | bit(5)), bit(4) | bit(5));
  EXPECT_EQ(System::pageFlags(page, kFlags3 | bit(4)), 0u);
}

TEST(UiDispatch, CountsMissingKeysButNeverKeyZero) {
  System system;
  Instance instance;
  // Key 0 means that a record has no handler, so it answers 0 and is not counted as missing.
  EXPECT_EQ(system.dispatch(0, instance, 1), 0);
  EXPECT_TRUE(system.missingHandlers.empty());
  EXPECT_EQ(system.dispatch(kTestKey, instance, 1), 0);
  EXPECT_EQ(system.dispatch(kTestKey, instance, 1), 0);
  EXPECT_EQ(system.missingHandlers[kTestKey], 2);
  system.bindHandler(kTestKey, [](Instance&, int argument) { return argument * 2; });
  EXPECT_EQ(system.dispatch(kTestKey, instance, 21), 42);
}

// The pause page (row 22: groups 36 and 37, focus on 36, no input key) with
// the flags and back page of each case; the focused group's input key
// records whether the input reached it.
class PageInput : public ::testing::Test {
 protected:
  static constexpr int kPage = 22;
  // A valid row other than kPage, so that a move to the back page shows in instance.page.
  static constexpr int kOtherPage = 23;

  void SetUp() override {
    system.pages[kPage].flags = kFlags1;
    system.pages[kPage].backPage = -1;
    system.groups[36].inputKey = kTestKey;
    system.bindHandler(kTestKey, [this](Instance&, int) {
      ++groupInputs;
      // Differs from the 0 and 1 that the page's own rules answer, so a 7 proves that the input
      // got through to the focused group.
      return 7;
    });
    instance.page = kPage;
    instance.state = Instance::kRunning;
  }
  // Replaces the page's flags and back page on every call, but leaves instance.page,
  // instance.state and groupInputs alone. A caller that runs several cases has to reset those
  // itself.
  int run(uint32_t flagBits, int backPage, uint32_t input, bool active = true) {
    system.pages[kPage].flags = kFlags1 | flagBits;
    system.pages[kPage].backPage = backPage;
    instance.input = input;
    instance.active = active ? 1 : 0;
    return system.handlePageInput(instance, kPage);
  }

  System system;
  Instance instance;
  int groupInputs = 0;
};

TEST_F(PageInput, BackCloseAndTransientRules) {
  struct Case {
    char const* label;
    uint32_t flags;
    int backPage;
    uint32_t input;
    bool active;
    int answer;
    int page;
    int state;
    int groupInputs;
  };
  constexpr int run2 = Instance::kRunning;
  constexpr int closing = Instance::kClosing;
  // Going back on the back key answers 0, while a transient page (bit 8) that goes back or closes
  // answers 1 and needs no key, only an active instance. Bit 7 blocks both ways back. Close and
  // back pressed together set the closing state yet still pass the input on to the group, so that
  // case expects 7 along with kClosing.
  for (Case const& c : {
           Case{"back to the back page", 0, kOtherPage, kInputBack, true, 0, kOtherPage, run2, 0},
           Case{"back closes with bit 4", bit(4), -1, kInputBack, true, 1, kPage, closing, 0},
           Case{"back falls through without bit 4", 0, -1, kInputBack, true, 7, kPage, run2, 1},
           Case{"back ignored with bit 7", bit(7), kOtherPage, kInputBack, true, 7, kPage, run2, 1},
           Case{"close key with bit 5", bit(5), -1, kInputClose, true, 1, kPage, closing, 0},
           Case{"close key without bit 5", 0, -1, kInputClose, true, 7, kPage, run2, 1},
           Case{"close and back with bit 5 go on", bit(5), -1, kInputClose | kInputBack, true, 7, kPage, closing, 1},
           Case{"transient goes back", bit(8), kOtherPage, 0, true, 1, kOtherPage, run2, 0},
           Case{"transient closes with bit 4", bit(8) | bit(4), -1, 0, true, 1, kPage, closing, 0},
           Case{"transient with bit 7 stays", bit(8) | bit(7), kOtherPage, 0, true, 7, kPage, run2, 1},
           Case{"transient without focus stays", bit(8), kOtherPage, 0, false, 7, kPage, run2, 1},
       }) {
    SCOPED_TRACE(c.label);
    // An earlier case may have changed the page or begun closing, which would carry over into this
    // one.
    instance.page = kPage;
    instance.state = Instance::kRunning;
    groupInputs = 0;
    EXPECT_EQ(run(c.flags, c.backPage, c.input, c.active), c.answer);
    EXPECT_EQ(instance.page, c.page);
    EXPECT_EQ(instance.state, c.state);
    EXPECT_EQ(groupInputs, c.groupInputs);
  }
}

TEST_F(PageInput, UpAndDownTogetherMoveUpOnly) {
  system.groups[36].inputKey = 0;  // the default move
  system.groups[36].selected = 2;
  // One move is made, not two: up and then down would return from 1 to 2.
  EXPECT_EQ(run(0, -1, kInputUp | kInputDown), 1);
  EXPECT_EQ(system.groups[36].selected, 1);
  // Element 85 (position 0) is skipped: up from 1 wraps to the end.
  EXPECT_EQ(run(0, -1, kInputUp), 1);
  EXPECT_EQ(system.groups[36].selected, 2);
}

TEST_F(PageInput, PageWithoutInputBitIsSkippedByUpdate) {
  system.pages[kPage].flags = kFlags1 | bit(3);
  // Given to handlePageInput with these settings, the back key would fall through to the group, so
  // a count of 0 shows that update never got that far. The onUpdate hook still runs once.
  instance.input = kInputBack;
  int updates = 0;
  system.onUpdate = [&](Instance&) { ++updates; };
  system.update(instance);
  EXPECT_EQ(groupInputs, 0);
  EXPECT_EQ(updates, 1);
}

TEST(UiSelection, TargetPagesAndValidation) {
  System system;
  Instance instance;
  instance.page = 0;
  // Tabs group: moving onto element 1 (flags bit 6, target page 1) goes there at once.
  system.groups[0].selected = 0;
  instance.input = kInputDown;
  EXPECT_EQ(system.moveSelection(instance, 0, kInputUp, kInputDown), 1);
  EXPECT_EQ(system.groups[0].selected, 1);
  EXPECT_EQ(instance.page, 1);
  EXPECT_EQ(instance.previousPage, 0);
  EXPECT_EQ(instance.targetPage, 1);
  // Validating an element with a target page but without bit 6 goes there.
  instance.page = 6;
  system.groups[9].selected = 0;  // element 36: target page 6 (the current page)
  instance.input = kInputValidate;
  // The target is the page already shown, so validating answers 0; with target 8 below, the same
  // call changes the page and answers 1.
  EXPECT_EQ(system.activateSelection(instance, 9), 0);
  system.elements[36].targetPage = 8;
  EXPECT_EQ(system.activateSelection(instance, 9), 1);
  EXPECT_EQ(instance.page, 8);
}

TEST(UiSelection, StopsAtTheEndsWithBit19) {
  System system;
  Instance instance;
  int const g = 14;  // two elements, flags bit 19
  system.groups[g].selected = 1;
  instance.input = kInputDown;
  EXPECT_EQ(system.moveSelection(instance, g, kInputUp, kInputDown), 0);  // stays: validation without validate bit
  EXPECT_EQ(system.groups[g].selected, 1);
  // Without the bit the same press wraps from the last element, 1, to the first, 0.
  system.groups[g].flags &= ~bit(19);
  EXPECT_EQ(system.moveSelection(instance, g, kInputUp, kInputDown), 1);
  EXPECT_EQ(system.groups[g].selected, 0);
}

TEST(UiFocus, MovesOverSkippedGroups) {
  System system;
  Instance instance;
  instance.input = kInputRight;
  // Page 1: groups 0 1 2 3; group 3 is skipped (flags bit 2).
  system.pages[1].focusedGroup = 2;
  // focusedGroup is a position in the page's group list, not a group row. Right from 2 passes over
  // 3 and wraps to 0, and left from 0 wraps past 3 back to 2.
  EXPECT_TRUE(system.moveGroupFocus(instance, 1, kInputLeft, kInputRight));
  EXPECT_EQ(system.pages[1].focusedGroup, 0);
  instance.input = kInputLeft;
  EXPECT_TRUE(system.moveGroupFocus(instance, 1, kInputLeft, kInputRight));
  EXPECT_EQ(system.pages[1].focusedGroup, 2);
  instance.input = 0;
  EXPECT_FALSE(system.moveGroupFocus(instance, 1, kInputLeft, kInputRight));
}

class ListHost : public Host {
 public:
  int length = 20;
  // Separate from length so that a test can take the list away while length still says 20.
  int status = HostResult::kValid;
  std::vector<int> lists;
  std::vector<int> shown;
  void setObjectList(int list) override { lists.push_back(list); }
  HostResult objectCount() override { return {length, status}; }
  HostResult showObject(int item) override {
    shown.push_back(item);
    return {0, HostResult::kValid};
  }
  // Odd items answer 1 and even items 0. The price check in KeepListRefreshesOnly depends on this
  // to tell item 5 from item 6.
  HostResult objectId(int item) override { return {item % 2, HostResult::kValid}; }
};

class Lists : public ::testing::Test {
 protected:
  static constexpr int kGroup = 2;  // nine list rows
  // The System is only given the address of the fixture's host and does not own it.
  void SetUp() override { system.host = &host; }
  // The item number held by each row from top to bottom, with -1 for a row that has no item.
  std::vector<int> values() {
    std::vector<int> v;
    for (int row : system.groups[kGroup].members) v.push_back(system.elements[row].value);
    return v;
  }
  System system;
  ListHost host;
  Instance instance;
};

TEST_F(Lists, DownThroughTwentyItemsInNineRows) {
  system.setList(kGroup, 0, 1);
  EXPECT_EQ(host.lists, std::vector<int>{1});
  EXPECT_EQ(system.groups[kGroup].listLength, 20);
  EXPECT_EQ(values(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  struct Position {
    int selected;
    int first;
  };
  std::vector<Position> seen;
  instance.input = kInputDown;
  for (int press = 0; press < 20; ++press) {
    // The input word stays set between calls, and each call acts as a fresh press.
    system.scrollListInput(instance, kGroup);
    seen.push_back({system.groups[kGroup].selected, values()[0]});
  }
  std::vector<Position> expected;
  // The selection first moves down to the middle row, 4. The list then scrolls under it until its
  // first item is 20 - 9 = 11, and only then does the selection go on to row 8. That takes 4 + 11
  // + 4 = 19 presses and ends on item 11 + 8 = 19, so the twentieth changes nothing.
  for (int s = 1; s <= 4; ++s) expected.push_back({s, 0});
  for (int f = 1; f <= 11; ++f) expected.push_back({4, f});
  for (int s = 5; s <= 8; ++s) expected.push_back({s, 11});
  expected.push_back({8, 11});  // at the end: no move
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].selected, expected[i].selected) << "press " << i;
    EXPECT_EQ(seen[i].first, expected[i].first) << "press " << i;
  }
  EXPECT_EQ(host.shown.back(), 19);
  // The arrows: more above, nothing more below at the end.
  Element const& top = system.elements[system.groups[kGroup].members.front()];
  Element const& bottom = system.elements[system.groups[kGroup].members.back()];
  EXPECT_NE(top.flags2 & bit(20), 0u);
  EXPECT_EQ(bottom.flags2 & bit(21), 0u);
}

TEST_F(Lists, KeepListRefreshesOnly) {
  system.setList(kGroup, 3, 1);
  system.showListItems(kGroup, 5);
  system.groups[kGroup].flags |= bit(14);  // unavailable when the price is below 1
  host.length = 8;
  // Passing -1 for both keeps the current list and first item but asks the host for its length
  // again. Eight items shown from item 5 fill three rows with 5, 6 and 7 and leave six empty.
  system.setList(kGroup, -1, -1);
  EXPECT_EQ(host.lists, std::vector<int>{1});  // not asked again
  EXPECT_EQ(system.groups[kGroup].listLength, 8);
  EXPECT_EQ(values(), (std::vector<int>{5, 6, 7, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(system.groups[kGroup].selected, 2);  // up past the empty rows
  std::vector<int> const& rows = system.groups[kGroup].members;
  EXPECT_NE(system.elements[rows[1]].flags2 & bit(25), 0u);  // item 6: price 0
  EXPECT_EQ(system.elements[rows[0]].flags2 & bit(25), 0u);  // item 5: price 1
  // An empty row gets the skip bit, so selection moves pass over it.
  EXPECT_NE(system.elements[rows[4]].flags & bit(2), 0u);
  EXPECT_NE(system.elements[rows[4]].flags2 & bit(0), 0u);
}

TEST_F(Lists, HostWithoutList) {
  host.status = HostResult::kNone;
  system.setList(kGroup, 0, 2);
  EXPECT_EQ(system.groups[kGroup].listLength, 0);
  EXPECT_EQ(values(), std::vector<int>(9, -1));
  EXPECT_TRUE(host.shown.empty());
  instance.input = kInputDown | kInputValidate;
  // With no list, held keys neither scroll nor validate, although the group still has its nine
  // rows.
  EXPECT_FALSE(system.scrollListInput(instance, kGroup));
  EXPECT_TRUE(host.shown.empty());
}

TEST(UiSlides, TenStepsOfOne) {
  System system;
  Page& page = system.pages[0];
  // The time is in the same unit as the step, so 10.0 lasts ten steps of 1.0. Bit 15 marks the
  // slide as running.
  system.movePage(0, 3, 10.0f, kFlags2 | bit(16));
  EXPECT_NE(page.flags2 & bit(15), 0u);
  EXPECT_EQ(page.slideDx, 640);
  std::vector<int> xs;
  for (int i = 0; i < 10; ++i) {
    system.stepPageSlide(0, 1.0f);
    xs.push_back(page.slideX);
  }
  // The first step still shows the start and each later one adds 640 / 10 = 64. The tenth finds
  // the time used up and lands on the exact end, so 576 never appears.
  EXPECT_EQ(xs, (std::vector<int>{0, 64, 128, 192, 256, 320, 384, 448, 512, 640}));
  EXPECT_EQ(page.flags2 & (bit(15) | bit(16)), 0u);
  // Once the running bit is cleared, further steps leave the page where it is.
  system.stepPageSlide(0, 1.0f);
  EXPECT_EQ(page.slideX, 640);
}

TEST(UiSlides, ZeroPlacesAndNegativeDoesNothing) {
  System system;
  Page& page = system.pages[0];
  page.slideX = 100;
  page.slideY = 50;
  // A negative time is refused before any place or flag is touched.
  system.movePage(0, 1, -1.0f, kFlags2 | bit(16));
  EXPECT_EQ(page.slideX, 100);
  EXPECT_EQ(page.slideY, 50);
  EXPECT_EQ(page.flags2, 0u);
  // A time of zero jumps to the end without ever being left running. The end is absolute, so y
  // becomes -480 and not 50 - 480 = -430, and x keeps its 100 because this direction is vertical.
  system.movePage(0, 1, 0.0f, kFlags2 | bit(16));
  EXPECT_EQ(page.slideX, 100);
  EXPECT_EQ(page.slideY, -480);
  system.movePage(0, 0, 0.0f, kFlags2 | bit(16));
  EXPECT_EQ(page.slideX, 0);
  EXPECT_EQ(page.slideY, 0);
  EXPECT_EQ(page.flags2, 0u);
}

// Indexes read from live records are checked against their tables.
TEST(UiMendedIndexes, ValidatingGroupWithoutSelection) {
  System system;
  Instance instance;
  instance.input = kInputValidate;
  int const g = system.groupIndex(0x4E3C78);
  ASSERT_EQ(g, 48);
  // The tables give this group no selection, so validating must not use -1 as an index into its
  // members.
  ASSERT_EQ(system.groups[g].selected, -1);
  EXPECT_EQ(system.selectedElement(g), -1);
  EXPECT_EQ(system.activateSelection(instance, g), 0);
  system.groups[g].selected = 2;  // past its two members
  EXPECT_EQ(system.selectedElement(g), -1);
  EXPECT_EQ(system.activateSelection(instance, g), 0);
}

TEST(UiMendedIndexes, ScrollingAListWithoutRows) {
  System system;
  Instance instance;
  instance.input = kInputDown | kInputValidate;
  int const g = 2;
  // Only the count changes and the member list stays filled, so the scroll code has to go by the
  // count.
  system.groups[g].count = 0;
  // A copy, as comparing with the live records would prove nothing. Scrolling marks its arrows in
  // flags2 of the first and last rows, and with a count of 0 there is no last row to mark.
  std::vector<Element> const before = system.elements;
  EXPECT_FALSE(system.scrollListInput(instance, g));
  for (std::size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(system.elements[i].flags2, before[i].flags2) << i;
  }
}

TEST(UiMendedIndexes, GroupElementFlagsStopAtTheMemberList) {
  System system;
  int const g = 3;  // two members
  // The count now claims more members than the list holds, so the loop has to end at the shorter
  // of the two.
  system.groups[g].count = 50;
  system.setGroupElementFlags(g, kFlags3 | bit(1), true);
  for (int row : system.groups[g].members) EXPECT_NE(system.elements[row].flags3 & bit(1), 0u);
  // Counting over the whole table shows that no element outside the group was marked.
  int marked = 0;
  for (Element const& e : system.elements) marked += (e.flags3 & bit(1)) != 0 ? 1 : 0;
  EXPECT_EQ(marked, 2);
}

TEST(UiMendedIndexes, FocusedGroupOrSelectionOutsideItsList) {
  System system;
  Instance instance;
  instance.page = 22;
  instance.state = Instance::kRunning;
  instance.input = kInputDown | kInputValidate;
  system.pages[22].focusedGroup = 5;  // the page has two groups
  // No group has the focus at position 5, so the input is dropped with answer 0 even though keys
  // are held.
  EXPECT_EQ(system.handlePageInput(instance, 22), 0);
  system.pages[22].focusedGroup = 0;
  system.groups[36].selected = 7;  // the group has three members
  EXPECT_EQ(system.moveSelection(instance, 36, kInputUp, kInputDown), 1);
  EXPECT_EQ(system.groups[36].selected, 1);  // as from none: the first usable member
  system.groups[36].selected = -4;
  // A selection of -4 also counts as none, and moving up from none starts at the far end, which
  // gives member 2.
  instance.input = kInputUp;
  EXPECT_EQ(system.moveSelection(instance, 36, kInputUp, kInputDown), 1);
  EXPECT_EQ(system.groups[36].selected, 2);
}

}  // namespace
}  // namespace zalvern::game::ui

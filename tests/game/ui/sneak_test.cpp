#include "game/ui/sneak.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_tables.h"
#include "tests/game/ui/screen_driver.h"

namespace zalvern::game {
namespace {

using testing::ScreenDriver;
using ui::kInputBack;
using ui::kInputDown;
using ui::kInputLeft;
using ui::kInputRight;
using ui::kInputUp;
using ui::kInputValidate;

constexpr int kSneak = I2dScreens::kSneakScreen;
constexpr int kSliderCall = I2dScreens::kSliderCallScreen;
constexpr int kSneakOptions = I2dScreens::kOptionsScreen;

// A Sneak screen opened through the driver with a list of n objects.
struct SneakFixture {
  explicit SneakFixture(int screen, int n = 3) {
    d.host.listLength = n;
    d.host.listStatus = ui::HostResult::kValid;
    d.screens.open(screen, -1, -1);
  }
  ui::Instance& sneak() { return *d.instance(screen()); }
  int screen() { return d.screens.instances.front().screenId; }
  Sneak& object() { return d.screens.sneak; }
  ui::Page& page(uint32_t id) { return d.screens.system.pages[d.screens.system.pageIndex(id)]; }
  bool hidden(uint32_t element) { return (d.element(element).flags2 & ui::bit(0)) != 0; }
  // From the inventory list to the tabs, then down the tabs n times.
  void toTab(int downs) {
    d.press(kInputLeft);
    d.press(kInputLeft);
    for (int i = 0; i < downs; ++i) d.press(kInputDown);
  }

  ScreenDriver d;
};

TEST(Sneak, OpensOnTheInventoryWithTheOptionsUnderIt) {
  SneakFixture f(kSneak);
  ASSERT_EQ(f.d.screens.instances.size(), 2u);
  EXPECT_EQ(f.sneak().variant, 0);
  EXPECT_EQ(f.d.pageId(kSneak), Sneak::kInventoryPageId);
  EXPECT_EQ(f.d.selectedId(kSneak), 0x4DE440u);  // the first list row has the focus
  ui::Instance* options = f.d.instance(kSneakOptions);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->hidden, 1);
  EXPECT_EQ(options->stacked, 1);
  EXPECT_EQ(f.d.focused(), std::vector<int>{kSneak});
  EXPECT_EQ(f.d.host.count("loadUiModels"), 1);
  EXPECT_EQ(f.d.host.count("setSliderCallObject -1"), 1);
  EXPECT_EQ(f.d.host.count("setObjectList 0"), 1);
  EXPECT_EQ(f.object().listMode, Sneak::kObjects);
}

TEST(Sneak, SliderCallVariantOpensOnTheSliderPageWithTheTabsSkipped) {
  SneakFixture f(kSliderCall);
  ASSERT_EQ(f.d.screens.instances.size(), 1u);  // no options screen
  EXPECT_EQ(f.sneak().variant, 1);
  EXPECT_EQ(f.d.pageId(kSliderCall), Sneak::kSliderPageId);
  EXPECT_EQ(f.d.selectedId(kSliderCall), Sneak::kChoosePlaceId);
  EXPECT_TRUE(f.hidden(Sneak::kCallHereId));
  EXPECT_FALSE(f.hidden(Sneak::kBoardId));
  EXPECT_EQ(f.d.host.count("loadUiModels"), 0);
  // Left at the first usable button would go to the tabs, which are skipped.
  f.d.press(kInputLeft);
  EXPECT_EQ(f.page(Sneak::kSliderPageId).focusedGroup, 1);
  // Down goes to the list's first row.
  f.d.press(kInputDown);
  EXPECT_EQ(f.page(Sneak::kSliderPageId).focusedGroup, 2);
  EXPECT_EQ(f.d.selectedId(kSliderCall), 0x4DE440u);
  // Validating a place calls the slider to the object there and closes.
  f.d.press(kInputValidate);
  EXPECT_EQ(f.d.host.count("objectPosition 0"), 1);
  EXPECT_EQ(f.d.host.count("callSlider 0"), 1);
  EXPECT_EQ(f.d.host.count("setSliderCallObject 0"), 1);
  EXPECT_FALSE(f.d.screens.isOpen(kSliderCall));
  EXPECT_EQ(f.d.host.count("unloadUiModels"), 0);  // only the inventory variant loads them
  EXPECT_EQ(f.d.host.count("closeObjectView"), 1);
}

TEST(Sneak, MarkedCallObjectSendsTheSliderOnAnyKey) {
  struct Case {
    bool sent;
    bool open;
    std::vector<int> messages;
  };
  for (Case const& c : {Case{true, false, {}}, Case{false, true, {Sneak::kNoSliderMessage}}}) {
    SneakFixture f(kSliderCall);
    f.d.host.callObject = 5;
    f.d.host.sliderSent = c.sent;
    f.d.step(0);
    EXPECT_EQ(f.d.host.count("callSlider 5"), 0);  // nothing without a key
    f.d.press(kInputUp);
    EXPECT_EQ(f.d.host.count("callSlider 5"), 1);
    EXPECT_EQ(f.d.screens.isOpen(kSliderCall), c.open);
    EXPECT_EQ(f.d.host.messages, c.messages);
  }
}

TEST(Sneak, SliderButtons) {
  {
    SneakFixture f(kSliderCall);
    f.d.host.boards = true;
    f.d.press(kInputRight);
    ASSERT_EQ(f.d.selectedId(kSliderCall), Sneak::kBoardId);
    f.d.press(kInputValidate);
    EXPECT_EQ(f.d.host.count("boardSlider " + std::to_string(f.d.screens.system.elementIndex(Sneak::kBoardId))), 1);
    EXPECT_FALSE(f.d.screens.isOpen(kSliderCall));
    EXPECT_EQ(f.d.host.count("attachCameraToSlider"), 0);
  }
  {
    SneakFixture f(kSliderCall);
    f.d.press(kInputBack);  // backing out puts the camera on the slider
    EXPECT_FALSE(f.d.screens.isOpen(kSliderCall));
    EXPECT_EQ(f.d.host.count("attachCameraToSlider"), 1);
  }
  {
    SneakFixture f(kSneak);
    f.toTab(0);
    f.d.press(kInputUp);
    ASSERT_EQ(f.d.pageId(kSneak), Sneak::kSliderPageId);
    EXPECT_EQ(f.object().listMode, Sneak::kSliderPlaces);
    EXPECT_FALSE(f.hidden(Sneak::kCallHereId));
    EXPECT_TRUE(f.hidden(Sneak::kChoosePlaceId));
    f.d.press(kInputRight);  // from the tabs to the buttons
    ASSERT_EQ(f.d.selectedId(kSneak), Sneak::kCallHereId);
    f.d.press(kInputValidate);  // a slider to the player
    EXPECT_EQ(f.d.host.count("callSlider 1"), 1);
    EXPECT_FALSE(f.d.screens.isOpen(kSneak));
  }
}

TEST(Sneak, PanelsSwapWithLeftAndRight) {
  SneakFixture f(kSneak);
  f.toTab(0);
  f.d.press(kInputUp);  // the slider tab
  f.d.press(kInputUp);  // the panels tab
  ASSERT_EQ(f.d.pageId(kSneak), Sneak::kPanelsPageId);
  ui::Page& panels = f.page(Sneak::kPanelsPageId);
  f.d.press(kInputRight);  // onto the panels, the first one selected
  EXPECT_EQ(panels.focusedGroup, 1);
  EXPECT_FALSE(f.hidden(Sneak::kCharacterPanelId));
  EXPECT_TRUE(f.hidden(Sneak::kStatisticsPanelId));
  f.d.press(kInputRight);  // within the panels: the second one
  EXPECT_EQ(panels.focusedGroup, 1);
  EXPECT_TRUE(f.hidden(Sneak::kCharacterPanelId));
  EXPECT_FALSE(f.hidden(Sneak::kStatisticsPanelId));
  f.d.press(kInputRight);  // out at the outer side
  EXPECT_EQ(panels.focusedGroup, 0);
  f.d.press(kInputRight);  // back in from the left: the first one again
  EXPECT_FALSE(f.hidden(Sneak::kCharacterPanelId));
  f.d.press(kInputLeft);  // out at its left
  EXPECT_EQ(panels.focusedGroup, 0);
  f.d.press(kInputLeft);  // in from the right side: the second one
  EXPECT_EQ(panels.focusedGroup, 1);
  EXPECT_TRUE(f.hidden(Sneak::kCharacterPanelId));
  EXPECT_FALSE(f.hidden(Sneak::kStatisticsPanelId));
}

TEST(Sneak, CombinesTheHeldObjectWithTheThirdRow) {
  SneakFixture f(kSneak, 5);
  f.d.press(kInputValidate);  // the first object: its actions
  ASSERT_EQ(f.d.pageId(kSneak), Sneak::kObjectActionsPageId);
  EXPECT_NE(f.d.element(0x4DE440).flags2 & ui::bit(3), 0u);  // row marked
  f.d.press(kInputRight);
  ASSERT_EQ(f.d.selectedId(kSneak), Sneak::kCombineId);
  f.d.press(kInputValidate);
  EXPECT_TRUE(f.object().combining);
  EXPECT_EQ(f.object().combineHeld, 0);
  EXPECT_EQ(f.object().combineFirst, -1);
  EXPECT_EQ(f.d.selectedId(kSneak), 0x4DE440u);  // the focus is on the list
  f.d.press(kInputDown);
  f.d.press(kInputDown);
  f.d.press(kInputValidate);
  EXPECT_EQ(f.d.host.count("objectAction 0 -1"), 1);
  EXPECT_EQ(f.d.host.count("objectAction 0 2"), 1);
  EXPECT_EQ(f.d.host.sneakSounds, std::vector<int>{Sneak::kCombinedSound});
  EXPECT_EQ(f.d.pageId(kSneak), Sneak::kInventoryPageId);
  EXPECT_FALSE(f.object().combining);
  EXPECT_EQ(f.object().combineSecond, -1);
  EXPECT_EQ(f.d.element(Sneak::kCombineId).flags2 & ui::bit(1), 0u);
  EXPECT_EQ(f.d.element(0x4DE440).flags2 & ui::bit(3), 0u);
}

TEST(Sneak, RefusedCombinationShowsItsMessage) {
  SneakFixture f(kSneak, 3);
  f.d.host.combines = false;
  f.d.press(kInputValidate);
  f.d.press(kInputRight);
  f.d.press(kInputValidate);
  f.d.press(kInputDown);
  f.d.press(kInputValidate);
  EXPECT_EQ(f.d.host.messages, std::vector<int>{Sneak::kCombineRefusedMessage});
  EXPECT_TRUE(f.d.host.sneakSounds.empty());
  EXPECT_EQ(f.d.pageId(kSneak), Sneak::kInventoryPageId);
}

TEST(Sneak, EmptyInventoryPutsTheFocusOnTheTabs) {
  SneakFixture f(kSneak, 0);
  EXPECT_EQ(f.d.pageId(kSneak), Sneak::kInventoryPageId);
  EXPECT_EQ(f.page(Sneak::kInventoryPageId).focusedGroup, 0);
  EXPECT_EQ(f.d.selectedId(kSneak), Sneak::kInventoryTabId);
  EXPECT_EQ(f.d.host.count("showObject 0"), 0);
}

TEST(Sneak, UsingAnObject) {
  struct Case {
    ui::HostResult answer;
    bool open;
    std::vector<int> sounds;
  };
  for (Case const& c : {Case{{7, ui::HostResult::kDone}, false, {}},
                        Case{{0, ui::HostResult::kRefused}, true, {Sneak::kUseFailedSound}}}) {
    SneakFixture f(kSneak, 2);
    f.d.host.useAnswer = c.answer;
    f.d.press(kInputDown);
    f.d.press(kInputValidate);
    f.d.press(kInputValidate);  // use
    EXPECT_EQ(f.d.host.count("useObject 1"), 1);
    EXPECT_EQ(f.d.host.count("addZoneToScene 20 1"), 1);
    EXPECT_EQ(f.d.host.count("attachObjectToPlayer 7"), c.open ? 0 : 1);
    EXPECT_EQ(f.d.screens.isOpen(kSneak), c.open);
    EXPECT_EQ(f.d.host.sneakSounds, c.sounds);
    if (c.open) {
      EXPECT_EQ(f.d.pageId(kSneak), Sneak::kInventoryPageId);
    }
  }
}

TEST(Sneak, ObjectViewMutesTheScreenAndPlaysItsSounds) {
  SneakFixture f(kSneak, 3);
  f.d.host.itemState = 5;
  f.d.press(kInputValidate);
  f.d.press(kInputRight);
  f.d.press(kInputRight);
  ASSERT_EQ(f.d.selectedId(kSneak), Sneak::kViewId);
  f.d.press(kInputValidate);
  EXPECT_EQ(f.d.pageId(kSneak), Sneak::kObjectViewPageId);
  EXPECT_EQ(f.sneak().muted, 1);
  EXPECT_EQ(f.d.element(Sneak::kObjectViewBoxId).value, 0);
  EXPECT_EQ(f.d.host.count("selectObject 0"), 1);
  EXPECT_EQ(f.d.host.count("addZoneToScene 4 0"), 1);
  EXPECT_EQ(f.d.host.sneakSounds, std::vector<int>{Sneak::kViewOpenSound});
  std::size_t const screenSounds = f.d.host.sounds.size();
  f.d.press(kInputUp);  // muted: no move sound
  EXPECT_EQ(f.d.host.sounds.size(), screenSounds);
  f.d.idle(600);  // the text box's first key pauses the input
  f.d.press(kInputBack);
  EXPECT_EQ(f.d.pageId(kSneak), Sneak::kObjectActionsPageId);
  EXPECT_EQ(f.sneak().muted, 0);
  EXPECT_EQ(f.d.host.count("clearSelectedObject"), 1);
  EXPECT_EQ(f.d.host.sneakSounds, (std::vector<int>{Sneak::kViewOpenSound, Sneak::kViewCloseSound}));
}

TEST(Sneak, DocumentOpensInTheReaderAndScrolls) {
  SneakFixture f(kSneak, 3);
  f.toTab(1);
  ASSERT_EQ(f.d.pageId(kSneak), Sneak::kDocumentsPageId);
  EXPECT_EQ(f.object().listMode, Sneak::kDocuments);
  EXPECT_EQ(f.d.host.count("setObjectList 2"), 1);
  EXPECT_TRUE(f.hidden(Sneak::kDocumentPreviewId));
  f.d.press(kInputRight);  // onto the list
  f.d.press(kInputDown);
  EXPECT_EQ(f.object().selectedDocument, 1);
  EXPECT_FALSE(f.hidden(Sneak::kDocumentPreviewId));  // shown while the list has the focus
  f.d.press(kInputValidate);
  ASSERT_EQ(f.d.pageId(kSneak), Sneak::kReaderPageId);
  uint32_t const reader = ui::bit(7) | ui::bit(22);
  EXPECT_EQ(f.d.element(Sneak::kDocumentPreviewId).flags2 & reader, reader);
  f.d.step(kInputDown);  // the first press only turns the keys level-triggered
  EXPECT_EQ(f.d.screens.system.scrollOffset, 0);
  f.d.step(0);
  f.d.idle(600);
  f.d.step(kInputDown);
  f.d.step(kInputDown);
  EXPECT_EQ(f.d.screens.system.scrollOffset, 16);
  f.d.step(0);
  f.d.press(kInputBack);
  EXPECT_EQ(f.d.pageId(kSneak), Sneak::kDocumentsPageId);
  EXPECT_EQ(f.d.element(Sneak::kDocumentPreviewId).flags2 & reader, 0u);
  EXPECT_EQ(f.page(Sneak::kDocumentsPageId).focusedGroup, 1);  // back from the reader: still on the list
}

// The preview (and the reader, the same element) shows the selected
// document: its item is the element's value, its text the shown object's
// label, and a picture document's image the selected picture.
TEST(Sneak, ThePreviewShowsTheSelectedDocument) {
  struct Case {
    char const* name;
    int itemState;
    char const* selection;  // the host call that sets the drawn picture
  };
  for (Case const& c : {Case{"a note", 2, "clearSelectedObject"}, Case{"a picture", 5, "selectObject 1"}}) {
    SCOPED_TRACE(c.name);
    SneakFixture f(kSneak, 3);
    f.d.host.itemState = c.itemState;
    f.toTab(1);
    EXPECT_EQ(f.d.element(Sneak::kDocumentPreviewId).value, 0);
    EXPECT_GE(f.d.host.count("showObject 0"), 1) << "the first document on entering the list";
    f.d.press(kInputRight);
    f.d.press(kInputDown);
    EXPECT_EQ(f.d.element(Sneak::kDocumentPreviewId).value, 1);
    EXPECT_GE(f.d.host.count("showObject 1"), 1);
    EXPECT_EQ(f.d.host.calls.back(), c.selection);
    f.d.press(kInputValidate);
    ASSERT_EQ(f.d.pageId(kSneak), Sneak::kReaderPageId);
    EXPECT_EQ(f.d.element(Sneak::kDocumentPreviewId).value, 1) << "the reader shows the same document";
  }
  SneakFixture empty(kSneak, 0);
  empty.toTab(1);
  EXPECT_EQ(empty.d.element(Sneak::kDocumentPreviewId).value, -1) << "no document";
  EXPECT_TRUE(std::none_of(empty.d.host.calls.begin(), empty.d.host.calls.end(),
                           [](std::string const& call) { return call.starts_with("showObject"); }));
}

TEST(Sneak, DistrictTravel) {
  struct Case {
    std::string scene;
    int sequence;
    uint32_t page;
    int district;
  };
  Case const cases[] = {
      {"harbour-3", 7, Sneak::kDistrictPageId, -1},  // outside the four names
      {"district-2", 9, Sneak::kDistrictPageId, 2},  // compared in upper case
      {"district-1", 0, Sneak::kInventoryPageId, 0},  // no travel sequence: straight back
      {"", 5, Sneak::kInventoryPageId, 0},           // no scene: no travel
  };
  for (Case const& c : cases) {
    SneakFixture f(kSneak, 3);
    f.d.host.sceneName = c.scene;
    f.d.host.travelSequence = c.sequence;
    f.d.element(Sneak::kDistrictNumberId).value = 0;
    f.d.press(kInputLeft);  // the places beside the list
    f.d.press(kInputDown);
    f.d.press(kInputDown);
    f.d.press(kInputValidate);
    EXPECT_EQ(f.d.pageId(kSneak), c.page) << c.scene;
    EXPECT_EQ(f.d.host.count("travelToDistrict " + c.scene), c.scene.empty() ? 0 : 1);
    if (c.page != Sneak::kDistrictPageId) continue;
    EXPECT_EQ(f.d.element(Sneak::kTravelSequenceId).value, c.sequence);
    EXPECT_EQ(f.d.element(Sneak::kDistrictNumberId).value, c.district);
    // The page's map shows the district found: the element drawn as the map
    // is the one the page numbered.
    int maps = 0;
    for (ui::UiElementRow const& row : ui::kUiElementTable) {
      if (ui::kUiElementDesignTable[static_cast<std::size_t>(&row - ui::kUiElementTable.data())].drawKind !=
          ui::kKindDistrictMap) {
        continue;
      }
      ++maps;
      EXPECT_EQ(f.d.element(row.id).value, c.district) << std::hex << "the map 0x" << row.id;
    }
    EXPECT_EQ(maps, 1);
    f.d.press(kInputBack);
    EXPECT_EQ(f.d.pageId(kSneak), Sneak::kInventoryPageId);
    EXPECT_EQ(f.d.host.count("stopSequence " + std::to_string(c.sequence)), 1);
    EXPECT_EQ(f.d.element(Sneak::kTravelSequenceId).value, 0);
  }
}

TEST(Sneak, OptionsTabShowsAndHidesTheOptions) {
  SneakFixture f(kSneak, 3);
  f.toTab(2);
  ASSERT_EQ(f.d.pageId(kSneak), Sneak::kOptionsPageId);
  EXPECT_EQ(f.d.instance(kSneakOptions)->hidden, 0);
  EXPECT_EQ(f.d.focused(), std::vector<int>{kSneak});
  f.d.press(kInputRight);  // left or right hands the focus to the options
  EXPECT_EQ(f.d.focused(), std::vector<int>{kSneakOptions});
  f.d.screens.focusScreen(kSneak);
  f.d.press(kInputUp);
  EXPECT_EQ(f.d.pageId(kSneak), Sneak::kDocumentsPageId);
  EXPECT_EQ(f.d.instance(kSneakOptions)->hidden, 1);
}

TEST(Sneak, LeavingThroughYesReleasesAndClosesBothInstances) {
  SneakFixture f(kSneak, 3);
  f.toTab(3);
  ASSERT_EQ(f.d.pageId(kSneak), Sneak::kLeavePageId);
  EXPECT_TRUE(f.hidden(0x4DEB08));
  f.d.press(kInputValidate);  // the leave tab asks
  EXPECT_FALSE(f.hidden(0x4DEB08));
  EXPECT_EQ(f.d.selectedId(kSneak), 0x4DEB50u);  // "no" first
  f.d.press(kInputValidate);
  EXPECT_TRUE(f.hidden(0x4DEB08));
  EXPECT_EQ(f.page(Sneak::kLeavePageId).focusedGroup, 0);
  EXPECT_TRUE(f.d.screens.isOpen(kSneak));
  f.d.press(kInputValidate);
  f.d.press(kInputLeft);
  EXPECT_EQ(f.d.selectedId(kSneak), 0x4DEB08u);
  int const releasesBefore = f.d.host.releases;
  f.d.press(kInputValidate);
  EXPECT_TRUE(f.d.screens.instances.empty());
  EXPECT_EQ(f.d.host.releases - releasesBefore, 2);
  EXPECT_EQ(f.d.host.count("setSneakReleased"), 1);
  EXPECT_EQ(f.d.host.count("unloadUiModels"), 1);
  EXPECT_EQ(f.d.host.count("closeObjectView"), 1);
}

}  // namespace
}  // namespace zalvern::game

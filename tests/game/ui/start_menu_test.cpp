/*
 * Plays the start menu and the save menu with key presses and typed characters against a recording
 * menu host. MenuDriver owns that host, and the tests fill its slot names, running game and stat 5
 * before opening a menu, because the menus read them on the way in. Slots that share a name form
 * one game, and the lists number rows within that game, not within the file. The host's call list
 * shows what was cleared, saved, loaded or paid, and in which order.
 */
#include "game/ui/start_menu.h"

#include <gtest/gtest.h>

#include "tests/game/ui/menu_hosts.h"
#include "tests/game/ui/screen_driver.h"

namespace zalvern::game {
namespace {

using testing::RecordingMenuHost;
using ui::kInputDown;
using ui::kInputLeft;
using ui::kInputRight;
using ui::kInputUp;
using ui::kInputValidate;

constexpr int kStart = I2dScreens::kStartMenuScreen;
constexpr int kSave = I2dScreens::kSaveMenuScreen;
constexpr int kOptions = I2dScreens::kOptionsScreen;
constexpr uint32_t kStartMainPage = 0x4CF218;
constexpr uint32_t kNamePage = 0x4CF280;
// Both the start menu and the save menu use this page, so a change to it affects loading and
// saving alike.
constexpr uint32_t kSlotPage = 0x4CF2E8;
constexpr uint32_t kQuitPage = 0x4CF488;
constexpr uint32_t kDeletePage = 0x4CF350;
// Shared by two questions: the start menu asks here before erasing a game whose name is reused,
// the save menu before overwriting a slot.
constexpr uint32_t kReplacePage = 0x4CF3B8;
constexpr uint32_t kSaveMainPage = 0x4E2ED8;
constexpr uint32_t kRefusedPage = 0x4E2FB0;
constexpr uint32_t kBuyConfirmPage = 0x4E3080;
constexpr uint32_t kPauseMenuPage = 0x4E26C8;
// Unlike the constants above, this is passed to dispatch() to trigger an action and is not
// compared with a page id.
constexpr uint32_t kBuyYesKey = 0x4AE480;

// First base, so that the host exists before the screens take it.
struct MenuHostHolder {
  RecordingMenuHost menu;
};

// Bases are constructed in the order listed, so ScreenDriver's constructor receives a pointer to a
// finished host. The holder is a private base, and tests reach the host through m().
class MenuDriver : private MenuHostHolder, public testing::ScreenDriver {
 public:
  MenuDriver() : ScreenDriver(&menu, nullptr) {}

  RecordingMenuHost& m() { return menu; }
  StartMenu& sm() { return screens.startMenu; }

  // A key press, then long enough without input for the list's repeat guard.
  void tap(uint32_t bits) {
    step(bits);
    idle(250);
  }
  void type(std::string const& text) {
    for (char c : text) {
      // Each character gets its own step without a key, so the menu handles them one after
      // another.
      m().typed.push_back(c);
      step(0);
    }
  }
  // Start menu: main page entry 0 new game, 1 load, 2 options, 3 quit.
  void openStartAt(int entry) {
    screens.open(kStart, -1, -1);
    for (int i = 0; i < entry; ++i) tap(kInputDown);
    tap(kInputValidate);
  }
  // Save menu on its slot page.
  void openSaveSlots(int argument) {
    // An argument of -1 makes the save cost one point of stat 5, and 0 makes it free. With -1 and
    // no point left, the validation below leads to the refusal page instead of the slot page.
    screens.open(kSave, argument, -1);
    tap(kInputValidate);
  }
  bool elementHidden(uint32_t id) { return (element(id).flags2 & ui::bit(0)) != 0; }
};

// Ten slots, three of game A and two of game B, with free slots between.
void twoGames(RecordingMenuHost& host) {
  // Row numbers and file slots differ on purpose: rows 0, 1 and 2 of A are slots 0, 3 and 9, rows
  // 0 and 1 of B are slots 1 and 6, and slot 2 is the first free one.
  host.names[0] = "A";
  host.names[1] = "B";
  host.names[3] = "A";
  host.names[6] = "B";
  host.names[9] = "A";
}

void fillSlots(RecordingMenuHost& host, int used) {
  // Even slots belong to game A and each odd slot to a game of its own, such as G1 and G3. Filling
  // 255 or 256 slots therefore gives A the same 128 slots, since slot 255 is odd.
  for (int i = 0; i < used; ++i) host.names[static_cast<std::size_t>(i)] = i % 2 == 0 ? "A" : "G" + std::to_string(i);
}

TEST(StartMenu, SlotPageGroupsSlotsByGame) {
  MenuDriver d;
  twoGames(d.m());
  d.openStartAt(1);
  ASSERT_EQ(d.pageId(kStart), kSlotPage);
  EXPECT_EQ(d.sm().gameCount, 2);
  EXPECT_EQ(d.sm().gameNameAt(0), "A");
  EXPECT_EQ(d.sm().gameNameAt(1), "B");
  EXPECT_EQ(d.sm().gameNameAt(2), "");
  EXPECT_EQ(d.sm().gameNameAt(-1), "");
  EXPECT_EQ(d.sm().usedSlotCount(), 5);
  EXPECT_EQ(d.sm().firstFreeSlot(), 2);
  // The second argument counts matches from 0, so 2 means the third slot of A, which is slot 9.
  // There is no fourth, hence -1 below.
  EXPECT_EQ(d.sm().findSlotByName("A", 2), 9);
  EXPECT_EQ(d.sm().findSlotByName("A", 3), -1);
  // -1 stands for the row with the game's name, above its slots.
  EXPECT_EQ(d.sm().selected, -1);
  EXPECT_EQ(d.sm().gameName, "A");
  EXPECT_EQ(d.sm().gameSlotCount, 3);

  std::vector<std::string> seen;
  // With two games, the second press to the right wraps from B to A, and the first to the left
  // wraps from A to B.
  for (uint32_t key : {kInputRight, kInputRight, kInputLeft, kInputLeft}) {
    d.tap(key);
    seen.push_back(d.sm().gameName + std::to_string(d.sm().gameSlotCount));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"B2", "A3", "B2", "A3"}));
}

TEST(StartMenu, SlotListViewFindsTheDetailsOfTheGamesSlots) {
  MenuDriver d;
  twoGames(d.m());
  d.openStartAt(1);
  d.tap(kInputDown);
  d.tap(kInputDown);
  SlotListView view = d.sm().slotListView(kStart, false, 3600000, [](int n) { return "T" + std::to_string(n); });
  // Two presses down go from the game row at -1 over 0 to 1. Row 1 of game A is file slot 3, so
  // the details below show label 3.
  EXPECT_EQ(view.selected, 1);
  EXPECT_EQ(view.count, 3);
  EXPECT_EQ(view.gameName, "A");
  EXPECT_EQ(slotDetailsText(view), "LABEL 3 - " + gameDateText(3) + " - 0:00:00");  // the game's second slot
  view.selected = -1;
  EXPECT_EQ(slotTitleText(view), "\" T12 : A \"");
  // The address is compared, not the content: the view leads into the menu's own slotDetails. A
  // row past the game's last slot gives null.
  EXPECT_EQ(view.details("B", 1), &d.sm().slotDetails[6]);
  EXPECT_EQ(view.details("B", 2), nullptr);
}

// Both names are 40 bytes long and differ only after byte 32, so they count as one game. Stored
// names are cut to 32 bytes, and a longer name passed to a search still matches, as the full
// 40-byte name and the ZZ ending show.
TEST(StartMenu, NamesAreComparedOnTheirFirst32Bytes) {
  MenuDriver d;
  d.m().names[0] = std::string(32, 'n') + "XXXXXXXX";
  d.m().names[5] = std::string(32, 'n') + "YYYYYYYY";
  EXPECT_TRUE(d.sm().loadSlotNames());
  EXPECT_EQ(d.sm().slotNames[0].size(), 32u);
  EXPECT_EQ(d.sm().distinctGameCount(), 1);
  EXPECT_EQ(d.sm().countSlotsNamed(d.m().names[5]), 2);
  EXPECT_EQ(d.sm().findSlotByName(std::string(32, 'n') + "ZZ", 1), 5);
}

TEST(StartMenu, SlotSelectionWrapsThroughTheGameRow) {
  MenuDriver d;
  twoGames(d.m());
  d.openStartAt(1);
  d.tap(kInputUp);
  // The rows of A run from -1 to 2. Up from the game row wraps to 2, and down from there returns
  // to the game row, which has no slot to preview.
  EXPECT_EQ(d.sm().selected, 2);  // the game's last slot
  EXPECT_EQ(d.group(0x4CEB50).flags2 & ui::bit(0), 0u);  // the preview shows a real slot
  d.tap(kInputDown);
  EXPECT_EQ(d.sm().selected, -1);
  EXPECT_NE(d.group(0x4CEB50).flags2 & ui::bit(0), 0u);
  d.tap(kInputDown);
  EXPECT_EQ(d.sm().selected, 0);
}

TEST(StartMenu, EmptyFileLeavesOnlyTheBackButton) {
  MenuDriver d;
  d.openStartAt(1);
  EXPECT_EQ(d.sm().gameCount, 0);
  // Without a game there is no row to select, so the focus starts on the back button and a single
  // validation leaves the page.
  EXPECT_EQ(d.selectedId(kStart), 0x4CEA40u);  // back
  d.tap(kInputValidate);
  EXPECT_EQ(d.pageId(kStart), kStartMainPage);
}

// The free slot makes the difference. With 255 used, A has rows 0 to 127 and the new-save row is
// 128; with 256 used, the last row is 127 and the full message appears.
TEST(StartMenu, SaveMenuEndsWithTheNewSaveRowUnlessFull) {
  for (int used : {255, 256}) {
    MenuDriver d;
    fillSlots(d.m(), used);
    d.m().runningGame = "A";
    d.openSaveSlots(0);
    ASSERT_EQ(d.pageId(kSave), kSlotPage) << used;
    int const count = d.sm().countSlotsNamed("A");
    EXPECT_EQ(d.sm().gameSlotCount, count);
    EXPECT_EQ(d.sm().first, 0);
    EXPECT_EQ(d.sm().last, used == 256 ? count - 1 : count) << used;
    EXPECT_EQ(d.sm().selected, d.sm().last);
    EXPECT_EQ(d.elementHidden(0x4CEC28), used != 256) << used;  // the full message
    d.tap(kInputDown);
    // The range starts at 0 here, without the game row at -1 that the load list has, so down from
    // the last row wraps straight to the first slot.
    EXPECT_EQ(d.sm().selected, 0);
    d.tap(kInputUp);
    EXPECT_EQ(d.sm().selected, d.sm().last);
  }
}

TEST(StartMenu, NameInput) {
  MenuDriver d;
  d.openStartAt(0);
  ASSERT_EQ(d.pageId(kStart), kNamePage);
  EXPECT_EQ(d.m().calls, std::vector<std::string>{"textInput on"});
  d.type("\b\r");  // backspace at 0, enter on an empty name
  EXPECT_EQ(d.sm().typedName, "");
  EXPECT_EQ(d.sm().cursor, 0);
  // Enter on an empty name leaves the focus in the name field, so OK cannot be reached without a
  // name.
  EXPECT_EQ(d.screens.system.pageAt(d.sm().namePage)->focusedGroup, 0);
  d.type("abcdefghijklmnopqrstu");  // 21 characters
  // A name holds at most 20 characters: the 21st, u, is dropped and nothing before it changes.
  EXPECT_EQ(d.sm().typedName, "abcdefghijklmnopqrst");
  d.type("\b");
  EXPECT_EQ(d.sm().typedName, "abcdefghijklmnopqrs");
  d.type("\t\x1B");
  EXPECT_EQ(d.sm().typedName, "abcdefghijklmnopqrs");
  // The name has 19 characters now and room for one more. Had a bracket been accepted, it would
  // have taken the place of x.
  d.type(std::string("{[x]}", 5));  // markup bytes never enter a name
  EXPECT_EQ(d.sm().typedName, "abcdefghijklmnopqrsx");
}

// A name holds characters of the game's text (Windows-1252): its letters
// beyond ASCII are kept; control bytes and the bytes the code page leaves
// undefined are no characters and never enter a name.
TEST(StartMenu, ANameTakesTheCodePagesCharactersAndNoControlBytes) {
  MenuDriver d;
  d.openStartAt(0);
  ASSERT_EQ(d.pageId(kStart), kNamePage);
  d.type(std::string("a") + "\x07" + "\xE9" + "\x01" + "\x80" + "\x7F" + "\x81" + "\x9D" + "\x1F" + "\x9F" + "z");
  // Of the 11 bytes typed, 5 remain. 0x07, 0x01, 0x7F and 0x1F are control bytes, 0x81 and 0x9D
  // are undefined in Windows-1252, while 0x80 and 0x9F are printable characters there.
  EXPECT_EQ(d.sm().typedName, std::string("a") + "\xE9" + "\x80" + "\x9F" + "z");
  EXPECT_EQ(d.sm().cursor, 5);
}

TEST(StartMenu, OkStartsWithTheNameUpToTheCursor) {
  MenuDriver d;
  twoGames(d.m());
  d.openStartAt(0);
  d.type("abcdef");
  d.press(kInputLeft);
  d.press(kInputLeft);
  // The cursor goes from 6 to 4, so the name handed to the host is abcd and the rest is cut off.
  EXPECT_EQ(d.sm().cursor, 4);
  d.type("\r");
  EXPECT_EQ(d.selectedId(kStart), 0x4CE8B0u);  // OK
  d.press(kInputValidate);
  EXPECT_FALSE(d.screens.isOpen(kStart));
  EXPECT_FALSE(d.screens.isOpen(kOptions));  // the stacked options go with the menu
  EXPECT_EQ(d.globals.screenResult, 1);
  // No slot holds abcd, so there is no question and no clearing. Text input is switched off last,
  // after the name has been set.
  EXPECT_EQ(d.m().calls, (std::vector<std::string>{"textInput on", "setGameName abcd", "textInput off"}));
}

TEST(StartMenu, AUsedNameAsksBeforeErasingThatGame) {
  MenuDriver d;
  twoGames(d.m());
  d.openStartAt(0);
  d.type("B\r");
  d.press(kInputValidate);
  ASSERT_EQ(d.pageId(kStart), kReplacePage);
  // The question starts on no, so pressing validate once more by habit keeps the old game.
  EXPECT_EQ(d.selectedId(kStart), 0x4CED98u);  // no
  d.press(kInputValidate);
  EXPECT_EQ(d.pageId(kStart), kNamePage);
  // The name field is empty again after the no. If it had kept its content, this would make BB, a
  // name no slot uses, and the question would not come back.
  d.type("B\r");
  d.press(kInputValidate);
  d.press(kInputUp);
  d.press(kInputValidate);
  EXPECT_FALSE(d.screens.isOpen(kStart));
  EXPECT_EQ(d.globals.screenResult, 1);
  // One call clears by name, although B has two slots.
  EXPECT_EQ(std::count(d.m().calls.begin(), d.m().calls.end(), "clearSlotsByName B"), 1);
}

// Without a readable save-games file the menu asks the host to create one
// and starts the game; it clears, saves and loads nothing.
TEST(StartMenu, UnreadableFileOnlyAsksForANewFile) {
  MenuDriver d;
  // The fake still holds names, but the file is marked unreadable, so the expected calls show that
  // none of them is acted on.
  twoGames(d.m());
  d.m().readable = false;
  d.openStartAt(0);
  d.type("new\r");
  d.press(kInputValidate);
  EXPECT_FALSE(d.screens.isOpen(kStart));
  EXPECT_EQ(d.globals.screenResult, 1);
  EXPECT_EQ(d.m().calls,
            (std::vector<std::string>{"textInput on", "setGameName new", "WriteSaveGameData", "textInput off"}));
}

TEST(StartMenu, FullFileKeepsTheNameOutOfReach) {
  MenuDriver d;
  fillSlots(d.m(), 256);
  d.openStartAt(0);
  EXPECT_FALSE(d.elementHidden(0x4CEC28));
  EXPECT_EQ(d.selectedId(kStart), 0x4CE8F8u);  // the back button
  // While the file is full, typed characters are not taken into the name either, so blocking the
  // focus is not the only barrier.
  d.type("x");
  EXPECT_EQ(d.sm().typedName, "");
  d.tap(kInputValidate);
  EXPECT_EQ(d.pageId(kStart), kStartMainPage);
  // A slot freed since: the name field comes back.
  d.m().names[7].clear();
  d.tap(kInputValidate);
  ASSERT_EQ(d.pageId(kStart), kNamePage);
  EXPECT_TRUE(d.elementHidden(0x4CEC28));
  d.type("x\r");
  EXPECT_EQ(d.selectedId(kStart), 0x4CE8B0u);
}

TEST(StartMenu, LoadAndDeleteASlot) {
  MenuDriver d;
  twoGames(d.m());
  d.openStartAt(1);
  d.tap(kInputRight);  // game B
  d.tap(kInputDown);   // its first slot
  d.tap(kInputValidate);
  EXPECT_EQ(d.selectedId(kStart), 0x4CE968u);  // load
  d.tap(kInputDown);
  // The save button lies between load and delete in the save menu, but the start menu has no
  // running game to save, so down jumps over it.
  EXPECT_EQ(d.selectedId(kStart), 0x4CE9F8u);  // delete: save is skipped
  d.tap(kInputValidate);
  ASSERT_EQ(d.pageId(kStart), kDeletePage);
  EXPECT_EQ(d.selectedId(kStart), 0x4CECE0u);  // no
  d.tap(kInputUp);
  d.tap(kInputValidate);
  EXPECT_EQ(d.m().calls.back(), "clearSlot 1");
  ASSERT_EQ(d.pageId(kStart), kSlotPage);
  EXPECT_EQ(d.sm().gameCount, 2);  // slot 6 keeps game B

  // After the deletion the page starts over at game A, so the same keys are needed again. The
  // first row of B is now slot 6, because slot 1 is gone.
  d.tap(kInputRight);
  d.tap(kInputDown);
  d.tap(kInputValidate);
  d.tap(kInputValidate);  // load
  EXPECT_FALSE(d.screens.isOpen(kStart));
  EXPECT_EQ(d.m().calls.back(), "requestLoad 6");
  // A load leaves the result at 0, while starting a new game sets it to 1.
  EXPECT_EQ(d.globals.screenResult, 0);
}

TEST(StartMenu, QuitAsksFirst) {
  MenuDriver d;
  d.openStartAt(3);
  ASSERT_EQ(d.pageId(kStart), kQuitPage);
  EXPECT_EQ(d.selectedId(kStart), 0x4CEEC0u);  // no
  d.tap(kInputValidate);
  EXPECT_EQ(d.pageId(kStart), kStartMainPage);
  EXPECT_TRUE(d.m().calls.empty());
  d.tap(kInputValidate);  // the menu keeps quit selected
  // Up moves from no to yes; only then is the host asked to quit.
  d.tap(kInputUp);
  d.tap(kInputValidate);
  EXPECT_FALSE(d.screens.isOpen(kStart));
  EXPECT_EQ(d.m().calls, std::vector<std::string>{"requestQuit"});
}

TEST(SaveMenu, PaidSaveTakesOnePointOfStat5) {
  struct Case {
    int argument;
    int stat;
    std::vector<std::string> calls;
  };
  Case const cases[] = {
      {-1, 3, {"setPlayerStat 5 2", "saveToSlot 1"}},
      {0, 3, {"saveToSlot 1"}},
      {0, 0, {"saveToSlot 1"}},  // a free save is never refused
  };
  // With stat 5 at 3, the paid save first lowers it to 2 and then writes. The free saves do not
  // touch it, even at 0.
  for (Case const& c : cases) {
    MenuDriver d;
    d.m().names[0] = "Run";
    d.m().runningGame = "Run";
    d.m().stat5 = c.stat;
    d.openSaveSlots(c.argument);
    ASSERT_EQ(d.pageId(kSave), kSlotPage) << c.argument;
    // The running game has one slot, row 0, so row 1 is the new-save row. The file slot written is
    // also 1, but for another reason: it is the first free one.
    EXPECT_EQ(d.sm().selected, 1);  // the new-save row
    d.tap(kInputValidate);
    EXPECT_EQ(d.selectedId(kSave), 0x4CE9B0u);  // save
    d.tap(kInputValidate);
    EXPECT_FALSE(d.screens.isOpen(kSave)) << c.argument;
    EXPECT_EQ(d.m().calls, c.calls) << c.argument << " " << c.stat;
  }
}

TEST(SaveMenu, PaidSaveWithoutStat5IsRefused) {
  MenuDriver d;
  d.m().stat5 = 0;
  d.openSaveSlots(-1);
  // The refusal comes before the slot page, so nothing has been charged or written at this point.
  EXPECT_EQ(d.pageId(kSave), kRefusedPage);
  d.tap(kInputValidate);
  EXPECT_EQ(d.pageId(kSave), kSaveMainPage);
  EXPECT_TRUE(d.m().calls.empty());
}

TEST(SaveMenu, OverwritingAskedThenSaved) {
  MenuDriver d;
  d.m().names[0] = "Run";
  d.m().names[4] = "Run";
  d.m().runningGame = "Run";
  d.openSaveSlots(0);
  // The list opens on the new-save row 2. Up selects row 1, which is file slot 4, and that is the
  // slot the save has to go to.
  d.tap(kInputUp);  // the game's second slot
  EXPECT_EQ(d.sm().selected, 1);
  d.tap(kInputValidate);
  d.tap(kInputValidate);
  ASSERT_EQ(d.pageId(kSave), kReplacePage);
  d.tap(kInputUp);
  d.tap(kInputValidate);
  EXPECT_FALSE(d.screens.isOpen(kSave));
  EXPECT_EQ(d.m().calls, std::vector<std::string>{"saveToSlot 4"});
}

// A save that fails gives the point back and stays on the slot list.
TEST(SaveMenu, FailedSaveStaysOpenAndRefunds) {
  MenuDriver d;
  d.m().names[0] = "Run";
  d.m().runningGame = "Run";
  d.m().stat5 = 2;
  d.m().saveFails = true;
  d.openSaveSlots(-1);
  d.tap(kInputValidate);
  d.tap(kInputValidate);
  EXPECT_TRUE(d.screens.isOpen(kSave));
  EXPECT_EQ(d.pageId(kSave), kSlotPage);
  EXPECT_EQ(d.m().stat5, 2);
  // The point is taken before the write and given back after the failure: 2, then 1, then 2 again.
  // Without the second call a failed save would cost a point.
  EXPECT_EQ(d.m().calls, (std::vector<std::string>{"setPlayerStat 5 1", "saveToSlot 1", "setPlayerStat 5 2"}));

  // Over an existing slot, through the replace page.
  d.m().calls.clear();
  // The failed save left the focus on the buttons, and up would move among them instead of through
  // the slots.
  d.tap(kInputLeft);  // back to the list
  d.tap(kInputUp);    // slot 0 of the game
  EXPECT_EQ(d.sm().selected, 0);
  d.tap(kInputValidate);
  d.tap(kInputValidate);
  d.tap(kInputUp);
  d.tap(kInputValidate);
  EXPECT_TRUE(d.screens.isOpen(kSave));
  EXPECT_EQ(d.pageId(kSave), kSlotPage);
  EXPECT_EQ(d.m().stat5, 2);
  EXPECT_EQ(d.m().calls, (std::vector<std::string>{"setPlayerStat 5 1", "saveToSlot 0", "setPlayerStat 5 2"}));
}

TEST(SaveMenu, BuyingASave) {
  for (bool spent : {true, false}) {
    MenuDriver d;
    // Two fakes are involved: the object list comes from the screen driver's host, the price and
    // stat 5 from the menu host.
    d.host.listLength = 3;
    d.host.listStatus = ui::HostResult::kValid;
    d.m().price = 40;
    d.m().stat5 = 100;
    d.m().spendAnswer = spent;
    d.screens.open(kSave, 0, -1);
    ui::Instance* menu = d.instance(kSave);
    // The buy pages are entered directly, without keys. Arriving on the page is enough to read the
    // price from the host.
    d.screens.system.goToPage(*menu, d.sm().buyPage);
    EXPECT_EQ(d.sm().saveCost, 40);
    EXPECT_EQ(d.element(0x4E2B10).value, 0);  // the first item of the list
    d.screens.system.goToPage(*menu, d.sm().buyConfirmPage);
    EXPECT_EQ(d.pageId(kSave), kBuyConfirmPage);
    // Sends the action of the yes answer straight to the screen system, so the test does not
    // depend on how the confirmation page is laid out.
    d.screens.system.dispatch(kBuyYesKey, *menu, -1);
    EXPECT_EQ(d.m().calls.back(), "spendStat5 40");
    // A successful payment shows the two texts and hides the buttons, taking stat 5 from 100 to
    // 60. If the host declines, the texts stay hidden, the buttons remain and the 100 points are
    // untouched.
    EXPECT_EQ(d.elementHidden(0x4E2CA8), !spent) << spent;  // buy done
    EXPECT_EQ(d.elementHidden(0x4E2B10), !spent) << spent;  // cost text
    EXPECT_EQ((d.group(0x4E2C18).flags2 & ui::bit(0)) != 0, spent) << spent;  // the buttons
    EXPECT_EQ(d.m().stat5, spent ? 60 : 100);
  }
}

TEST(StartMenu, ScreenManagerRules) {
  MenuDriver d;
  ASSERT_TRUE(d.screens.open(kStart, -1, -1));
  EXPECT_TRUE(d.screens.isOpen(kOptions));
  EXPECT_EQ(d.focused(), std::vector<int>{kStart});
  // The call reports true although the pause menu does not open over the start menu, so its result
  // does not prove that a screen is open.
  EXPECT_TRUE(d.screens.open(I2dScreens::kPauseMenuScreen, -1, -1));
  EXPECT_FALSE(d.screens.isOpen(I2dScreens::kPauseMenuScreen));
  EXPECT_EQ(d.screens.instances.size(), 2u);
  EXPECT_TRUE(d.screens.closeStartMenu());
  // The instances are checked after one more step; the close call itself is only expected to
  // return true.
  d.step(0);
  EXPECT_TRUE(d.screens.instances.empty());  // the stacked options went with it

  d.screens.open(I2dScreens::kPauseMenuScreen, -1, -1);
  EXPECT_EQ(d.pageId(I2dScreens::kPauseMenuScreen), kPauseMenuPage);
  EXPECT_EQ(d.globals.textMenuSuspended, 1);
  ASSERT_TRUE(d.screens.open(kSave, 0, -1));
  // Opening the save menu closes the pause menu and also lifts the text menu suspension that came
  // with it.
  EXPECT_FALSE(d.screens.isOpen(I2dScreens::kPauseMenuScreen));
  EXPECT_EQ(d.globals.textMenuSuspended, 0);
  EXPECT_FALSE(d.screens.isOpen(kOptions));  // only the start menu brings the options
  EXPECT_EQ(d.focused(), std::vector<int>{kSave});
}

TEST(StartMenu, OptionsEntryHandsTheFocusOverAndBack) {
  MenuDriver d;
  d.openStartAt(2);
  EXPECT_EQ(d.focused(), std::vector<int>{kOptions});
  d.press(ui::kInputBack);
  EXPECT_EQ(d.focused(), std::vector<int>{kStart});
  // Getting the focus back does not change the page by itself. The start menu needs one step,
  // without any key, to return to its main page.
  d.step(0);
  EXPECT_EQ(d.pageId(kStart), kStartMainPage);  // the hand-over page leaves at once
}

}  // namespace
}  // namespace zalvern::game

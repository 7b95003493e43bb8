/*
 * Plays the shop screen with key presses against a fake host that records each call, message and
 * sound. ShopFixture prepares the object list, the test adjusts prices, money and answers, and
 * open() then makes the screen read them. From there the keys move between the modes (group 0) and
 * the list (group 1) and lead to a purchase, a sale, the object page or the way out. What the host
 * recorded shows which path the shop took.
 */
#include "game/ui/shop_screen.h"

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

constexpr int kSellingShop = 20;
constexpr int kBuyingShop = 21;

// Being hidden and being skipped are separate bits in separate words: bit 0 of flags2 and bit 2 of
// flags. A mode that is out of use needs both, or it would be invisible but still take the focus,
// or the reverse.
bool hidden(ui::Element const& e) { return (e.flags2 & ui::bit(0)) != 0; }
bool skipped(ui::Element const& e) { return (e.flags & ui::bit(2)) != 0; }

// The constructor only fills the host and leaves the screen closed. Opening reads the list, so a
// test has to set prices, statuses and refused commands between construction and open().
struct ShopFixture {
  ShopFixture(int screen, int n) : screen(screen) {
    d.host.listLength = n;
    d.host.listStatus = ui::HostResult::kValid;
  }
  void open() { d.screens.open(screen, -1, -1); }
  ui::Page& mainPage() { return d.screens.system.pages[d.screens.shop.mainPage()]; }
  // Validates the selected mode (the focus goes to the list), then the row.
  void tradeFirstRow() {
    // In a buying shop the second press already asks the host to buy. In a selling shop it only
    // opens the confirmation page, so the selling tests need a third press.
    d.press(kInputValidate);
    d.press(kInputValidate);
  }

  int screen;
  ScreenDriver d;
};

TEST(ShopScreen, EachVariantShowsItsTitleAndItsTradeMode) {
  struct Case {
    int screen;
    int variant;
    int title;
  };
  // Screens 20 to 28 have the variant id - 20, but screen 32 has variant 9, so the variant cannot
  // be computed from the id alone.
  Case const cases[] = {{20, 0, 10}, {21, 1, 18}, {22, 2, 13}, {23, 3, 15}, {24, 4, 11},
                        {25, 5, 17}, {26, 6, 12}, {27, 7, 16}, {28, 8, 14}, {32, 9, 19}};
  for (Case const& c : cases) {
    ShopFixture f(c.screen, 2);
    f.open();
    ui::Instance* in = f.d.instance(c.screen);
    ASSERT_NE(in, nullptr) << c.screen;
    EXPECT_EQ(in->variant, c.variant);
    EXPECT_EQ(in->isShop, 1);
    EXPECT_EQ(f.d.element(ShopScreen::kTitleId).textWord, c.title) << c.screen;
    ui::Element const& buy = f.d.element(ShopScreen::kBuyModeId);
    ui::Element const& sell = f.d.element(ShopScreen::kSellModeId);
    // Variant 0 is the one that sells; the other nine in the table buy.
    bool const selling = c.variant == 0;
    EXPECT_EQ(hidden(buy) && skipped(buy), selling) << c.screen;
    EXPECT_EQ(hidden(sell) && skipped(sell), !selling) << c.screen;
    EXPECT_EQ(f.d.selectedId(c.screen), selling ? ShopScreen::kSellModeId : ShopScreen::kBuyModeId);
    // The hidden mode cannot be reached: up and down go round the other three.
    for (int i = 0; i < 4; ++i) {
      // Three modes can be reached, so the fourth press has already gone past the end of the
      // round.
      f.d.press(kInputDown);
      EXPECT_NE(f.d.selectedId(c.screen), selling ? ShopScreen::kBuyModeId : ShopScreen::kSellModeId);
    }
  }
}

TEST(ShopScreen, RefillingTheListAsksOnlyWhatTheRowsNeed) {
  ShopFixture f(kSellingShop, 3);
  f.open();
  std::vector<std::string> const expected{"setObjectList 0", "objectCount",   "objectCommand 0 10", "objectId 0",
                                          "objectCommand 1 10", "objectId 1", "objectCommand 2 10", "objectId 2",
                                          "showObject 0"};
  // The whole call list is compared, so an extra question to the host or a changed order fails.
  // Three rows give 9 calls: the list choice, the count, a command and an id for each row, and the
  // display of row 0.
  EXPECT_EQ(f.d.host.calls, expected);
  ShopFixture g(kBuyingShop, 2);
  g.open();
  // A buying shop asks for one status per row and does not choose an object list, so two rows give
  // 4 calls.
  EXPECT_EQ(g.d.host.calls, (std::vector<std::string>{"objectCount", "objectStatus 0", "objectStatus 1", "showObject 0"}));
}

// An object not on offer is refused before the host is asked to buy, even with enough money and a
// host that would agree. In the other cases the host decides, and the message after a refusal
// depends on the money: with a price of 10, 5 gives the too-poor message and 50 the general one.
// No answer counts as a refusal.
TEST(ShopScreen, Buying) {
  struct Case {
    char const* name;
    bool unavailable;
    int status;
    int money;
    std::vector<int> messages;
    std::vector<int> sounds;
  };
  Case const cases[] = {
      {"not on offer", true, ui::HostResult::kDone, 50, {}, {ShopScreen::kRefusedSound}},
      {"too poor", false, ui::HostResult::kRefused, 5, {ShopScreen::kTooPoorMessage}, {ShopScreen::kRefusedSound}},
      {"refused", false, ui::HostResult::kRefused, 50, {ShopScreen::kBuyRefusedMessage}, {ShopScreen::kRefusedSound}},
      {"no answer", false, ui::HostResult::kNone, 50, {ShopScreen::kBuyRefusedMessage}, {ShopScreen::kRefusedSound}},
      {"bought", false, ui::HostResult::kDone, 50, {ShopScreen::kBoughtMessage}, {ShopScreen::kBoughtSound}},
  };
  for (Case const& c : cases) {
    ShopFixture f(kBuyingShop, 3);
    f.d.host.prices[0] = 10;
    f.d.host.money = c.money;
    f.d.host.buyStatus = c.status;
    if (c.unavailable) f.d.host.unavailable.insert(0);
    f.open();
    // Opening has already counted the objects once, so only the difference shows whether the trade
    // refilled the list.
    int const countsBefore = f.d.host.count("objectCount");
    f.tradeFirstRow();
    EXPECT_EQ(f.d.host.count("buyObject 0"), c.unavailable ? 0 : 1) << c.name;
    EXPECT_EQ(f.d.host.messages, c.messages) << c.name;
    EXPECT_EQ(f.d.host.sneakSounds, c.sounds) << c.name;
    bool const bought = c.status == ui::HostResult::kDone && !c.unavailable;
    EXPECT_EQ(f.d.host.count("objectCount") - countsBefore, bought ? 1 : 0) << c.name;
  }
}

// Sounds and messages are split differently from buying: a refused sale shows a message without a
// sound, and a completed one plays a sound without a message. A price of 0 or a refused sale
// command stops the sale even though the host's sell status is kDone.
TEST(ShopScreen, Selling) {
  struct Case {
    char const* name;
    int price;
    bool refusedCommand;
    int status;
    std::vector<int> messages;
    std::vector<int> sounds;
  };
  Case const cases[] = {
      {"no price", 0, false, ui::HostResult::kDone, {ShopScreen::kSaleRefusedMessage}, {}},
      {"not for sale", 10, true, ui::HostResult::kDone, {ShopScreen::kSaleRefusedMessage}, {}},
      {"refused", 10, false, ui::HostResult::kRefused, {ShopScreen::kSaleRefusedMessage}, {}},
      {"sold", 10, false, ui::HostResult::kDone, {}, {ShopScreen::kSoldSound}},
  };
  for (Case const& c : cases) {
    ShopFixture f(kSellingShop, 3);
    f.d.host.prices[0] = c.price;
    f.d.host.sellStatus = c.status;
    if (c.refusedCommand) f.d.host.refusedCommands.insert({0, ShopScreen::kSaleCommand});
    f.open();
    f.tradeFirstRow();
    // An object that cannot be sold still reaches the confirmation page; the refusal comes only
    // after confirming.
    ASSERT_EQ(f.d.pageId(kSellingShop), ShopScreen::kSellPageId) << c.name;
    int const countsBefore = f.d.host.count("objectCount");
    f.d.press(kInputValidate);  // confirm
    EXPECT_EQ(f.d.pageId(kSellingShop), ShopScreen::kMainPageId) << c.name;
    EXPECT_EQ(f.d.host.messages, c.messages) << c.name;
    EXPECT_EQ(f.d.host.sneakSounds, c.sounds) << c.name;
    // Only the sold case lists a sound, so an empty list here means that nothing was sold and the
    // rows were not read again.
    EXPECT_EQ(f.d.host.count("objectCount") - countsBefore, c.sounds.empty() ? 0 : 1) << c.name;
  }
}

TEST(ShopScreen, SellingTheLastObjectGivesTheFocusBackToTheModes) {
  ShopFixture f(kSellingShop, 1);
  f.d.host.prices[0] = 10;
  f.open();
  f.tradeFirstRow();
  // The list shrinks between opening the confirmation page and confirming, as if the host had
  // removed the sold object. The refill after the sale then finds no row that could hold the
  // focus.
  f.d.host.listLength = 0;
  f.d.press(kInputValidate);
  EXPECT_EQ(f.mainPage().focusedGroup, 0);
}

TEST(ShopScreen, LeaveModeIgnoresLeftAndRight) {
  ShopFixture f(kBuyingShop, 3);
  f.open();
  f.d.press(kInputDown);  // view (sell is hidden)
  f.d.press(kInputRight);
  EXPECT_EQ(f.mainPage().focusedGroup, 1);
  f.d.press(kInputLeft);
  EXPECT_EQ(f.mainPage().focusedGroup, 0);
  f.d.press(kInputDown);  // leave
  ASSERT_EQ(f.d.selectedId(kBuyingShop), 0x4E3318u);
  f.d.press(kInputRight);
  // On the view mode these two keys move between modes and list. On the leave mode neither changes
  // the group or the selected element.
  f.d.press(kInputLeft);
  EXPECT_EQ(f.mainPage().focusedGroup, 0);
  EXPECT_EQ(f.d.selectedId(kBuyingShop), 0x4E3318u);
  f.d.press(kInputValidate);  // the leave element closes the shop
  EXPECT_FALSE(f.d.screens.isOpen(kBuyingShop));
  EXPECT_EQ(f.d.host.count("closeObjectView"), 1);
}

TEST(ShopScreen, ViewingAnObject) {
  ShopFixture f(kBuyingShop, 3);
  f.open();
  f.d.press(kInputDown);  // view
  f.d.press(kInputValidate);
  // The first validation moved the focus to the list at row 0, so this selects row 1, the value
  // expected in the view box below.
  f.d.press(kInputDown);
  f.d.press(kInputValidate);
  EXPECT_EQ(f.d.pageId(kBuyingShop), ShopScreen::kObjectPageId);
  EXPECT_EQ(f.d.element(ShopScreen::kViewBoxId).value, 1);
}

}  // namespace
}  // namespace zalvern::game

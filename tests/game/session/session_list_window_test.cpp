// A screen's list of the player's objects, longer than its rows, worked from
// its end by keys: the window of rows follows the list as it shrinks.

#include <gtest/gtest.h>

#include <vector>

#include "game/session/game_session.h"
#include "game/ui/shop_screen.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SessionFixture;
using testing::SyntheticGame;

// The screens' input bits.
constexpr uint32_t kKeyUp = 0x4;
constexpr uint32_t kKeyDown = 0x8;
constexpr uint32_t kKeyValidate = 0x10;
constexpr int kPlayerList = 0;

struct ListWindowTest : SessionFixture {
  // One press: the key down for a step, then up for a step (the screens
  // count menu keys on the step they go down).
  void press(uint32_t key) {
    step(key);
    step();
  }
  ui::Group const& rows() {
    ui::System const& system = session->screens.system;
    return *system.groupAt(system.groupIndex(ShopScreen::kRowsGroupId));
  }
  // The items the rows show, top first; -1 for an empty row.
  std::vector<int> shownItems() {
    std::vector<int> out;
    ui::System const& system = session->screens.system;
    for (int member : rows().members) out.push_back(system.elementAt(member)->value);
    return out;
  }
  int objectsLeft() { return session->world.objects().count(kPlayerList); }
};

// A selling shop with one object more than its rows: the player scrolls to
// the last object and sells the objects one by one from the bottom. Each sale
// keeps the window where it was; when the window's first object is sold, the
// rows move back over the objects still there, and the one left can still be
// chosen and sold.
TEST_F(ListWindowTest, SellingFromTheEndOfALongListLeavesTheRestWithinReach) {
  ASSERT_TRUE(makeAndStart());
  step();
  ObjectLists& lists = session->world.objects();
  lists.clear(kPlayerList);
  ASSERT_TRUE(session->screens.open(SyntheticGame::kSellShopScreen, -1, -1));
  for (int i = 0; i < 3; ++i) step();
  int const rowCount = static_cast<int>(rows().members.size());
  ASSERT_GE(rowCount, 2);
  for (int i = 0; i <= rowCount; ++i) ASSERT_TRUE(lists.pushFront(kPlayerList, SyntheticGame::kObjectId));
  // The list as the shop shows it, refilled by entering the sell mode again.
  session->screens.closeAll();
  step();
  ASSERT_TRUE(session->screens.open(SyntheticGame::kSellShopScreen, -1, -1));
  for (int i = 0; i < 3; ++i) step();
  ASSERT_EQ(rows().listLength, rowCount + 1);

  press(kKeyValidate);  // the sell mode: into the list
  for (int i = 0; i < rowCount; ++i) press(kKeyDown);
  ASSERT_EQ(shownItems().back(), rowCount) << "the last object shows in the last row";

  // Sold from the bottom until one object is left.
  for (int sale = 0; sale < rowCount; ++sale) {
    SCOPED_TRACE(sale);
    int const before = objectsLeft();
    press(kKeyValidate);  // the chosen row: to the sale's page
    press(kKeyValidate);  // its confirmation
    ASSERT_EQ(objectsLeft(), before - 1);
  }
  ASSERT_EQ(objectsLeft(), 1);
  EXPECT_EQ(shownItems().front(), 0) << "the object left shows in the first row";
  EXPECT_EQ(rows().selected, 0);

  press(kKeyUp);
  press(kKeyValidate);
  press(kKeyValidate);
  EXPECT_EQ(objectsLeft(), 0) << "the object left can be chosen and sold";
}

}  // namespace
}  // namespace zalvern::game

#pragma once
// ShopScreen: the shops (screens 20-28 for variants 0-8, screen 32 for
// variant 9). In variant 0 the player sells; in every other variant the
// player buys. A column of modes chooses between trading, viewing an object
// and leaving; the list shows the objects on offer or the player's own. The
// screen object also binds the list scrolling input that the list groups of
// several screens use.

#include <array>
#include <cstdint>

#include "game/ui/sneak.h"
#include "game/ui/ui_records.h"

namespace zalvern::game {

class ShopScreen {
 public:
  // Group input of list groups: scrolling and validating the rows.
  static constexpr uint32_t kListScrollHandler = 0x42AFF0;

  static constexpr uint32_t kMainPageId = 0x4E3970;
  static constexpr uint32_t kSellPageId = 0x4E3A40;
  static constexpr uint32_t kObjectPageId = 0x4E39D8;
  static constexpr uint32_t kModesGroupId = 0x4E3370;
  static constexpr uint32_t kRowsGroupId = 0x4E3640;
  static constexpr uint32_t kHeaderGroupId = 0x4E38E0;
  static constexpr uint32_t kBuyModeId = 0x4E3240;
  static constexpr uint32_t kSellModeId = 0x4E3288;
  static constexpr uint32_t kViewBoxId = 0x4E3900;
  static constexpr uint32_t kTitleId = 0x4E37B0;

  static constexpr int kVariantCount = 10;
  // Text bank entry of the title of each variant.
  static constexpr std::array<int, kVariantCount> kTitleEntries{10, 18, 13, 15, 11, 17, 12, 16, 14, 19};

  // Mode positions.
  enum Mode : int { kBuy = 0, kSell = 1, kView = 2, kLeave = 3 };
  // Message entries of the "Sneak" text bank, screen sounds, the money stat.
  static constexpr int kSaleRefusedMessage = 7;
  static constexpr int kBuyRefusedMessage = 8;
  static constexpr int kTooPoorMessage = 9;
  static constexpr int kBoughtMessage = 21;
  static constexpr int kBoughtSound = 16;
  static constexpr int kSoldSound = 17;
  static constexpr int kRefusedSound = 18;
  static constexpr int kMoneyStat = 4;
  static constexpr int kSaleCommand = 10;

  ShopScreen(ui::System& system, Sneak::Host& host);
  ShopScreen(ShopScreen const&) = delete;
  ShopScreen& operator=(ShopScreen const&) = delete;

  void bindHandlers();
  // Prepares the shop of the instance's variant and enters its main page.
  void open(ui::Instance& instance);

  int mainPage() const { return mainPage_; }
  int rowsGroup() const { return rowsGroup_; }

 private:
  int trade(ui::Instance& instance, int row);
  int confirmSale(ui::Instance& instance);
  // Refills the list after a trade; an emptied list gives the focus back to
  // the modes.
  void refreshList();
  int selectedItem() const;
  int listLength() const;

  ui::System* ui_;
  Sneak::Host* host_;
  int mainPage_ = -1;
  int sellPage_ = -1;
  int objectPage_ = -1;
  int modesGroup_ = -1;
  int rowsGroup_ = -1;
  int headerGroup_ = -1;
  int buyMode_ = -1;
  int sellMode_ = -1;
  int viewBox_ = -1;
  int title_ = -1;
};

}  // namespace zalvern::game

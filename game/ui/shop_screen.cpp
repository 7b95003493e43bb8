/*
 * Runs the shop's buying, selling and viewing on top of the UI system's pages, groups and
 * elements. Construction resolves the record ids to indices and binds the input handlers; open
 * then sets the screen up for the instance's variant and enters the main page. Validating a list
 * row leads to trade, which acts on the selected mode: buying happens at once, while selling goes
 * through a page whose confirmation ends in confirmSale. The item is not stored here but read from
 * the value of a list element. After a completed trade the list is refilled through refreshList.
 */
#include "game/ui/shop_screen.h"

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kModeKeys[] = {0x4AED00, 0x4AED30, 0x4AED60};
constexpr uint32_t kShopMainInputKey = 0x4AEE00;
constexpr uint32_t kShopRowKey = 0x4AEAA0;
constexpr uint32_t kConfirmSaleKey = 0x4AEC00;
constexpr uint32_t kCancelSaleKey = 0x4AECE0;

// Hidden and skipped are set and cleared together in open, so the trading mode that the variant
// does not offer can be neither seen nor selected.
constexpr uint32_t kHidden = ui::kFlags2 | ui::bit(0);
constexpr uint32_t kShopSkipped = ui::kFlags1 | ui::bit(2);
constexpr uint32_t kSaleFilters = ui::kFlags1 | ui::bit(14) | ui::bit(15);
constexpr uint32_t kOfferFilter = ui::kFlags1 | ui::bit(17);
constexpr uint32_t kRowLook = ui::kFlags2 | ui::bit(3) | ui::bit(4) | ui::bit(9);
constexpr uint32_t kShopScrollMarks = ui::kFlags2 | ui::bit(20) | ui::bit(21);

// These are positions within the main page, as held in focusedGroup, not group indices such as
// modesGroup_.
constexpr int kShopModesFocus = 0;
constexpr int kShopRowsFocus = 1;
constexpr int kShopKeep = -1;

}  // namespace

ShopScreen::ShopScreen(ui::System& system, Sneak::Host& host) : ui_(&system), host_(&host) { bindHandlers(); }

// The handlers capture this object and read the indices when they run. The ShopScreen must
// therefore outlive their use by the UI system.
void ShopScreen::bindHandlers() {
  mainPage_ = ui_->pageIndex(kMainPageId);
  sellPage_ = ui_->pageIndex(kSellPageId);
  objectPage_ = ui_->pageIndex(kObjectPageId);
  modesGroup_ = ui_->groupIndex(kModesGroupId);
  rowsGroup_ = ui_->groupIndex(kRowsGroupId);
  headerGroup_ = ui_->groupIndex(kHeaderGroupId);
  buyMode_ = ui_->elementIndex(kBuyModeId);
  sellMode_ = ui_->elementIndex(kSellModeId);
  viewBox_ = ui_->elementIndex(kViewBoxId);
  title_ = ui_->elementIndex(kTitleId);

  // The group comes from the caller and nothing of the shop is read, which lets list groups of
  // other screens use the same handler.
  ui_->bindHandler(kListScrollHandler, [this](ui::Instance& instance, int group) {
    return ui_->scrollListInput(instance, group) ? 1 : 0;
  });
  for (uint32_t key : kModeKeys) {
    ui_->bindHandler(key, [this](ui::Instance& instance, int) {
      // An empty list never takes the focus, since it has no row to validate. refreshList keeps
      // the same rule when a trade empties the list.
      if (instance.page != mainPage_ || listLength() == 0) return 0;
      if (ui::Page* page = ui_->pageAt(mainPage_)) page->focusedGroup = kShopRowsFocus;
      return 1;
    });
  }
  ui_->bindHandler(kShopMainInputKey, [this](ui::Instance& instance, int page) {
    ui::Page const* p = ui_->pageAt(page);
    ui::Group const* modes = ui_->groupAt(modesGroup_);
    // With Leave selected there is nothing to do in the list, so left and right do not move the
    // focus there.
    if (p != nullptr && modes != nullptr && p->focusedGroup == kShopModesFocus && modes->selected == kLeave) return 0;
    return ui_->moveGroupFocus(instance, page, ui::kInputLeft, ui::kInputRight) ? 1 : 0;
  });
  ui_->bindHandler(kShopRowKey, [this](ui::Instance& instance, int row) { return trade(instance, row); });
  ui_->bindHandler(kConfirmSaleKey, [this](ui::Instance& instance, int) { return confirmSale(instance); });
  ui_->bindHandler(kCancelSaleKey, [this](ui::Instance& instance, int) {
    ui_->goToPage(instance, mainPage_);
    return 1;
  });
}

void ShopScreen::open(ui::Instance& instance) {
  if (ui::Page* page = ui_->pageAt(mainPage_)) page->focusedGroup = kShopModesFocus;
  if (ui::Group* rows = ui_->groupAt(rowsGroup_)) rows->selected = 0;
  instance.page = mainPage_;
  // A variant outside 0-9 would index past kTitleEntries, so the title then keeps its text.
  // Variant 0 gets entry 10 and variant 9 entry 19.
  if (instance.variant >= 0 && instance.variant < kVariantCount) {
    if (ui::Element* title = ui_->elementAt(title_)) title->textWord = kTitleEntries[instance.variant];
  }
  bool const selling = instance.variant == 0;
  if (ui::Group* modes = ui_->groupAt(modesGroup_)) modes->selected = selling ? kSell : kBuy;
  int const hiddenMode = selling ? buyMode_ : sellMode_;
  int const shownMode = selling ? sellMode_ : buyMode_;
  // Both modes are written each time because the elements keep their flags between visits: a sale
  // in variant 0 followed by a purchase in variant 3 has to bring the buy mode back.
  ui_->setElementFlags(hiddenMode, kHidden, true);
  ui_->setElementFlags(hiddenMode, kShopSkipped, true);
  ui_->setElementFlags(shownMode, kHidden, false);
  ui_->setElementFlags(shownMode, kShopSkipped, false);
  // Exactly one of the two filter sets is on, and the other is cleared so that nothing remains of
  // the previous shop.
  ui_->setGroupFlags(rowsGroup_, kSaleFilters, selling);
  ui_->setGroupFlags(rowsGroup_, kOfferFilter, !selling);
  ui_->setList(rowsGroup_, 0, selling ? 0 : kShopKeep);
  ui_->copyElementColourToGroup(rowsGroup_, shownMode);
  ui_->copyElementColourToGroup(headerGroup_, shownMode);
  ui_->setGroupElementFlags(rowsGroup_, kRowLook, true);
  ui_->setGroupElementFlags(rowsGroup_, kShopScrollMarks, false);
  // Entering comes last, when the page, selections, flags and list are all in place.
  ui_->enterPage(instance);
}

// The row is an element index whose value is the item, with -1 for no item. The result is 1 only
// when the sale page opens; even a completed purchase returns 0, having played its own sound.
int ShopScreen::trade(ui::Instance& instance, int row) {
  ui::Element const* e = ui_->elementAt(row);
  int const item = e == nullptr ? -1 : e->value;
  ui::Group const* modes = ui_->groupAt(modesGroup_);
  switch (modes == nullptr ? -1 : modes->selected) {
    case kBuy: {
      if (item == -1) return 0;
      // An object refused at this stage gives only the sound, without a message, and no purchase
      // is attempted.
      if (host_->objectStatus(item).status == ui::HostResult::kRefused) {
        host_->playSound(kRefusedSound);
        return 0;
      }
      if (host_->buyObject(item).status != ui::HostResult::kDone) {
        // The reason is worked out after the failure by comparing money with price: 50 against 80
        // gives the too-poor message, 100 against 80 the general refusal.
        bool const tooPoor = host_->playerStat(kMoneyStat) < host_->objectId(item).value;
        host_->showSneakMessage(tooPoor ? kTooPoorMessage : kBuyRefusedMessage);
        host_->playSound(kRefusedSound);
        return 0;
      }
      refreshList();
      host_->showSneakMessage(kBoughtMessage);
      host_->playSound(kBoughtSound);
      return 0;
    }
    // The item is not checked here. With an empty row the sale page still opens, and confirmSale
    // then returns to the list without selling or showing a message.
    case kSell:
      ui_->goToPage(instance, sellPage_);
      return 1;
    case kView:
      if (item == -1) return 0;
      ui_->goToPage(instance, objectPage_);
      if (ui::Element* box = ui_->elementAt(viewBox_)) box->value = item;
      return 0;
    default:
      return 0;
  }
}

// The player receives half the price; the host gives it.
int ShopScreen::confirmSale(ui::Instance& instance) {
  // The row validated in trade is found again through the list's selection, so that selection must
  // not change while the sale page is open.
  int const item = selectedItem();
  // The order matters: sellObject changes the game and is reached only after the sale command was
  // not refused and the object proved to be worth more than 0. It must report done, whereas the
  // command merely must not refuse.
  bool const sold = item != -1 && host_->objectCommand(item, kSaleCommand).status != ui::HostResult::kRefused &&
                    host_->objectId(item).value > 0 && host_->sellObject(item).status == ui::HostResult::kDone;
  if (sold) {
    refreshList();
    host_->playSound(kSoldSound);
  } else if (item != -1) {
    host_->showSneakMessage(kSaleRefusedMessage);
  }
  ui_->goToPage(instance, mainPage_);
  return 0;
}

void ShopScreen::refreshList() {
  ui_->setList(rowsGroup_, kShopKeep, kShopKeep);
  // Selling the last object leaves a length of 0 and moves the focus to the modes; with rows left
  // the focus stays where it was.
  if (listLength() == 0) {
    if (ui::Page* page = ui_->pageAt(mainPage_)) page->focusedGroup = kShopModesFocus;
  }
}

// Goes from the group's selection to an element index and on to that element's value. A missing
// element gives -1, the same as a row without an item.
int ShopScreen::selectedItem() const {
  ui::Element const* row = ui_->elementAt(ui_->selectedElement(rowsGroup_));
  return row == nullptr ? -1 : row->value;
}

int ShopScreen::listLength() const {
  ui::Group const* rows = ui_->groupAt(rowsGroup_);
  return rows == nullptr ? 0 : rows->listLength;
}

}  // namespace zalvern::game

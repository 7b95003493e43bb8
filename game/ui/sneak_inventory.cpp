// The Sneak's inventory: the object list, the use, combine and view actions,
// the object view and the district travel page.

#include <cctype>
#include <string>
#include <string_view>

#include "game/ui/sneak.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"
#include "game/ui/world_names_data.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kInventoryHidden = ui::kFlags2 | ui::bit(0);
constexpr uint32_t kActionOn = ui::kFlags2 | ui::bit(1);
// Marks the row whose object has its actions open. combineObject takes the mark off again when the
// list is reopened for a pick.
constexpr uint32_t kInventoryRowMark = ui::kFlags2 | ui::bit(3);
constexpr uint32_t kFullReader = ui::kFlags2 | ui::bit(7) | ui::bit(22);

constexpr uint32_t kInventoryEnterKey = 0x49B710;
constexpr uint32_t kInventoryLeaveKey = 0x49B800;
constexpr uint32_t kListRowKey = 0x49BC60;
constexpr uint32_t kUseKey = 0x49BEA0;
constexpr uint32_t kCombineKey = 0x49BF30;
constexpr uint32_t kViewKey = 0x49BFF0;
constexpr uint32_t kIdlePlaceKey = 0x49BC30;
constexpr uint32_t kDistrictPlaceKey = 0x49BC40;
constexpr uint32_t kDistrictEnterKey = 0x49D9E0;
constexpr uint32_t kDistrictLeaveKey = 0x49DB80;
constexpr uint32_t kActionsEnterKey = 0x49B810;
constexpr uint32_t kActionsLeaveKey = 0x49B8A0;
constexpr uint32_t kInventoryViewEnterKey = 0x49B950;
constexpr uint32_t kInventoryViewLeaveKey = 0x49B9E0;
constexpr uint32_t kReaderEnterKey = 0x49D870;
constexpr uint32_t kReaderLeaveKey = 0x49D890;

constexpr int kInventoryRows = 9;
constexpr int kUseZoneKind = 20;
constexpr int kInventoryViewZoneKind = 4;
constexpr int kInventoryModelState = 5;
// Passed to setList in place of a value. With it in both positions the call names no new list and
// serves as a refresh after an action on the objects.
constexpr int kKeepList = -1;

// The zone value of a showObject answer: -1 when there is no entry.
int zoneValue(ui::HostResult shown) { return shown.status == ui::HostResult::kNone ? -1 : shown.value; }

// Sizes are compared first, so the loop can index b with a's positions. "Ab1" and "aB1" match,
// "Ab" and "Ab1" do not, and two empty names are equal.
bool sameInUpperCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::toupper is undefined for negative values other than EOF, and char may be signed, hence
    // the casts.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

// The handlers capture a bare this pointer, so the Sneak must stay alive and at the same address
// for as long as the system can call them.
void Sneak::bindInventoryHandlers() {
  ui_->bindHandler(kInventoryEnterKey, [this](ui::Instance&, int) {
    enterInventory();
    return 0;
  });
  ui_->bindHandler(kInventoryLeaveKey, [](ui::Instance&, int) { return 0; });
  ui_->bindHandler(kListRowKey, [this](ui::Instance& instance, int row) { return validateListRow(instance, row); });
  ui_->bindHandler(kUseKey, [this](ui::Instance& instance, int) { return useObject(instance); });
  ui_->bindHandler(kCombineKey, [this](ui::Instance&, int) { return combineObject(); });
  ui_->bindHandler(kViewKey, [this](ui::Instance& instance, int) { return viewObject(instance); });
  ui_->bindHandler(kIdlePlaceKey, [](ui::Instance&, int) { return 1; });
  // Only changes the page. The travel itself starts in enterDistrictTravel, under
  // kDistrictEnterKey.
  ui_->bindHandler(kDistrictPlaceKey, [this](ui::Instance& instance, int) {
    ui_->goToPage(instance, districtPage_);
    return 1;
  });
  ui_->bindHandler(kDistrictEnterKey, [this](ui::Instance& instance, int) {
    enterDistrictTravel(instance);
    return 0;
  });
  // Stops the sequence whose number enterDistrictTravel left in the kTravelSequenceId element,
  // then zeroes it so that the number is not used a second time.
  ui_->bindHandler(kDistrictLeaveKey, [this](ui::Instance&, int) {
    host_->stopSequence(elementValue(kTravelSequenceId));
    setElementValue(kTravelSequenceId, 0);
    return 0;
  });

  // Skipping tabs, places and list leaves the action buttons as the group to move in. Focus
  // position 2 on this page is the actions, and 3 is the list, which combineObject opens.
  ui_->bindHandler(kActionsEnterKey, [this](ui::Instance&, int) {
    setGroupSkipped(actionsGroup_, false);
    setGroupSkipped(tabsGroup_, true);
    setGroupSkipped(placesGroup_, true);
    setGroupSkipped(listGroup_, true);
    clearListScrollMarks();
    ui_->setElementFlags(ui_->selectedElement(listGroup_), kInventoryRowMark, true);
    setPageFocus(objectActionsPage_, 2);
    return 0;
  });
  // Undoes the skips of the enter handler and drops a combination in progress. combineHeld can
  // stay as it is, because combineObject sets it anew before validateListRow reads it.
  ui_->bindHandler(kActionsLeaveKey, [this](ui::Instance&, int) {
    setGroupSkipped(actionsGroup_, true);
    setGroupSkipped(tabsGroup_, false);
    setGroupSkipped(placesGroup_, false);
    setGroupSkipped(listGroup_, false);
    ui_->setGroupElementFlags(actionsGroup_, kActionOn, false);
    // The mark is cleared on the whole group, since the selection may have moved to another row
    // after it was set.
    ui_->setGroupElementFlags(listGroup_, kInventoryRowMark, false);
    if (combining) {
      combining = false;
      combineFirst = -1;
      combineSecond = -1;
    }
    return 0;
  });

  ui_->bindHandler(kInventoryViewEnterKey, [this](ui::Instance& instance, int) {
    ui_->scrollOffset = 0;
    setGroupSkipped(actionsGroup_, true);
    ui_->setElementFlags(ui_->elementIndex(kViewId), kActionOn, true);
    setPageFocus(objectViewPage_, 2);
    int const item = selectedItem();
    // Just objects in this item state are selected with the host, while the leave handler clears
    // the selection in every case.
    if (item != -1 && host_->objectItemState(item) == kInventoryModelState) host_->selectObject(item);
    instance.muted = 1;
    host_->playSound(kViewOpenSound);
    return 0;
  });
  ui_->bindHandler(kInventoryViewLeaveKey, [this](ui::Instance& instance, int) {
    ui_->setElementFlags(ui_->elementIndex(kViewId), kActionOn, false);
    host_->clearSelectedObject();
    host_->setHeldKeys(ui::kMenuEdgeKeys);
    instance.muted = 0;
    host_->playSound(kViewCloseSound);
    return 0;
  });

  // The reader reuses the preview element of the document page, so it shows the item that
  // selectDocument last stored there.
  ui_->bindHandler(kReaderEnterKey, [this](ui::Instance&, int) {
    ui_->scrollOffset = 0;
    ui_->setElementFlags(ui_->elementIndex(kDocumentPreviewId), kFullReader, true);
    return 0;
  });
  ui_->bindHandler(kReaderLeaveKey, [this](ui::Instance&, int) {
    ui_->setElementFlags(ui_->elementIndex(kDocumentPreviewId), kFullReader, false);
    host_->setHeldKeys(ui::kMenuEdgeKeys);
    return 0;
  });
}

// The list group is shared with the slider and document pages, which set their own row count, list
// kind and colour. Everything the inventory needs is therefore set again on each entry.
void Sneak::enterInventory() {
  if (ui::Group* list = ui_->groupAt(listGroup_)) list->count = kInventoryRows;
  listMode = kObjects;
  ui_->setList(listGroup_, kKeepList, kObjects);
  // Has to follow setList, so that the length is that of the object list. Focus position 3, the
  // list, cannot stay focused when there are no rows.
  if (pageFocus(inventoryPage_) == 3 && listLength() == 0) setPageFocus(inventoryPage_, 0);
  setGroupSkipped(listGroup_, false);
  setGroupSkipped(actionsGroup_, true);
  clearListScrollMarks();
  takeTabColour(listGroup_, kInventoryTabId);
  takeTabColour(actionsGroup_, kInventoryTabId);
  takeTabColour(footerGroup_, kInventoryTabId);
}

// Back to the inventory after an action; the focus leaves an emptied list.
void Sneak::backToInventory(ui::Instance& instance) {
  ui_->goToPage(instance, inventoryPage_);
  // useObject and a successful combination refresh the list before coming here, so this length
  // already reflects the action.
  if (listLength() == 0) setPageFocus(inventoryPage_, 0);
}

// Handles a chosen row for all the pages that share the list, with listMode telling them apart.
// The row is an element index and the element's value is the item, -1 for an empty row. Returns 1
// when it opens a page from the row, otherwise 0.
int Sneak::validateListRow(ui::Instance& instance, int row) {
  ui::Element const* e = ui_->elementAt(row);
  int const item = e == nullptr ? -1 : e->value;
  if (item == -1) return 0;
  if (listMode == kDocuments) {
    ui_->goToPage(instance, readerPage_);
    return 1;
  }
  // Variant 1 sends the slider to the chosen object, other variants send it to the player. The
  // object is remembered as call point only after a successful call, and sliderPageInput then acts
  // on it. Testing known first keeps an unfilled position from being sent.
  if (listMode == kSliderPlaces) {
    Position position{};
    bool const known =
        instance.variant == 1 ? host_->objectPosition(item, position) : host_->playerPosition(position);
    if (known && sendSlider(instance, position)) host_->setSliderCallObject(item);
    return 0;
  }
  if (!combining) {
    ui_->goToPage(instance, objectActionsPage_);
    return 1;
  }
  // Without a held object this pick becomes the held one and the list stays open for the second.
  // With object 12 held, choosing 7 calls objectAction(12, 7).
  if (combineHeld == -1) {
    combineHeld = item;
    return 0;
  }
  combineSecond = item;
  if (host_->objectAction(combineHeld, item)) {
    // Must come before backToInventory, which moves the focus according to the list's length.
    ui_->setList(listGroup_, kKeepList, kKeepList);
    host_->playSound(kCombinedSound);
  } else {
    host_->showSneakMessage(kCombineRefusedMessage);
  }
  backToInventory(instance);
  ui_->setElementFlags(ui_->elementIndex(kCombineId), kActionOn, false);
  return 0;
}

// Success attaches the returned value to the player and closes the screen. Any other status plays
// the failure sound and returns to the inventory. Both paths refresh the list.
int Sneak::useObject(ui::Instance& instance) {
  int const item = selectedItem();
  if (item == -1) return 0;
  // The zone is fetched and added before the use, while the item is still known to be in the list.
  host_->addZoneToScene(kUseZoneKind, zoneValue(host_->showObject(item)));
  ui::HostResult const used = host_->useObject(item);
  if (used.status == ui::HostResult::kDone) {
    host_->attachObjectToPlayer(used.value);
    ui_->setList(listGroup_, kKeepList, kKeepList);
    instance.state = ui::Instance::kClosing;
    return 1;
  }
  host_->playSound(kUseFailedSound);
  ui_->setList(listGroup_, kKeepList, kKeepList);
  backToInventory(instance);
  return 0;
}

// Starts a combination, and objectAction(item, -1) decides how many picks follow. If it succeeds,
// nothing is held and validateListRow needs two rows. If not, the item itself is held and one row
// completes the pair.
int Sneak::combineObject() {
  int const item = selectedItem();
  if (item == -1) return 0;
  combining = true;
  if (host_->objectAction(item, -1)) {
    combineFirst = item;
    combineHeld = -1;
  } else {
    combineFirst = -1;
    combineHeld = item;
  }
  combineSecond = -1;
  setGroupSkipped(actionsGroup_, true);
  setGroupSkipped(listGroup_, false);
  ui_->setElementFlags(ui_->elementIndex(kCombineId), kActionOn, true);
  ui_->setGroupElementFlags(listGroup_, kInventoryRowMark, false);
  setPageFocus(objectActionsPage_, 3);
  return 1;
}

int Sneak::viewObject(ui::Instance& instance) {
  int const item = selectedItem();
  if (item == -1) return 0;
  // On the view page already, the request counts as handled without adding the zone a second time.
  if (instance.page != objectViewPage_) {
    setElementValue(kObjectViewBoxId, item);
    ui_->goToPage(instance, objectViewPage_);
    host_->addZoneToScene(kInventoryViewZoneKind, zoneValue(host_->showObject(item)));
  }
  return 1;
}

// Starts the travel from the current scene's name. With an empty name or a sequence of 0 there is
// no travel, and the player goes back to the inventory.
void Sneak::enterDistrictTravel(ui::Instance& instance) {
  std::string const name = host_->currentSceneName();
  int const sequence = name.empty() ? 0 : host_->travelToDistrict(name);
  // Stored even when it is 0, so the leave handler cannot pick up the number of an earlier trip.
  setElementValue(kTravelSequenceId, sequence);
  if (sequence == 0) {
    ui_->goToPage(instance, inventoryPage_);
    return;
  }
  auto const& districts = builtInWorldNames().districts;
  // The number is the index of the first district with this name, ignoring case: the third entry
  // gives 2. A scene that is no district gives -1.
  int number = -1;
  for (std::size_t i = 0; i < districts.size(); ++i) {
    if (sameInUpperCase(districts[i], name)) {
      number = static_cast<int>(i);
      break;
    }
  }
  setElementValue(kDistrictNumberId, number);
}

}  // namespace zalvern::game

// The Sneak screen: lookups, opening and closing, the small helpers every
// page uses, and the handlers of the panels, options and leave tabs.

#include "game/ui/sneak.h"

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

// Hidden affects only the drawing flag and skipped only the selection flag; offerElement sets the
// two together.
constexpr uint32_t kSneakHidden = ui::kFlags2 | ui::bit(0);
constexpr uint32_t kSneakSkipped = ui::kFlags1 | ui::bit(2);
constexpr uint32_t kRowMark = ui::kFlags2 | ui::bit(3);
constexpr uint32_t kSneakScrollMarks = ui::kFlags2 | ui::bit(20) | ui::bit(21);

// Handler keys of the panels, options and leave pages.
constexpr uint32_t kInventoryInputKey = 0x42A710;
constexpr uint32_t kPanelsEnterKey = 0x49C100;
constexpr uint32_t kPanelGroupInputKey = 0x49C160;
constexpr uint32_t kPanelsInputKey = 0x49C1D0;
constexpr uint32_t kOptionsEnterKey = 0x49D8F0;
constexpr uint32_t kOptionsLeaveKey = 0x49D940;
constexpr uint32_t kOptionsInputKey = 0x49D960;
constexpr uint32_t kLeaveEnterKey = 0x49D980;
constexpr uint32_t kLeaveTabKey = 0x49DBF0;
constexpr uint32_t kSneakYesKey = 0x49DBA0;
constexpr uint32_t kSneakNoKey = 0x49DBC0;

// The list rows are stacked from these: 95, 125, 155 and so on.
constexpr int kListRowTop = 95;
constexpr int kListRowStep = 30;

}  // namespace

Sneak::Sneak(ui::System& system, Host& host) : ui_(&system), host_(&host) { bindHandlers(); }

// Ids are resolved once into the index members, and the handlers read those members through the
// captured object when they run. Calling this again therefore refreshes the indices for handlers
// already bound, and the Sneak must outlive their use.
void Sneak::bindHandlers() {
  inventoryPage_ = ui_->pageIndex(kInventoryPageId);
  sliderPage_ = ui_->pageIndex(kSliderPageId);
  panelsPage_ = ui_->pageIndex(kPanelsPageId);
  documentsPage_ = ui_->pageIndex(kDocumentsPageId);
  objectActionsPage_ = ui_->pageIndex(kObjectActionsPageId);
  readerPage_ = ui_->pageIndex(kReaderPageId);
  objectViewPage_ = ui_->pageIndex(kObjectViewPageId);
  leavePage_ = ui_->pageIndex(kLeavePageId);
  districtPage_ = ui_->pageIndex(kDistrictPageId);
  tabsGroup_ = ui_->groupIndex(kTabsGroupId);
  listGroup_ = ui_->groupIndex(kListGroupId);
  actionsGroup_ = ui_->groupIndex(kActionsGroupId);
  sliderGroup_ = ui_->groupIndex(kSliderGroupId);
  panelGroup_ = ui_->groupIndex(kPanelGroupId);
  confirmGroup_ = ui_->groupIndex(kConfirmGroupId);
  footerGroup_ = ui_->groupIndex(kFooterGroupId);
  placesGroup_ = ui_->groupIndex(kPlacesGroupId);

  // Works on whichever group the caller passes, so it depends on no Sneak page or state.
  ui_->bindHandler(kSideMoveHandler, [this](ui::Instance& instance, int group) {
    return ui_->moveSelection(instance, group, ui::kInputLeft, ui::kInputRight);
  });
  bindPageHandlers();
  bindInventoryHandlers();
  bindSliderAndDocumentHandlers();
}

// Variant 0 starts on the inventory with usable tabs. Any other value starts on the slider page
// with the tabs still shown but skipped, so the player cannot switch to another tab. The variant
// is stored first because close reads it back from the instance.
void Sneak::open(ui::Instance& instance, int variant) {
  instance.variant = variant;
  ui::Group* tabs = ui_->groupAt(tabsGroup_);
  ui_->setGroupFlags(tabsGroup_, kSneakHidden, false);
  if (variant == 0) {
    setGroupSkipped(tabsGroup_, false);
    instance.page = inventoryPage_;
    // Focus values are positions within the page, not the group indices held in members such as
    // listGroup_.
    setPageFocus(inventoryPage_, 3);
    if (ui::Group* list = ui_->groupAt(listGroup_)) {
      list->selected = 0;
      // The first row's item is reset to 0 along with the selection, so no item of an earlier
      // visit remains in it. A list without members is left alone.
      if (!list->members.empty()) setElementValueAt(list->members[0], 0);
    }
    if (tabs != nullptr) tabs->selected = 2;
    // The slider page is prepared too, so that reaching it later through its tab starts at
    // position 0 and not at the 1 left by a slider call.
    setPageFocus(sliderPage_, 0);
    // Drops a combination left unfinished. Only the flag is cleared; the three combine values keep
    // their contents and count only while combining.
    combining = false;
    host_->loadUiModels();
    host_->setSliderCallObject(-1);
  } else {
    setGroupSkipped(tabsGroup_, true);
    instance.page = sliderPage_;
    setPageFocus(sliderPage_, 1);
    if (tabs != nullptr) tabs->selected = 1;
    // Selections count from 0, so this picks the second entry of the slider group.
    if (ui::Group* slider = ui_->groupAt(sliderGroup_)) slider->selected = 1;
  }
  ui_->stackGroupElements(listGroup_, kListRowTop, kListRowStep);
  ui_->setGroupElementFlags(listGroup_, kRowMark, false);
  // Entering comes after the page, focus and list layout are set, because the instance is all that
  // is passed and its page says where to go.
  ui_->enterPage(instance);
}

// Undoes open: the models are unloaded only for variant 0, the one case in which they were loaded.
// The instance's variant must therefore stay unchanged while the screen is open.
void Sneak::close(ui::Instance& instance) {
  if (instance.variant == 0) host_->unloadUiModels();
  host_->closeObjectView();
}

void Sneak::bindPageHandlers() {
  ui_->bindHandler(kInventoryInputKey, [this](ui::Instance& instance, int page) {
    return ui_->moveGroupFocus(instance, page, ui::kInputLeft, ui::kInputRight) ? 1 : 0;
  });
  ui_->bindHandler(kPanelsEnterKey, [this](ui::Instance&, int) {
    // The selection and the visible panel are separate state, so both are reset; otherwise panel 1
    // could show while 0 is selected.
    if (ui::Group* panels = ui_->groupAt(panelGroup_)) panels->selected = 0;
    showPanel(0);
    takeTabColour(footerGroup_, kPanelsTabId);
    return 0;
  });
  ui_->bindHandler(kPanelGroupInputKey, [this](ui::Instance& instance, int group) {
    ui::Group const* g = ui_->groupAt(group);
    if (g == nullptr) return 0;
    // The move is judged by comparing the selection before and after, since g points to the same
    // record that moveSelection changes. An input that moves nothing returns 0 and leaves the
    // panels as they are.
    int const before = g->selected;
    ui_->moveSelection(instance, group, ui::kInputLeft, ui::kInputRight);
    if (g->selected == before) return 0;
    showPanel(g->selected);
    return 1;
  });
  ui_->bindHandler(kPanelsInputKey, [this](ui::Instance& instance, int page) { return panelFocus(instance, page); });

  ui_->bindHandler(kOptionsEnterKey, [this](ui::Instance&, int) {
    // The options instance lies under this screen, so entering its tab reveals it and leaving the
    // tab hides it again. Both callbacks may be unset.
    if (optionsLeft) optionsLeft(false);
    takeTabColour(footerGroup_, kOptionsTabId);
    ui_->setElementColour(ui_->elementIndex(kFooterTextId), 0, 0, 0);
    return 0;
  });
  ui_->bindHandler(kOptionsLeaveKey, [this](ui::Instance&, int) {
    if (optionsLeft) optionsLeft(true);
    return 0;
  });
  ui_->bindHandler(kOptionsInputKey, [this](ui::Instance& instance, int) {
    // Either direction goes to the options screen, and the input counts as used even when no
    // callback is set.
    if ((instance.input & (ui::kInputLeft | ui::kInputRight)) == 0) return 0;
    if (activateOptions) activateOptions();
    return 1;
  });

  ui_->bindHandler(kLeaveEnterKey, [this](ui::Instance&, int) {
    // The confirmation starts hidden with the focus at position 0; it appears only once the leave
    // tab is validated.
    ui_->setGroupElementFlags(confirmGroup_, kSneakHidden, true);
    takeTabColour(footerGroup_, kLeaveTabId);
    ui_->setElementColour(ui_->elementIndex(kFooterTextId), 0, 0, 0);
    if (ui::Group* confirm = ui_->groupAt(confirmGroup_)) confirm->selected = 0;
    setPageFocus(leavePage_, 0);
    return 0;
  });
  ui_->bindHandler(kLeaveTabKey, [this](ui::Instance& instance, int) {
    // Reveals the choices before moving the focus to them at position 1, with the second entry
    // preselected.
    ui_->setGroupElementFlags(confirmGroup_, kSneakHidden, false);
    if (ui::Group* confirm = ui_->groupAt(confirmGroup_)) confirm->selected = 1;
    setPageFocus(instance.page, 1);
    return 1;
  });
  ui_->bindHandler(kSneakYesKey, [this](ui::Instance& instance, int) {
    host_->setSneakReleased();
    // Only marks the instance as closing. The models and the object view are released later, in
    // close.
    instance.state = ui::Instance::kClosing;
    return 1;
  });
  ui_->bindHandler(kSneakNoKey, [this](ui::Instance& instance, int) {
    // Reverses what validating the tab did: the focus returns to position 0 and the choices are
    // hidden again.
    setPageFocus(instance.page, 0);
    ui_->setGroupElementFlags(confirmGroup_, kSneakHidden, true);
    return 1;
  });
}

// Left and right move the focus between the tabs and the panels; within the
// panels they first flip between the two, and leave at the outer side.
int Sneak::panelFocus(ui::Instance& instance, int page) {
  ui::Group const* panels = ui_->groupAt(panelGroup_);
  if (panels == nullptr) return 0;
  // A copy is taken before moveGroupFocus receives the instance, so the direction test further
  // down uses the bits as they arrived.
  uint32_t const in = instance.input;
  // Position 1 is the panels. Right on panel 0 is not outward, so this returns 0 and the flip to
  // panel 1 is left to the panel group's own handler; right on panel 1 is outward and moves the
  // focus off the panels.
  if (pageFocus(page) == 1) {
    bool const outward = ((in & ui::kInputLeft) != 0 && panels->selected == 0) ||
                         ((in & ui::kInputRight) != 0 && panels->selected == 1);
    if (!outward) return 0;
    return ui_->moveGroupFocus(instance, page, ui::kInputLeft, ui::kInputRight) ? 1 : 0;
  }
  if (!ui_->moveGroupFocus(instance, page, ui::kInputLeft, ui::kInputRight)) return 0;
  if (pageFocus(page) == 1) {
    // The panel nearest the side of entry is chosen: coming in with left selects panel 1, with
    // right panel 0. If both bits are set, left wins.
    int const selection = (in & ui::kInputLeft) != 0 ? 1 : 0;
    if (ui::Group* g = ui_->groupAt(panelGroup_); g != nullptr && g->selected != selection) {
      g->selected = selection;
      showPanel(selection);
    }
  }
  return 1;
}

// Exactly one of the two panels is visible: 0 shows the character panel, any other value the
// statistics. The group's selection is not touched, so callers keep it in step themselves.
void Sneak::showPanel(int selection) {
  showElement(kCharacterPanelId, selection == 0);
  showElement(kStatisticsPanelId, selection != 0);
}

// A missing row gives -1, the same as a row holding no item, so callers need one test for both.
int Sneak::selectedItem() const {
  ui::Element const* row = ui_->elementAt(ui_->selectedElement(listGroup_));
  return row == nullptr ? -1 : row->value;
}

// A missing element reads as 0, unlike selectedItem, and cannot be told apart from one that holds
// 0.
int Sneak::elementValue(uint32_t id) const {
  ui::Element const* e = ui_->elementAt(ui_->elementIndex(id));
  return e == nullptr ? 0 : e->value;
}

void Sneak::setElementValue(uint32_t id, int value) { setElementValueAt(ui_->elementIndex(id), value); }

// Takes an element index, where setElementValue takes a record id; an index without an element is
// ignored.
void Sneak::setElementValueAt(int row, int value) {
  if (ui::Element* e = ui_->elementAt(row)) e->value = value;
}

// Changes visibility alone. An element that must also drop out of the selection needs
// offerElement.
void Sneak::showElement(uint32_t id, bool shown) { ui_->setElementFlags(ui_->elementIndex(id), kSneakHidden, !shown); }

void Sneak::offerElement(uint32_t id, bool offered) {
  int const row = ui_->elementIndex(id);
  ui_->setElementFlags(row, kSneakHidden, !offered);
  ui_->setElementFlags(row, kSneakSkipped, !offered);
}

void Sneak::setGroupSkipped(int group, bool skipped) { ui_->setGroupFlags(group, kSneakSkipped, skipped); }

bool Sneak::groupSkipped(int group) const { return ui_->groupFlags(group, kSneakSkipped) != 0; }

// The -1 for a missing page matches no position, so panelFocus never takes it for the panels.
int Sneak::pageFocus(int page) const {
  ui::Page const* p = ui_->pageAt(page);
  return p == nullptr ? -1 : p->focusedGroup;
}

void Sneak::setPageFocus(int page, int position) {
  if (ui::Page* p = ui_->pageAt(page)) p->focusedGroup = position;
}

// The tab is looked up by id on each call, as the tab elements have no cached index.
void Sneak::takeTabColour(int group, uint32_t tabId) { ui_->copyElementColourToGroup(group, ui_->elementIndex(tabId)); }

void Sneak::clearListScrollMarks() { ui_->setGroupElementFlags(listGroup_, kSneakScrollMarks, false); }

// A missing group counts as an empty list.
int Sneak::listLength() const {
  ui::Group const* g = ui_->groupAt(listGroup_);
  return g == nullptr ? 0 : g->listLength;
}

}  // namespace zalvern::game

/*
 * Drives the storage terminal through handlers that the UI system calls by key. Moving between the
 * modes refills and recolours the one shared row list; validating a mode hands the focus to the
 * rows, and validating a row sends a command to the host, opens the view page or asks for a
 * confirmation. What a handler does depends on the selected mode and on listKind, so both have to
 * agree with the list on display. The constructor resolves the ids and binds the handlers, and
 * open then puts the screen on its main page.
 */
#include "game/ui/multiplan_screen.h"

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kModesInputKey = 0x4B09A0;
constexpr uint32_t kMainInputKey = 0x4B0B00;
constexpr uint32_t kStoreModeKey = 0x4B0760;
constexpr uint32_t kTakeModeKey = 0x4B07E0;
constexpr uint32_t kViewModeKey = 0x4B0860;
constexpr uint32_t kDiscardModeKey = 0x4B0890;
constexpr uint32_t kRowKey = 0x4B05C0;
constexpr uint32_t kConfirmKey = 0x4B08C0;
constexpr uint32_t kCancelKey = 0x4B0980;
constexpr uint32_t kViewEnterKey = 0x4B0510;
constexpr uint32_t kViewLeaveKey = 0x4B0570;

constexpr uint32_t kSkipped = ui::kFlags1 | ui::bit(2);
constexpr uint32_t kDiscardFilter = ui::kFlags1 | ui::bit(15);
constexpr uint32_t kStoreFilter = ui::kFlags1 | ui::bit(16);
constexpr uint32_t kScrollMarks = ui::kFlags2 | ui::bit(20) | ui::bit(21);

constexpr int kModesFocus = 0;
constexpr int kRowsFocus = 1;
constexpr int kViewZoneKind = 4;
constexpr int kModelState = 5;
// View and discard pass this to chooseMode, because moveMode puts up list 1 as soon as the
// selection reaches either of them.
constexpr int kKeep = -1;

// Mode positions.
constexpr int kStoreMode = 0;
constexpr int kTakeMode = 1;
constexpr int kViewMode = 2;
constexpr int kDiscardMode = 3;

}  // namespace

// Both references are kept as plain pointers, so the system and the host must outlive the screen.
MultiplanScreen::MultiplanScreen(ui::System& system, Sneak::Host& host) : ui_(&system), host_(&host) {
  bindHandlers();
}

// The handlers capture this, so the screen must stay alive at the same address for as long as the
// system can call them. They read the indexes when they run, not when they are bound.
void MultiplanScreen::bindHandlers() {
  mainPage_ = ui_->pageIndex(kMainPageId);
  viewPage_ = ui_->pageIndex(kViewPageId);
  confirmPage_ = ui_->pageIndex(kConfirmPageId);
  modesGroup_ = ui_->groupIndex(kModesGroupId);
  rowsGroup_ = ui_->groupIndex(kRowsGroupId);
  infoGroup_ = ui_->groupIndex(kInfoGroupId);
  firstMode_ = ui_->elementIndex(kFirstModeId);
  lastMode_ = ui_->elementIndex(kLastModeId);
  viewBox_ = ui_->elementIndex(kViewBoxId);
  firstRow_ = ui_->elementIndex(kFirstRowId);

  ui_->bindHandler(kModesInputKey, [this](ui::Instance& instance, int group) { return moveMode(instance, group); });
  ui_->bindHandler(kMainInputKey, [this](ui::Instance& instance, int) { return mainPageInput(instance); });
  ui_->bindHandler(kStoreModeKey, [this](ui::Instance& instance, int) { return chooseMode(instance, 0); });
  ui_->bindHandler(kTakeModeKey, [this](ui::Instance& instance, int) { return chooseMode(instance, 1); });
  ui_->bindHandler(kViewModeKey, [this](ui::Instance& instance, int) { return chooseMode(instance, kKeep); });
  ui_->bindHandler(kDiscardModeKey, [this](ui::Instance& instance, int) { return chooseMode(instance, kKeep); });
  ui_->bindHandler(kRowKey, [this](ui::Instance& instance, int row) { return validateRow(instance, row); });
  ui_->bindHandler(kConfirmKey, [this](ui::Instance& instance, int) { return confirmDiscard(instance); });
  // Cancelling leaves the list, its selection and listKind as they were.
  ui_->bindHandler(kCancelKey, [this](ui::Instance& instance, int) {
    ui_->goToPage(instance, mainPage_);
    return 1;
  });
  // The modes are flagged as skipped for as long as the view page is up. The object is selected on
  // the host just when its state is kModelState; in other states the page opens without a selected
  // object.
  ui_->bindHandler(kViewEnterKey, [this](ui::Instance& instance, int) {
    ui_->scrollOffset = 0;
    ui_->setGroupFlags(modesGroup_, kSkipped, true);
    int const item = selectedItem();
    if (item != -1 && host_->objectItemState(item) == kModelState) host_->selectObject(item);
    instance.muted = 1;
    return 0;
  });
  // Undoes the entry handler: the modes can be reached again and the mute ends. The host selection
  // is cleared even if entry selected nothing, and the scroll offset stays where it is.
  ui_->bindHandler(kViewLeaveKey, [this](ui::Instance& instance, int) {
    ui_->setGroupFlags(modesGroup_, kSkipped, false);
    host_->clearSelectedObject();
    host_->setHeldKeys(ui::kMenuEdgeKeys);
    instance.muted = 0;
    return 0;
  });
}

// Focus, selections and the list are put in their starting state before enterPage runs. A page,
// group or element that cannot be found is passed over.
void MultiplanScreen::open(ui::Instance& instance) {
  instance.page = mainPage_;
  if (ui::Page* page = ui_->pageAt(mainPage_)) page->focusedGroup = kModesFocus;
  if (ui::Group* modes = ui_->groupAt(modesGroup_)) modes->selected = 0;
  if (ui::Group* rows = ui_->groupAt(rowsGroup_)) rows->selected = 0;
  if (ui::Element* row = ui_->elementAt(firstRow_)) row->value = -1;
  ui_->copyElementColourToGroup(infoGroup_, firstMode_);
  showList(0, firstMode_);
  ui_->enterPage(instance);
}

// The mode element decides the filters: the first mode turns on the store filter, the last one the
// discard filter, and the two between them neither. Both flags are written before the list is set,
// so a filter left by the previous mode is gone by then.
void MultiplanScreen::showList(int kind, int modeElement) {
  listKind = kind;
  ui_->copyElementColourToGroup(rowsGroup_, modeElement);
  ui_->setGroupElementFlags(rowsGroup_, kScrollMarks, false);
  ui_->setGroupFlags(rowsGroup_, kDiscardFilter, modeElement == lastMode_);
  ui_->setGroupFlags(rowsGroup_, kStoreFilter, modeElement == firstMode_);
  ui_->setList(rowsGroup_, 0, listKind);
}

// The modes pointer refers to the live group, so reading selected again after moveSelection shows
// whether the move took effect. An unchanged selection returns early and spares the list a refill.
// The first mode shows list 0, the others list 1.
int MultiplanScreen::moveMode(ui::Instance& instance, int group) {
  ui::Group const* modes = ui_->groupAt(group);
  if (modes == nullptr) return 0;
  int const before = modes->selected;
  int const answer = ui_->moveSelection(instance, group, ui::kInputUp, ui::kInputDown);
  if (modes->selected == before) return answer;
  int const mode = ui_->selectedElement(group);
  ui_->copyElementColourToGroup(infoGroup_, mode);
  showList(mode == firstMode_ ? 0 : 1, mode);
  return 1;
}

// Left and right do the same thing: they toggle the focus. An empty list keeps the focus on the
// modes, yet the answer is still 1.
int MultiplanScreen::mainPageInput(ui::Instance& instance) {
  if ((instance.input & (ui::kInputLeft | ui::kInputRight)) == 0) return 0;
  ui::Page* page = ui_->pageAt(mainPage_);
  if (page == nullptr) return 0;
  if (page->focusedGroup == kModesFocus && listLength() > 0) page->focusedGroup = kRowsFocus;
  else if (page->focusedGroup == kRowsFocus) page->focusedGroup = kModesFocus;
  return 1;
}

int MultiplanScreen::chooseMode(ui::Instance& instance, int kind) {
  if (instance.page != mainPage_) return 0;
  // A refill happens just when the kind changes, so choosing the mode already on display keeps the
  // list as it is.
  if (kind != kKeep && listKind != kind) {
    listKind = kind;
    ui_->setGroupFlags(rowsGroup_, kDiscardFilter, false);
    ui_->setGroupFlags(rowsGroup_, kStoreFilter, kind == 0);
    ui_->setList(rowsGroup_, 0, listKind);
  }
  // With nothing to pick, the focus stays on the modes.
  if (listLength() == 0) return 0;
  focusRows(kRowsFocus);
  return 1;
}

int MultiplanScreen::validateRow(ui::Instance& instance, int row) {
  ui::Element const* e = ui_->elementAt(row);
  int const item = e == nullptr ? -1 : e->value;
  int const mode = modePosition();
  // This test comes before the check for an empty row, so discard opens the confirmation even with
  // no object; confirmDiscard checks the item again.
  if (mode == kDiscardMode) {
    ui_->goToPage(instance, confirmPage_);
    return 1;
  }
  if (item == -1) return 0;
  if (mode == kStoreMode || mode == kTakeMode) {
    ui::HostResult const done = host_->objectCommand(item, mode == kStoreMode ? kStore : kTakeBack);
    if (done.status == ui::HostResult::kDone) {
      refreshList();
      host_->showSneakMessage(kDoneMessage);
    } else {
      host_->showSneakMessage(mode == kStoreMode ? kStoreRefusedMessage : kTakeRefusedMessage);
    }
    return 0;
  }
  if (mode == kViewMode) {
    // The view box gets the object before the page changes, while the host is asked to show it
    // afterwards. If the host answers kNone, the zone is added with -1.
    if (ui::Element* box = ui_->elementAt(viewBox_)) box->value = item;
    ui_->goToPage(instance, viewPage_);
    ui::HostResult const shown = host_->showObject(item);
    host_->addZoneToScene(kViewZoneKind, shown.status == ui::HostResult::kNone ? -1 : shown.value);
    return 1;
  }
  return 0;
}

// The confirmation page passes no row, so the object is read again from the row selection. Objects
// of list 0 are refused, an empty row in list 1 does nothing, and each case ends on the main page.
int MultiplanScreen::confirmDiscard(ui::Instance& instance) {
  int const item = selectedItem();
  if (listKind == 1 && item != -1) {
    if (host_->objectCommand(item, kDiscard).status == ui::HostResult::kDone) refreshList();
    else host_->showSneakMessage(kDiscardRefusedMessage);
  } else if (listKind == 0) {
    host_->showSneakMessage(kDiscardRefusedMessage);
  }
  ui_->goToPage(instance, mainPage_);
  return 0;
}

// The length is read after the refill, since the command may have removed the last object.
void MultiplanScreen::refreshList() {
  ui_->setList(rowsGroup_, kKeep, kKeep);
  if (listLength() == 0) focusRows(kModesFocus);
}

void MultiplanScreen::focusRows(int position) {
  if (ui::Page* page = ui_->pageAt(mainPage_)) page->focusedGroup = position;
}

// The answer -1 equals none of the mode positions, so validateRow then does nothing.
int MultiplanScreen::modePosition() const {
  ui::Group const* modes = ui_->groupAt(modesGroup_);
  return modes == nullptr ? -1 : modes->selected;
}

int MultiplanScreen::selectedItem() const {
  ui::Element const* row = ui_->elementAt(ui_->selectedElement(rowsGroup_));
  return row == nullptr ? -1 : row->value;
}

// A missing group counts as an empty list, which keeps the focus off the rows.
int MultiplanScreen::listLength() const {
  ui::Group const* rows = ui_->groupAt(rowsGroup_);
  return rows == nullptr ? 0 : rows->listLength;
}

}  // namespace zalvern::game

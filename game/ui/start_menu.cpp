/*
 * Drives the start menu and the save menu, two screens that share the slot and replace pages. The
 * constructor resolves page, group and element ids to indices and binds the handlers. open() then
 * sets up the screen at hand and enters its first page. From there handlers change pages with
 * goToPage, while enter and leave handlers prepare pages and slide them in and out. The selected
 * row and the game name are shared state read by loading and deleting. Results go out through the
 * host, startResult and the instance's closing state.
 */
#include "game/ui/start_menu.h"

#include <algorithm>

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

// Pages, groups and elements.
constexpr uint32_t kSaveMainPageId = 0x4E2ED8;
constexpr uint32_t kSaveRefusedPageId = 0x4E2FB0;
constexpr uint32_t kBuyPageId = 0x4E3018;
constexpr uint32_t kBuyConfirmPageId = 0x4E3080;
constexpr uint32_t kCostTextId = 0x4E2B10;
constexpr uint32_t kCostValueId = 0x4E2C38;
constexpr uint32_t kBuyMessageId = 0x4E2CF0;
constexpr uint32_t kBuyDoneId = 0x4E2CA8;
constexpr uint32_t kSaveMainGroupId = 0x4E2950;
constexpr uint32_t kBuyListGroupId = 0x4E2AF0;
constexpr uint32_t kBuyButtonsId = 0x4E2C18;
constexpr uint32_t kNamePageId = 0x4CF280;
constexpr uint32_t kSlotPageId = 0x4CF2E8;
constexpr uint32_t kOptionsPageId = 0x4CF420;
constexpr uint32_t kQuitPageId = 0x4CF488;
constexpr uint32_t kDeletePageId = 0x4CF350;
constexpr uint32_t kReplacePageId = 0x4CF3B8;
constexpr uint32_t kMainGroupId = 0x4CE820;
constexpr uint32_t kNameGroupId = 0x4CE890;
constexpr uint32_t kNameButtonsId = 0x4CE948;
constexpr uint32_t kSlotListGroupId = 0x4CEC08;
constexpr uint32_t kSlotActionsId = 0x4CEA98;
constexpr uint32_t kSlotPreviewId = 0x4CEB50;
constexpr uint32_t kDeleteButtonsId = 0x4CED30;
constexpr uint32_t kReplaceButtonsId = 0x4CEDE8;
constexpr uint32_t kQuitButtonsId = 0x4CEF10;
constexpr uint32_t kOkButtonId = 0x4CE8B0;
constexpr uint32_t kLoadButtonId = 0x4CE968;
constexpr uint32_t kSaveButtonId = 0x4CE9B0;
constexpr uint32_t kDeleteButtonId = 0x4CE9F8;
constexpr uint32_t kBackButtonId = 0x4CEA40;
constexpr uint32_t kReplaceNoButtonId = 0x4CED98;
constexpr uint32_t kSlotListTextId = 0x4CEB70;
constexpr uint32_t kFullMessageId = 0x4CEC28;
constexpr uint32_t kTitleId = 0x4CEFE8;
constexpr uint32_t kSaveMenuLayeredId = 0x4E2E68;
constexpr uint32_t kOptionsMainPageId = 0x4DD438;

// Handler keys.
constexpr uint32_t kMainEnter = 0x479F60;
constexpr uint32_t kMainLeave = 0x479FB0;
constexpr uint32_t kNameEnter = 0x47A050;
constexpr uint32_t kNameLeave = 0x47A1E0;
constexpr uint32_t kNamePageInput = 0x47A230;
constexpr uint32_t kOkKey = 0x47A2B0;
constexpr uint32_t kNameBackKey = 0x47A370;
constexpr uint32_t kNameGroupInput = 0x47A390;
constexpr uint32_t kSlotEnter = 0x47A6D0;
constexpr uint32_t kSlotLeave = 0x47AB30;
constexpr uint32_t kSlotPageInput = 0x47ABA0;
constexpr uint32_t kSlotListInput = 0x47AEC0;
constexpr uint32_t kLoadKey = 0x47AC90;
constexpr uint32_t kDeleteKey = 0x47AE90;
constexpr uint32_t kDeleteEnter = 0x47B710;
constexpr uint32_t kDeleteLeave = 0x47B790;
constexpr uint32_t kDeleteYes = 0x47B800;
constexpr uint32_t kReplaceEnter = 0x47B850;
constexpr uint32_t kReplaceLeave = 0x47B900;
constexpr uint32_t kReplaceYes = 0x47BA30;
constexpr uint32_t kOptionsEnter = 0x47BB40;
constexpr uint32_t kOptionsLeave = 0x47BB90;
constexpr uint32_t kQuitEnter = 0x47BBB0;
constexpr uint32_t kQuitLeave = 0x47BBF0;
constexpr uint32_t kQuitYes = 0x47BC10;
constexpr uint32_t kSaveMainSave = 0x4AE060;
constexpr uint32_t kSlotSave = 0x47ADB0;
constexpr uint32_t kBuyEnter = 0x4AE120;
constexpr uint32_t kBuyConfirmEnter = 0x4AE3A0;
constexpr uint32_t kBuyRow = 0x4AE220;
constexpr uint32_t kCostTextKey = 0x4AE260;
constexpr uint32_t kBuyYes = 0x4AE480;

// The same selector goes with each page move, both the animated ones in slide() and the immediate
// ones in open().
constexpr uint32_t kSlideSelector = ui::kFlags2 | ui::bit(16);



}  // namespace

// System, host and result are kept as plain pointers and must outlive the menu. The indices are
// looked up right here, so the system's pages must already be in place. The result may be null,
// which closeWith checks.
StartMenu::StartMenu(ui::System& system, Host& menuHost, int32_t* result)
    : ui(&system), host(&menuHost), startResult(result) {
  bindHandlers();
}

// Indices are resolved once and kept, so they hold only while the system's tables keep their
// order. The handlers capture this, so the menu must not be moved or destroyed while they can
// still be called.
void StartMenu::bindHandlers() {
  saveMainPage = ui->pageIndex(kSaveMainPageId);
  saveRefusedPage = ui->pageIndex(kSaveRefusedPageId);
  buyPage = ui->pageIndex(kBuyPageId);
  buyConfirmPage = ui->pageIndex(kBuyConfirmPageId);
  costText = ui->elementIndex(kCostTextId);
  costValue = ui->elementIndex(kCostValueId);
  buyMessage = ui->elementIndex(kBuyMessageId);
  buyDone = ui->elementIndex(kBuyDoneId);
  saveMainGroup = ui->groupIndex(kSaveMainGroupId);
  buyListGroup = ui->groupIndex(kBuyListGroupId);
  buyButtons = ui->groupIndex(kBuyButtonsId);
  mainPage = ui->pageIndex(kMainPageId);
  namePage = ui->pageIndex(kNamePageId);
  slotPage = ui->pageIndex(kSlotPageId);
  optionsPage = ui->pageIndex(kOptionsPageId);
  quitPage = ui->pageIndex(kQuitPageId);
  deletePage = ui->pageIndex(kDeletePageId);
  replacePage = ui->pageIndex(kReplacePageId);
  mainGroup = ui->groupIndex(kMainGroupId);
  nameGroup = ui->groupIndex(kNameGroupId);
  nameButtons = ui->groupIndex(kNameButtonsId);
  slotListGroup = ui->groupIndex(kSlotListGroupId);
  slotActions = ui->groupIndex(kSlotActionsId);
  slotPreview = ui->groupIndex(kSlotPreviewId);
  deleteButtons = ui->groupIndex(kDeleteButtonsId);
  replaceButtons = ui->groupIndex(kReplaceButtonsId);
  quitButtons = ui->groupIndex(kQuitButtonsId);
  okButton = ui->elementIndex(kOkButtonId);
  loadButton = ui->elementIndex(kLoadButtonId);
  saveButton = ui->elementIndex(kSaveButtonId);
  deleteButton = ui->elementIndex(kDeleteButtonId);
  backButton = ui->elementIndex(kBackButtonId);
  replaceNoButton = ui->elementIndex(kReplaceNoButtonId);
  slotListText = ui->elementIndex(kSlotListTextId);
  fullMessage = ui->elementIndex(kFullMessageId);
  title = ui->elementIndex(kTitleId);

  auto bind = [this](uint32_t key, auto body) { ui->bindHandler(key, body); };
  // Makes the main group focusable and visible again before the page slides home, whatever state
  // it was left in.
  bind(kMainEnter, [this](ui::Instance&, int) {
    setGroupFocusSkipped(mainGroup, false);
    setGroupShown(mainGroup, true);
    slide(mainPage, kHome, kSlideDuration);
    return 0;
  });
  bind(kMainLeave, [this](ui::Instance&, int) {
    slide(mainPage, kLeft, kSlideDuration);
    return 0;
  });
  bind(kNameEnter, [this](ui::Instance& instance, int) {
    enterNamePage(instance);
    return 0;
  });
  // Text input is switched off for every destination. The slide depends on the target: going back
  // to the main page sends this one right, and going on to the replace page sends it left. Other
  // targets leave it where it is.
  bind(kNameLeave, [this](ui::Instance& instance, int) {
    host->setTextInput(false);
    if (instance.targetPage == mainPage) slide(namePage, kRight, kSlideDuration);
    else if (instance.targetPage == replacePage) slide(namePage, kLeft, kSlideDuration);
    return 0;
  });
  bind(kNamePageInput, [this](ui::Instance& instance, int pageRow) {
    ui::Page* page = ui->pageAt(pageRow);
    ui::Group const* names = ui->groupAt(nameGroup);
    ui::Group const* buttons = ui->groupAt(nameButtons);
    // focusedGroup may be negative or past the end, so it is checked before it is used as an
    // index.
    if (page == nullptr || page->focusedGroup < 0 || static_cast<size_t>(page->focusedGroup) >= page->groups.size()) {
      return 0;
    }
    // Turns the focus position on the page into a group index, which is what nameGroup and
    // nameButtons hold. The assignments below use positions instead: 0 for the names, 1 for the
    // buttons.
    int const focused = page->groups[page->focusedGroup];
    if (focused == nameGroup && (instance.input & ui::kInputDown) != 0) {
      page->focusedGroup = 1;
      return 1;
    }
    // The same bit that setGroupFocusSkipped sets. While the names are skipped, up must not take
    // the focus to them.
    bool const namesReachable = names != nullptr && (names->flags & ui::bit(2)) == 0;
    // Up leaves the buttons only from the first one. From a later button this handler does
    // nothing.
    if (focused == nameButtons && namesReachable && buttons != nullptr && buttons->selected == 0 &&
        (instance.input & ui::kInputUp) != 0) {
      page->focusedGroup = 0;
      return 1;
    }
    return 0;
  });
  bind(kOkKey, [this](ui::Instance& instance, int) { return confirmName(instance); });
  bind(kNameBackKey, [this](ui::Instance& instance, int) {
    ui::Page const* page = ui->pageAt(instance.page);
    if (page == nullptr) return 0;
    ui->goToPage(instance, page->backPage);
    return 1;
  });
  bind(kNameGroupInput, [this](ui::Instance& instance, int) { return nameInput(instance); });
  bind(kSlotEnter, [this](ui::Instance& instance, int) {
    enterSlotPage(instance);
    return 0;
  });
  // Gives back the repeat guard and the held keys that the page's input handler may have changed
  // while the list had the focus. Without this the change would carry over to the next page. The
  // slide is for the start menu alone.
  bind(kSlotLeave, [this](ui::Instance& instance, int) {
    instance.repeatGuarded = 0;
    ui->host->setHeldKeys(ui::kMenuEdgeKeys);
    if (onStartMenu()) {
      if (instance.targetPage == mainPage) slide(slotPage, kRight, kSlideDuration);
      else if (instance.targetPage == deletePage) slide(slotPage, kLeft, kSlideDuration);
    }
    return 0;
  });
  bind(kSlotPageInput, [this](ui::Instance& instance, int pageRow) {
    ui::Page* page = ui->pageAt(pageRow);
    if (page == nullptr) return 0;
    // The repeat guard and the held keys follow the focus, and are set again on every call before
    // any early return below.
    bool const onList = page->focusedGroup == 0;
    instance.repeatGuarded = onList ? 1 : 0;
    ui->host->setHeldKeys(onList ? 0 : ui::kMenuEdgeKeys);
    // With no row selected the actions have nothing to work on, so the focus may not move.
    if (selected == -1) return 0;
    if (!ui->moveGroupFocus(instance, pageRow, ui::kInputLeft, ui::kInputRight)) return 0;
    // Coming back to the list resets the action buttons, so the next visit starts at position 0 on
    // the start menu and at 1 on the save menu.
    if (page->focusedGroup == 0) {
      if (ui::Group* actions = ui->groupAt(slotActions)) actions->selected = onStartMenu() ? 0 : 1;
    }
    return 1;
  });
  bind(kSlotListInput, [this](ui::Instance& instance, int) { return slotListInput(instance); });
  bind(kLoadKey, [this](ui::Instance& instance, int) {
    // The slot is found from the game name together with the selected row, as the row number need
    // not be the slot number. No match, or a slot with an empty name, loads nothing and leaves the
    // menu open.
    int const slot = findSlotByName(gameName, selected);
    if (slot < 0 || slotNames[slot].empty()) return 0;
    host->requestLoad(slot);
    closeWith(instance, 0);
    return 1;
  });
  bind(kDeleteKey, [this](ui::Instance& instance, int) {
    // Rows from 0 to gameSlotCount - 1 are existing games. The row equal to gameSlotCount, which
    // kSlotSave treats as a new save, cannot be deleted.
    if (selected < 0 || selected >= gameSlotCount) return 0;
    ui->goToPage(instance, deletePage);
    return 1;
  });
  bind(kDeleteEnter, [this](ui::Instance&, int) {
    if (ui::Group* g = ui->groupAt(deleteButtons)) g->selected = 1;
    ui::Page* page = ui->pageAt(deletePage);
    if (page != nullptr) {
      // The page takes over the second flags word of the page it will return to, so both agree in
      // the states kept there.
      if (ui::Page const* back = ui->pageAt(page->backPage)) page->flags2 = back->flags2;
    }
    // slideDuration() is 0 away from the start menu, so on the save menu the page is put in place
    // at once.
    slide(deletePage, kHome, slideDuration());
    return 0;
  });
  bind(kDeleteLeave, [this](ui::Instance&, int) {
    if (onStartMenu()) slide(deletePage, kRight, kSlideDuration);
    return 0;
  });
  bind(kDeleteYes, [this](ui::Instance& instance, int element) {
    // Without a selection the lookup is skipped and nothing is cleared, yet the page still
    // changes. Clearing comes before the change, so the next page is entered with the slot already
    // gone.
    int const slot = selected >= 0 ? findSlotByName(gameName, selected) : -1;
    if (slot >= 0) host->clearSlot(slot);
    if (ui::Element const* e = ui->elementAt(element)) ui->goToPage(instance, e->targetPage);
    return 1;
  });
  bind(kReplaceEnter, [this](ui::Instance& instance, int) {
    enterReplacePage(instance);
    return 0;
  });
  bind(kReplaceLeave, [this](ui::Instance&, int) {
    if (onStartMenu()) slide(replacePage, kRight, kSlideDuration);
    return 0;
  });
  bind(kReplaceYes, [this](ui::Instance& instance, int element) { return replaceYes(instance, element); });
  bind(kOptionsEnter, [this](ui::Instance&, int) {
    // focusOptions is an optional callback, and calling it while empty would fail.
    if (focusOptions) focusOptions();
    setTextEntry(title, 4);
    slide(optionsPage, kHome, kSlideDuration);
    slide(ui->pageIndex(kOptionsMainPageId), kHome, kSlideDuration);
    return 0;
  });
  bind(kOptionsLeave, [this](ui::Instance&, int) {
    slide(optionsPage, kRight, kSlideDuration);
    return 0;
  });
  bind(kQuitEnter, [this](ui::Instance&, int) {
    if (ui::Group* g = ui->groupAt(quitButtons)) g->selected = 1;
    setTextEntry(title, 5);
    slide(quitPage, kHome, kSlideDuration);
    return 0;
  });
  bind(kQuitLeave, [this](ui::Instance&, int) {
    slide(quitPage, kRight, kSlideDuration);
    return 0;
  });
  bind(kQuitYes, [this](ui::Instance& instance, int) {
    instance.state = ui::Instance::kClosing;
    host->requestQuit();
    return 1;
  });
  bind(kSaveMainSave, [this](ui::Instance& instance, int) {
    // The stat matters only if the screen was opened with a nonzero argument. In that case a stat
    // of 0 leads to the refusal page instead of the slots.
    bool const refused = instance.argument != 0 && host->playerStat(kSaveStat) == 0;
    ui->goToPage(instance, refused ? saveRefusedPage : slotPage);
    return 1;
  });
  bind(kSlotSave, [this](ui::Instance& instance, int) {
    // With a gameSlotCount of 3, rows 0 to 2 hold games and ask before replacing, while row 3
    // saves straight into the first free slot. With no selection nothing is saved, but the input
    // still counts as handled.
    if (selected >= 0 && selected < gameSlotCount) {
      ui->goToPage(instance, replacePage);
    } else if (selected == gameSlotCount) {
      saveAndClose(instance, firstFreeSlot());
    }
    return 1;
  });
  bind(kBuyEnter, [this](ui::Instance& instance, int) {
    enterBuyPage(instance);
    return 0;
  });
  bind(kBuyConfirmEnter, [this](ui::Instance& instance, int) {
    enterBuyConfirmPage(instance);
    return 0;
  });
  bind(kBuyRow, [this](ui::Instance& instance, int) {
    // Having exactly the cost is enough: with a cost of 2, a stat of 2 goes on to the confirmation
    // and a stat of 1 only changes the message.
    if (host->playerStat(kSaveStat) < saveCost) {
      setTextEntry(buyMessage, 8);
    } else {
      ui->goToPage(instance, buyConfirmPage);
    }
    return 1;
  });
  bind(kCostTextKey, [this](ui::Instance& instance, int) {
    ui->goToPage(instance, buyPage);
    ui->setList(buyListGroup, 0, kBuyList);
    return 1;
  });
  bind(kBuyYes, [this](ui::Instance& instance, int) {
    buyYes(instance);
    return 1;
  });
}

// --- Small helpers -----------------------------------------------------------

float StartMenu::slideDuration() const { return onStartMenu() ? kSlideDuration : 0.0f; }

// Does nothing unless one of this class's two screens is open, so handlers can call it without
// checking.
void StartMenu::slide(int page, int kind, float duration) {
  if (onStartMenu() || onSaveMenu()) ui->movePage(page, kind, duration, kSlideSelector);
}

// textWord holds the section in its upper 16 bits and the entry in its lower 16. Entry 8 turns
// 0x00120003 into 0x00120008. The mask on entry keeps a negative or large value from spilling into
// the section.
void StartMenu::setTextEntry(int element, int entry) {
  if (ui::Element* e = ui->elementAt(element)) {
    e->textWord = static_cast<int32_t>((static_cast<uint32_t>(e->textWord) & 0xFFFF0000u) | (entry & 0xFFFF));
  }
}

// The counterpart for the upper half: section 5 turns 0x00120003 into 0x00050003. The shift is
// done unsigned, because a section of 0x8000 or more would reach the sign bit.
void StartMenu::setTextSection(int element, int section) {
  if (ui::Element* e = ui->elementAt(element)) {
    e->textWord = static_cast<int32_t>((static_cast<uint32_t>(e->textWord) & 0xFFFFu) |
                                       (static_cast<uint32_t>(section & 0xFFFF) << 16));
  }
}

// The bit means hidden, so the argument is inverted.
void StartMenu::setElementShown(int element, bool shown) { ui->setElementFlags(element, ui::kFlags2 | ui::bit(0), !shown); }

void StartMenu::setGroupShown(int group, bool shown) { ui->setGroupFlags(group, ui::kFlags2 | ui::bit(0), !shown); }

// While set, the group is passed over when the focus moves. The name page tests this same bit
// before going up to the names.
void StartMenu::setGroupFocusSkipped(int group, bool skipped) {
  ui->setGroupFlags(group, ui::kFlags1 | ui::bit(2), skipped);
}

void StartMenu::setSelectionSkipped(int element, bool skipped) {
  ui->setElementFlags(element, ui::kFlags1 | ui::bit(2), skipped);
}

// Writes the result before the closing state, so whoever reacts to the closing finds it there. A
// null startResult means no result is wanted.
void StartMenu::closeWith(ui::Instance& instance, int32_t result) {
  if (startResult != nullptr) *startResult = result;
  instance.state = ui::Instance::kClosing;
}

// --- Opening -----------------------------------------------------------------

void StartMenu::open(ui::Instance& instance) {
  // Stored first, because onSaveMenu() takes no argument and has to go by the screen kept here.
  screen = instance.screenId;
  if (onSaveMenu()) {
    instance.page = saveMainPage;
    if (ui::Group* g = ui->groupAt(saveMainGroup)) g->selected = 0;
    for (int group : {buyListGroup, buyButtons, saveMainGroup}) {
      ui->setGroupElementFlags(group, ui::kFlags2 | ui::bit(9), false);
    }
    if (ui::Element* e = ui->elementAt(ui->elementIndex(kSaveMenuLayeredId))) e->layer = 6;
  } else {
    instance.page = mainPage;
    ui->setGroupElementFlags(mainGroup, ui::kFlags2 | ui::bit(9), false);
    ui->setGroupElementFlags(mainGroup, ui::kFlags3 | ui::bit(4), true);
    for (int group : {nameButtons, slotActions, quitButtons}) {
      ui->setGroupElementFlags(group, ui::kFlags2 | ui::bit(9), false);
    }
    ui->setGroupElementHeight(mainGroup, 40);
    ui->setGroupElementX(mainGroup, 0);
    ui->stackGroupElements(mainGroup, 120, 80);
    ui->stackGroupElements(nameButtons, 260, 60);
    ui->stackGroupElements(deleteButtons, 200, 80);
    ui->stackGroupElements(replaceButtons, 200, 80);
    ui->stackGroupElements(quitButtons, 260, 60);
    ui->setGroupColour(slotPreview, 170, 170, 170);
    // No slot counts as selected until one is chosen, and the load, delete and save handlers test
    // for this.
    selected = -1;
    // The zero durations place the pages at once. The main page is home and the others wait on the
    // right, from where their enter handlers slide them in.
    ui->movePage(mainPage, kHome, 0.0f, kSlideSelector);
    for (int page : {namePage, slotPage, optionsPage, quitPage, deletePage, replacePage}) {
      ui->movePage(page, kRight, 0.0f, kSlideSelector);
    }
    instance.twoPages = 1;
  }
  // Must come last, because the enter handler of the page set above relies on the screen and the
  // page positions prepared here.
  ui->enterPage(instance);
}

}  // namespace zalvern::game

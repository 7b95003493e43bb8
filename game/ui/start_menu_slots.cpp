// The save slots grouped by game name, the slot-list page of both menus,
// overwriting and saving.

#include "game/ui/start_menu.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

// Names are compared on their first 32 bytes.
std::string_view head(std::string_view name) { return name.substr(0, StartMenu::kNameBytes); }

}  // namespace

// An empty name matches the free slots, so callers that want saves must pass a name that is not
// empty.
int StartMenu::countSlotsNamed(std::string const& name) const {
  std::string_view const key = head(name);
  return static_cast<int>(
      std::count_if(slotNames.begin(), slotNames.end(), [key](std::string const& s) { return head(s) == key; }));
}

// The set holds views into slotNames, which must not change while it is in use. Slots named A, B,
// A and one empty give 2.
int StartMenu::distinctGameCount() const {
  std::unordered_set<std::string_view> seen;
  for (std::string const& s : slotNames) {
    if (!s.empty()) seen.insert(head(s));
  }
  return static_cast<int>(seen.size());
}

// Games are numbered in the order their names first appear: with slots B, A, B, index 0 is B and
// index 1 is A. An index past the last game gives an empty name.
std::string StartMenu::gameNameAt(int index) const {
  if (index < 0) return {};
  std::unordered_set<std::string_view> seen;
  for (std::string const& s : slotNames) {
    // Repeats are skipped before the size test, so the test runs only on a name just added.
    if (s.empty() || !seen.insert(head(s)).second) continue;
    if (static_cast<int>(seen.size()) == index + 1) return std::string(head(s));
  }
  return {};
}

int StartMenu::usedSlotCount() const {
  return static_cast<int>(
      std::count_if(slotNames.begin(), slotNames.end(), [](std::string const& s) { return !s.empty(); }));
}

// Answers -1 when every slot is taken; saveAndClose turns that value away.
int StartMenu::firstFreeSlot() const {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (slotNames[slot].empty()) return slot;
  }
  return -1;
}

// Finds the nth slot of a game, counting from 0 in slot order. With slots A, B, A, name A and n =
// 1 give slot 2; n = 2 gives -1.
int StartMenu::findSlotByName(std::string const& name, int n) const {
  if (n < 0) return -1;
  std::string_view const key = head(name);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (head(slotNames[slot]) == key && n-- == 0) return slot;
  }
  return -1;
}

// The index must be below gameCount. Past it the name is empty, and gameSlotCount would count the
// free slots instead of saves.
void StartMenu::selectGame(int index) {
  gameName = gameNameAt(index);
  gameSlotCount = countSlotsNamed(gameName);
  last = gameSlotCount - 1;
}

bool StartMenu::loadSlotNames() {
  bool const read = host->loadSlotNames(slotNames);
  for (std::string& name : slotNames) {
    if (name.size() > kNameBytes) name.resize(kNameBytes);
  }
  // The details are read even when the names could not be, so both arrays are refreshed together;
  // the answer speaks for the names alone.
  host->loadSlotDetails(slotDetails);
  return read;
}

SlotListView StartMenu::slotListView(int screenId, bool textInput, int dayLength,
                                     std::function<std::string(int)> nameOf) const {
  SlotListView view;
  view.screen = screenId;
  view.textInput = textInput;
  view.selected = selected;
  view.count = gameSlotCount;
  view.gameName = gameName;
  view.typedName = typedName;
  view.dayLength = dayLength;
  view.nameOf = std::move(nameOf);
  // The callback captures this and hands out pointers into slotDetails, so the view must not
  // outlive the menu, and a later loadSlotNames changes what those pointers show. The rows without
  // a save, -1 and the new-save row, give null.
  view.details = [this](std::string const& name, int n) -> SaveSlotDetails const* {
    int const slot = findSlotByName(name, n);
    return slot < 0 ? nullptr : &slotDetails[slot];
  };
  return view;
}

// Prepares the one page that both menus share, so each branch must set whatever the other one
// changes: shown and skipped buttons, focus, texts and the row range from first to last. On the
// start menu row -1 stands for the game name above its saves; on the save menu the rows start at
// 0.
void StartMenu::enterSlotPage(ui::Instance& instance) {
  (void)instance;
  // Cleared first, so a failed read leaves both counts at 0 and the page shows no games.
  gameCount = 0;
  gameSlotCount = 0;
  setElementShown(fullMessage, false);
  if (loadSlotNames()) gameCount = distinctGameCount();
  ui::Page* page = ui->pageAt(slotPage);
  ui::Group* list = ui->groupAt(slotListGroup);
  ui::Group* actions = ui->groupAt(slotActions);
  ui::Page const* main = ui->pageAt(onStartMenu() ? mainPage : saveMainPage);
  if (onStartMenu()) {
    bool const games = gameCount > 0;
    if (games) {
      // listLength serves here as the index of the chosen game, which slotListInput steps with
      // left and right.
      if (list != nullptr) list->listLength = 0;
      selectGame(0);
      first = -1;
    }
    if (page != nullptr) page->focusedGroup = games ? 0 : 1;
    // Without games the list, load and delete are all skipped below, so the selection starts on
    // action 3 instead of 0.
    if (actions != nullptr) actions->selected = games ? 0 : 3;
    setGroupFocusSkipped(slotListGroup, !games);
    setSelectionSkipped(loadButton, !games);
    setSelectionSkipped(deleteButton, !games);
    selected = -1;
    setElementShown(saveButton, false);
    setSelectionSkipped(saveButton, true);
    setElementShown(loadButton, true);
    setGroupFocusSkipped(mainGroup, true);
    setGroupShown(mainGroup, true);
    if (ui::Element* e = ui->elementAt(loadButton)) e->y = 266;
    setTextEntry(deleteButton, 2);
    setTextEntry(backButton, 9);
    setTextEntry(title, 1);
  } else {
    std::string const running = host->gameName();
    gameName = running.substr(0, std::min(running.size(), kNameBytes));
    // With no games read the count is forced to 0, since an empty running name would otherwise
    // match every free slot.
    gameSlotCount = gameCount > 0 ? countSlotsNamed(gameName) : 0;
    first = 0;
    bool const full = usedSlotCount() == kSlotCount;
    // While a slot is free, one extra row after the game's own saves stands for a new save: 3
    // saves give rows 0 to 3, and row 3 is the new one. With a full file last is 2 and only
    // overwriting remains.
    last = full ? gameSlotCount - 1 : gameSlotCount;
    setElementShown(fullMessage, full);
    selected = last;
    if (page != nullptr) page->focusedGroup = 0;
    setElementShown(saveButton, true);
    setSelectionSkipped(saveButton, false);
    setElementShown(loadButton, false);
    setSelectionSkipped(loadButton, true);
    setSelectionSkipped(deleteButton, false);
    setGroupFocusSkipped(slotListGroup, false);
    setGroupFocusSkipped(mainGroup, true);
    setGroupShown(mainGroup, false);
    if (ui::Element* e = ui->elementAt(saveButton)) e->y = 266;
    setTextEntry(deleteButton, 11);
    setTextEntry(backButton, 3);
    setTextEntry(title, 0);
  }
  if (page != nullptr) {
    // The back key and the back button must lead to the main page of the menu that is open, so
    // both targets are set again on each entry.
    page->backPage = onStartMenu() ? mainPage : saveMainPage;
    if (main != nullptr) page->flags2 = main->flags2;
  }
  if (ui::Element* e = ui->elementAt(backButton)) {
    e->targetPage = onStartMenu() ? mainPage : saveMainPage;
    e->y = 386;
  }
  if (ui::Element* e = ui->elementAt(deleteButton)) e->y = 326;
  setGroupShown(slotPreview, false);
  slide(slotPage, kHome, slideDuration());
}

// Answers 1 when the input was used and 0 otherwise. At most one action is taken per call, with
// left and right tried before up and down, and those before validate.
int StartMenu::slotListInput(ui::Instance& instance) {
  uint32_t const in = instance.input;
  if (ui::Element* text = ui->elementAt(slotListText)) {
    // These two bits depend on rows lying above or below the visible part, once there are more
    // than 8. With last = 9, row 4 sets both bits and row 5 only bit 20. They use the selection
    // from before this input, so a move shows in them at the next call.
    ui::applyFlagMask(text->flags2, ui::bit(20), last + 1 >= 9 && selected >= 4);
    ui::applyFlagMask(text->flags2, ui::bit(21), last + 1 > 8 && selected < last - 4);
  }
  if (onStartMenu() && selected == -1 && gameCount > 0 && (in & (ui::kInputLeft | ui::kInputRight)) != 0) {
    if (ui::Group* list = ui->groupAt(slotListGroup)) {
      int index = list->listLength;
      // Wraps at both ends: with 3 games, left from 0 goes to 2 and right from 2 goes to 0.
      if ((in & ui::kInputLeft) != 0) index = index <= 0 ? gameCount - 1 : index - 1;
      else index = index >= gameCount - 1 ? 0 : index + 1;
      list->listLength = index;
      selectGame(index);
    }
    return 1;
  }
  if ((in & (ui::kInputUp | ui::kInputDown)) != 0) {
    // Wraps between first and last: on the start menu with last = 2, down from row 2 goes to -1,
    // the game name.
    if ((in & ui::kInputUp) != 0) selected = selected > first ? selected - 1 : last;
    else selected = selected < last ? selected + 1 : first;
    // Only rows holding a save have a preview, which rules out the game name and the new-save row.
    setGroupShown(slotPreview, selected >= 0 && selected < gameSlotCount);
    return 1;
  }
  if ((in & ui::kInputValidate) != 0 && selected != -1) {
    if (ui::Page* page = ui->pageAt(instance.page)) page->focusedGroup = 1;
    if (ui::Group* actions = ui->groupAt(slotActions)) actions->selected = onStartMenu() ? 0 : 1;
    return 1;
  }
  return 0;
}

void StartMenu::saveAndClose(ui::Instance& instance, int slot) {
  if (slot < 0 || slot >= kSlotCount) return;  // no free slot
  int const stat = host->playerStat(kSaveStat);
  // A point is taken only when the menu was opened with argument -1 and the stat is not 0;
  // otherwise the save goes ahead without a charge.
  bool const paid = instance.argument == -1 && stat != 0;
  if (paid) host->setPlayerStat(kSaveStat, stat - 1);
  Result<bool> const saved = host->saveToSlot(slot);
  if (!saved.ok()) {
    // The host has reported the failure; the player keeps the point and the
    // menu stays open (both callers end on the slot list).
    if (paid) host->setPlayerStat(kSaveStat, stat);
    return;
  }
  instance.state = ui::Instance::kClosing;
}

void StartMenu::enterReplacePage(ui::Instance&) {
  // The start menu asks from the name page and the save menu from the slot list, so every button
  // here is pointed back at that page.
  int const target = onStartMenu() ? namePage : slotPage;
  ui::Page* page = ui->pageAt(replacePage);
  if (page != nullptr) {
    page->backPage = target;
    if (ui::Page const* from = ui->pageAt(target)) page->flags2 = from->flags2;
  }
  if (ui::Group* g = ui->groupAt(replaceButtons)) {
    g->selected = 1;
    for (int i = 0; i < ui->memberCount(*g); ++i) {
      if (ui::Element* e = ui->elementAt(g->members[i])) e->targetPage = target;
    }
  }
  slide(replacePage, kHome, slideDuration());
}

int StartMenu::replaceYes(ui::Instance& instance, int element) {
  if (onStartMenu()) {
    host->clearSlotsByName(typedName);
    closeWith(instance, 1);
  } else if (selected >= 0) {
    // Row gameSlotCount is the new-save row. With 3 saves, row 3 takes the first free slot and row
    // 1 the game's second slot.
    bool const newSave = selected == gameSlotCount;
    int const slot = newSave ? firstFreeSlot() : findSlotByName(gameName, selected);
    saveAndClose(instance, slot);
  }
  if (ui::Element const* e = ui->elementAt(element)) ui->goToPage(instance, e->targetPage);
  return 1;
}

}  // namespace zalvern::game

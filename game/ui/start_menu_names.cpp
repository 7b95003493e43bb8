// The name page of the start menu: typing the name of a new game and
// starting it.

#include "game/ui/start_menu.h"

#include <algorithm>
#include <cstdint>

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

// Bytes a typed name must not hold: drawn elsewhere they open markup; the
// control bytes and the bytes Windows-1252 leaves undefined are no
// characters, and would be written into the save-games file as the name.
bool refusedInName(char c) {
  auto const b = static_cast<uint8_t>(c);
  if (b < 0x20 || b == 0x7F) return true;
  if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) return true;
  return c == '{' || c == '}' || c == '[' || c == ']';
}

}  // namespace

void StartMenu::enterNamePage(ui::Instance&) {
  host->setTextInput(true);
  typedName.clear();
  cursor = 0;
  bool const full = loadSlotNames() && usedSlotCount() == kSlotCount;
  ui::Page* page = ui->pageAt(namePage);
  // A file that was full may have a free slot again: the name field and the
  // OK button come back into reach.
  setGroupFocusSkipped(nameGroup, full);
  setSelectionSkipped(okButton, full);
  if (full) {
    if (ui::Group* g = ui->groupAt(nameButtons)) g->selected = 1;
    if (page != nullptr) page->focusedGroup = 1;
  } else {
    if (ui::Group* g = ui->groupAt(nameButtons)) g->selected = 0;
    if (page != nullptr) page->focusedGroup = 0;
    ui->setGroupFlags(nameButtons, ui::kFlags1 | ui::bit(19), true);
  }
  setElementShown(fullMessage, full);
  setTextEntry(title, 0);
  slide(namePage, kHome, kSlideDuration);
}

int StartMenu::nameInput(ui::Instance& instance) {
  char const c = host->takeTypedChar();
  uint32_t const in = instance.input;
  int const length = static_cast<int>(typedName.size());
  switch (c) {
    case 0:
      if ((in & ui::kInputLeft) != 0) {
        cursor = std::max(cursor - 1, 0);
        return 1;
      }
      if ((in & ui::kInputRight) != 0) {
        cursor = std::min(cursor + 1, length);
        return 1;
      }
      return 0;
    case 9:
    case 27:
      return 0;
    case 8:
      if (cursor <= 0) return 0;
      if (cursor <= length) typedName.erase(static_cast<std::size_t>(cursor - 1), 1);
      --cursor;
      return 1;
    case 13: {
      if (typedName.empty()) return 0;
      if (ui::Group* g = ui->groupAt(nameButtons)) g->selected = 0;
      if (ui::Page* page = ui->pageAt(instance.page)) page->focusedGroup = 1;
      return 1;
    }
    default:
      if (refusedInName(c) || typedName.size() >= kTypedNameBytes) return 0;
      typedName.insert(static_cast<std::size_t>(std::clamp(cursor, 0, length)), 1, c);
      cursor = std::min(cursor, length) + 1;
      return 1;
  }
}

int StartMenu::confirmName(ui::Instance& instance) {
  if (cursor == 0) return 0;
  if (static_cast<std::size_t>(cursor) < typedName.size()) typedName.resize(static_cast<std::size_t>(cursor));
  host->setGameName(typedName);
  if (loadSlotNames()) {
    if (countSlotsNamed(typedName) > 0) {
      ui->goToPage(instance, replacePage);
      return 1;
    }
    if (firstFreeSlot() < 0) return 0;
  } else {
    // No readable save-games file: the host creates one when none exists.
    host->WriteSaveGameData();
  }
  closeWith(instance, 1);
  return 1;
}

}  // namespace zalvern::game

// The pages of the options screen: which item each of the 16 list rows shows,
// how the rows look and where they lead, and the selection and spacing.

#include "game/ui/options_screen.h"

#include <algorithm>

#include "game/ui/option_items.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kMainPageId = OptionsScreen::kMainPageId;
constexpr uint32_t kConfirmPageId = OptionsScreen::kConfirmPageId;
constexpr uint32_t kVideoPageId = OptionsScreen::kVideoPageId;
constexpr uint32_t kControlsPageId = OptionsScreen::kControlsPageId;
constexpr uint32_t kLayoutsPageId = OptionsScreen::kLayoutsPageId;
constexpr uint32_t kLayout0PageId = OptionsScreen::kLayout0PageId;
constexpr uint32_t kLayout1PageId = OptionsScreen::kLayout1PageId;
constexpr uint32_t kLayout2PageId = OptionsScreen::kLayout2PageId;
constexpr uint32_t kLayout3PageId = OptionsScreen::kLayout3PageId;

// A row's content before the device and the variant are taken into account; item is a position in
// the table that initialOptionItems builds.
struct Slot {
  int item;         // -1 none
  uint32_t target;  // page id the row leads to; 0 none
};
// The place in slots is the row number, so an empty slot in the middle is kept on purpose:
// buildPage may fill it from kKeyboardRows or from its own special cases.
struct OptionsPage {
  uint32_t id;
  std::array<Slot, 16> slots;
};

constexpr Slot N{-1, 0};
// Back rows of the first level pages lead to the confirmation page instead of straight to the main
// page.
constexpr uint32_t kBack = kConfirmPageId;

// clang-format off
constexpr OptionsPage kOptionsPages[] = {
    {kMainPageId, {{{1, kVideoPageId}, {91, 0xE0000104}, {9, 0x4DD508}, {14, 0x4DD570}, {19, kControlsPageId},
                    {87, 0xE0000102}, {76, 0xE0000100}, N, N, N, N, N, N, N, N, N}}},
    {kVideoPageId, {{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {72, kBack},
                     N, N, N, N, N, N, N}}},
    {0x4DD508, {{{9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}, {72, kBack}, N, N, N, N, N, N, N, N, N, N}}},
    {0x4DD570, {{{14, 0}, {16, 0}, {17, 0}, {18, 0}, {72, kBack}, N, N, N, N, N, N, N, N, N, N, N}}},
    {kControlsPageId, {{{19, 0}, {20, kLayoutsPageId}, {21, kLayoutsPageId}, {22, 0x4DD848}, {72, kBack},
                        N, N, N, N, N, N, N, N, N, N, N}}},
    {kLayoutsPageId, {{N, {28, kLayout0PageId}, {39, kLayout1PageId}, {47, kLayout2PageId}, {61, kLayout3PageId},
                       {72, kControlsPageId}, N, N, N, N, N, N, N, N, N, N}}},
    {kLayout0PageId, {{{28, 0}, N, N, N, N, {33, 0}, {34, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}, {73, 0},
                       {72, kLayoutsPageId}, N, N, N}}},
    {kLayout1PageId, {{{39, 0}, N, N, N, N, {44, 0}, {45, 0}, {46, 0}, {73, 0}, {72, kLayoutsPageId},
                       N, N, N, N, N, N}}},
    {kLayout2PageId, {{{47, 0}, N, N, {50, 0}, {51, 0}, {52, 0}, {53, 0}, {54, 0}, {55, 0}, {56, 0}, N, N, {59, 0},
                       {60, 0}, {73, 0}, {72, kLayoutsPageId}}}},
    {kLayout3PageId, {{{61, 0}, N, N, {64, 0}, {65, 0}, N, N, {68, 0}, {69, 0}, {70, 0}, {71, 0}, {73, 0},
                       {72, kLayoutsPageId}, N, N, N}}},
    {0x4DD848, {{{22, 0}, {23, 0}, {24, 0}, {25, 0}, {72, kControlsPageId}, N, N, N, N, N, N, N, N, N, N, N}}},
    {0x4DD8B0, {{{26, 0}, {27, 0}, {72, kControlsPageId}, N, N, N, N, N, N, N, N, N, N, N, N, N}}},
    {0xE0000104, {{{91, 0}, {80, 0}, {93, 0}, {74, 0}, {75, 0}, {92, 0}, {81, 0}, {82, 0}, {83, 0}, {84, 0},
                   {85, 0}, {72, kBack}, N, N, N, N}}},
    {0xE0000100, {{{76, 0}, {90, 0}, {77, 0}, {78, 0}, {86, 0}, {72, kBack}, N, N, N, N, N, N, N, N, N, N}}},
    {0xE0000102, {{{87, 0}, {79, 0}, {88, 0}, {89, 0}, {72, kBack}, N, N, N, N, N, N, N, N, N, N, N}}},
};

// Rows that only the keyboard device shows: {page id, slot, item}.
struct KeyboardRow {
  uint32_t page;
  // Counted from 0. The page table has an empty slot at each of these places.
  int slot;
  int item;
};
constexpr KeyboardRow kKeyboardRows[] = {
    {kLayout0PageId, 1, 29}, {kLayout0PageId, 2, 30}, {kLayout0PageId, 3, 31}, {kLayout0PageId, 4, 32},
    {kLayout1PageId, 1, 40}, {kLayout1PageId, 2, 41}, {kLayout1PageId, 3, 42}, {kLayout1PageId, 4, 43},
    {kLayout2PageId, 1, 48}, {kLayout2PageId, 2, 49}, {kLayout2PageId, 10, 57}, {kLayout2PageId, 11, 58},
    {kLayout3PageId, 1, 62}, {kLayout3PageId, 2, 63}, {kLayout3PageId, 5, 66}, {kLayout3PageId, 6, 67},
};
// clang-format on


OptionsPage const* findOptionsPage(uint32_t id) {
  for (OptionsPage const& p : kOptionsPages) {
    if (p.id == id) return &p;
  }
  // Null tells buildPage that the page has no option rows, and it then leaves the list alone.
  return nullptr;
}

bool isBindingPage(uint32_t id) {
  return id == kLayout0PageId || id == kLayout1PageId || id == kLayout2PageId || id == kLayout3PageId;
}


}  // namespace

// Rows are shared by the pages, so what an earlier item left behind has to be wiped. The value -1
// marks the row as empty, and bit 2 of flags makes the selection pass over it.
void OptionsScreen::emptyRow(int row) {
  ui::Element* e = system->elementAt(row);
  if (e == nullptr) return;
  e->value = -1;
  e->targetPage = -1;
  e->flags3 &= ~(ui::bit(2) | ui::bit(3) | ui::bit(4));
  e->flags2 &= ~ui::bit(3);
  e->flags3 |= ui::bit(0);
  e->flags |= ui::bit(2);
}

void OptionsScreen::showItem(ui::Instance&, int, int row, int n, uint32_t targetPageId) {
  ui::Element* e = system->elementAt(row);
  if (e == nullptr) return;
  // Refreshing comes before the item is read, so the row is set up from its current fields.
  refresh(n);
  OptionItem const& it = item(n);
  e->value = n;
  e->targetPage = targetPageId != 0 ? system->pageIndex(targetPageId) : -1;
  // Clears the look of the item this row showed before, since the cases below mostly set bits.
  e->flags3 &= ~(ui::bit(2) | ui::bit(3) | ui::bit(4));
  e->flags2 &= ~ui::bit(3);
  e->flags3 |= ui::bit(0);
  int font = kFontRow;
  bool skipped = false;
  switch (it.f[0]) {
    case OptionItem::kTitle:
      e->flags3 |= ui::bit(4);
      font = kFontTitle;
      // A title with a target is a link, and one without is a heading that cannot be selected.
      // Item 1 leads to the video page from the main page, but on the video page itself it has no
      // target and becomes the heading.
      if (e->targetPage == -1) {
        e->flags2 |= ui::bit(3);
        e->flags3 &= ~ui::bit(0);
        skipped = true;
      }
      break;
    case OptionItem::kBack:
      e->flags3 |= ui::bit(4);
      font = kFontTitle;
      break;
    case OptionItem::kReset:
      e->flags3 |= ui::bit(4);
      break;
    default:
      e->flags3 |= ui::bit(3);
      break;
  }
  // Just the low byte selects the font; the rest of the word is kept.
  e->fontWord = (e->fontWord & ~0xFF) | font;
  // The bit is written both ways, so a row that emptyRow had marked as skipped can be selected
  // again.
  ui::applyFlagMask(e->flags, ui::bit(2), skipped);
}

// Fills the rows from the page table, chooses the selection, then spreads the shown rows down the
// screen. The selection step relies on the values and skip bits that the first step wrote.
int OptionsScreen::buildPage(ui::Instance& instance, int pageRow) {
  ui::Page* page = system->pageAt(pageRow);
  if (page == nullptr) return 0;
  OptionsPage const* layout = findOptionsPage(page->id);
  if (layout == nullptr) return 0;
  // The driver list and the display modes are brought up to date before the rows that show them
  // are filled.
  if (page->id == kVideoPageId) {
    driverNames.assign(1, host->gpuDriverName());
    currentDriver = 0;
    driversLoaded = 1;
    refresh(kRendererItem);
    rebuildDisplayModes();
  }
  int const device = bindingDevice();
  std::array<bool, kListRows> shown{};
  for (int s = 0; s < kListRows; ++s) {
    int const row = listRows[static_cast<std::size_t>(s)];
    Slot slot = layout->slots[static_cast<std::size_t>(s)];
    // The main page gets a back row just in variant 1.
    if (page->id == kMainPageId && s == 7) slot = {instance.variant == 1 ? kBackItem : -1, 0};
    // The heading follows the device: item 20 for the keyboard, 21 for the gamepad, and no row for
    // another device.
    if (page->id == kLayoutsPageId && s == 0) slot = {device == kKeyboardDevice ? 20 : device == kGamepadDevice ? 21 : -1, 0};
    // These rows override the table. Slot 1 of the first layout page shows item 29 with the
    // keyboard and stays empty with the gamepad.
    for (KeyboardRow const& k : kKeyboardRows) {
      if (k.page == page->id && k.slot == s) slot = {device == kKeyboardDevice ? k.item : -1, 0};
    }
    if (slot.item < 0) {
      emptyRow(row);
      continue;
    }
    showItem(instance, pageRow, row, slot.item, slot.target);
    shown[static_cast<std::size_t>(s)] = true;
  }

  // The selection: where the page was left, else the first row that can take it.
  ui::Group* g = system->groupAt(listGroup);
  if (g != nullptr) {
    // A missing element counts as skipped, so it is not chosen.
    auto rowSkipped = [this](int s) {
      ui::Element const* e = system->elementAt(listRows[static_cast<std::size_t>(s)]);
      return e == nullptr || (e->flags & ui::bit(2)) != 0;
    };
    int sel = page->extra;
    // Position 0 is usually a heading, so the first try moves on to row 1.
    if (sel == 0 && rowSkipped(0)) sel = 1;
    if (sel < 0 || sel >= kListRows) sel = 0;
    ui::Element const* e = system->elementAt(listRows[static_cast<std::size_t>(sel)]);
    // A remembered position on the back row or an empty row is dropped in favour of the first row
    // that can be selected. If there is none, the position stays.
    if (e == nullptr || e->value == kBackItem || e->value < 0) {
      for (int s = 0; s < kListRows; ++s) {
        if (!rowSkipped(s)) {
          sel = s;
          break;
        }
      }
    }
    g->selected = sel;
  }

  // Spreads the shown rows over a fixed height, so fewer rows stand further apart. Nine rows give
  // (280 - 180) / 8 + 20 = 32. Below four rows 140 is taken off first, so three give 80 / 2 + 20 =
  // 60 instead of 130. The test for fewer than two rows avoids a division by zero.
  int const a = static_cast<int>(std::count(shown.begin(), shown.end(), true));
  int const step = a < 2 ? 0 : ((a < 4 ? -140 : 0) - 20 * a + 280) / (a - 1) + 20;
  int y = instance.variant == 0 ? 80 : 120;
  for (int s = 0; s < kListRows; ++s) {
    // Empty rows take no space, so the shown ones close up.
    if (!shown[static_cast<std::size_t>(s)]) continue;
    if (ui::Element* e = system->elementAt(listRows[static_cast<std::size_t>(s)])) e->y = static_cast<int16_t>(y);
    y += step;
  }
  // The input that led here is dropped and an unfinished capture ends, so neither carries over to
  // the new rows.
  instance.input = 0;
  capturing = 0;
  if (isBindingPage(page->id) && system->delayedAction) system->delayedAction(kInputPauseKind, kInputPauseMs, instance);
  return 0;
}

}  // namespace zalvern::game

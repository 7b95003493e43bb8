/*
 * Runs three puzzle screens on shared UI records: open resets the elements of the chosen lock and
 * enters its page, and the handlers registered by bindHandlers then react to input there. They
 * update element values and sprite fields and compare the state with a fixed solution. A full
 * match goes through solved, which stores the result and requests the delayed close. The grid also
 * keeps progress outside the elements, in marksPlaced_ and cellsFound_, and open is what clears it
 * for a new attempt.
 */
#include "game/ui/combination_locks.h"

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kSymbolsPageId = 0x4E4620;
constexpr uint32_t kWheelsPageId = 0x4E4990;
constexpr uint32_t kGridPageId = 0x4E4CB8;
constexpr uint32_t kButtonsGroupId = 0x4E44B0;
constexpr uint32_t kWheelsGroupId = 0x4E4970;
constexpr uint32_t kGridGroupId = 0x4E4C98;
constexpr uint32_t kFirstSymbolId = 0x4E44D0;
constexpr uint32_t kFirstButtonId = 0x4E4380;
constexpr uint32_t kFirstDigitId = 0x4E47A8;
constexpr uint32_t kFirstMarkId = 0x4E4B60;
constexpr uint32_t kElementIdStep = 72;
constexpr uint32_t kArrowIds[2] = {0x4E48C8, 0x4E4910};

constexpr uint32_t kSymbolButtonKey = 0x4AF9D0;
constexpr uint32_t kWheelsInputKey = 0x4AFBE0;
constexpr uint32_t kGridInputKey = 0x4AFE90;
constexpr uint32_t kGridMarkKey = 0x4AFF90;

// A permutation of 1 to 14, so pressing one button repeatedly reaches every symbol before the
// cycle repeats.
constexpr std::array<int, 14> kSymbolCycle{7, 11, 1, 8, 3, 5, 12, 2, 4, 10, 14, 13, 6, 9};
// From the opening values 1, 2, 3 and 4 the buttons need 7, 3, 10 and 5 presses to reach these.
constexpr std::array<int, 4> kSymbolSolution{10, 14, 7, 9};
constexpr std::array<int, 4> kWheelSolution{7, 2, 1, 3};
constexpr int kGridSize = 6;
struct Cell {
  int column;
  int row;
};
// Cells count from 0, and a cell's position in this list is its bit number in cellsFound_.
constexpr std::array<Cell, 4> kGridSolution{{{5, 0}, {3, 1}, {2, 4}, {4, 5}}};

constexpr int kDelayedClose = 5;
constexpr int kSymbolsSolvedSound = 43;
constexpr int kWheelsSolvedSound = 34;
constexpr int kGridFullSound = 38;
constexpr int kGridSolvedSound = 39;

constexpr uint32_t kHighlight = ui::kFlags2 | ui::bit(2) | ui::bit(7);

// Cells lie 63 units apart, so column 5 gives x = 135 + 315 = 450.
int16_t cellX(int column) { return static_cast<int16_t>(135 + 63 * column); }
int16_t cellY(int row) { return static_cast<int16_t>(61 + 63 * row); }

}  // namespace

// The bound handlers capture `this`, so the object must stay alive for as long as the UI can call
// them. `result` is kept as a pointer and must still be valid when a lock is solved.
CombinationLocks::CombinationLocks(ui::System& system, int32_t* result) : ui_(&system), result_(result) {
  bindHandlers();
}

// The last entry, 9, wraps to 7; a value outside the cycle also yields 7.
int CombinationLocks::nextSymbol(int n) {
  for (std::size_t i = 0; i < kSymbolCycle.size(); ++i) {
    if (kSymbolCycle[i] == n) return kSymbolCycle[(i + 1) % kSymbolCycle.size()];
  }
  return kSymbolCycle[0];
}

void CombinationLocks::bindHandlers() {
  symbolsPage_ = ui_->pageIndex(kSymbolsPageId);
  wheelsPage_ = ui_->pageIndex(kWheelsPageId);
  gridPage_ = ui_->pageIndex(kGridPageId);
  buttonsGroup_ = ui_->groupIndex(kButtonsGroupId);
  wheelsGroup_ = ui_->groupIndex(kWheelsGroupId);
  gridGroup_ = ui_->groupIndex(kGridGroupId);
  // The four ids of each row lie kElementIdStep apart, so slot i of every array belongs to the
  // same button, wheel or mark position.
  for (uint32_t i = 0; i < 4; ++i) {
    symbols_[i] = ui_->elementIndex(kFirstSymbolId + kElementIdStep * i);
    buttons_[i] = ui_->elementIndex(kFirstButtonId + kElementIdStep * i);
    digits_[i] = ui_->elementIndex(kFirstDigitId + kElementIdStep * i);
    marks_[i] = ui_->elementIndex(kFirstMarkId + kElementIdStep * i);
  }
  arrows_ = {ui_->elementIndex(kArrowIds[0]), ui_->elementIndex(kArrowIds[1])};
  ui_->bindHandler(kSymbolButtonKey,
                   [this](ui::Instance& instance, int element) { return pressSymbolButton(instance, element); });
  ui_->bindHandler(kWheelsInputKey, [this](ui::Instance& instance, int) { return wheelInput(instance); });
  ui_->bindHandler(kGridInputKey, [this](ui::Instance& instance, int) { return gridInput(instance); });
  ui_->bindHandler(kGridMarkKey, [this](ui::Instance& instance, int) { return markCell(instance); });
}

// Symbols count from 1 and fill the sheet five to a column. Symbol 10 gives 9 / 5 = 1 and 9 % 5 =
// 4, hence x = 539 and y = 92.
void CombinationLocks::setSymbolSprite(int element, int symbol) {
  if (ui::Element* e = ui_->elementAt(element)) {
    e->spriteX = static_cast<int16_t>(488 + 51 * ((symbol - 1) / 5));
    e->spriteY = static_cast<int16_t>(23 * ((symbol - 1) % 5));
  }
}

void CombinationLocks::playSound(int sound) {
  if (ui_->playSound) ui_->playSound(sound);
}

// The result is stored at once, while the page closes only after the delay, and only if the host
// supplied delayedAction.
void CombinationLocks::solved(ui::Instance& instance, int closeMs) {
  *result_ = 1;
  if (ui_->delayedAction) ui_->delayedAction(kDelayedClose, closeMs, instance);
}

// Any id other than the wheels' or the symbols' opens the grid. Each branch sets instance.page,
// which has to be in place before the closing enterPage call.
void CombinationLocks::open(ui::Instance& instance, int screenId) {
  instance.screenId = screenId;
  instance.variant = -1;
  if (screenId == kWheelsScreen) {
    if (ui::Page* page = ui_->pageAt(wheelsPage_)) page->focusedGroup = 0;
    ui_->setElementFlags(ui_->selectedElement(wheelsGroup_), kHighlight, true);
    for (int arrow : arrows_) ui_->setElementFlags(arrow, ui::kFlags1 | ui::bit(1), true);
    for (int digit : digits_) {
      if (ui::Element* e = ui_->elementAt(digit)) {
        e->value = 0;
        e->spriteAltY = 0;
        // Red marks an unsolved digit; wheelInput swaps the two channels once all four match.
        e->red = 255;
        e->green = 0;
      }
    }
    instance.page = wheelsPage_;
  } else if (screenId == kSymbolsScreen) {
    if (ui::Group* g = ui_->groupAt(buttonsGroup_)) g->selected = 0;
    for (int i = 0; i < 4; ++i) {
      if (ui::Element* button = ui_->elementAt(buttons_[i])) {
        // The button stores the id of the symbol element it drives, not an index.
        button->value = static_cast<int32_t>(kFirstSymbolId + kElementIdStep * i);
        button->spriteX = 0;
        button->spriteY = 0;
        button->flags2 &= ~ui::bit(3);
      }
      if (ui::Element* symbol = ui_->elementAt(symbols_[i])) {
        // Symbols 1 to 4 sit in the sheet's first column, so these coordinates equal what
        // setSymbolSprite would compute for them.
        symbol->value = i + 1;
        symbol->spriteX = 488;
        symbol->spriteY = static_cast<int16_t>(23 * i);
      }
    }
    instance.page = symbolsPage_;
  } else {
    if (ui::Page* page = ui_->pageAt(gridPage_)) page->focusedGroup = 0;
    if (ui::Group* g = ui_->groupAt(gridGroup_)) g->selected = 0;
    if (ui::Element* cursor = ui_->elementAt(ui_->selectedElement(gridGroup_))) cursor->value = 0;
    // Bit 0 stays set on a mark until markCell places it and clears the bit.
    for (int mark : marks_) ui_->setElementFlags(mark, ui::kFlags2 | ui::bit(0), true);
    marksPlaced_ = 0;
    cellsFound_ = 0;
    instance.page = gridPage_;
  }
  ui_->enterPage(instance);
}

int CombinationLocks::pressSymbolButton(ui::Instance& instance, int element) {
  // An element that is none of the first three buttons counts as the fourth.
  int i = 3;
  for (int b = 0; b < 3; ++b) {
    if (buttons_[b] == element) i = b;
  }
  ui::Element* symbol = ui_->elementAt(symbols_[i]);
  if (symbol == nullptr) return 0;
  symbol->value = nextSymbol(symbol->value);
  setSymbolSprite(symbols_[i], symbol->value);
  // All four symbols are compared after every press, so the buttons may be set in any order.
  for (int s = 0; s < 4; ++s) {
    ui::Element const* e = ui_->elementAt(symbols_[s]);
    if (e == nullptr || e->value != kSymbolSolution[s]) return 0;
  }
  for (int button : buttons_) {
    if (ui::Element* e = ui_->elementAt(button)) {
      e->spriteX = 0;
      e->spriteY = 23;
      e->flags2 |= ui::bit(3);
    }
  }
  playSound(kSymbolsSolvedSound);
  solved(instance, 4000);
  return 0;
}

// Up and down turn the selected wheel, left and right move to a neighbour, and the solution is
// tested after either. Vertical input wins when both kinds arrive together.
int CombinationLocks::wheelInput(ui::Instance& instance) {
  ui::Group* g = ui_->groupAt(wheelsGroup_);
  if (g == nullptr) return 0;
  uint32_t const in = instance.input;
  bool const up = (in & ui::kInputUp) != 0;
  bool const down = (in & ui::kInputDown) != 0;
  int const wheel = g->selected;
  if (up || down) {
    if (wheel >= 0 && wheel < 4) {
      if (ui::Element* digit = ui_->elementAt(digits_[wheel])) {
        // Adding 9 modulo 10 steps back without going negative: up turns 0 into 9, down turns 9
        // into 0.
        digit->value = up ? (digit->value + 9) % 10 : (digit->value + 1) % 10;
        digit->spriteAltY = static_cast<int16_t>(46 * digit->value);
      }
    }
  } else if ((in & (ui::kInputLeft | ui::kInputRight)) != 0) {
    int const next = (in & ui::kInputLeft) != 0 ? wheel - 1 : wheel + 1;
    // The selection stops at the outer wheels instead of wrapping. The highlight moves along with
    // g->selected, so the two must change together.
    if (wheel >= 0 && wheel < 4 && next >= 0 && next < 4) {
      ui_->setElementFlags(digits_[wheel], kHighlight, false);
      ui_->setElementFlags(digits_[next], kHighlight, true);
      g->selected = next;
    }
  }
  for (int i = 0; i < 4; ++i) {
    ui::Element const* digit = ui_->elementAt(digits_[i]);
    if (digit == nullptr || digit->value != kWheelSolution[i]) return 0;
  }
  for (int digit : digits_) {
    if (ui::Element* e = ui_->elementAt(digit)) {
      e->red = 0;
      e->green = 255;
      e->flags2 = (e->flags2 | ui::bit(2)) & ~ui::bit(7);
    }
  }
  for (int arrow : arrows_) {
    if (ui::Element* e = ui_->elementAt(arrow)) e->flags2 = 0;
  }
  playSound(kWheelsSolvedSound);
  solved(instance, 2000);
  return 0;
}

// The cursor's value packs the cell, column in the low 16 bits and row above them: column 3, row 1
// is 65539. Returns 1 when the cursor moved; otherwise the input is passed on to
// activateSelection, which includes a push against the grid's edge.
int CombinationLocks::gridInput(ui::Instance& instance) {
  ui::Element* cursor = ui_->elementAt(ui_->selectedElement(gridGroup_));
  if (cursor == nullptr) return 0;
  uint32_t const in = instance.input;
  int column = cursor->value & 0xFFFF;
  int row = cursor->value >> 16;
  int const oldColumn = column;
  int const oldRow = row;
  bool const vertical = (in & (ui::kInputUp | ui::kInputDown)) != 0;
  // A vertical key suppresses the horizontal ones, so one input never moves the cursor diagonally.
  if (!vertical) {
    if ((in & ui::kInputLeft) != 0 && column > 0) --column;
    else if ((in & ui::kInputRight) != 0 && column < kGridSize - 1) ++column;
  }
  if ((in & ui::kInputUp) != 0 && row > 0) --row;
  else if ((in & ui::kInputDown) != 0 && row < kGridSize - 1) ++row;
  cursor->value = column | (row << 16);
  cursor->x = cursor->spriteAltX = cellX(column);
  cursor->y = cursor->spriteAltY = cellY(row);
  if (column == oldColumn && row == oldRow) return ui_->activateSelection(instance, gridGroup_);
  return 1;
}

// Marks the cell under the cursor, reading the packing that gridInput writes.
int CombinationLocks::markCell(ui::Instance& instance) {
  ui::Element const* cursor = ui_->elementAt(ui_->selectedElement(gridGroup_));
  if (cursor == nullptr) return 0;
  int const column = cursor->value & 0xFFFF;
  int const row = cursor->value >> 16;
  int const k = marksPlaced_++;
  // There are four mark elements, so a later press draws nothing, though it is still counted and
  // checked against the solution.
  if (k <= 3) {
    if (ui::Element* mark = ui_->elementAt(marks_[k])) {
      mark->x = mark->spriteAltX = cellX(column);
      mark->y = mark->spriteAltY = cellY(row);
      mark->flags2 &= ~ui::bit(0);
    }
  }
  // Setting a bit rather than counting makes the order irrelevant and keeps a cell marked twice
  // from counting twice.
  for (std::size_t i = 0; i < kGridSolution.size(); ++i) {
    if (kGridSolution[i].column == column && kGridSolution[i].row == row) cellsFound_ |= 1 << i;
  }
  // The test for exactly 4 makes this run once per opening, whether or not the marks are right.
  if (marksPlaced_ == 4) {
    if (ui_->delayedAction) ui_->delayedAction(kDelayedClose, 1500, instance);
    playSound(kGridFullSound);
  }
  // 15 is all four bits, 1 + 2 + 4 + 8. When the first four marks are all right, the block above
  // has already requested its own close after 1500.
  if (cellsFound_ == 15) {
    // The grid sets its result and later close before its solved sound.
    solved(instance, 4000);
    playSound(kGridSolvedSound);
  }
  return 0;
}

}  // namespace zalvern::game

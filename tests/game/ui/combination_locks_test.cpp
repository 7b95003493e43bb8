/*
 * Plays three lock screens through a ScreenDriver: a test opens a screen, sends presses, then
 * reads element values, the lock's counters and the result left in globals.screenResult. The
 * fixture keeps a reference to the locks inside the driver, so presses and checks work on the same
 * state. Tests that bring a lock to its end also check the instant at which the delayed close
 * removes the screen.
 */
#include "game/ui/combination_locks.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/game/ui/screen_driver.h"

namespace zalvern::game {
namespace {

using testing::ScreenDriver;
using ui::kInputDown;
using ui::kInputLeft;
using ui::kInputRight;
using ui::kInputUp;
using ui::kInputValidate;

class Locks : public ::testing::Test {
 protected:
  ui::Element& row(int element) { return d.screens.system.elements[element]; }
  int value(int element) { return d.screens.system.elements[element].value; }
  // Time the delayed close was armed at.
  uint32_t armedAt() { return d.nowMs - d.screens.delayedClose.elapsedMs; }
  // Brackets the close to one millisecond: still open at ms - 1, gone at ms. The start is taken
  // once, before either update, so both calls measure from the same instant. The screen is closed
  // afterwards, so checks on its open state must come first.
  void expectClosesAt(int screen, uint32_t ms) {
    uint32_t const start = armedAt();
    d.screens.update(start + ms - 1);
    EXPECT_TRUE(d.screens.isOpen(screen));
    d.screens.update(start + ms);
    EXPECT_FALSE(d.screens.isOpen(screen));
  }

  ScreenDriver d;
  // Refers into d, so d has to stay declared above it: members are initialised in declaration
  // order.
  CombinationLocks& locks = d.screens.locks;
};

TEST_F(Locks, SymbolsCycleAndSolve) {
  d.globals.screenResult = 0;
  d.screens.open(CombinationLocks::kSymbolsScreen, -1, -1);
  std::array<int, 4> const& symbols = locks.symbols();
  EXPECT_EQ(value(symbols[0]), 1);
  EXPECT_EQ(value(symbols[3]), 4);
  d.press(kInputValidate);
  EXPECT_EQ(value(symbols[0]), 8);
  EXPECT_EQ(row(symbols[0]).spriteX, 488 + 51);  // symbol 8: second column, third row
  EXPECT_EQ(row(symbols[0]).spriteY, 46);
  // With the press above this makes seven, which take the first button from 1 to 10.
  for (int i = 1; i < 7; ++i) d.press(kInputValidate);
  EXPECT_EQ(value(symbols[0]), 10);
  // Presses for the second, third and fourth buttons, which start at 2, 3 and 4 and end at 14, 7
  // and 9. The result is checked before each button is turned, so a partly right combination must
  // leave it at 0.
  int const presses[3] = {3, 10, 5};
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(d.globals.screenResult, 0);
    d.press(kInputRight);
    for (int i = 0; i < presses[b]; ++i) d.press(kInputValidate);
  }
  EXPECT_EQ(value(symbols[1]), 14);
  EXPECT_EQ(value(symbols[2]), 7);
  EXPECT_EQ(value(symbols[3]), 9);
  EXPECT_EQ(d.globals.screenResult, 1);
  // Sound 43 may be the last sound or the one before it, as another may follow it.
  EXPECT_EQ(d.host.sounds.back() == 43 || d.host.sounds.end()[-2] == 43, true);
  for (int button : locks.buttons()) {
    EXPECT_EQ(row(button).spriteY, 23);
    EXPECT_NE(row(button).flags2 & ui::bit(3), 0u);
  }
  expectClosesAt(CombinationLocks::kSymbolsScreen, 4000);
}

TEST_F(Locks, AValueOffTheCycleGoesToItsStart) {
  // 9 is a symbol the solve above reaches, so this is the wrap from the end of the cycle to its
  // start. 0 and 99 are stray values and give the same 7.
  EXPECT_EQ(CombinationLocks::nextSymbol(9), 7);
  EXPECT_EQ(CombinationLocks::nextSymbol(0), 7);
  EXPECT_EQ(CombinationLocks::nextSymbol(99), 7);
}

TEST_F(Locks, WheelsTurnAndSolve) {
  d.screens.open(CombinationLocks::kWheelsScreen, -1, -1);
  std::array<int, 4> const& digits = locks.digits();
  // Up from 0 wraps to 9, and the digit image moves with it: 46 pixels a digit, so 414 for 9.
  d.press(kInputUp);
  EXPECT_EQ(value(digits[0]), 9);
  EXPECT_EQ(row(digits[0]).spriteAltY, 46 * 9);
  d.press(kInputLeft);  // not past the first wheel
  EXPECT_EQ(d.screens.system.groups[locks.wheelsGroup()].selected, 0);
  d.press(kInputUp);
  d.press(kInputUp);  // 7
  int const targets[3] = {2, 1, 3};
  for (int w = 1; w < 4; ++w) {
    d.press(kInputRight);
    // Bit 7 moves with the selection: set on the new wheel's digit and cleared on the one just
    // left.
    EXPECT_NE(row(digits[w]).flags2 & ui::bit(7), 0u);
    EXPECT_EQ(row(digits[w - 1]).flags2 & ui::bit(7), 0u);
    for (int i = 0; i < targets[w - 1]; ++i) d.press(kInputDown);
  }
  EXPECT_EQ(d.globals.screenResult, 1);
  for (int digit : digits) {
    EXPECT_EQ(row(digit).green, 255);
    EXPECT_EQ(row(digit).red, 0);
  }
  expectClosesAt(CombinationLocks::kWheelsScreen, 2000);
  // Opening again resets the digits.
  d.screens.open(CombinationLocks::kWheelsScreen, -1, -1);
  EXPECT_EQ(value(digits[3]), 0);
  EXPECT_EQ(row(digits[3]).red, 255);
}

TEST_F(Locks, GridCursorStaysOnTheGrid) {
  d.screens.open(CombinationLocks::kGridScreen, -1, -1);
  ui::Element const& cursor = d.screens.system.elements[d.screens.system.selectedElement(locks.gridGroup())];
  for (int i = 0; i < 8; ++i) d.press(kInputRight);
  for (int i = 0; i < 8; ++i) d.press(kInputDown);
  // One value holds both coordinates, 16 bits apart. Eight presses each way stop at 5, and with
  // cells 63 pixels apart the cursor ends at 450, 376.
  EXPECT_EQ(cursor.value, 5 | (5 << 16));
  EXPECT_EQ(cursor.x, 135 + 63 * 5);
  EXPECT_EQ(cursor.y, 61 + 63 * 5);
  d.press(kInputDown | kInputLeft);  // left only counts without up or down
  EXPECT_EQ(cursor.value, 5 | (5 << 16));
}

TEST_F(Locks, GridClosesUnsolvedAfterFourMarks) {
  d.globals.screenResult = 0;
  d.screens.open(CombinationLocks::kGridScreen, -1, -1);
  for (int i = 0; i < 5; ++i) d.press(kInputRight);  // (5, 0): a solution cell
  // All four marks go on the same cell. Each counts as a mark, but cellsFound is a bit mask, so
  // the repeats leave it at 1; four different solution cells give 15.
  for (int i = 0; i < 4; ++i) d.press(kInputValidate);
  EXPECT_EQ(locks.cellsFound(), 1);
  EXPECT_EQ(locks.marksPlaced(), 4);
  for (int mark : locks.marks()) EXPECT_EQ(row(mark).flags2 & ui::bit(0), 0u);
  EXPECT_EQ(d.globals.screenResult, 0);
  expectClosesAt(CombinationLocks::kGridScreen, 1500);
}

TEST_F(Locks, GridSolvedClosesLater) {
  d.globals.screenResult = 0;
  d.screens.open(CombinationLocks::kGridScreen, -1, -1);
  // Each sound with the result and the delayed close it finds.
  using Heard = std::tuple<int, int, uint32_t>;  // sound, result, close ms
  std::vector<Heard> heard;
  // A copy of the original callback, taken before it is replaced, so that the wrapper can pass
  // each sound on and d.host.sounds still fills.
  auto const playSound = d.screens.system.playSound;
  d.screens.system.playSound = [&](int sound) {
    heard.push_back({sound, d.globals.screenResult, d.screens.delayedClose.durationMs});
    playSound(sound);
  };
  struct Cell {
    int column;
    int row;
  };
  int column = 0;
  int rowAt = 0;
  // The cells are in order of rising row, so the walk needs no step up; columns go both ways.
  for (Cell cell : {Cell{5, 0}, Cell{3, 1}, Cell{2, 4}, Cell{4, 5}}) {
    while (column < cell.column) d.press(kInputRight), ++column;
    while (column > cell.column) d.press(kInputLeft), --column;
    while (rowAt < cell.row) d.press(kInputDown), ++rowAt;
    d.press(kInputValidate);
  }
  EXPECT_EQ(locks.cellsFound(), 15);
  EXPECT_EQ(d.globals.screenResult, 1);
  std::vector<int32_t> const& s = d.host.sounds;
  ASSERT_GE(s.size(), 2u);
  auto full = std::find(s.begin(), s.end(), 38);
  ASSERT_NE(full, s.end());
  EXPECT_NE(std::find(full, s.end(), 39), s.end());  // the solved sound after the closing one
  // The fourth mark arms the close and plays the closing sound; the solved
  // lock then writes its result and arms the later close before its sound.
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(std::vector<Heard>(heard.end() - 2, heard.end()), (std::vector<Heard>{{38, 0, 1500}, {39, 1, 4000}}));
  expectClosesAt(CombinationLocks::kGridScreen, 4000);
}

}  // namespace
}  // namespace zalvern::game

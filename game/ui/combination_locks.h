#pragma once
// CombinationLocks: the three lock screens in front of locked doors and boxes:
// a 6 x 6 grid on which four cells must be marked (screen 12), four digit
// wheels (screen 13) and four buttons that cycle symbols (screen 14). A solved
// lock writes 1 into the screen result, plays a sound and asks to close after
// a delay. Each lock keeps its state in the values of its elements.

#include <array>
#include <cstdint>

#include "game/ui/ui_records.h"

namespace zalvern::game {

namespace ui {
class System;
}  // namespace ui

class CombinationLocks {
 public:
  static constexpr int kGridScreen = 12;
  static constexpr int kWheelsScreen = 13;
  static constexpr int kSymbolsScreen = 14;

  // result: the screen result of the character globals.
  CombinationLocks(ui::System& system, int32_t* result);
  CombinationLocks(CombinationLocks const&) = delete;
  CombinationLocks& operator=(CombinationLocks const&) = delete;

  void bindHandlers();
  // Prepares the lock of the screen id, sets the page and enters it.
  void open(ui::Instance& instance, int screenId);

  // The symbol after n on the symbol buttons' cycle.
  static int nextSymbol(int n);

  int symbolsPage() const { return symbolsPage_; }
  int wheelsPage() const { return wheelsPage_; }
  int gridPage() const { return gridPage_; }
  int buttonsGroup() const { return buttonsGroup_; }
  int wheelsGroup() const { return wheelsGroup_; }
  int gridGroup() const { return gridGroup_; }
  std::array<int, 4> const& symbols() const { return symbols_; }
  std::array<int, 4> const& buttons() const { return buttons_; }
  std::array<int, 4> const& digits() const { return digits_; }
  std::array<int, 4> const& marks() const { return marks_; }
  int marksPlaced() const { return marksPlaced_; }
  int cellsFound() const { return cellsFound_; }

 private:
  int pressSymbolButton(ui::Instance& instance, int element);
  int wheelInput(ui::Instance& instance);
  int gridInput(ui::Instance& instance);
  int markCell(ui::Instance& instance);
  void setSymbolSprite(int element, int symbol);
  void playSound(int sound);
  // The lock's result is 1 and the instance closes `closeMs` later.
  void solved(ui::Instance& instance, int closeMs);

  ui::System* ui_;
  int32_t* result_;
  int symbolsPage_ = -1;
  int wheelsPage_ = -1;
  int gridPage_ = -1;
  int buttonsGroup_ = -1;
  int wheelsGroup_ = -1;
  int gridGroup_ = -1;
  std::array<int, 4> symbols_{-1, -1, -1, -1};
  std::array<int, 4> buttons_{-1, -1, -1, -1};
  std::array<int, 4> digits_{-1, -1, -1, -1};
  std::array<int, 4> marks_{-1, -1, -1, -1};
  std::array<int, 2> arrows_{-1, -1};
  int32_t marksPlaced_ = 0;
  int32_t cellsFound_ = 0;
};

}  // namespace zalvern::game

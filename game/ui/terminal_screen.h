#pragma once
// TerminalScreen: the seven computer terminals (screens 5, 11, 15-19). A
// keypad of ten keys and a close key beside a text box; some keys open a
// reading page, others hand a result to the scenario and close the screen
// after a delay. One object serves all terminals.

#include <cstdint>
#include <utility>

#include "game/ui/ui_records.h"

namespace zalvern::game {

namespace ui {
class System;
}  // namespace ui

// The terminal index of a screen id: 5 -> 0, 11 -> 1, 19 -> 2, 18 -> 3,
// 15 -> 4, 16 -> 5, 17 -> 6; -1 for any other id.
int terminalIndex(int screenId);

// What the terminals hold for one game: the reading keys of terminal 5,
// from its opening to its close, and the last key chosen on terminal 19,
// which it opens on again within the game. Put back whole by
// TerminalScreen::resetForNewGame.
struct TerminalScreenPlay {
  uint8_t readKey3_ = 0;
  uint8_t readKey4_ = 0;
  int32_t lastChoice_ = 0;
};

class TerminalScreen : private TerminalScreenPlay {
 public:
  static constexpr uint32_t kMainPageId = 0x4E4108;
  static constexpr uint32_t kReadPageId = 0x4E4170;
  static constexpr uint32_t kKeypadGroupId = 0x4E3FE0;
  static constexpr uint32_t kDisplayElementId = 0x4E4000;
  // Milliseconds without input after terminals 5 and 11 open.
  static constexpr int kOpeningInputPauseMs = 7000;

  // result: the screen result of the character globals.
  TerminalScreen(ui::System& system, int32_t* result);
  TerminalScreen(TerminalScreen const&) = delete;
  TerminalScreen& operator=(TerminalScreen const&) = delete;

  // Labels the keys for the terminal and enters its main page; answers the
  // restored keypad position for screen 19, else 0.
  int open(ui::Instance& instance, int screenId);
  // The screen manager removes a terminal instance.
  void close(ui::Instance const& instance);
  // The keypad's selected position.
  int cursor() const;

  int mainPage() const { return mainPage_; }
  int readPage() const { return readPage_; }
  int keypad() const { return keypad_; }
  int display() const { return display_; }
  // Whether the third and the fourth key opened their reading page.
  std::pair<bool, bool> readKeys() const { return {readKey3_ != 0, readKey4_ != 0}; }
  // A new game's terminal 19 opens on its first key, as a fresh session's.
  void resetForNewGame() { static_cast<TerminalScreenPlay&>(*this) = {}; }

 private:
  void bindHandlers();
  int moveKeypad(ui::Instance& instance);
  int choose(ui::Instance& instance);
  void setLabel(int position, int label);
  void setValue(int position, int value);

  ui::System* system_;
  int32_t* result_;
  int mainPage_ = -1;
  int readPage_ = -1;
  int keypad_ = -1;
  int display_ = -1;
};

}  // namespace zalvern::game

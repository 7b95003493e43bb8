#pragma once
// HighScoreScreen: the four score tables (screen 36). The table element of
// its page draws the table of the instance's variant; left and right flip
// through the four. Opened by the scenario after a timed run, the screen shows
// a message, takes no input and closes itself after ten seconds.

#include <cstdint>
#include <functional>

#include "game/ui/sneak.h"
#include "game/ui/ui_records.h"

namespace zalvern::game {

class HighScoreScreen {
 public:
  static constexpr uint32_t kPageId = 0x4E22F0;
  static constexpr uint32_t kInputKey = 0x4ADA80;
  static constexpr int kTableCount = 4;
  static constexpr int kTimedCloseMs = 10000;

  HighScoreScreen(ui::System& system, Sneak::Host& host);
  HighScoreScreen(HighScoreScreen const&) = delete;
  HighScoreScreen& operator=(HighScoreScreen const&) = delete;

  // Enters the page for the instance's variant (set by the opener): -1 and 0
  // browse from a table, 1-3 show a table after a run and close by timer.
  // onClose, when set, is called at once for those. Answers the variant.
  int open(ui::Instance& instance, int argument, std::function<void()> const& onClose);

  int page() const { return page_; }

 private:
  ui::System* ui_;
  Sneak::Host* host_;
  int page_ = -1;
};

}  // namespace zalvern::game

#pragma once
// Keeps actions held while the pause menu opens or closes from acting: when
// the game's pause counter or its paused state changes, every action down at
// that moment is suppressed until it is released. So the press that resumes
// the game neither reaches the player nor ends a picture under the menu.

#include <cstdint>

namespace zalvern::debug {

class ActionSuppression {
 public:
  // Takes this step's pause counter, whether the game is paused, and the
  // actions down now; returns the suppressed set, which only ever shrinks
  // between changes.
  uint32_t update(int pauseCounter, bool paused, uint32_t down) {
    if (pauseCounter != seenCounter_ || paused != seenPaused_) {
      seenCounter_ = pauseCounter;
      seenPaused_ = paused;
      suppressed_ = down;
    }
    suppressed_ &= down;
    return suppressed_;
  }
  uint32_t suppressed() const { return suppressed_; }

 private:
  int seenCounter_ = 0;
  bool seenPaused_ = false;
  uint32_t suppressed_ = 0;
};

}  // namespace zalvern::debug

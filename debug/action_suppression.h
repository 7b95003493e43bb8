#pragma once
// Keeps actions held while the pause menu opens or closes from acting: when
// the game's pause counter changes, every action down at that moment is
// suppressed until it is released.

#include <cstdint>

namespace zalvern::debug {

class ActionSuppression {
 public:
  // Takes this step's pause counter and the actions down now; returns the
  // suppressed set, which only ever shrinks between counter changes.
  uint32_t update(int pauseCounter, uint32_t down) {
    if (pauseCounter != seenCounter_) {
      seenCounter_ = pauseCounter;
      suppressed_ = down;
    }
    suppressed_ &= down;
    return suppressed_;
  }
  uint32_t suppressed() const { return suppressed_; }

 private:
  int seenCounter_ = 0;
  uint32_t suppressed_ = 0;
};

}  // namespace zalvern::debug

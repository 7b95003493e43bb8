#pragma once
// The session's own random stream for its screen noise and the fade noise:
// a linear congruential generator that is neither the scenario's stream nor
// recorded or replayed. Callers may name their call site; the key is ignored.

#include <cstdint>

namespace zalvern::game {

class NoiseRandomStream {
 public:
  // A value from 0 to 32767.
  int next(uint32_t /*callerKey*/ = 0) {
    seed_ = seed_ * 214013u + 2531011u;
    return static_cast<int>((seed_ >> 16) & 0x7FFFu);
  }

  uint32_t seed() const { return seed_; }

 private:
  uint32_t seed_ = 1;
};

}  // namespace zalvern::game

#pragma once
// KeyLatch: the keys pressed since the keyboard was last read. The game reads
// the keyboard's state once a step; a key pressed and let go between two
// steps is up again by the time the step looks. Each key-down event is kept
// here until a read has taken it, so every press is seen down by at least
// one read.

#include <bitset>
#include <cstdint>

namespace zalvern {

class KeyLatch {
 public:
  static constexpr uint32_t kScancodes = 512;

  // A key-down event of this scancode; others are ignored.
  void press(uint32_t scancode);
  // Whether a read sees the key down: down now, or pressed since the last take.
  bool seen(uint32_t scancode, bool downNow) const { return downNow || pressedSince(scancode); }
  bool pressedSince(uint32_t scancode) const { return scancode < kScancodes && pressed_.test(scancode); }
  // A read is over: the presses it saw are forgotten.
  void take() { pressed_.reset(); }

 private:
  std::bitset<kScancodes> pressed_;
};

}  // namespace zalvern

/*
 * Keeps each key press as one bit; scancodes from 512 up are dropped.
 */
#include "platform/key_latch.h"

namespace zalvern {

void KeyLatch::press(uint32_t scancode) {
  if (scancode < kScancodes) pressed_.set(scancode);
}

}  // namespace zalvern

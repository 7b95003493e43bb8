#pragma once
// InputMap: SDL's keyboard and gamepad in the terms of the game's controls.
// Keys are DirectInput key codes (one byte); the gamepad is read into a
// PadState. At most one gamepad is open at a time; it may come and go at any
// moment, and each poll notices.

#include <cstdint>
#include <span>

#include "platform/key_latch.h"
#include "platform/pad_state.h"

namespace zalvern {

class InputMap {
 public:
  struct KeyRow {
    uint8_t code;       // DirectInput key code
    uint32_t scancode;  // SDL scancode of the same physical key
  };

  // The 105 keys that have a scancode, in order of their key codes.
  static std::span<KeyRow const> keyTable();

  // Clears `keys` and sets byte `code` to 1 for every key of the table that is down.
  static void readKeyboard(std::span<uint8_t, 256> keys);
  // The same, each key the latch holds a press of set too.
  static void readKeyboard(std::span<uint8_t, 256> keys, KeyLatch const& latch);
  // The scancode of a game key code; 0 when the code has none.
  static int scancodeOf(int code);
  // Whether the key with this game key code is down now.
  static bool keyDown(int code);
  // Whether it is down now or the latch holds a press of it.
  static bool keyDown(int code, KeyLatch const& latch);

  // Reads the open gamepad (opening the first one SDL knows when none is
  // open, closing one that is gone); all zero without a gamepad.
  static PadState pollGamepad(int deadZone);
};

}  // namespace zalvern

#pragma once
// The control of one character by its control file: which move group runs and
// whether input may drive it. Only the state that the scenario side reads and
// sets lives here for now.

#include <cstdint>

namespace zalvern::game {

class CharacterControl {
 public:
  enum Flag : uint32_t { kInputDisabled = 0x01, kInputHeld = 0x80 };

  virtual ~CharacterControl() = default;

  // Holds the input (bit 0x80) or releases it.
  virtual void setInputHeld(bool held) {
    if (held) flags |= kInputHeld;
    else flags &= ~static_cast<uint32_t>(kInputHeld);
  }
  // Clears (true) or sets (false) the input-disabled bit, which stops
  // input-driven move changes.
  virtual void setInputEnabled(bool enabled) {
    if (enabled) flags &= ~static_cast<uint32_t>(kInputDisabled);
    else flags |= kInputDisabled;
  }

  uint32_t flags = 0;
  // Index of the move group the control runs; -1 none.
  int32_t currentMoveGroup = -1;
};

}  // namespace zalvern::game

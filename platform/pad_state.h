#pragma once
// The gamepad state of one poll, in the layout of the first engine's joystick
// state: stick axes scaled to -1000..1000 and one byte per button (128 down).

#include <array>
#include <cstdint>

namespace zalvern {

struct PadState {
  int32_t x = 0;  // left stick, -1000 (left) .. 1000 (right), 0 inside the dead zone
  int32_t y = 0;  // left stick, -1000 (up) .. 1000 (down), 0 inside the dead zone
  std::array<uint8_t, 32> buttons{};
  int32_t rightX = 0;  // raw right stick axes, -32768 .. 32767
  int32_t rightY = 0;
};

// Button bytes of the state.
inline constexpr int kPadSouth = 0;
inline constexpr int kPadStart = 7;
inline constexpr int kPadLeftTrigger = 10;
inline constexpr int kPadRightTrigger = 11;
inline constexpr uint8_t kPadButtonDown = 128;

}  // namespace zalvern

#pragma once
// FrameInput: the per-step input queries over a PadState: the action bits of
// the game's input mask, the first pressed input for the options screen's key
// binding, the stick dead zone and the right-stick mouse look.

#include <array>
#include <cstdint>
#include <utility>

#include "platform/pad_state.h"

namespace zalvern {

// The 14 joystick binding codes of one control set. A code is a byte offset
// into the first engine's joystick state: 0 none, 1..3 bytes of x, 4..7 bytes
// of y, 48..79 button bytes.
using PadBindings = std::array<int32_t, 14>;

struct FrameInput {
  static constexpr int kActionCount = 14;

  // 14000 - s x 120 for a stick sensitivity s clamped to 0..100.
  static int deadZone(int sensitivity);
  // 2 ^ ((s - 50) / 25) for s clamped to 0..100.
  static float lookGain(int sensitivity);

  // `buttonBits` bit i sets button byte i; triggers above 0x3FFF set bytes 10 and 11.
  static PadState makePadState(int leftX, int leftY, bool dpadLeft, bool dpadRight, bool dpadUp,
                               bool dpadDown, uint32_t buttonBits, int leftTrigger, int rightTrigger,
                               int deadZone);

  // Whether a joystick binding code reads as down (byte tests, not sign tests).
  static bool bindingDown(PadState const& pad, int32_t code);
  static bool anyPadButton(PadState const& pad);
  // The binding code of the first input pressed: a button 0..11 (48 + i), else
  // the left stick (0 along x, 4 along y).
  static bool firstPadButton(PadState const& pad, int& code);

  // Stick directions give actions 0..3; the bindings give actions 4..13.
  static uint32_t padActions(PadState const& pad, PadBindings const& bindings);
  // The same while the right stick aims: the stick's x turns into actions 10
  // and 11, and only y and button bindings count.
  static uint32_t padActionsAiming(PadState const& pad, PadBindings const& bindings);

  // Mouse-look deltas (dx, dy) from the raw right stick.
  static std::pair<float, float> mouseLook(int32_t rightX, int32_t rightY, float gain);
};

}  // namespace zalvern

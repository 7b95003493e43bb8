/*
 * Turns raw gamepad readings into a PadState and derives actions, binding codes and look deltas
 * from it, keeping no state between calls. makePadState() sets the terms the queries rely on:
 * stick axes run from -1000 to 1000 and are 0 at rest, and a button counts as down by bit 0x80 of
 * its byte. The right stick takes a separate path, since mouseLook() works on raw values with a
 * dead zone of its own.
 */
#include "platform/frame_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zalvern {
namespace {

constexpr int kTriggerDown = 0x3FFF;

// Values past the dead zone are not stretched to start from 0: with a dead zone of 8000, 7999
// gives 0 and 8000 gives 244. The clamp bounds the result.
int32_t stickAxis(int value, int deadZone) {
  if (std::abs(value) < deadZone) return 0;
  return std::clamp(value * 1000 / 32767, -1000, 1000);
}

// Tests the top bit of one byte, counted from the lowest. -1000 is 0xFFFFFC18, so bytes 1 to 3
// pass and byte 0 (0x18) does not; 1000 is 0x000003E8, where only byte 0 passes.
bool byteBit7(int32_t value, int byteIndex) {
  return ((static_cast<uint32_t>(value) >> (8 * byteIndex)) & 0x80u) != 0;
}

}  // namespace

// Sensitivity 0 gives 14000, 50 gives 8000 and 100 gives 2000.
int FrameInput::deadZone(int sensitivity) { return 14000 - std::clamp(sensitivity, 0, 100) * 120; }

// Sensitivity 0 gives a gain of 0.25, 50 gives 1 and 100 gives 4.
float FrameInput::lookGain(int sensitivity) {
  return std::exp2(static_cast<float>(std::clamp(sensitivity, 0, 100) - 50) / 25.0f);
}

PadState FrameInput::makePadState(int leftX, int leftY, bool dpadLeft, bool dpadRight, bool dpadUp,
                                  bool dpadDown, uint32_t buttonBits, int leftTrigger, int rightTrigger,
                                  int deadZone) {
  PadState pad;
  pad.x = stickAxis(leftX, deadZone);
  pad.y = stickAxis(leftY, deadZone);
  // The d-pad overrides the stick at full deflection; opposite directions held together cancel out
  // and leave the stick's value.
  if (dpadLeft != dpadRight) pad.x = dpadLeft ? -1000 : 1000;
  if (dpadUp != dpadDown) pad.y = dpadUp ? -1000 : 1000;
  for (int i = 0; i < 32; ++i) {
    if ((buttonBits >> i) & 1u) pad.buttons[i] = kPadButtonDown;
  }
  if (leftTrigger > kTriggerDown) pad.buttons[kPadLeftTrigger] = kPadButtonDown;
  if (rightTrigger > kTriggerDown) pad.buttons[kPadRightTrigger] = kPadButtonDown;
  return pad;
}

bool FrameInput::bindingDown(PadState const& pad, int32_t code) {
  if (code >= 1 && code <= 3) return byteBit7(pad.x, code);
  // Codes 5 to 7 are down for a negative y, but code 4 looks at the low byte, which is set for y =
  // 1000 and clear for y = -1000.
  if (code >= 4 && code <= 7) return byteBit7(pad.y, code - 4);
  if (code >= 48 && code <= 79) return (pad.buttons[code - 48] & 0x80u) != 0;
  return false;
}

bool FrameInput::anyPadButton(PadState const& pad) {
  return std::any_of(pad.buttons.begin(), pad.buttons.end(), [](uint8_t b) { return (b & 0x80u) != 0; });
}

bool FrameInput::firstPadButton(PadState const& pad, int& code) {
  for (int i = 0; i < 12; ++i) {
    if (pad.buttons[i] & 0x80u) {
      code = 48 + i;
      return true;
    }
  }
  if (pad.x != 0 || pad.y != 0) {
    // Equal deflections count as y: x = 500 with y = -500 gives 4.
    code = std::abs(pad.x) > std::abs(pad.y) ? 0 : 4;
    return true;
  }
  return false;
}

uint32_t FrameInput::padActions(PadState const& pad, PadBindings const& bindings) {
  uint32_t mask = 0;
  if (pad.x < 0) mask |= 1u << 0;
  if (pad.x > 0) mask |= 1u << 1;
  if (pad.y < 0) mask |= 1u << 2;
  if (pad.y > 0) mask |= 1u << 3;
  for (int i = 4; i < kActionCount; ++i) {
    if (bindingDown(pad, bindings[i])) mask |= 1u << i;
  }
  return mask;
}

uint32_t FrameInput::padActionsAiming(PadState const& pad, PadBindings const& bindings) {
  uint32_t mask = 0;
  if (pad.y < 0) mask |= 1u << 2;
  if (pad.y > 0) mask |= 1u << 3;
  for (int i = 4; i < kActionCount; ++i) {
    int32_t const code = bindings[i];
    // Codes 1 to 3 are left out because x already drives actions 10 and 11 here, and would
    // otherwise trigger a second action.
    bool const counts = (code >= 4 && code <= 7) || (code >= 48 && code <= 79);
    if (counts && bindingDown(pad, code)) mask |= 1u << i;
  }
  if (pad.x < 0) mask |= 1u << 10;
  if (pad.x > 0) mask |= 1u << 11;
  return mask;
}

std::pair<float, float> FrameInput::mouseLook(int32_t rightX, int32_t rightY, float gain) {
  float const fx = static_cast<float>(rightX);
  float const fy = static_cast<float>(rightY);
  float const m = std::sqrt(fx * fx + fy * fy);
  if (m < 8000.0f) return {0.0f, 0.0f};
  // The distance past 8000 is scaled to 0..1 and squared for fine control near the centre; the cap
  // keeps diagonals from going faster. With gain 1, a rightX of 32767 alone gives dx = 20, and
  // 20384, about halfway, gives about 5.
  float const g = std::min((m - 8000.0f) / 24767.0f, 1.0f);
  float const scale = g * g / m;
  return {fx * scale * 20.0f * gain, fy * scale * 15.0f * gain};
}

}  // namespace zalvern

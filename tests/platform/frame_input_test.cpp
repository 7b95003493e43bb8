/*
 * Pins down how raw stick, button and mouse numbers become game input, with no device and no SDL
 * set-up. A sensitivity gives the dead zone and the look gain; makePadState applies a dead zone to
 * the raw axes and merges the D-pad, buttons and triggers into a PadState. Bindings, action masks
 * and the search for a pressed button then read that state, which the tests fill by hand where
 * they need exact values. Mouse look is worked out separately from its own pair of axes.
 */
#include "platform/frame_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace zalvern {
namespace {

// The dead zone falls by 120 for each step of sensitivity, 14000 - 120 * 75 = 5000, and the gain
// doubles every 25 steps. Values outside 0 to 100 count as the nearest end.
TEST(FrameInputTest, DeadZoneAndLookGainFollowTheSensitivity) {
  struct Case {
    int sensitivity;
    int deadZone;
    float gain;
  };
  for (Case c : std::vector<Case>{{50, 8000, 1.0f},
                                  {0, 14000, 0.25f},
                                  {100, 2000, 4.0f},
                                  {75, 5000, 2.0f},
                                  {-20, 14000, 0.25f},
                                  {250, 2000, 4.0f}}) {
    SCOPED_TRACE(c.sensitivity);
    EXPECT_EQ(FrameInput::deadZone(c.sensitivity), c.deadZone);
    EXPECT_FLOAT_EQ(FrameInput::lookGain(c.sensitivity), c.gain);
  }
}

// A raw value at the dead zone already counts, and it is scaled from zero, not from the edge: 8000
// * 1000 / 32767 = 244 after truncation. The output therefore jumps from 0 to 244.
TEST(FrameInputTest, StickAxesAndDeadZone) {
  struct Case {
    int raw;
    int32_t scaled;
  };
  for (Case c : std::vector<Case>{{7999, 0},
                                  {-7999, 0},
                                  {8000, 244},
                                  {-8000, -244},
                                  {32767, 1000},
                                  {-32768, -1000},
                                  {16384, 500}}) {
    SCOPED_TRACE(c.raw);
    PadState const pad = FrameInput::makePadState(c.raw, c.raw, false, false, false, false, 0, 0, 0, 8000);
    EXPECT_EQ(pad.x, c.scaled);
    EXPECT_EQ(pad.y, c.scaled);
  }
}

// The stick stands at 500 and -500 throughout. One D-pad side replaces it with a full 1000, while
// two opposite sides cancel out and the stick shows through.
TEST(FrameInputTest, DpadOverridesTheStickOnlyWhenOneSideIsDown) {
  auto make = [](bool l, bool r, bool u, bool d) {
    return FrameInput::makePadState(16384, -16384, l, r, u, d, 0, 0, 0, 8000);
  };
  EXPECT_EQ(make(true, false, false, false).x, -1000);
  EXPECT_EQ(make(false, true, false, false).x, 1000);
  EXPECT_EQ(make(true, true, false, false).x, 500);
  EXPECT_EQ(make(false, false, true, false).y, -1000);
  EXPECT_EQ(make(false, false, false, true).y, 1000);
  EXPECT_EQ(make(false, false, true, true).y, -500);
}

// The mask sets bits 0, 9 and 31. The triggers become buttons 10 and 11 from 0x4000 on; 0x3FFF is
// still too little.
TEST(FrameInputTest, ButtonsAndTriggers) {
  PadState pad = FrameInput::makePadState(0, 0, false, false, false, false, 0x80000201u, 0x4000, 0x4000, 8000);
  std::array<uint8_t, 32> expected{};
  expected[0] = expected[9] = expected[10] = expected[11] = expected[31] = 128;
  EXPECT_EQ(pad.buttons, expected);
  EXPECT_TRUE(FrameInput::anyPadButton(pad));

  pad = FrameInput::makePadState(0, 0, false, false, false, false, 0, 0x3FFF, -32768, 8000);
  EXPECT_FALSE(FrameInput::anyPadButton(pad));
}

// A code picks one byte of the state and asks for its top bit: 0 to 3 are the bytes of x, lowest
// first, 4 to 7 those of y, and 48 to 79 the buttons. For x = -1000, or 0xFFFFFC18, bytes 1 and 3
// have the bit set.
TEST(FrameInputTest, BindingCodesAreByteTests) {
  PadState left;
  left.x = -1000;
  PadState right;
  right.x = 1000;
  PadState down;
  down.y = 200;  // 0xC8: byte 0 has bit 7 set although y is positive
  PadState up;
  up.y = -1000;
  PadState button9;
  button9.buttons[9] = 128;

  struct Case {
    char const* name;
    PadState const& pad;
    int32_t code;
    bool down;
  };
  std::vector<Case> const cases = {
      {"code 0 is no binding", left, 0, false},
      {"code 1 while left", left, 1, true},
      {"code 1 while right", right, 1, false},
      {"code 3 while left", left, 3, true},
      {"code 4 (byte 0 of y) at y = 200", down, 4, true},
      {"code 5 at y = 200", down, 5, false},
      {"code 7 while up", up, 7, true},
      {"code 57 (button 9)", button9, 57, true},
      {"code 48 (button 0)", button9, 48, false},
      {"code 8 is never down", left, 8, false},
      {"code 80 is never down", button9, 80, false},
      {"negative codes are never down", button9, -1, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FrameInput::bindingDown(c.pad, c.code), c.down);
  }
}

TEST(FrameInputTest, PadActions) {
  PadBindings bindings{};
  bindings[4] = 48;   // button 0
  bindings[5] = 1;    // stick left, through x's byte 1
  bindings[6] = 7;    // stick up, through y's byte 3
  bindings[10] = 59;  // right trigger
  bindings[13] = 79;  // button 31

  PadState pad;
  pad.x = -300;
  pad.y = -1000;
  pad.buttons[0] = 128;
  pad.buttons[11] = 128;
  // The index of a binding is the number of its action bit. Bits 4, 5, 6 and 10 come from the
  // bindings, bits 0 and 2 straight from the stick's left and up.
  EXPECT_EQ(FrameInput::padActions(pad, bindings), 0b0000'0100'0111'0101u);
  // Aiming: x bindings do not count, x gives action 10 (left) instead.
  EXPECT_EQ(FrameInput::padActionsAiming(pad, bindings), 0b0000'0100'0101'0100u);

  // No binding matches now, so what remains is the stick itself: right and down give bits 1 and 3,
  // and while aiming right moves to bit 11.
  pad.x = 500;
  pad.y = 300;
  pad.buttons = {};
  EXPECT_EQ(FrameInput::padActions(pad, bindings), 0b1010u);
  EXPECT_EQ(FrameInput::padActionsAiming(pad, bindings), 0b1000'0000'1000u);

  EXPECT_EQ(FrameInput::padActions(PadState{}, bindings), 0u);
  EXPECT_EQ(FrameInput::padActionsAiming(PadState{}, bindings), 0u);
}

// Buttons are searched from the lowest index, so 3 wins over 11 and gives 48 + 3 = 51. A stick
// gives the first code of its axis, 0 for x and 4 for y, with y winning once it is far enough: 500
// is too little, 600 is enough.
TEST(FrameInputTest, FirstPadButtonForKeyBinding) {
  int code = -1;
  EXPECT_FALSE(FrameInput::firstPadButton(PadState{}, code));

  PadState pad;
  pad.buttons[12] = 128;  // beyond the twelve that count
  EXPECT_FALSE(FrameInput::firstPadButton(pad, code));
  pad.buttons[11] = 128;
  pad.buttons[3] = 128;
  ASSERT_TRUE(FrameInput::firstPadButton(pad, code));
  EXPECT_EQ(code, 51);

  PadState stick;
  stick.x = -600;
  stick.y = 500;
  ASSERT_TRUE(FrameInput::firstPadButton(stick, code));
  EXPECT_EQ(code, 0);
  stick.y = 600;
  ASSERT_TRUE(FrameInput::firstPadButton(stick, code));
  EXPECT_EQ(code, 4);
}

TEST(FrameInputTest, MouseLook) {
  struct Case {
    int32_t rx, ry;
    float gain;
    float dx, dy;
  };
  // The share of the way from a dead zone of 8000 to full deflection: (20000 - 8000) / (32767 -
  // 8000). It is squared, then scaled by 20 across or 15 down and by the gain, so 20000 gives
  // 0.2348 * 20 = 4.69. The dead zone goes by the length of both axes, and (5000, 6000) is 7810
  // long. A length beyond 32767 counts as full.
  float const g = 12000.0f / 24767.0f;
  for (Case c : std::vector<Case>{{20000, 0, 1.0f, 20000 * (g * g / 20000) * 20, 0.0f},
                                  {0, -20000, 2.0f, 0.0f, -20000 * (g * g / 20000) * 15 * 2},
                                  {5000, 6000, 1.0f, 0.0f, 0.0f},
                                  {32767, 32767, 1.0f, 32767 / 46339.4f * 20, 32767 / 46339.4f * 15}}) {
    SCOPED_TRACE(c.rx);
    auto const [dx, dy] = FrameInput::mouseLook(c.rx, c.ry, c.gain);
    EXPECT_NEAR(dx, c.dx, 1e-3f);
    EXPECT_NEAR(dy, c.dy, 1e-3f);
  }
  EXPECT_NEAR(FrameInput::mouseLook(20000, 0, 1.0f).first, 4.69f, 0.01f);
}

}  // namespace
}  // namespace zalvern

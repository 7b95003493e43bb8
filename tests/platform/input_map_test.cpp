/*
 * Checks the fixed table from DirectInput key codes to SDL scancodes and the polling of a gamepad.
 * The keyboard tests compare the table row by row with a second list kept here and look at codes
 * that have no key. The gamepad tests drive a virtual device through SDL and read it back with
 * pollGamepad, which remembers the connected pad from one call to the next. That memory is why a
 * pad has to be unplugged and polled once more before SDL shuts down.
 */
#include "platform/input_map.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/frame_input.h"
#include "tests/platform/virtual_pad.h"
#include "tests/support/log_capture.h"

namespace zalvern {
namespace {

// How many logged lines equal `text` exactly, at any level.
size_t linesEqual(testing::LogCapture const& log, std::string_view text) {
  // The whole line has to match, so a line about a disconnected pad does not count as one about a
  // connected pad.
  size_t n = 0;
  for (auto const& line : log.lines()) n += line.text == text ? 1 : 0;
  return n;
}

// One expected row, typed separately from the table under test so that a slip in either list shows
// up as a difference.
struct Key {
  int code;
  SDL_Scancode scancode;
};

// DirectInput key codes and the SDL scancode of the same physical key.
std::vector<Key> const kExpectedKeys = {
    {0x01, SDL_SCANCODE_ESCAPE},       {0x02, SDL_SCANCODE_1},           {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},            {0x05, SDL_SCANCODE_4},           {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},            {0x08, SDL_SCANCODE_7},           {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},            {0x0B, SDL_SCANCODE_0},           {0x0C, SDL_SCANCODE_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS},       {0x0E, SDL_SCANCODE_BACKSPACE},   {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q},            {0x11, SDL_SCANCODE_W},           {0x12, SDL_SCANCODE_E},
    {0x13, SDL_SCANCODE_R},            {0x14, SDL_SCANCODE_T},           {0x15, SDL_SCANCODE_Y},
    {0x16, SDL_SCANCODE_U},            {0x17, SDL_SCANCODE_I},           {0x18, SDL_SCANCODE_O},
    {0x19, SDL_SCANCODE_P},            {0x1A, SDL_SCANCODE_LEFTBRACKET}, {0x1B, SDL_SCANCODE_RIGHTBRACKET},
    {0x1C, SDL_SCANCODE_RETURN},       {0x1D, SDL_SCANCODE_LCTRL},       {0x1E, SDL_SCANCODE_A},
    {0x1F, SDL_SCANCODE_S},            {0x20, SDL_SCANCODE_D},           {0x21, SDL_SCANCODE_F},
    {0x22, SDL_SCANCODE_G},            {0x23, SDL_SCANCODE_H},           {0x24, SDL_SCANCODE_J},
    {0x25, SDL_SCANCODE_K},            {0x26, SDL_SCANCODE_L},           {0x27, SDL_SCANCODE_SEMICOLON},
    {0x28, SDL_SCANCODE_APOSTROPHE},   {0x29, SDL_SCANCODE_GRAVE},       {0x2A, SDL_SCANCODE_LSHIFT},
    {0x2B, SDL_SCANCODE_BACKSLASH},    {0x2C, SDL_SCANCODE_Z},           {0x2D, SDL_SCANCODE_X},
    {0x2E, SDL_SCANCODE_C},            {0x2F, SDL_SCANCODE_V},           {0x30, SDL_SCANCODE_B},
    {0x31, SDL_SCANCODE_N},            {0x32, SDL_SCANCODE_M},           {0x33, SDL_SCANCODE_COMMA},
    {0x34, SDL_SCANCODE_PERIOD},       {0x35, SDL_SCANCODE_SLASH},       {0x36, SDL_SCANCODE_RSHIFT},
    {0x37, SDL_SCANCODE_KP_MULTIPLY},  {0x38, SDL_SCANCODE_LALT},        {0x39, SDL_SCANCODE_SPACE},
    {0x3A, SDL_SCANCODE_CAPSLOCK},     {0x3B, SDL_SCANCODE_F1},          {0x3C, SDL_SCANCODE_F2},
    {0x3D, SDL_SCANCODE_F3},           {0x3E, SDL_SCANCODE_F4},          {0x3F, SDL_SCANCODE_F5},
    {0x40, SDL_SCANCODE_F6},           {0x41, SDL_SCANCODE_F7},          {0x42, SDL_SCANCODE_F8},
    {0x43, SDL_SCANCODE_F9},           {0x44, SDL_SCANCODE_F10},         {0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x46, SDL_SCANCODE_SCROLLLOCK},   {0x47, SDL_SCANCODE_KP_7},        {0x48, SDL_SCANCODE_KP_8},
    {0x49, SDL_SCANCODE_KP_9},         {0x4A, SDL_SCANCODE_KP_MINUS},    {0x4B, SDL_SCANCODE_KP_4},
    {0x4C, SDL_SCANCODE_KP_5},         {0x4D, SDL_SCANCODE_KP_6},        {0x4E, SDL_SCANCODE_KP_PLUS},
    {0x4F, SDL_SCANCODE_KP_1},         {0x50, SDL_SCANCODE_KP_2},        {0x51, SDL_SCANCODE_KP_3},
    {0x52, SDL_SCANCODE_KP_0},         {0x53, SDL_SCANCODE_KP_PERIOD},   {0x56, SDL_SCANCODE_NONUSBACKSLASH},
    {0x57, SDL_SCANCODE_F11},          {0x58, SDL_SCANCODE_F12},         {0x9C, SDL_SCANCODE_KP_ENTER},
    {0x9D, SDL_SCANCODE_RCTRL},        {0xB5, SDL_SCANCODE_KP_DIVIDE},   {0xB7, SDL_SCANCODE_PRINTSCREEN},
    {0xB8, SDL_SCANCODE_RALT},         {0xC5, SDL_SCANCODE_PAUSE},       {0xC7, SDL_SCANCODE_HOME},
    {0xC8, SDL_SCANCODE_UP},           {0xC9, SDL_SCANCODE_PAGEUP},      {0xCB, SDL_SCANCODE_LEFT},
    {0xCD, SDL_SCANCODE_RIGHT},        {0xCF, SDL_SCANCODE_END},         {0xD0, SDL_SCANCODE_DOWN},
    {0xD1, SDL_SCANCODE_PAGEDOWN},     {0xD2, SDL_SCANCODE_INSERT},      {0xD3, SDL_SCANCODE_DELETE},
    {0xDB, SDL_SCANCODE_LGUI},         {0xDC, SDL_SCANCODE_RGUI},        {0xDD, SDL_SCANCODE_APPLICATION},
};

TEST(InputMapTest, KeyTableRows) {
  ASSERT_EQ(kExpectedKeys.size(), 105u);
  auto const table = InputMap::keyTable();
  // The sizes must agree before the loop uses one index for both lists. The rows are compared in
  // place, so their order is part of the check as well.
  ASSERT_EQ(table.size(), kExpectedKeys.size());
  std::set<uint32_t> scancodes;
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(kExpectedKeys[i].code);
    EXPECT_EQ(table[i].code, kExpectedKeys[i].code);
    EXPECT_EQ(table[i].scancode, static_cast<uint32_t>(kExpectedKeys[i].scancode));
    EXPECT_EQ(InputMap::scancodeOf(kExpectedKeys[i].code), kExpectedKeys[i].scancode);
    // A set keeps equal scancodes once, so a smaller set at the end reveals a key that two codes
    // share.
    scancodes.insert(table[i].scancode);
  }
  EXPECT_EQ(scancodes.size(), table.size()) << "two key codes share a physical key";
}

// Goes through the whole byte range and expects 0, SDL's unknown scancode, for the 256 - 105 = 151
// codes that the list leaves out.
TEST(InputMapTest, CodesWithoutAKey) {
  std::set<int> mapped;
  for (auto const& key : kExpectedKeys) mapped.insert(key.code);
  int unmapped = 0;
  for (int code = 0; code < 256; ++code) {
    if (mapped.count(code) == 0) {
      EXPECT_EQ(InputMap::scancodeOf(code), 0) << code;
      ++unmapped;
    }
  }
  EXPECT_EQ(unmapped, 256 - 105);
  EXPECT_EQ(InputMap::scancodeOf(0x54), 0);
  // Codes outside a byte must also give 0, and a code without a key never counts as held down.
  EXPECT_EQ(InputMap::scancodeOf(-1), 0);
  EXPECT_EQ(InputMap::scancodeOf(0x154), 0);
  EXPECT_FALSE(InputMap::keyDown(0x54));
}

TEST(InputMapTest, ReadKeyboardClearsTheBufferWhenNothingIsDown) {
  std::array<uint8_t, 256> keys;
  // Starting from 7 shows that readKeyboard writes all 256 bytes and does not merely leave zeros
  // where they were.
  keys.fill(7);
  InputMap::readKeyboard(keys);
  for (uint8_t k : keys) EXPECT_EQ(k, 0);
}

// Runs without a pad and without any SDL set-up in the test; the caller still gets a usable state
// with centred sticks and no buttons.
TEST(InputMapTest, NoGamepadGivesAnAllZeroState) {
  PadState const pad = InputMap::pollGamepad(8000);
  EXPECT_EQ(pad.x, 0);
  EXPECT_EQ(pad.y, 0);
  EXPECT_FALSE(FrameInput::anyPadButton(pad));
  EXPECT_EQ(pad.rightX, 0);
}

// A virtual gamepad plugged in and out while the game polls.
class VirtualGamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hint is set before SDL_Init so that it already holds when the joystick drivers start.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
  }
  void TearDown() override {
    // Unplugging comes first because the poll after it can let go only of a pad that SDL reports
    // as gone.
    pad_.unplug();
    InputMap::pollGamepad(8000);  // forget the pad while SDL still runs
    SDL_Quit();
  }

  // ASSERT leaves just this helper, so a test goes on after a failed plug-in and its later checks
  // fail too.
  void plugIn() { ASSERT_TRUE(pad_.plugIn()) << SDL_GetError(); }
  void unplug() { pad_.unplug(); }
  void axis(SDL_GamepadAxis a, int16_t value) { pad_.axis(a, value); }
  void button(SDL_GamepadButton b, bool down) { pad_.button(b, down); }
  PadState poll(int deadZone = 8000) {
    // Values set on a virtual device reach SDL's gamepad state with this update, and so do
    // plugging in and out. Without it the poll would read the state from before the change.
    SDL_UpdateJoysticks();
    return InputMap::pollGamepad(deadZone);
  }

  testing::VirtualPad pad_;
};

// Follows one pad through its life: absent, connected, in use, unplugged and connected again. The
// log is captured from the start and keeps growing, so the expected line counts are totals for the
// whole test.
TEST_F(VirtualGamepadTest, ConnectsReadsAndDisconnects) {
  testing::LogCapture log;
  EXPECT_FALSE(FrameInput::anyPadButton(poll()));

  plugIn();
  PadState pad = poll();
  EXPECT_EQ(linesEqual(log, "Gamepad: Virtual pad"), 1u);
  EXPECT_FALSE(FrameInput::anyPadButton(pad));

  // The left stick goes through the dead zone and the scaling, 8000 to 244 and -32768 to -1000.
  // The right stick is passed on raw, as its -5 shows.
  axis(SDL_GAMEPAD_AXIS_LEFTX, 8000);
  axis(SDL_GAMEPAD_AXIS_LEFTY, -32768);
  axis(SDL_GAMEPAD_AXIS_RIGHTX, 20000);
  axis(SDL_GAMEPAD_AXIS_RIGHTY, -5);
  axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 0x4000);
  button(SDL_GAMEPAD_BUTTON_SOUTH, true);
  button(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, true);
  button(SDL_GAMEPAD_BUTTON_START, true);
  button(SDL_GAMEPAD_BUTTON_RIGHT_STICK, true);
  pad = poll();
  EXPECT_EQ(pad.x, 244);
  EXPECT_EQ(pad.y, -1000);
  EXPECT_EQ(pad.rightX, 20000);
  EXPECT_EQ(pad.rightY, -5);
  std::array<uint8_t, 32> expected{};
  // Four buttons and the left trigger are down. The positions are the game's own button numbers
  // and not SDL's: Start is 6 in SDL, and 6 stays clear here.
  expected[0] = expected[4] = expected[7] = expected[9] = expected[10] = 128;
  EXPECT_EQ(pad.buttons, expected);

  // The left stick still rests at 8000, inside a dead zone of 9000. The D-pad gives 1000 with
  // either dead zone, and once it is released the same stick reads 0.
  button(SDL_GAMEPAD_BUTTON_DPAD_RIGHT, true);
  EXPECT_EQ(poll().x, 1000);
  EXPECT_EQ(poll(9000).x, 1000) << "the D-pad ignores the dead zone";
  button(SDL_GAMEPAD_BUTTON_DPAD_RIGHT, false);
  EXPECT_EQ(poll(9000).x, 0);

  unplug();
  // The left stick was at its upper end when the pad vanished, so a y of 0 shows that no old
  // values are handed on.
  pad = poll();
  EXPECT_EQ(linesEqual(log, "Gamepad: disconnected Virtual pad"), 1u);
  EXPECT_FALSE(FrameInput::anyPadButton(pad));
  EXPECT_EQ(pad.y, 0);
  poll();
  EXPECT_EQ(linesEqual(log, "Gamepad: disconnected Virtual pad"), 1u) << "logged once";

  // The same pad is noticed anew after a disconnection, which makes this the second line of its
  // kind.
  plugIn();
  poll();
  EXPECT_EQ(linesEqual(log, "Gamepad: Virtual pad"), 2u);
}

}  // namespace
}  // namespace zalvern

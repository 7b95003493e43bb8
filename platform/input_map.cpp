/*
 * Reads SDL's keyboard and gamepad state and restates it as the key codes of a fixed table and as
 * a PadState. SDL refreshes both when its events are pumped, so that has to happen before these
 * calls for them to see new input. The keyboard methods go through the table each time and keep
 * nothing; the overloads with a KeyLatch also count the presses the latch reports. pollGamepad()
 * does keep state: the one open pad, shared by all callers, which it opens, replaces and closes by
 * itself.
 */
#include "platform/input_map.h"

#include <SDL3/SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>

#include "platform/frame_input.h"

namespace zalvern {
namespace {

// Pairs each key code with the SDL scancode of the same physical key, so the letters name
// positions on a US layout, whatever the user's layout prints there. Codes index a 256-entry array
// and must stay below 0x100 and unique. A second key of the same kind has 0x80 added: Enter is
// 0x1C and keypad Enter 0x9C. The array size must follow the number of rows, since too large a
// size would add empty rows without an error.
constexpr std::array<InputMap::KeyRow, 105> kKeys{{
    {0x01, SDL_SCANCODE_ESCAPE},
    {0x02, SDL_SCANCODE_1},
    {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},
    {0x05, SDL_SCANCODE_4},
    {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},
    {0x08, SDL_SCANCODE_7},
    {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},
    {0x0B, SDL_SCANCODE_0},
    {0x0C, SDL_SCANCODE_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS},
    {0x0E, SDL_SCANCODE_BACKSPACE},
    {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q},
    {0x11, SDL_SCANCODE_W},
    {0x12, SDL_SCANCODE_E},
    {0x13, SDL_SCANCODE_R},
    {0x14, SDL_SCANCODE_T},
    {0x15, SDL_SCANCODE_Y},
    {0x16, SDL_SCANCODE_U},
    {0x17, SDL_SCANCODE_I},
    {0x18, SDL_SCANCODE_O},
    {0x19, SDL_SCANCODE_P},
    {0x1A, SDL_SCANCODE_LEFTBRACKET},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET},
    {0x1C, SDL_SCANCODE_RETURN},
    {0x1D, SDL_SCANCODE_LCTRL},
    {0x1E, SDL_SCANCODE_A},
    {0x1F, SDL_SCANCODE_S},
    {0x20, SDL_SCANCODE_D},
    {0x21, SDL_SCANCODE_F},
    {0x22, SDL_SCANCODE_G},
    {0x23, SDL_SCANCODE_H},
    {0x24, SDL_SCANCODE_J},
    {0x25, SDL_SCANCODE_K},
    {0x26, SDL_SCANCODE_L},
    {0x27, SDL_SCANCODE_SEMICOLON},
    {0x28, SDL_SCANCODE_APOSTROPHE},
    {0x29, SDL_SCANCODE_GRAVE},
    {0x2A, SDL_SCANCODE_LSHIFT},
    {0x2B, SDL_SCANCODE_BACKSLASH},
    {0x2C, SDL_SCANCODE_Z},
    {0x2D, SDL_SCANCODE_X},
    {0x2E, SDL_SCANCODE_C},
    {0x2F, SDL_SCANCODE_V},
    {0x30, SDL_SCANCODE_B},
    {0x31, SDL_SCANCODE_N},
    {0x32, SDL_SCANCODE_M},
    {0x33, SDL_SCANCODE_COMMA},
    {0x34, SDL_SCANCODE_PERIOD},
    {0x35, SDL_SCANCODE_SLASH},
    {0x36, SDL_SCANCODE_RSHIFT},
    {0x37, SDL_SCANCODE_KP_MULTIPLY},
    {0x38, SDL_SCANCODE_LALT},
    {0x39, SDL_SCANCODE_SPACE},
    {0x3A, SDL_SCANCODE_CAPSLOCK},
    {0x3B, SDL_SCANCODE_F1},
    {0x3C, SDL_SCANCODE_F2},
    {0x3D, SDL_SCANCODE_F3},
    {0x3E, SDL_SCANCODE_F4},
    {0x3F, SDL_SCANCODE_F5},
    {0x40, SDL_SCANCODE_F6},
    {0x41, SDL_SCANCODE_F7},
    {0x42, SDL_SCANCODE_F8},
    {0x43, SDL_SCANCODE_F9},
    {0x44, SDL_SCANCODE_F10},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x46, SDL_SCANCODE_SCROLLLOCK},
    {0x47, SDL_SCANCODE_KP_7},
    {0x48, SDL_SCANCODE_KP_8},
    {0x49, SDL_SCANCODE_KP_9},
    {0x4A, SDL_SCANCODE_KP_MINUS},
    {0x4B, SDL_SCANCODE_KP_4},
    {0x4C, SDL_SCANCODE_KP_5},
    {0x4D, SDL_SCANCODE_KP_6},
    {0x4E, SDL_SCANCODE_KP_PLUS},
    {0x4F, SDL_SCANCODE_KP_1},
    {0x50, SDL_SCANCODE_KP_2},
    {0x51, SDL_SCANCODE_KP_3},
    {0x52, SDL_SCANCODE_KP_0},
    {0x53, SDL_SCANCODE_KP_PERIOD},
    {0x56, SDL_SCANCODE_NONUSBACKSLASH},
    {0x57, SDL_SCANCODE_F11},
    {0x58, SDL_SCANCODE_F12},
    {0x9C, SDL_SCANCODE_KP_ENTER},
    {0x9D, SDL_SCANCODE_RCTRL},
    {0xB5, SDL_SCANCODE_KP_DIVIDE},
    {0xB7, SDL_SCANCODE_PRINTSCREEN},
    {0xB8, SDL_SCANCODE_RALT},
    {0xC5, SDL_SCANCODE_PAUSE},
    {0xC7, SDL_SCANCODE_HOME},
    {0xC8, SDL_SCANCODE_UP},
    {0xC9, SDL_SCANCODE_PAGEUP},
    {0xCB, SDL_SCANCODE_LEFT},
    {0xCD, SDL_SCANCODE_RIGHT},
    {0xCF, SDL_SCANCODE_END},
    {0xD0, SDL_SCANCODE_DOWN},
    {0xD1, SDL_SCANCODE_PAGEDOWN},
    {0xD2, SDL_SCANCODE_INSERT},
    {0xD3, SDL_SCANCODE_DELETE},
    {0xDB, SDL_SCANCODE_LGUI},
    {0xDC, SDL_SCANCODE_RGUI},
    {0xDD, SDL_SCANCODE_APPLICATION},
}};

// The one gamepad that is open; SDL invalidates it on shutdown, which the
// next poll sees as a disconnection.
SDL_Gamepad* gPad = nullptr;

// Gives the log an empty string for a pad without a name, as the formatter does not accept a null
// pointer.
char const* nameOf(SDL_Gamepad* pad) {
  char const* name = SDL_GetGamepadName(pad);
  return name != nullptr ? name : "";
}

// Scancode 0 is SDL's unknown key and also what scancodeOf() returns for a code without a row, so
// it never reads as down. The count guards the end of SDL's array.
bool scancodeDown(bool const* state, int count, uint32_t scancode) {
  return state != nullptr && scancode != 0 && scancode < static_cast<uint32_t>(count) && state[scancode];
}

}  // namespace

std::span<InputMap::KeyRow const> InputMap::keyTable() { return kKeys; }

void InputMap::readKeyboard(std::span<uint8_t, 256> keys) {
  // Codes without a row in the table are cleared here and stay 0, whatever the array held before.
  std::fill(keys.begin(), keys.end(), uint8_t{0});
  int count = 0;
  bool const* state = SDL_GetKeyboardState(&count);
  for (KeyRow const& row : kKeys) {
    if (scancodeDown(state, count, row.scancode)) keys[row.code] = 1;
  }
}

void InputMap::readKeyboard(std::span<uint8_t, 256> keys, KeyLatch const& latch) {
  // Must come first, since it clears the array; the latch then only adds keys. A key pressed and
  // released between two reads can show up this way although SDL's current state has it up.
  readKeyboard(keys);
  for (KeyRow const& row : kKeys) {
    if (latch.pressedSince(row.scancode)) keys[row.code] = 1;
  }
}

// Searches the table row by row and returns 0 when no row has the code.
int InputMap::scancodeOf(int code) {
  for (KeyRow const& row : kKeys) {
    if (row.code == code) return static_cast<int>(row.scancode);
  }
  return 0;
}

bool InputMap::keyDown(int code) {
  int count = 0;
  bool const* state = SDL_GetKeyboardState(&count);
  return scancodeDown(state, count, static_cast<uint32_t>(scancodeOf(code)));
}

bool InputMap::keyDown(int code, KeyLatch const& latch) {
  int const scancode = scancodeOf(code);
  // A code without a row is refused before the latch is asked, so scancode 0 never reaches it.
  return scancode != 0 && latch.seen(static_cast<uint32_t>(scancode), keyDown(code));
}

PadState InputMap::pollGamepad(int deadZone) {
  // A lost pad is closed first and the call goes on to look for another, so a second connected pad
  // can take over within the same poll. Its name is logged before the close, which ends the
  // handle's life.
  if (gPad != nullptr && !SDL_GamepadConnected(gPad)) {
    spdlog::info("Gamepad: disconnected {}", nameOf(gPad));
    SDL_CloseGamepad(gPad);
    gPad = nullptr;
  }
  if (gPad == nullptr) {
    if (!SDL_HasGamepad()) return PadState{};
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    // Only the first pad SDL lists is tried; if it does not open, this poll reports a pad at rest
    // and the next one tries again.
    if (ids != nullptr && count > 0) gPad = SDL_OpenGamepad(ids[0]);
    SDL_free(ids);
    if (gPad == nullptr) return PadState{};
    spdlog::info("Gamepad: {}", nameOf(gPad));
  }

  // The order here fixes the binding codes: entry i becomes button byte i and code 48 + i, so
  // SOUTH is 48 and RIGHT_STICK is 57. Reordering the entries would change which button an
  // existing binding means.
  static constexpr SDL_GamepadButton kButtons[10] = {
      SDL_GAMEPAD_BUTTON_SOUTH,          SDL_GAMEPAD_BUTTON_EAST,       SDL_GAMEPAD_BUTTON_WEST,
      SDL_GAMEPAD_BUTTON_NORTH,          SDL_GAMEPAD_BUTTON_LEFT_SHOULDER,
      SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, SDL_GAMEPAD_BUTTON_BACK,       SDL_GAMEPAD_BUTTON_START,
      SDL_GAMEPAD_BUTTON_LEFT_STICK,     SDL_GAMEPAD_BUTTON_RIGHT_STICK};
  // Only bits 0 to 9 are filled; makePadState() sets the bytes for the two triggers from their
  // axes.
  uint32_t bits = 0;
  for (int i = 0; i < 10; ++i) {
    if (SDL_GetGamepadButton(gPad, kButtons[i])) bits |= 1u << i;
  }
  PadState pad = FrameInput::makePadState(
      SDL_GetGamepadAxis(gPad, SDL_GAMEPAD_AXIS_LEFTX), SDL_GetGamepadAxis(gPad, SDL_GAMEPAD_AXIS_LEFTY),
      SDL_GetGamepadButton(gPad, SDL_GAMEPAD_BUTTON_DPAD_LEFT),
      SDL_GetGamepadButton(gPad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT),
      SDL_GetGamepadButton(gPad, SDL_GAMEPAD_BUTTON_DPAD_UP),
      SDL_GetGamepadButton(gPad, SDL_GAMEPAD_BUTTON_DPAD_DOWN), bits,
      SDL_GetGamepadAxis(gPad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER),
      SDL_GetGamepadAxis(gPad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), deadZone);
  // The right stick is stored raw, without the left stick's dead zone or scaling, because
  // mouseLook() expects SDL's full range and applies its own threshold.
  pad.rightX = SDL_GetGamepadAxis(gPad, SDL_GAMEPAD_AXIS_RIGHTX);
  pad.rightY = SDL_GetGamepadAxis(gPad, SDL_GAMEPAD_AXIS_RIGHTY);
  return pad;
}

}  // namespace zalvern

#pragma once
// Key names: the text the options screen shows for a bound keyboard key,
// mouse button or gamepad control. Codes are the input scheme's scan codes,
// mouse button offsets (12-15) and gamepad state offsets; devices are 1
// keyboard, 2 gamepad, 3 mouse. A key that carries one character is shown
// as the character it carries on the player's keyboard layout: a layout
// table built in for six languages wins, else the context's own lookup, else
// the character the key carries on a US keyboard.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

namespace zalvern::game {

struct KeyNameContext {
  int32_t layout = 9;  // primary language id of the keyboard layout
  std::function<char(int scanCode)> keyChar;  // may be empty
};

// The characters one keyboard layout puts on twelve keys.
struct KeyboardLayout {
  int32_t language = 0;
  std::array<std::pair<char, uint8_t>, 12> keys{};  // (character, scan code)
};

// The built-in layouts: English, Italian, Spanish, Catalan, French, German.
std::span<KeyboardLayout const> keyboardLayouts();

std::string keyDisplayName(int device, unsigned code, KeyNameContext const& context);

}  // namespace zalvern::game

/*
 * Turns a device number and a key code into the text shown for that key. The lookup starts from a
 * fixed name table; one-letter keyboard names are then replaced by a character from the caller's
 * callback or, without one, from a built-in mapping. Last, the punctuation table of the context's
 * layout may override the result, so it has the final word. Gamepad and mouse names skip both
 * later steps. Everything here is constant data, so calls share no changing state and need no
 * order.
 */
#include "game/ui/key_names.h"

#include <string_view>

namespace zalvern::game {
namespace {

// Device 3, used by the mouse rows below, has no constant because no branch tests for it.
constexpr int kKeyboard = 1;
constexpr int kGamepad = 2;

// A row is identified by code and device together, since codes repeat across devices: 12 is "-" on
// device 1, "JoyPad RX" on device 2 and "Mouse Bt0" on device 3.
struct KeyName {
  uint32_t code;
  uint32_t device;
  char const* name;
};

// clang-format off
constexpr KeyName kKeyNames[] = {
    {0, 1, "Empty Key"}, {1, 1, "Esc"},
    {2, 1, "1"}, {3, 1, "2"}, {4, 1, "3"}, {5, 1, "4"}, {6, 1, "5"}, {7, 1, "6"}, {8, 1, "7"}, {9, 1, "8"},
    {10, 1, "9"}, {11, 1, "0"}, {12, 1, "-"}, {13, 1, "="}, {14, 1, "BackSpace"}, {15, 1, "Tab"},
    {16, 1, "Q"}, {17, 1, "W"}, {18, 1, "E"}, {19, 1, "R"}, {20, 1, "T"}, {21, 1, "Y"}, {22, 1, "U"},
    {23, 1, "I"}, {24, 1, "O"}, {25, 1, "P"}, {26, 1, "["}, {27, 1, "]"}, {28, 1, "Return"},
    {29, 1, "Left Control"}, {30, 1, "A"}, {31, 1, "S"}, {32, 1, "D"}, {33, 1, "F"}, {34, 1, "G"},
    {35, 1, "H"}, {36, 1, "J"}, {37, 1, "K"}, {38, 1, "L"}, {39, 1, "SemiColon"}, {40, 1, "Apostrophe"},
    {41, 1, "Grave"}, {42, 1, "left Shift"}, {43, 1, "BackSlash"}, {44, 1, "Z"}, {45, 1, "X"}, {46, 1, "C"},
    {47, 1, "V"}, {48, 1, "B"}, {49, 1, "N"}, {50, 1, "M"}, {51, 1, ","}, {52, 1, "Period"}, {53, 1, "/"},
    {54, 1, "Right Shift"}, {55, 1, "*"}, {56, 1, "Left Alt"}, {57, 1, "Space"}, {58, 1, "Capital"},
    {59, 1, "F1"}, {60, 1, "F2"}, {61, 1, "F3"}, {62, 1, "F4"}, {63, 1, "F5"}, {64, 1, "F6"}, {65, 1, "F7"},
    {66, 1, "F8"}, {67, 1, "F9"}, {68, 1, "F10"}, {69, 1, "NumLock"}, {70, 1, "Scroll"},
    {71, 1, "NumPad 7"}, {72, 1, "NumPad 8"}, {73, 1, "NumPad 9"}, {74, 1, "-"}, {75, 1, "NumPad 4"},
    {76, 1, "NumPad 5"}, {77, 1, "NumPad 6"}, {78, 1, "+"}, {79, 1, "NumPad 1"}, {80, 1, "NumPad 2"},
    {81, 1, "NumPad 3"}, {82, 1, "NumPad 0"}, {83, 1, "."}, {86, 1, "<"}, {87, 1, "F11"}, {88, 1, "F12"},
    {100, 1, "F13"}, {101, 1, "F14"}, {102, 1, "F15"}, {112, 1, "Kana"}, {121, 1, "Convert"},
    {123, 1, "NoConvert"}, {125, 1, "Yen"}, {141, 1, "="}, {144, 1, "^"}, {145, 1, "At"}, {146, 1, "Colon"},
    {147, 1, "_"}, {148, 1, "Kanji"}, {149, 1, "Stop"}, {150, 1, "Ax"}, {151, 1, "UnLabeled"},
    {156, 1, "Enter"}, {157, 1, "Right Control"}, {179, 1, ","}, {181, 1, "/"}, {183, 1, "SysRQ"},
    {184, 1, "Right Alt"}, {199, 1, "Home"}, {200, 1, "Up"}, {201, 1, "Page Up"}, {203, 1, "Left"},
    {205, 1, "Right"}, {207, 1, "End"}, {208, 1, "Down"}, {209, 1, "Page Down"}, {210, 1, "Insert"},
    {211, 1, "Delete"}, {219, 1, "Left Window"}, {220, 1, "Right Window"}, {221, 1, "AppMenu"},
    {12, 3, "Mouse Bt0"}, {13, 3, "Mouse Bt1"}, {14, 3, "Mouse Bt2"}, {15, 3, "Mouse Bt3"},
    {0, 2, "X"}, {4, 2, "Y"}, {8, 2, "Z"}, {12, 2, "JoyPad RX"}, {16, 2, "JoyPad RY"},
    {48, 2, "JoyPad Bt0"}, {49, 2, "JoyPad Bt1"}, {50, 2, "JoyPad Bt2"}, {51, 2, "JoyPad Bt3"},
    {52, 2, "JoyPad Bt4"}, {53, 2, "JoyPad Bt5"}, {54, 2, "JoyPad Bt6"}, {55, 2, "JoyPad Bt7"},
    {56, 2, "JoyPad Bt8"}, {57, 2, "JoyPad Bt9"},
};

// Codes here use the same numbering as the name table, only in hex: 0x0C is its row 12. Characters
// above 0x7F are single bytes, not UTF-8 sequences, so whoever displays them must use a matching
// single-byte encoding.
constexpr KeyboardLayout kLayouts[] = {
    {9, {{{'-', 0x0C}, {'=', 0x0D}, {'[', 0x1A}, {']', 0x1B}, {';', 0x27}, {'\'', 0x28}, {'#', 0x2B},
          {'\\', 0x56}, {',', 0x33}, {'.', 0x34}, {'/', 0x35}, {'`', 0x29}}}},
    {16, {{{'\'', 0x0C}, {'\xEC', 0x0D}, {'\xE8', 0x1A}, {'+', 0x1B}, {'\xF2', 0x27}, {'\xE0', 0x28},
           {'\xF9', 0x2B}, {'<', 0x56}, {',', 0x33}, {'.', 0x34}, {'-', 0x35}, {'\\', 0x29}}}},
    {10, {{{'\'', 0x0C}, {'\xA1', 0x0D}, {'`', 0x1A}, {'+', 0x1B}, {'\xD1', 0x27}, {'\xB4', 0x28},
           {'\xC7', 0x2B}, {'<', 0x56}, {',', 0x33}, {'.', 0x34}, {'-', 0x35}, {'\xBA', 0x29}}}},
    {3, {{{'\'', 0x0C}, {'\xA1', 0x0D}, {'`', 0x1A}, {'+', 0x1B}, {'\xD1', 0x27}, {'\xB4', 0x28},
          {'\xC7', 0x2B}, {'<', 0x56}, {',', 0x33}, {'.', 0x34}, {'-', 0x35}, {'\xBA', 0x29}}}},
    {12, {{{')', 0x0C}, {'=', 0x0D}, {'^', 0x1A}, {'$', 0x1B}, {'\xF9', 0x28}, {'*', 0x2B}, {'<', 0x56},
           {',', 0x32}, {';', 0x33}, {':', 0x34}, {'!', 0x35}, {'\xB2', 0x29}}}},
    {7, {{{'\xDF', 0x0C}, {'\xB4', 0x0D}, {'\xFC', 0x1A}, {'+', 0x1B}, {'\xF6', 0x27}, {'\xE4', 0x28},
          {'#', 0x2B}, {'<', 0x56}, {',', 0x33}, {'.', 0x34}, {'-', 0x35}, {'^', 0x29}}}},
};
// clang-format on

// The character a key carries on a US keyboard (its virtual-key code); 0 none.
char builtInKeyChar(unsigned code) {
  // The digit row starts at 1, so code 2 gives 2 + 47 = 49, which is '1', and code 10 gives '9'.
  // Zero follows at code 11 and needs its own case below.
  if (code >= 2 && code <= 10) return static_cast<char>(code + 47);
  // Each letter row is a run of consecutive codes, so subtracting the first code gives the index;
  // the range check keeps it inside the string.
  if (code >= 16 && code <= 25) return "QWERTYUIOP"[code - 16];
  if (code >= 30 && code <= 38) return "ASDFGHJKL"[code - 30];
  if (code >= 44 && code <= 50) return "ZXCVBNM"[code - 44];
  switch (code) {
    case 11: return '0';
    case 12: return '\xBD';
    case 13: return '\xBB';
    case 26: return '\xDB';
    case 27: return '\xDD';
    case 51: return '\xBC';
    case 53: return '\xBF';
    case 55: return '\x6A';
    case 74: return '\x6D';
    case 78: return '\x6B';
    case 83: return '\x6E';
    case 86: return '\xE2';
    default: return 0;
  }
}

}  // namespace

// The span points at a constant array with static storage, so it stays valid for the whole run.
std::span<KeyboardLayout const> keyboardLayouts() { return kLayouts; }

std::string keyDisplayName(int device, unsigned code, KeyNameContext const& context) {
  KeyName const* row = nullptr;
  for (KeyName const& r : kKeyNames) {
    // Both parts must match; by code alone, gamepad 12 would stop at the keyboard's "-" row.
    if (r.code == code && static_cast<int>(r.device) == device) {
      row = &r;
      break;
    }
  }
  if (row == nullptr) {
    // These two gamepad codes have no table row, while 58 and 59 do exist for the keyboard, hence
    // the device test. Any other unlisted pair gives an empty string.
    if (device == kGamepad && code == 58) return "JoyPad LT";
    if (device == kGamepad && code == 59) return "JoyPad RT";
    return {};
  }
  if (device != kKeyboard) return row->name;
  std::string result = row->name;
  // A one-character table name only marks the key as a character key; its text is always replaced.
  // Longer names such as "Left Control" pass through.
  if (result.size() == 1) {
    // A callback, when set, is the sole source: if it returns 0 the name becomes empty, without
    // falling back to the built-in mapping.
    char const c = context.keyChar ? context.keyChar(static_cast<int>(code)) : builtInKeyChar(code);
    result = c == 0 ? std::string{} : std::string(1, c);
  }
  // This runs for long names too: with layout 9, code 39 changes from "SemiColon" to ";". A
  // language without a table, or a key not listed in it, keeps the result so far.
  for (KeyboardLayout const& layout : kLayouts) {
    if (layout.language != context.layout) continue;
    for (auto const& [character, scanCode] : layout.keys) {
      if (scanCode == code) return std::string(1, character);
    }
    // Each language has one entry at most, so the search can end here.
    break;
  }
  return result;
}

}  // namespace zalvern::game

/*
 * Pins down the text shown for a key, which depends on the device, the key code and a context
 * holding a layout number and an optional character lookup. A character from the layout wins over
 * the context's lookup, and that lookup replaces the built-in single characters but not longer
 * names such as "Return". A code that yields no name gives an empty string.
 */
#include "game/ui/key_names.h"

#include <gtest/gtest.h>

namespace zalvern::game {
namespace {

constexpr int kKeyboard = 1;
constexpr int kGamepad = 2;
constexpr int kMouse = 3;

TEST(KeyNames, NamesByDeviceAndLayout) {
  struct Case {
    int device;
    unsigned code;
    int layout;
    std::string name;
  };
  // Some codes recur to show which input decides: 0x32 reads "M" under layout 9 but "," under 12,
  // and 58 is "JoyPad LT" on the gamepad but empty on the mouse.
  Case const cases[] = {
      {kKeyboard, 39, 9, ";"},             // the layout replaces "SemiColon"
      {kKeyboard, 39, 99, "SemiColon"},    // a language without a layout
      {kKeyboard, 55, 9, "\x6A"},          // "*": the key's virtual-key code
      {kKeyboard, 141, 9, ""},             // "=" of the numeric pad: no character, no layout
      {kKeyboard, 16, 9, "Q"},
      {kKeyboard, 2, 9, "1"},
      {kKeyboard, 11, 9, "0"},
      {kKeyboard, 4, 9, "3"},
      {kKeyboard, 28, 9, "Return"},
      {kKeyboard, 1, 12, "Esc"},
      {kKeyboard, 0x32, 12, ","},          // French: the comma sits on M's neighbour
      {kKeyboard, 0x32, 9, "M"},
      {kKeyboard, 84, 9, ""},              // no row
      {kGamepad, 58, 9, "JoyPad LT"},
      {kGamepad, 59, 9, "JoyPad RT"},
      {kGamepad, 60, 9, ""},
      {kGamepad, 4, 9, "Y"},
      {kGamepad, 57, 9, "JoyPad Bt9"},
      {kMouse, 58, 9, ""},
      {kMouse, 13, 9, "Mouse Bt1"},
      {kMouse, 200, 9, ""},
  };
  for (Case const& c : cases) {
    KeyNameContext context;
    context.layout = c.layout;
    EXPECT_EQ(keyDisplayName(c.device, c.code, context), c.name) << c.device << " " << c.code << " " << c.layout;
  }
}

TEST(KeyNames, TheContextsCharacterLookupComesBeforeTheBuiltInOne) {
  KeyNameContext context;
  context.layout = 99;
  context.keyChar = [](int code) { return code == 16 ? 'A' : '\0'; };
  EXPECT_EQ(keyDisplayName(kKeyboard, 16, context), "A");
  // The lookup answers '\0' for 17, which ends in an empty name with no fallback to the built-in
  // character.
  EXPECT_EQ(keyDisplayName(kKeyboard, 17, context), "");
  EXPECT_EQ(keyDisplayName(kKeyboard, 28, context), "Return");  // names of several characters stay
  context.layout = 9;
  EXPECT_EQ(keyDisplayName(kKeyboard, 0x27, context), ";");  // the layout still wins
}

TEST(KeyNames, EveryLayoutShowsItsTwelveKeys) {
  ASSERT_EQ(keyboardLayouts().size(), 6u);
  for (KeyboardLayout const& layout : keyboardLayouts()) {
    KeyNameContext context;
    context.layout = layout.language;
    for (auto const& [character, code] : layout.keys) {
      // Building a one-byte string compares characters outside ASCII by their raw byte.
      EXPECT_EQ(keyDisplayName(kKeyboard, code, context), std::string(1, character))
          << layout.language << " " << int{code};
    }
  }
}

TEST(KeyNames, SpanishAndCatalanLayoutsAgree) {
  KeyNameContext spanish;
  spanish.layout = 10;
  KeyNameContext catalan;
  catalan.layout = 3;
  for (unsigned code = 0; code < 256; ++code) {
    EXPECT_EQ(keyDisplayName(kKeyboard, code, spanish), keyDisplayName(kKeyboard, code, catalan)) << code;
  }
  // Equality alone would also hold if both layouts were ignored, so one key is checked for its own
  // character, the Latin-1 byte for Ñ.
  EXPECT_EQ(keyDisplayName(kKeyboard, 0x27, spanish), "\xD1");
}

}  // namespace
}  // namespace zalvern::game

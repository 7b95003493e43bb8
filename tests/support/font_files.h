#pragma once
// A set of thirteen FNT files for the text tests, in the order of the UI's
// font table (MENUINTR first, SMALL last): every printable byte (0x21-0x7E)
// and every byte from 0xC0 has a solid glyph of the given size sitting on the
// baseline; the space and the control bytes have none.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zalvern::testing {

inline constexpr std::array<std::string_view, 13> kSampleFontNames = {
    "MENUINTR", "MENUSAVE", "DIALOGUE", "DIALSELE", "PARCHEMI", "COMPUTER", "SNEAK",
    "JOURNAL",  "VOIXOFF",  "GENERIC1", "GENERIC2", "GENERIC3", "SMALL"};

std::vector<uint8_t> writeSampleFont(int16_t width, int16_t height, uint8_t level = 31);
std::vector<std::vector<uint8_t>> writeSampleFonts(int16_t width = 8, int16_t height = 10);

}  // namespace zalvern::testing

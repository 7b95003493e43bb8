#pragma once
// TrueType font files for tests: the tables a rasteriser needs (head, hhea,
// maxp, a format 4 character map, long loca, glyf and hmtx) around glyphs made
// of straight-edged contours such as squares and triangles.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zalvern::testing {

using TtfContour = std::vector<std::array<int16_t, 2>>;  // on-curve points, font units

struct TtfGlyphFixture {
  uint16_t codePoint = 0;
  std::vector<TtfContour> contours;  // none: a glyph without outline, like a space
};

// Glyph i of the list becomes glyph i + 1 of the font; glyph 0 is empty.
std::vector<uint8_t> writeTtf(std::vector<TtfGlyphFixture> const& glyphs, uint16_t unitsPerEm = 1000);

TtfContour ttfSquare(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
TtfContour ttfTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1);  // apex at the top centre

// Offset of the table directory record of `tag` in a written font (the
// record holds tag, checksum, offset and length, big-endian); 0 when absent.
std::size_t ttfTableRecord(std::vector<uint8_t> const& font, std::string_view tag);
uint32_t readBigEndian32(std::vector<uint8_t> const& bytes, std::size_t offset);
void writeBigEndian32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value);

}  // namespace zalvern::testing

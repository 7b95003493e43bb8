/*
 * Reads the glyph table at the front of a font file and hands out glyph pixels from a kept copy of
 * the whole file. Parsing stops at the first row whose pixels have a bad size or place, and
 * glyphPixels repeats the checks, as the public fields can change after parsing.
 */
#include "formats/fnt_font.h"

#include <string>

namespace zalvern::formats {

namespace {
constexpr uint64_t kTableSize = 2048;
}

std::span<uint8_t const> FntFont::glyphPixels(uint8_t byteValue) const {
  Glyph const& glyph = glyphs[byteValue];
  if (glyph.pixelOffset == 0 || glyph.width <= 0 || glyph.height <= 0) return {};
  uint64_t const length = uint64_t(glyph.width) * uint64_t(glyph.height);
  if (!extentFits(bytes.size(), glyph.pixelOffset, length)) return {};
  return std::span<uint8_t const>(bytes).subspan(glyph.pixelOffset, static_cast<std::size_t>(length));
}

Result<FntFont> parseFntFont(Bytes bytes) {
  if (bytes.size() < kTableSize) return Failure{"FNT: file shorter than the glyph table"};
  FntFont font;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    uint8_t const* row = bytes.data() + 8 * i;
    FntFont::Glyph& glyph = font.glyphs[i];
    // The row counts in units of 8 bytes: a stored 256 gives 2048, the first byte after the table.
    glyph.pixelOffset = uint32_t{loadU16(row)} * 8;
    glyph.second = loadI16(row + 2);
    glyph.width = loadI16(row + 4);
    glyph.height = loadI16(row + 6);
    // A row without pixels keeps its width and height unchecked.
    if (glyph.pixelOffset == 0) continue;
    std::string const prefix = "FNT: glyph " + std::to_string(i) + ": ";
    if (glyph.width <= 0 || glyph.height <= 0) return Failure{prefix + "non-positive size"};
    if (glyph.pixelOffset < kTableSize) return Failure{prefix + "pixels inside the table"};
    uint64_t const length = uint64_t(glyph.width) * uint64_t(glyph.height);
    if (!extentFits(bytes.size(), glyph.pixelOffset, length)) return Failure{prefix + "pixels outside the file"};
  }
  font.bytes.assign(bytes.begin(), bytes.end());
  return font;
}

}  // namespace zalvern::formats

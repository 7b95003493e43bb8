#pragma once
// FNT bitmap fonts: a table of 256 glyph rows (one per byte value) followed
// by the glyphs' pixels, one byte per pixel. The whole file is kept and the
// glyphs' pixels are handed out as views into it.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

struct FntFont {
  struct Glyph {
    uint32_t pixelOffset = 0;  // byte offset of the pixels in the file; 0: no pixels
    int16_t second = 0;
    int16_t width = 0;  // also the glyph's advance
    int16_t height = 0;
  };

  std::array<Glyph, 256> glyphs{};
  std::vector<uint8_t> bytes;

  // The glyph's width x height pixel bytes; empty when it has no pixels.
  std::span<uint8_t const> glyphPixels(uint8_t byteValue) const;
};

Result<FntFont> parseFntFont(Bytes bytes);

}  // namespace zalvern::formats

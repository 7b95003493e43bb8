#pragma once
// FNT font files for tests: the 2048-byte glyph table, then the pixels of
// the given glyphs, each starting on an 8-byte boundary.

#include <cstdint>
#include <vector>

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

struct FntGlyphFixture {
  uint8_t byteValue = 0;
  int16_t second = 0;
  int16_t width = 0;
  int16_t height = 0;
  std::vector<uint8_t> pixels;  // width x height
};

// Glyph table row of byte value i: at 8 i (u16 offset / 8, s16, s16 width, s16 height).
ByteWriter writeFnt(std::vector<FntGlyphFixture> const& glyphs);

}  // namespace zalvern::testing

/*
 * Reserves the glyph table first, then appends each glyph's pixels and patches its row.
 */
#include "tests/support/fnt_writer.h"

namespace zalvern::testing {

ByteWriter writeFnt(std::vector<FntGlyphFixture> const& glyphs) {
  ByteWriter w;
  w.zeros(2048);
  for (auto const& g : glyphs) {
    w.align(8);
    std::size_t const row = 8 * std::size_t{g.byteValue};
    // Offsets count units of 8 bytes: the first glyph, at 2048, stores 256.
    w.patchU16(row, static_cast<uint16_t>(w.size() / 8))
        .patchU16(row + 2, static_cast<uint16_t>(g.second))
        .patchU16(row + 4, static_cast<uint16_t>(g.width))
        .patchU16(row + 6, static_cast<uint16_t>(g.height));
    w.bytes(g.pixels);
  }
  return w;
}

}  // namespace zalvern::testing

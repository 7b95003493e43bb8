/*
 * Builds a BMP in one pass: file header, info header, palette, then padded rows. The pixel offset
 * is computed up front from the fixture, while the file size is only known at the end and is
 * patched in.
 */
#include "tests/support/bmp_writer.h"

#include <cstdlib>

namespace zalvern::testing {

// 14 bytes of file header come first; a 40-byte info header with 256 palette entries gives 14 + 40
// + 1024 = 1078.
std::size_t bmpDataOffset(BmpFixture const& fixture) { return 14 + fixture.infoSize + 4 * fixture.palette.size(); }

ByteWriter writeBmp(BmpFixture const& fixture) {
  ByteWriter w;
  w.bytes("BM").u32(0).u32(0).u32(static_cast<uint32_t>(bmpDataOffset(fixture)));
  w.u32(fixture.infoSize).i32(fixture.width).i32(fixture.height).u16(1).u16(fixture.bits).u32(fixture.compression);
  w.u32(0).u32(2835).u32(2835).i32(fixture.coloursUsed).u32(0);
  if (fixture.infoSize > 40) w.zeros(fixture.infoSize - 40);
  for (uint32_t c : fixture.palette) w.u8(c & 0xFF).u8((c >> 8) & 0xFF).u8((c >> 16) & 0xFF).u8(0);
  std::size_t const width = static_cast<std::size_t>(fixture.width > 0 ? fixture.width : 0);
  std::size_t const rows = static_cast<std::size_t>(std::abs(fixture.height));
  for (std::size_t y = 0; y < rows && width > 0; ++y) {
    std::size_t const rowStart = w.size();
    for (std::size_t x = 0; x < width; ++x) {
      std::size_t const i = y * width + x;
      // Pixels missing from a short list are written as 0.
      uint32_t const v = i < fixture.storedPixels.size() ? fixture.storedPixels[i] : 0;
      if (fixture.bits == 8) w.u8(static_cast<uint8_t>(v));
      else w.u8(v & 0xFF).u8((v >> 8) & 0xFF).u8((v >> 16) & 0xFF);
    }
    while ((w.size() - rowStart) % 4 != 0) w.u8(0);
  }
  w.patchU32(2, static_cast<uint32_t>(w.size()));
  return w;
}

}  // namespace zalvern::testing

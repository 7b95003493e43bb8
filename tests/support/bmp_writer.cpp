#include "tests/support/bmp_writer.h"

#include <cstdlib>

namespace zalvern::testing {

std::size_t bmpDataOffset(BmpSpec const& spec) { return 14 + spec.infoSize + 4 * spec.palette.size(); }

ByteWriter writeBmp(BmpSpec const& spec) {
  ByteWriter w;
  w.bytes("BM").u32(0).u32(0).u32(static_cast<uint32_t>(bmpDataOffset(spec)));
  w.u32(spec.infoSize).i32(spec.width).i32(spec.height).u16(1).u16(spec.bits).u32(spec.compression);
  w.u32(0).u32(2835).u32(2835).i32(spec.coloursUsed).u32(0);
  if (spec.infoSize > 40) w.zeros(spec.infoSize - 40);
  for (uint32_t c : spec.palette) w.u8(c & 0xFF).u8((c >> 8) & 0xFF).u8((c >> 16) & 0xFF).u8(0);
  std::size_t const width = static_cast<std::size_t>(spec.width > 0 ? spec.width : 0);
  std::size_t const rows = static_cast<std::size_t>(std::abs(spec.height));
  for (std::size_t y = 0; y < rows && width > 0; ++y) {
    std::size_t const rowStart = w.size();
    for (std::size_t x = 0; x < width; ++x) {
      std::size_t const i = y * width + x;
      uint32_t const v = i < spec.storedPixels.size() ? spec.storedPixels[i] : 0;
      if (spec.bits == 8) w.u8(static_cast<uint8_t>(v));
      else w.u8(v & 0xFF).u8((v >> 8) & 0xFF).u8((v >> 16) & 0xFF);
    }
    while ((w.size() - rowStart) % 4 != 0) w.u8(0);
  }
  w.patchU32(2, static_cast<uint32_t>(w.size()));
  return w;
}

}  // namespace zalvern::testing

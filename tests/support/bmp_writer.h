#pragma once
// BMP files for tests: 8-bit palette or 24-bit pictures, rows padded to four
// bytes and stored in the order given.

#include <cstdint>
#include <vector>

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

struct BmpFixture {
  int32_t width = 0;
  int32_t height = 0;  // negative: rows stored top-down
  uint16_t bits = 24;
  // One value per pixel in stored order: palette indices (8-bit) or
  // 0xRRGGBB colours (24-bit).
  std::vector<uint32_t> storedPixels;
  std::vector<uint32_t> palette;  // 0xRRGGBB entries
  int32_t coloursUsed = 0;
  uint32_t infoSize = 40;
  uint32_t compression = 0;
};

// Pixel data offset of a written file.
std::size_t bmpDataOffset(BmpFixture const& fixture);
ByteWriter writeBmp(BmpFixture const& fixture);

}  // namespace zalvern::testing

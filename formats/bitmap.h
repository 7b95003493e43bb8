#pragma once
// BMP images: uncompressed 8-bit palette and 24-bit pictures, decoded into
// 32-bit pixels (bytes R, G, B, A in memory), top row first.

#include <cstdint>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width x height, A << 24 | B << 16 | G << 8 | R
};

Result<Bitmap> parseBitmap(Bytes bytes);

// The pixel opaque when any colour channel is 8 or more, else transparent.
constexpr uint32_t blackKeyAlpha(uint32_t pixel) {
  return (pixel & 0xF8F8F8u) != 0 ? (pixel | 0xFF000000u) : (pixel & 0x00FFFFFFu);
}

}  // namespace zalvern::formats

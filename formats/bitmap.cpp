/*
 * Vets the header fields, then the pixel extent, then the palette of an 8-bit picture, and only
 * then allocates and converts the pixels. The loads are unchecked, so each relies on an earlier
 * size test; a failed test returns a Failure.
 */
#include "formats/bitmap.h"

#include <array>
#include <string>

namespace zalvern::formats {

namespace {

constexpr int32_t kMaxSide = 8192;

uint32_t rgba(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | uint32_t{b} << 16 | uint32_t{g} << 8 | r;
}

}  // namespace

Result<Bitmap> parseBitmap(Bytes bytes) {
  uint64_t const size = bytes.size();
  uint8_t const* base = bytes.data();
  if (size < 54 || base[0] != 'B' || base[1] != 'M') return Failure{"BMP: missing header"};
  uint64_t const dataOffset = loadU32(base + 10);
  uint64_t const infoSize = loadU32(base + 14);
  int32_t const width = loadI32(base + 18);
  int32_t const height = loadI32(base + 22);
  uint16_t const bits = loadU16(base + 28);
  uint32_t const compression = loadU32(base + 30);
  int32_t const coloursUsed = loadI32(base + 46);

  if (infoSize < 40) return Failure{"BMP: unsupported info header (" + std::to_string(infoSize) + " bytes)"};
  if (compression != 0) return Failure{"BMP: unsupported compression"};
  if (bits != 8 && bits != 24) return Failure{"BMP: unsupported bit depth (" + std::to_string(bits) + " bits)"};
  // Bounding both sides keeps stride * rows and the pixel count far from overflow.
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) {
    return Failure{"BMP: invalid dimensions"};
  }

  uint64_t const rows = height < 0 ? uint64_t(-int64_t{height}) : uint64_t(height);
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits give (72 + 31) / 32 * 4 = 12
  // bytes, 9 of them used.
  uint64_t const stride = (uint64_t{bits} * uint64_t(width) + 31) / 32 * 4;
  if (!extentFits(size, dataOffset, stride * rows)) return Failure{"BMP: truncated pixels"};

  std::array<uint32_t, 256> palette{};
  if (bits == 8) {
    // A count outside 1 to 256, such as 0, means 256 entries. Pixel values from n up find a zero
    // entry, transparent where loaded ones are opaque.
    uint64_t const n = coloursUsed >= 1 && coloursUsed <= 256 ? uint64_t(coloursUsed) : 256;
    uint64_t const paletteAt = 14 + infoSize;
    if (!extentFits(size, paletteAt, 4 * n)) return Failure{"BMP: truncated palette"};
    for (uint64_t i = 0; i < n; ++i) {
      uint8_t const* e = base + paletteAt + 4 * i;
      palette[i] = rgba(e[2], e[1], e[0]);
    }
  }

  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = static_cast<int32_t>(rows);
  bitmap.pixels.resize(uint64_t(width) * rows);
  uint32_t* out = bitmap.pixels.data();
  for (uint64_t y = 0; y < rows; ++y) {
    // A positive height stores the bottom row first: with 4 rows, output row 0 reads stored row 3.
    uint64_t const stored = height < 0 ? y : rows - 1 - y;
    uint8_t const* row = base + dataOffset + stride * stored;
    if (bits == 8) {
      for (int32_t x = 0; x < width; ++x) *out++ = palette[row[x]];
    } else {
      for (int32_t x = 0; x < width; ++x, row += 3) *out++ = rgba(row[2], row[1], row[0]);
    }
  }
  return bitmap;
}

}  // namespace zalvern::formats

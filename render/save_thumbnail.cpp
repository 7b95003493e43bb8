/*
 * Shrinks a frame of 4-byte pixels to the fixed save picture, reading one frame pixel for each
 * output pixel.
 */
#include "render/save_thumbnail.h"

#include <algorithm>

namespace zalvern::render {

// Two bytes a pixel: the loops below write exactly this many bytes, so `out` stays inside the
// array.
static_assert(formats::kThumbnailSize == kSaveThumbnailWidth * kSaveThumbnailHeight * 2);

SaveThumbnail makeSaveThumbnail(std::span<uint8_t const> frame, int width, int height, bool bgra) {
  SaveThumbnail thumbnail{};
  if (width <= 0 || height <= 0) return thumbnail;
  int64_t const w = width;
  int64_t const h = height;
  // Whole pixels the frame holds, against the rows it must hold: no product
  // of the two sides, which overflows at the largest sizes.
  if (static_cast<uint64_t>(frame.size()) / 4 / static_cast<uint64_t>(w) < static_cast<uint64_t>(h)) return thumbnail;
  std::size_t const redByte = bgra ? 2 : 0;
  std::size_t const blueByte = bgra ? 0 : 2;
  std::size_t out = 0;
  for (int64_t row = 0; row < kSaveThumbnailHeight; ++row) {
    int64_t const y = std::min(h * (2 * row + 1) / (2 * kSaveThumbnailHeight), h - 1);
    for (int64_t column = 0; column < kSaveThumbnailWidth; ++column) {
      int64_t const x = std::min(w * (2 * column + 1) / (2 * kSaveThumbnailWidth), w - 1);
      uint8_t const* pixel = frame.data() + (y * w + x) * 4;
      // R 255, G 128, B 0 gives 0x7C00 | 0x0200 = 0x7E00, stored as 0x00 then 0x7E.
      uint32_t const word =
          static_cast<uint32_t>(pixel[redByte] >> 3) << 10 | static_cast<uint32_t>(pixel[1] >> 3) << 5 |
          static_cast<uint32_t>(pixel[blueByte] >> 3);
      thumbnail[out++] = static_cast<uint8_t>(word);
      thumbnail[out++] = static_cast<uint8_t>(word >> 8);
    }
  }
  return thumbnail;
}

}  // namespace zalvern::render

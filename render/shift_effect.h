#pragma once
// ShiftEffect: one step of the fade noise as a sparse table of per-pixel
// bands. Each band names the pixel its content comes from, its age (how far
// its bits are shifted) and a 16-bit mask of the bits it contributes. Only
// pixels whose bands differ from their untouched default appear, as rows
// sorted by pixel index (y x width + x). Immutable once built.

#include <cstdint>
#include <vector>

namespace zalvern::render {

struct ShiftEffect {
  // A run of history bits of one pixel: the content of pixel `source`,
  // `age` steps back, for the bits set in `mask` (bit 15 the oldest).
  struct Band {
    uint32_t source = 0;
    int8_t age = 0;
    uint16_t mask = 0;

    bool operator==(Band const&) const = default;
  };

  // A listed pixel (y x width + x) and its bands, stored from `firstBand`.
  struct Row {
    int32_t pixel = 0;
    int32_t firstBand = 0;
    int32_t bandCount = 0;

    bool operator==(Row const&) const = default;
  };

  int32_t width = 1;
  std::vector<Row> rows;  // by pixel, ascending
  std::vector<Band> bands;
};

}  // namespace zalvern::render

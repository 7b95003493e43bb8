#pragma once
// The picture a save slot carries: the last drawn frame reduced to 128 x 96
// pixels by point sampling at cell centres, top row first, each pixel a
// little-endian 16-bit 5-5-5 word (red in bits 10-14, bit 15 zero). The bytes
// go into the save slot as they are.

#include <array>
#include <cstdint>
#include <span>

#include "formats/games_file.h"

namespace zalvern::render {

inline constexpr int kSaveThumbnailWidth = 128;
inline constexpr int kSaveThumbnailHeight = 96;

using SaveThumbnail = std::array<uint8_t, formats::kThumbnailSize>;

// `frame` holds width x height pixels of 4 bytes, rows top first, in R, G, B,
// A order, or B, G, R, A with `bgra`. All black when the size is not positive
// or the frame holds fewer bytes than it states.
SaveThumbnail makeSaveThumbnail(std::span<uint8_t const> frame, int width, int height, bool bgra);

}  // namespace zalvern::render

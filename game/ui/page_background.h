#pragma once
// The page backgrounds of the 2D screens: which static page rows draw the
// cloud overlay, and which tile layout cuts their screen bitmap into the
// frame. The bitmap is a grid of 10 x 8 tiles of 64 units (the last row 32
// units high); a layout names, for each destination tile, the source tile
// drawn there.

#include <array>
#include <cstdint>

namespace zalvern::game::ui {

inline constexpr int kPageBackgroundRows = 52;
inline constexpr int kBackgroundTileLayoutCount = 9;
inline constexpr int kBackgroundTiles = 80;
inline constexpr uint32_t kCloudOverlayKey = 0x476490;

struct PageBackgroundRow {
  uint32_t overlay = 0;  // kCloudOverlayKey: drawn with the cloud overlay
  int32_t layout = -1;   // tile layout; -1 none
  uint32_t unused = 0;
};

using BackgroundTileLayout = std::array<int8_t, kBackgroundTiles>;

extern std::array<PageBackgroundRow, kPageBackgroundRows> const kPageBackgroundTable;
extern std::array<BackgroundTileLayout, kBackgroundTileLayoutCount> const kBackgroundTileLayouts;

}  // namespace zalvern::game::ui

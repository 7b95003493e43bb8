#pragma once
// The contents of a navigation map file (MPT): per floor layer a grid of
// one-byte cell codes, the passages that lead to other layers and the patrol
// paths over the grid, then sixteen door slots per layer. Indexes read from
// the file (passage target layers, path cells, door object ids) are kept as
// they are; the queries of NavMap check them where they use them.

#include <cstdint>
#include <vector>

namespace zalvern::game {

struct NavPassage {
  int32_t targetLayer = 0;
  float ax = 0.0f, ay = 0.0f, az = 0.0f;  // where the crossing starts, on this layer
  float bx = 0.0f, by = 0.0f, bz = 0.0f;  // where it ends
};

struct NavPathPoint {
  uint8_t x = 0;
  uint8_t y = 0;
  int16_t animation = 0;
};

struct NavPath {
  // Bit 0: walk back and forth (otherwise loop); bit 1: in use; bit 2: walking back.
  static constexpr int32_t kBackAndForth = 0x1;
  static constexpr int32_t kInUse = 0x2;
  static constexpr int32_t kWalkingBack = 0x4;

  int32_t id = 0;
  int32_t flags = 0;
  std::vector<NavPathPoint> points;
};

struct NavLayer {
  float originX = 0.0f;  // world x of column 0's edge
  float unused1 = 0.0f;
  float unused2 = 0.0f;
  float floorY = 0.0f;
  float originZ = 0.0f;  // world z of row 0's edge
  float unused3 = 0.0f;
  int32_t width = 0;   // 0..255 cells
  int32_t height = 0;  // 0..255 cells
  std::vector<NavPassage> passages;
  std::vector<uint8_t> cells;  // cell (x, y) at x + y * width
  std::vector<NavPath> paths;
};

struct NavDoorSlot {
  int32_t occupants = 0;  // -1 counts as 0 when the slot is first used
  int32_t objectA = -1;
  int32_t objectB = -1;
};

struct NavMapData {
  static constexpr int kMaxLayers = 64;
  static constexpr int kDoorSlotsPerLayer = 16;

  int32_t cellSize = 0;
  std::vector<NavLayer> layers;
  std::vector<NavDoorSlot> doorSlots;  // 16 per layer, layer 0's first
};

}  // namespace zalvern::game

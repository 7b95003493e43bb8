// Reads arbitrary bytes as a navigation map, installs it and runs the queries
// over it: every grid, path and door slot read from the file must stay inside
// the map, and the distance search must finish.
#include <cstddef>
#include <cstdint>

#include "game/combat/nav_map.h"

// Feeds the input to the map parser and, if it is accepted, traps unless the cell size, layer
// count, door slots and grid sizes agree. The parsed data then moves into a NavMap, whose queries
// run for layer numbers and cells from one below the valid range to one above it. Door, search and
// path state stays in that one map from layer to layer, and updateDoors runs last on what the loop
// left.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::game;
  auto result = NavMap::parseMpt(zalvern::formats::Bytes(data, size));
  if (!result.ok()) return 0;
  NavMapData const& parsed = result.value();
  if (parsed.cellSize <= 0 || parsed.layers.size() > 64) __builtin_trap();
  if (parsed.doorSlots.size() != parsed.layers.size() * 16) __builtin_trap();
  for (NavLayer const& layer : parsed.layers) {
    if (layer.cells.size() != static_cast<size_t>(layer.width) * static_cast<size_t>(layer.height)) __builtin_trap();
  }

  NavMap map;
  map.load(std::move(result).value(), 0);
  // Both -1 and the layer count are visited, so a map without layers still gets two passes, on a
  // made-up 3 x 3 grid.
  for (int layer = -1; layer <= static_cast<int>(map.data.layers.size()); ++layer) {
    NavLayer const* grid = layer >= 0 && layer < static_cast<int>(map.data.layers.size())
                               ? &map.data.layers[static_cast<size_t>(layer)] : nullptr;
    int const w = grid != nullptr ? grid->width : 3;
    int const h = grid != nullptr ? grid->height : 3;
    for (int y = -1; y <= h; ++y) {
      for (int x = -1; x <= w; ++x) {
        int const code = map.cellValue(layer, x, y);
        (void)map.isBlocked(layer, x, y);
        (void)map.enterDoorCell(layer, code, 0);
        // Takes the code just entered, so every enter is paired with a leave before the next cell.
        map.leaveDoorCell(layer, code);
        int level = 0;
        (void)map.approachHeading(layer, x, y);
        (void)map.retreatHeading(layer, x, y, level);
      }
    }
    map.startDistanceSearch(layer, w / 2, h / 2);
    int calls = 0;
    // The search works in slices and must report its end within 65025 calls.
    while (!map.continueDistanceSearch()) {
      if (++calls > 255 * 255) __builtin_trap();
    }
    (void)map.lineIsClear(layer, 0, 0, w, h);
    (void)map.lineIsClear(layer, w, 0, -1, h);
    float cx = 0.0f, cz = 0.0f;
    if (grid != nullptr) {
      cx = grid->originX + static_cast<float>(w) * map.cellSize / 2.0f;
      cz = grid->originZ + static_cast<float>(h) * map.cellSize / 2.0f;
    }
    zalvern::math::Vec3 position{cx, 0.0f, cz};
    (void)map.snapToGrid(layer, position);
    (void)map.layerUnder(cx, 0.0f, cz, layer);
    for (int id = 0; id < 3; ++id) {
      NavRef path = map.findPath(layer, w / 2, h / 2, id);
      float out[2];
      int index = 0;
      // Eight steps feed each index back in, which also carries a short path past its last point.
      for (int step = 0; step < 8; ++step) {
        (void)map.pathPoint(path, index, out);
        index = map.nextPathIndex(path, index);
      }
      map.releasePath(path);
    }
    NavRef passage = map.nearestPassage(layer, 0, position);
    if (passage.valid() && map.passage(passage) == nullptr) __builtin_trap();
  }
  map.updateDoors();
  return 0;
}

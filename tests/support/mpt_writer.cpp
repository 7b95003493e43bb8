/*
 * Turns navigation maps into file bytes and builds small maps from text drawings. gridLayer makes
 * a layer out of drawn rows, navMap joins layers with their door slots, and writeMpt writes the
 * result field by field.
 */
#include "tests/support/mpt_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

std::vector<uint8_t> writeMpt(game::NavMapData const& map) {
  ByteWriter out;
  out.i32(map.cellSize).i32(static_cast<int32_t>(map.layers.size()));
  for (game::NavLayer const& layer : map.layers) {
    out.i32(static_cast<int32_t>(layer.passages.size()));
    for (game::NavPassage const& p : layer.passages) {
      out.i32(p.targetLayer).f32(p.ax).f32(p.ay).f32(p.az).f32(p.bx).f32(p.by).f32(p.bz);
    }
    out.f32(layer.originX).f32(layer.unused1).f32(layer.unused2).f32(layer.floorY).f32(layer.originZ);
    out.f32(layer.unused3).i32(layer.width).i32(layer.height);
    // No cell count is written, only width and height before it, so the cells must number width x
    // height or what follows shifts.
    out.bytes(layer.cells);
  }
  // A second pass over the same layers in the same order; a layer without paths still writes its
  // count of 0.
  for (game::NavLayer const& layer : map.layers) {
    out.i32(static_cast<int32_t>(layer.paths.size()));
    for (game::NavPath const& path : layer.paths) {
      out.i32(static_cast<int32_t>(path.points.size())).i32(path.id).i32(path.flags);
      for (game::NavPathPoint const& point : path.points) out.u8(point.x).u8(point.y).i16(point.animation);
    }
  }
  for (game::NavDoorSlot const& slot : map.doorSlots) out.i32(slot.occupants).i32(slot.objectA).i32(slot.objectB);
  return std::move(out).take();
}

game::NavLayer gridLayer(std::vector<std::string_view> const& rows, float originX, float originZ, float floorY) {
  game::NavLayer layer;
  layer.originX = originX;
  layer.originZ = originZ;
  layer.floorY = floorY;
  layer.height = static_cast<int32_t>(rows.size());
  // The first row alone sets the width, and an empty drawing gives a 0 x 0 layer.
  layer.width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  for (std::string_view row : rows) {
    for (char c : row) {
      // Characters not matched below stay free, '.' among them. A door cell such as 'c' becomes
      // 0x10 | 2 = 0x12.
      uint8_t code = 1;
      if (c == '#') code = 0;
      else if (c == '2') code = 2;
      else if (c == '3') code = 3;
      else if (c == 'o') code = 0x80;
      else if (c >= 'a' && c <= 'p') code = static_cast<uint8_t>(0x10 | (c - 'a'));
      layer.cells.push_back(code);
    }
  }
  return layer;
}

game::NavMapData navMap(int32_t cellSize, std::vector<game::NavLayer> layers) {
  game::NavMapData map;
  map.cellSize = cellSize;
  // The slots are sized before the move below, while `layers` still has its count.
  map.doorSlots.resize(layers.size() * game::NavMapData::kDoorSlotsPerLayer);
  map.layers = std::move(layers);
  return map;
}

}  // namespace zalvern::testing

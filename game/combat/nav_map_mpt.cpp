// Reading MPT navigation map files: front to back, each extent checked before
// it is read, and nothing kept of a file that is refused.
#include <algorithm>

#include "game/combat/nav_map.h"

namespace zalvern::game {

namespace {

using formats::ByteCursor;
using formats::extentOf;

// Turns the bytes of a map into a NavMapData through one cursor that the helpers share by
// reference, so the order of the reads is the layout of the file: header, then passages, fields
// and cells layer by layer, then the paths of the layers in a second pass, then the door slots. A
// failure in a helper travels up as a Result, and the half-built map goes away with parseMpt's
// locals.
constexpr uint64_t kPassageSize = 28;
constexpr uint64_t kLayerFieldsSize = 32;  // six floats and the two grid sizes
constexpr uint64_t kPathHeaderSize = 12;
constexpr uint64_t kPathPointSize = 4;
constexpr uint64_t kDoorSlotSize = 12;

Failure fail(char const* message) { return Failure{message}; }

Result<NavLayer> readLayer(ByteCursor& in) {
  if (!in.need(4)) return fail("MPT: truncated object list");
  int32_t const passageCount = in.i32();
  // The fixed fields follow the passages, so one check covers both: 3 passages ask for 32 + 3 * 28
  // = 116 bytes. The sign is tested first because the cast would turn -1 into an enormous count,
  // and the resize below relies on a count the file can really hold.
  if (passageCount < 0 || !in.need(extentOf(kLayerFieldsSize, static_cast<uint64_t>(passageCount), kPassageSize))) {
    return fail("MPT: truncated object list");
  }
  NavLayer layer;
  layer.passages.resize(static_cast<size_t>(passageCount));
  for (NavPassage& p : layer.passages) {
    p.targetLayer = in.i32();
    p.ax = in.f32();
    p.ay = in.f32();
    p.az = in.f32();
    p.bx = in.f32();
    p.by = in.f32();
    p.bz = in.f32();
  }
  layer.originX = in.f32();
  layer.unused1 = in.f32();
  layer.unused2 = in.f32();
  layer.floorY = in.f32();
  layer.originZ = in.f32();
  layer.unused3 = in.f32();
  layer.width = in.i32();
  layer.height = in.i32();
  // A side of at most 255 keeps x and y in a byte each, which the distance search needs when it
  // packs a cell as x | y << 8. Zero is accepted and gives a layer without cells.
  if (layer.width < 0 || layer.width > 255 || layer.height < 0 || layer.height > 255) {
    return fail("MPT: truncated cell grid");
  }
  uint64_t const cellCount = static_cast<uint64_t>(layer.width) * static_cast<uint64_t>(layer.height);
  if (!in.need(cellCount)) return fail("MPT: truncated cell grid");
  formats::Bytes const cells = in.bytes(cellCount);
  layer.cells.assign(cells.begin(), cells.end());
  return layer;
}

// Appends to the layer's own list as it goes, so a failure leaves the paths read so far in it. The
// bool carries nothing beyond success.
Result<bool> readPaths(ByteCursor& in, std::vector<NavPath>& paths) {
  if (!in.need(4)) return fail("MPT: truncated paths");
  int32_t const pathCount = in.i32();
  if (pathCount < 0) return fail("MPT: invalid paths");
  // Every path takes at least its header: a count past that cannot be in the file.
  paths.reserve(std::min<size_t>(static_cast<size_t>(pathCount), in.remaining() / kPathHeaderSize));
  for (int32_t i = 0; i < pathCount; ++i) {
    if (!in.need(kPathHeaderSize)) return fail("MPT: truncated path");
    // The point count comes before the id and flags, so it is held back until the whole header is
    // read and only then checked against the bytes left.
    int32_t const pointCount = in.i32();
    NavPath path;
    path.id = in.i32();
    path.flags = in.i32();
    if (pointCount < 0 || !in.need(extentOf(0, static_cast<uint64_t>(pointCount), kPathPointSize))) {
      return fail("MPT: truncated path");
    }
    path.points.resize(static_cast<size_t>(pointCount));
    for (NavPathPoint& point : path.points) {
      point.x = in.u8();
      point.y = in.u8();
      point.animation = in.i16();
    }
    paths.push_back(std::move(path));
  }
  return true;
}

}  // namespace

Result<NavMapData> NavMap::parseMpt(formats::Bytes bytes) {
  ByteCursor in(bytes);
  if (!in.need(8)) return fail("MPT: truncated header");
  NavMapData map;
  map.cellSize = in.i32();
  int32_t const layerCount = in.i32();
  if (layerCount < 0 || layerCount > NavMapData::kMaxLayers) return fail("MPT: invalid layer count");
  // Every cell lookup divides by the cell size.
  if (map.cellSize <= 0) return fail("MPT: invalid cell size");

  map.layers.reserve(static_cast<size_t>(layerCount));
  for (int32_t i = 0; i < layerCount; ++i) {
    auto layer = readLayer(in);
    if (!layer.ok()) return failureOf(layer);
    map.layers.push_back(std::move(layer).value());
  }
  // The paths of layer 0 start after the cells of the last layer, so this loop cannot be merged
  // into the one above.
  for (NavLayer& layer : map.layers) {
    auto paths = readPaths(in, layer.paths);
    if (!paths.ok()) return failureOf(paths);
  }
  // With at most 64 layers this is 1024 slots or 12288 bytes, so the product cannot overflow.
  uint64_t const slotCount = static_cast<uint64_t>(layerCount) * NavMapData::kDoorSlotsPerLayer;
  if (!in.need(slotCount * kDoorSlotSize)) return fail("MPT: truncated door slots");
  map.doorSlots.resize(static_cast<size_t>(slotCount));
  for (NavDoorSlot& slot : map.doorSlots) {
    slot.occupants = in.i32();
    slot.objectA = in.i32();
    slot.objectB = in.i32();
  }
  return map;
}

}  // namespace zalvern::game

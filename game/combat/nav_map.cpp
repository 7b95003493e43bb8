// The navigation map's grid geometry, layers, straight lines, passages, paths
// and doors.
#include "game/combat/nav_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zalvern::game {

namespace {

// (int)v, truncated toward zero; values past the int range (and NaN) are held
// at its ends, so a point far off the grid stays off it.
int truncated(double v) {
  if (std::isnan(v) || v <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

bool inGrid(NavLayer const& grid, int x, int y) {
  return x >= 0 && x < grid.width && y >= 0 && y < grid.height;
}

uint8_t codeAt(NavLayer const& grid, int x, int y) {
  return grid.cells[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(grid.width)];
}

// Codes that no one may stand on: walls, the two line-of-sight-only codes and
// cells taken by a character.
bool standingBlocked(int code) { return code == 0 || code == 2 || code == 3 || code == NavMap::kOccupied; }

// The row goes in the upper 16 bits and the column in the lower: column 3, row 2 gives 0x20003.
// Both must fit in 16 bits to be told apart again.
int packCell(int cx, int cy) {
  return static_cast<int>((static_cast<uint32_t>(cy) << 16) + static_cast<uint32_t>(cx));
}

}  // namespace

// A default host is in place from the start, so the door calls use host without a null test.
NavMap::NavMap() : host(&defaultHost) {}

void NavMap::resetForNewGame() {
  // Assigning through the base reference clears just the NavMapPlay part of the object.
  static_cast<NavMapPlay&>(*this) = {};
  ++mapNumber_;
}

void NavMap::load(NavMapData&& newData, int newArea) {
  data = std::move(newData);
  // A new number makes every NavRef handed out for the previous map stale; passage() and pathAt()
  // then return null for it.
  ++mapNumber_;
  area = newArea;
  loaded = true;
  cellSize = static_cast<float>(data.cellSize);
  size_t largest = 0;
  for (NavLayer const& layer : data.layers) {
    // One set of search buffers serves all layers, so it is sized for the largest: layers of 10 x
    // 20 and 30 x 15 need 450 cells.
    largest = std::max(largest, static_cast<size_t>(layer.width) * static_cast<size_t>(layer.height));
  }
  for (auto& grid : workGrids) grid.assign(largest, kNoDistance);
  // At least one entry is kept, even for a map without layers.
  queue.assign(std::max<size_t>(largest, 1), 0);
  queueRead = 0;
  queueCount = 0;
  // These values drop any search that was under way on the old map.
  searchLayer = -1;
  searchGrid = -1;
  restartSearch = true;
}

NavLayer const* NavMap::layerAt(int layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= data.layers.size()) return nullptr;
  return &data.layers[static_cast<size_t>(layer)];
}

NavLayer* NavMap::layerAt(int layer) {
  return const_cast<NavLayer*>(static_cast<NavMap const*>(this)->layerAt(layer));
}

bool NavMap::cellCoordinates(int layer, float x, float z, int& cx, int& cy) const {
  NavLayer const* grid = layerAt(layer);
  if (grid == nullptr) return false;
  double const size = static_cast<double>(cellSize);
  // Truncation goes toward zero, so a point less than one cell before the origin also gets cell 0.
  // The result isn't checked against the grid.
  cx = truncated((static_cast<double>(x) - static_cast<double>(grid->originX)) / size);
  cy = truncated((static_cast<double>(z) - static_cast<double>(grid->originZ)) / size);
  return true;
}

// Fails only for an unknown layer; a point off the grid still gets a code, so use cellAt where
// that matters.
int NavMap::cellCode(int layer, float x, float z) const {
  int cx = 0;
  int cy = 0;
  if (!cellCoordinates(layer, x, z, cx, cy)) return -1;
  return packCell(cx, cy);
}

int NavMap::cellAt(int layer, float x, float z) const {
  NavLayer const* grid = layerAt(layer);
  if (grid == nullptr) return -1;
  double const size = static_cast<double>(cellSize);
  double const half = size / 2.0;
  double const rx = static_cast<double>(x) - static_cast<double>(grid->originX);
  double const rz = static_cast<double>(z) - static_cast<double>(grid->originZ);
  // Points within half a cell of the edge are refused. With cells of 2 and a width of 10, rx must
  // be at least 1 and below 19.
  if (rx < half || truncated((rx + half) / size) >= grid->width) return -1;
  if (rz < half || truncated((rz + half) / size) >= grid->height) return -1;
  return cellCode(layer, x, z);
}

bool NavMap::cellCentre(int layer, int x, int y, float out[2]) const {
  NavLayer const* grid = layerAt(layer);
  if (grid == nullptr) return false;
  // Column 3 with cells of 2 and an origin of 10 has its centre at 17.
  out[0] = static_cast<float>(x) * cellSize + grid->originX + cellSize / 2.0f;
  out[1] = static_cast<float>(y) * cellSize + grid->originZ + cellSize / 2.0f;
  return true;
}

int NavMap::cellValue(int layer, int x, int y) const {
  NavLayer const* grid = layerAt(layer);
  // Off the grid the answer is 0, a code that standingBlocked also counts as blocked.
  if (grid == nullptr || !inGrid(*grid, x, y)) return 0;
  return codeAt(*grid, x, y);
}

void NavMap::setCellValue(int layer, int x, int y, int code) {
  NavLayer* grid = layerAt(layer);
  if (grid == nullptr || !inGrid(*grid, x, y)) return;
  grid->cells[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(grid->width)] =
      static_cast<uint8_t>(code);
}

bool NavMap::isBlocked(int layer, int x, int y) const {
  NavLayer const* grid = layerAt(layer);
  // Row 0 and column 0 count as blocked whatever their code, as does anything off the grid.
  if (grid == nullptr || x < 1 || y < 1 || !inGrid(*grid, x, y)) return true;
  return standingBlocked(codeAt(*grid, x, y));
}

// The range is a full cell to each side of x and z, so the box is two cells wide. Its edges are
// outside, and height is ignored.
bool NavMap::withinCell(math::Vec3 const& position, float x, float z) const {
  return position[0] > x - cellSize && position[0] < x + cellSize && position[2] > z - cellSize &&
         position[2] < z + cellSize;
}

int NavMap::layerUnder(float x, float y, float z, int excludedLayer) const {
  if (!loaded) return -1;
  int found = -1;
  float best = 0.0f;
  for (int i = 0; i < static_cast<int>(data.layers.size()); ++i) {
    if (i == excludedLayer) continue;
    NavLayer const& grid = data.layers[static_cast<size_t>(i)];
    int cx = 0;
    int cy = 0;
    (void)cellCoordinates(i, x, z, cx, cy);  // i is a layer of the map
    if (!inGrid(grid, cx, cy)) continue;
    float const d = y - grid.floorY;
    // Only floors whose floorY is at or above y in value qualify, and the closest one wins. For y
    // = -5 and floors at 0 and 50, the differences are -5 and -55, so the floor at 0 is chosen. On
    // a tie the earlier layer stays.
    if (d > 0.0f || d <= -100000.0f) continue;
    if (found < 0 || d > best) {
      found = i;
      best = d;
    }
  }
  return found;
}

// Searches outward in square rings of one to five cells and takes the first cell that can be stood
// on. The starting cell itself isn't tried, the point moves by whole cells, and a failed search
// leaves it unchanged.
bool NavMap::snapToGrid(int layer, math::Vec3& position) const {
  if (!loaded) return false;
  double const size = static_cast<double>(cellSize);
  for (int r = 1; r <= 5; ++r) {
    // The ring's four sides, each from corner to corner, so every corner is tried twice.
    int const sides[4][4] = {{-r, -r, 1, 0}, {r, -r, 0, 1}, {r, r, -1, 0}, {-r, r, 0, -1}};
    for (auto const& side : sides) {
      for (int step = 0; step <= 2 * r; ++step) {
        int const dx = side[0] + side[2] * step;
        int const dz = side[1] + side[3] * step;
        float const px = position[0] + static_cast<float>(dx) * cellSize;
        float const pz = position[2] + static_cast<float>(dz) * cellSize;
        if (layer < 0) {
          // The layer under the first offset serves the whole walk; the lookup
          // answers the same every time, so a miss ends the search.
          layer = layerUnder(px, position[1], pz);
          if (layer < 0) return false;
        }
        NavLayer const* grid = layerAt(layer);
        if (grid == nullptr) return false;
        int const x = truncated((static_cast<double>(px) - static_cast<double>(grid->originX)) / size) & 0xFF;
        int const y = truncated((static_cast<double>(pz) - static_cast<double>(grid->originZ)) / size);
        // The same rule as isBlocked, so a snapped point doesn't end up in row 0 or column 0.
        if (x < 1 || y < 1 || !inGrid(*grid, x, y) || standingBlocked(codeAt(*grid, x, y))) continue;
        position[0] = px;
        position[2] = pz;
        return true;
      }
    }
  }
  return false;
}

NavDoorSlot* NavMap::doorSlot(int layer, int code) {
  if (layerAt(layer) == nullptr || (code & kDoorBit) == 0) return nullptr;
  // Slots of all layers lie in one array, and the low four bits of the code choose one within the
  // layer's block.
  size_t const index = static_cast<size_t>(layer) * NavMapData::kDoorSlotsPerLayer + static_cast<size_t>(code & 0x0F);
  return index < data.doorSlots.size() ? &data.doorSlots[index] : nullptr;
}

bool NavMap::doorPassable(NavDoorSlot const& slot) const {
  return host->doorPassage(static_cast<int16_t>(slot.objectA), static_cast<int16_t>(slot.objectB)) == kDoorPassable;
}

bool NavMap::linePasses(int layer, NavLayer const& grid, int x, int y, bool considerDoors) const {
  if (!inGrid(grid, x, y)) return false;
  int const code = codeAt(grid, x, y);
  if (code == kWall) return false;
  // kOccupied is tested before the door bit, so a cell taken by a character isn't read as a door
  // and doesn't stop the line.
  if (code == kOccupied || (code & kDoorBit) == 0 || !considerDoors) return true;
  size_t const index = static_cast<size_t>(layer) * NavMapData::kDoorSlotsPerLayer + static_cast<size_t>(code & 0x0F);
  // A door without a slot never closes.
  return index >= data.doorSlots.size() || doorPassable(data.doorSlots[index]);
}

// Walks the cells between two points along the longer axis. It starts from the end with the
// smaller coordinate, so swapping the two points gives the same answer. The cell where the walk
// starts isn't tested.
bool NavMap::lineIsClear(int layer, int fromX, int fromY, int toX, int toY, bool considerDoors) {
  NavLayer const* grid = layerAt(layer);
  if (grid == nullptr) return false;
  int const dx = toX - fromX;
  int const dy = toY - fromY;
  int const ax = std::abs(dx);
  int const ay = std::abs(dy);
  auto blocked = [&](int x, int y) {
    if (linePasses(layer, *grid, x, y, considerDoors)) return false;
    blockedX = x;
    // The row is stored as an offset into the cells, so blockedX + blockedRow is the cell's index.
    // A clear line leaves both at their old values.
    blockedRow = y * grid->width;
    return true;
  };
  if (ay >= ax) {
    // One row at a time from the end with the smaller y.
    bool const fromTo = dy < 0;
    int x = fromTo ? toX : fromX;
    int y = fromTo ? toY : fromY;
    int const endY = fromTo ? fromY : toY;
    int const endX = fromTo ? fromX : toX;
    int const xStep = endX < x ? -1 : 1;
    int error = 2 * ax - ay;
    while (y != endY) {
      if (error < 1) {
        error += 2 * ax;
      } else {
        // A sideways step tests its own cell as well, so a line can't slip diagonally between two
        // walls. From (0, 0) to (1, 3) the cells tested are (0, 1), (1, 1), (1, 2) and (1, 3).
        x += xStep;
        if (blocked(x, y)) return false;
        error += 2 * (ax - ay);
      }
      ++y;
      if (blocked(x, y)) return false;
    }
    return true;
  }
  // One column at a time from the end with the smaller x.
  bool const fromTo = dx < 0;
  int x = fromTo ? toX : fromX;
  int y = fromTo ? toY : fromY;
  int const endX = fromTo ? fromX : toX;
  int const endY = fromTo ? fromY : toY;
  int const yStep = endY < y ? -1 : 1;
  int error = 2 * ay - ax;
  while (x != endX) {
    if (error < 1) {
      error += 2 * ay;
    } else {
      // The cell ahead is tested in the old row before the row changes, then again in the new one.
      // From (0, 0) to (3, 1) that means (1, 0), (2, 0), (2, 1) and (3, 1).
      if (blocked(x + 1, y)) return false;
      y += yStep;
      error += 2 * (ay - ax);
    }
    if (blocked(x + 1, y)) return false;
    ++x;
  }
  return true;
}

NavRef NavMap::nearestPassage(int layer, int targetLayer, math::Vec3 const& position) const {
  NavLayer const* grid = layerAt(layer);
  if (grid == nullptr) return {};
  NavRef found;
  // Distances are compared squared, so a passage more than about 3162 units away isn't found.
  float best = 10000000.0f;
  for (size_t i = 0; i < grid->passages.size(); ++i) {
    NavPassage const& p = grid->passages[i];
    if (p.targetLayer != targetLayer) continue;
    float const ex = p.ax - position[0];
    float const ez = p.az - position[2];
    float const d = ex * ex + ez * ez;
    if (d < best) {
      best = d;
      found = NavRef{layer, static_cast<int>(i), mapNumber_};
    }
  }
  return found;
}

// Turns a ref back into its passage. The pointer leads into the map's data, so keep the ref rather
// than the pointer across a load.
NavPassage const* NavMap::passage(NavRef ref) const {
  NavLayer const* grid = ref.map == mapNumber_ ? layerAt(ref.layer) : nullptr;
  if (grid == nullptr || ref.index < 0 || static_cast<size_t>(ref.index) >= grid->passages.size()) return nullptr;
  return &grid->passages[static_cast<size_t>(ref.index)];
}

NavRef NavMap::findPath(int layer, int x, int y, int id) const {
  NavLayer const* grid = layerAt(layer);
  if (grid == nullptr) return {};
  // With a positive id the position is ignored, and a path already in use gives an empty ref
  // instead of another path.
  if (id > 0) {
    for (size_t i = 0; i < grid->paths.size(); ++i) {
      NavPath const& p = grid->paths[i];
      if (p.id != id) continue;
      if ((p.flags & NavPath::kInUse) != 0) return {};
      return NavRef{layer, static_cast<int>(i), mapNumber_};
    }
    return {};
  }
  NavRef found;
  int64_t best = 1000000;
  for (size_t i = 0; i < grid->paths.size(); ++i) {
    NavPath const& p = grid->paths[i];
    if ((p.flags & NavPath::kInUse) != 0 || p.points.empty()) continue;
    // Free paths are ranked by their first point, in cells. The 64-bit type keeps the squares from
    // overflowing, and the limit leaves out starts 1000 cells or more away.
    int64_t const ex = static_cast<int64_t>(p.points[0].x) - x;
    int64_t const ey = static_cast<int64_t>(p.points[0].y) - y;
    int64_t const d = ex * ex + ey * ey;
    if (d < best) {
      best = d;
      found = NavRef{layer, static_cast<int>(i), mapNumber_};
    }
  }
  return found;
}

NavPath* NavMap::pathAt(NavRef ref) {
  NavLayer* grid = ref.map == mapNumber_ ? layerAt(ref.layer) : nullptr;
  if (grid == nullptr || ref.index < 0 || static_cast<size_t>(ref.index) >= grid->paths.size()) return nullptr;
  return &grid->paths[static_cast<size_t>(ref.index)];
}

NavPath const* NavMap::path(NavRef ref) const { return const_cast<NavMap*>(this)->pathAt(ref); }

int NavMap::pathPoint(NavRef ref, int index, float out[2]) {
  NavPath* p = pathAt(ref);
  // A negative index becomes a very large unsigned value and is refused too. In that case out is
  // left untouched.
  if (p == nullptr || static_cast<unsigned>(index) >= p->points.size()) return 0;
  // Asking for a point also claims the path, which hides it from findPath until releasePath is
  // called.
  p->flags |= NavPath::kInUse;
  NavPathPoint const& point = p->points[static_cast<size_t>(index)];
  (void)cellCentre(ref.layer, point.x, point.y, out);  // pathAt checked the layer
  return point.animation;
}

int NavMap::nextPathIndex(NavRef ref, int index) {
  NavPath* p = pathAt(ref);
  if (p == nullptr) return -1;
  int const last = static_cast<int>(p->points.size()) - 1;
  // A plain path loops from its last point to the first. A back-and-forth path repeats each end
  // once as it turns: three points give 0, 1, 2, 2, 1, 0, 0, 1.
  if ((p->flags & NavPath::kBackAndForth) == 0) return index >= last ? 0 : index + 1;
  if ((p->flags & NavPath::kWalkingBack) != 0) {
    if (index <= 0) {
      p->flags &= ~NavPath::kWalkingBack;
      return 0;
    }
    return index - 1;
  }
  if (index >= last) {
    p->flags |= NavPath::kWalkingBack;
    return last;
  }
  return index + 1;
}

void NavMap::releasePath(NavRef ref) {
  // The walking direction stays in the flags, so the next user of a back-and-forth path carries on
  // the same way.
  if (NavPath* p = pathAt(ref)) p->flags &= ~NavPath::kInUse;
}

int NavMap::enterDoorCell(int layer, int code, int flags) {
  NavDoorSlot* slot = doorSlot(layer, code);
  if (slot == nullptr) return flags;
  // A count of -1 makes updateDoors leave the door alone; the first one to enter starts the real
  // count from 0.
  if (slot->occupants == -1) slot->occupants = 0;
  bool const passable = doorPassable(*slot);
  // The count starts from the file's value: it stops at the ends of its range.
  if (slot->occupants < std::numeric_limits<int32_t>::max()) ++slot->occupants;
  return passable ? flags & ~kInClosedDoor : flags | kInClosedDoor;
}

// Has to be called once for each enterDoorCell, or the count doesn't return to 0 and objectB isn't
// activated.
void NavMap::leaveDoorCell(int layer, int code) {
  NavDoorSlot* slot = doorSlot(layer, code);
  if (slot != nullptr && slot->occupants > std::numeric_limits<int32_t>::min()) --slot->occupants;
}

void NavMap::updateDoors() {
  if (!host->isAreaLoaded()) return;
  for (NavDoorSlot const& slot : data.doorSlots) {
    if (slot.objectA == -1 || slot.objectB == -1) continue;
    int const state = host->doorPassage(static_cast<int16_t>(slot.objectA), static_cast<int16_t>(slot.objectB));
    if (state == 64 || state == 192) continue;
    // Occupied doors activate objectA and empty ones objectB; a negative count does neither.
    // Earlier activations aren't remembered, so the call is repeated on each pass until the state
    // is 64 or 192.
    if (slot.occupants > 0) host->activateDoor(slot.objectA);
    else if (slot.occupants == 0) host->activateDoor(slot.objectB);
  }
}

}  // namespace zalvern::game

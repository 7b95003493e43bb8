// The breadth-first distance field of the navigation map and the headings
// that follow it toward or away from the search's start.
#include "game/combat/nav_map.h"

#include <algorithm>

namespace zalvern::game {

namespace {

struct Neighbour {
  int dx;
  int dy;
  int heading;
};

// Left, right, up, down, then the diagonals: the order in which the headings
// weigh the neighbours.
constexpr Neighbour kNeighbours[8] = {{-1, 0, 270}, {1, 0, 90},  {0, -1, 0},  {0, 1, 180},
                                      {-1, -1, 315}, {1, -1, 45}, {1, 1, 135}, {-1, 1, 225}};

uint16_t packQueued(int x, int y) { return static_cast<uint16_t>(x | (y << 8)); }

}  // namespace

void NavMap::startDistanceSearch(int layer, int x, int y) {
  NavLayer const* grid = layerAt(layer);
  if (grid == nullptr) return;
  searchLayer = layer;
  searchGrid = nextGrid;
  searchWidth = grid->width;
  searchHeight = grid->height;
  std::vector<uint8_t>& field = workGrids[searchGrid];
  size_t const cells = static_cast<size_t>(searchWidth) * static_cast<size_t>(searchHeight);
  // load sized the grids to the largest layer; this only matters for a map
  // whose layers were edited after loading.
  if (field.size() < cells) field.resize(cells, kNoDistance);
  std::fill(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(cells), kNoDistance);
  nextGrid = 1 - searchGrid;
  resultGrid = nextGrid;
  queueRead = 0;
  queueCount = 0;
  if (x >= 0 && x < searchWidth && y >= 0 && y < searchHeight && !queue.empty()) {
    field[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(searchWidth)] = 0;
    queue[0] = packQueued(x, y);
    queueCount = 1;
  }
}

bool NavMap::continueDistanceSearch() {
  if (searchGrid < 0 || searchLayer < 0) return true;
  NavLayer const* grid = layerAt(searchLayer);
  if (grid == nullptr) return true;
  std::vector<uint8_t>& field = workGrids[searchGrid];
  size_t const width = static_cast<size_t>(searchWidth);
  size_t const ring = queue.size();
  int expanded = 0;
  while (expanded < kSearchBudget && queueCount > 0) {
    uint16_t const cell = queue[queueRead];
    queueRead = queueRead + 1 == ring ? 0 : queueRead + 1;
    --queueCount;
    int const x = cell & 0xFF;
    int const y = cell >> 8;
    uint8_t const d = field[static_cast<size_t>(x) + static_cast<size_t>(y) * width];
    if (d == 254) {
      // The farthest distance a byte holds: the search ends here.
      queueCount = 0;
      return true;
    }
    ++expanded;
    expandValue = static_cast<uint8_t>(d + 1);
    for (int n = 0; n < 4; ++n) {
      // Left, right, down, up.
      static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
      int const nx = x + kSteps[n][0];
      int const ny = y + kSteps[n][1];
      if (nx < 0 || nx >= searchWidth || ny < 0 || ny >= searchHeight) continue;
      size_t const index = static_cast<size_t>(nx) + static_cast<size_t>(ny) * width;
      uint8_t const code = grid->cells[index];
      if (code != kFree && code <= 3) continue;
      if (expandValue >= field[index]) continue;
      field[index] = expandValue;
      // Each cell is stored at most once per search, so the ring (as large as
      // the largest layer) always has room.
      queue[(queueRead + queueCount) % ring] = packQueued(nx, ny);
      ++queueCount;
    }
  }
  return expanded < kSearchBudget;
}

uint8_t NavMap::distanceAt(int layer, int x, int y) const {
  NavLayer const* grid = layerAt(layer);
  if (grid == nullptr || resultGrid < 0 || x < 0 || x >= grid->width || y < 0 || y >= grid->height) {
    return kNoDistance;
  }
  std::vector<uint8_t> const& field = workGrids[resultGrid];
  size_t const index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(grid->width);
  return index < field.size() ? field[index] : kNoDistance;
}

int NavMap::approachHeading(int layer, int x, int y) {
  NavLayer const* grid = layerAt(layer);
  if (grid == nullptr || resultGrid < 0) return -1;
  int best = kNoDistance;
  int heading = -1;
  for (int n = 0; n < 8; ++n) {
    Neighbour const& step = kNeighbours[n];
    int const nx = x + step.dx;
    int const ny = y + step.dy;
    if (nx < 0 || nx >= grid->width || ny < 0 || ny >= grid->height) continue;
    int const v = distanceAt(layer, nx, ny);
    if (n == 0) {
      best = v;
      heading = v == kNoDistance ? -1 : step.heading;
    } else if (v < best || (n == 1 && v == best && (drawRandom(kApproachTieKey) & 1) != 0)) {
      // Left and right tie by a draw, also when neither was reached.
      best = v;
      heading = step.heading;
    }
  }
  return heading;
}

int NavMap::retreatHeading(int layer, int x, int y, int& level) {
  NavLayer const* grid = layerAt(layer);
  if (grid == nullptr || resultGrid < 0) return -1;
  int best = level;
  int heading = -1;
  for (int n = 0; n < 8; ++n) {
    Neighbour const& step = kNeighbours[n];
    int const nx = x + step.dx;
    int const ny = y + step.dy;
    if (nx < 0 || nx >= grid->width || ny < 0 || ny >= grid->height) continue;
    int const v = distanceAt(layer, nx, ny);
    if (v == kNoDistance || v < best) continue;
    if (v == best && (drawRandom(kRetreatKeys[n]) & 1) != 0) continue;
    best = v;
    heading = step.heading;
  }
  level = best;
  return heading;
}

}  // namespace zalvern::game

// The navigation map's queries: cell geometry and codes, layers, straight
// lines, the distance field and its headings, paths and doors, and what a
// replaced map does to the references into the old one.
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "game/combat/nav_map.h"
#include "tests/support/mpt_writer.h"

namespace zalvern::game {
namespace {

using testing::gridLayer;
using testing::navMap;

// With the origin at (100, 200), cell (x, y) has its centre at (105 + 10x, 205 + 10y). The
// expected positions below follow from this.
constexpr int kCell = 10;

// A map of one layer drawn as text, with its origin at (100, 200).
void loadGrid(NavMap& map, std::vector<std::string_view> const& rows) {
  map.load(navMap(kCell, {gridLayer(rows, 100.0f, 200.0f)}), 3);
}

// The row goes into the high 16 bits and the column into the low 16: cell (1, 2) is 0x20001. Cells
// of the grid are never negative, which leaves -1 free for "no cell".
int packed(int x, int y) { return (y << 16) + x; }

// The field the running search fills (the queries read the previous one).
uint8_t filling(NavMap const& map, int x, int y) {
  // The row stride is the width of the layer being searched, so this is meaningful only after
  // startDistanceSearch.
  return map.workGrids[map.searchGrid][static_cast<size_t>(x + y * map.searchWidth)];
}

// Each call expands a limited number of cells and returns true once the search is done. At 100
// cells a call, a 255 x 255 grid takes about 650 calls, so the limit is reached only by a search
// that doesn't end. A failed ASSERT leaves just this helper; the calling test goes on.
void finishSearch(NavMap& map) {
  for (int calls = 0; !map.continueDistanceSearch(); ++calls) ASSERT_LT(calls, 100000);
}

// Stands in for the game behind the doors: it gives one preset answer for whichever pair is asked
// about and keeps the calls in order, so tests can check both what was asked and what was set off.
class RecordingHost : public NavMap::Host {
 public:
  int doorPassage(int objectA, int objectB) override {
    asked.push_back({objectA, objectB});
    return answer;
  }
  bool isAreaLoaded() override { return areaLoaded; }
  void activateDoor(int objectId) override { activated.push_back(objectId); }

  // 0 is not kDoorPassable, so doors stay closed until a test changes the answer.
  int answer = 0;
  bool areaLoaded = true;
  std::vector<std::pair<int, int>> asked;
  std::vector<int> activated;
};

TEST(NavMapGeometry, CellsOfPointsAndTheOuterHalfCell) {
  NavMap map;
  loadGrid(map, {"...", "...", "..."});
  struct Case {
    float x, z;
    int layer;
    int cellAt;
    int cellCode;
  };
  // cellAt accepts a point only from half a cell inside the grid's edges: with 3 columns that is x
  // from about 105 to 125. cellCode takes the whole grid, so the two differ just in the outer half
  // cells. At x = 126 the point is 2.6 cells in: cellAt gives -1, cellCode still column 2.
  Case const cases[] = {
      {104.0f, 215.0f, 0, -1, packed(0, 1)},          // 0.4 cells right of the origin
      {106.0f, 215.0f, 0, packed(0, 1), packed(0, 1)},  // 0.6 cells
      {115.0f, 206.0f, 0, packed(1, 0), packed(1, 0)},
      {124.0f, 224.0f, 0, packed(2, 2), packed(2, 2)},
      {126.0f, 215.0f, 0, -1, packed(2, 1)},          // the outer half of the last column
      {115.0f, 226.0f, 0, -1, packed(1, 2)},
      {115.0f, 215.0f, 1, -1, -1},                    // a layer outside the map
      {115.0f, 215.0f, 0xFF, -1, -1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<float>{c.x, c.z, static_cast<float>(c.layer)}));
    EXPECT_EQ(map.cellAt(c.layer, c.x, c.z), c.cellAt);
    EXPECT_EQ(map.cellCode(c.layer, c.x, c.z), c.cellCode);
  }
  float centre[2] = {};
  ASSERT_TRUE(map.cellCentre(0, 2, 1, centre));
  EXPECT_EQ(centre[0], 125.0f);
  EXPECT_EQ(centre[1], 215.0f);
  EXPECT_FALSE(map.cellCentre(0xFF, 0, 0, centre));
  // The distance is taken on each axis by itself and must stay below the cell size: 9 and 9 pass
  // although the straight distance is about 12.7, while 10 on one axis fails.
  EXPECT_TRUE(map.withinCell({110.0f, 0.0f, 200.0f}, 101.0f, 191.0f));
  EXPECT_FALSE(map.withinCell({110.0f, 0.0f, 200.0f}, 100.0f, 195.0f));
}

TEST(NavMapGeometry, BlockedCellsValuesAndWrites) {
  NavMap map;
  loadGrid(map, {"....", ".#23", ".o.a", "...."});
  struct Case {
    int layer, x, y;
    bool blocked;
    int value;
  };
  // isBlocked and cellValue answer different questions. A border cell in column 0 or row 0 is
  // blocked although its value is 1, and a place outside the grid is blocked with value 0, the
  // same as a wall. The door code 0x10 doesn't block here; whether the door is open is asked
  // elsewhere.
  Case const cases[] = {
      {0, 0, 2, true, 1},     // column 0 and row 0 count as outside
      {0, 2, 0, true, 1},
      {0, 3, 3, false, 1},    // the last column and row do not
      {0, 1, 1, true, 0},     // wall
      {0, 2, 1, true, 2},
      {0, 3, 1, true, 3},
      {0, 1, 2, true, 0x80},
      {0, 3, 2, false, 0x10},  // door
      {0, 4, 2, true, 0},     // outside the grid, though x + y * width lies in it
      {0, -1, 2, true, 0},
      {0, 1, 4, true, 0},
      {-1, 2, 2, true, 0},
      {1, 2, 2, true, 0},
      {0xFF, 2, 2, true, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>{c.layer, c.x, c.y}));
    EXPECT_EQ(map.isBlocked(c.layer, c.x, c.y), c.blocked);
    EXPECT_EQ(map.cellValue(c.layer, c.x, c.y), c.value);
  }
  map.setCellValue(0, 2, 2, 0x80);
  EXPECT_EQ(map.cellValue(0, 2, 2), 0x80);
  // Taken after the valid write, so it holds the grid the three refused writes must leave alone.
  // The cells a missing range check would hit, (0, 1) and (3, 0), hold 1, so a stray 0 would show.
  std::vector<uint8_t> const before = map.data.layers[0].cells;
  map.setCellValue(0, 4, 0, 0);   // would land on (0, 1)
  map.setCellValue(0, -1, 1, 0);  // would land on (3, 0)
  map.setCellValue(0xFF, 1, 1, 0);
  EXPECT_EQ(map.data.layers[0].cells, before);
}

TEST(NavMapGeometry, LayerUnderPicksTheNearestFloorAtOrBelow) {
  NavMap map;
  EXPECT_EQ(map.layerUnder(5.0f, 0.0f, 5.0f), -1);
  // Heights grow downwards: the floor at -200 lies above the one at 0. The third grid starts at x
  // = 100, so the points at x = 5 see the first two floors only.
  map.load(navMap(kCell, {gridLayer({"...", "..."}, 0.0f, 0.0f, 0.0f),
                          gridLayer({"...", "..."}, 0.0f, 0.0f, -200.0f),
                          gridLayer({"...", "..."}, 100.0f, 0.0f, -400.0f)}),
           0);
  EXPECT_EQ(map.layerUnder(5.0f, -100.0f, 5.0f), 0);
  // Both 0 and -200 are at or below -300 in this sense; -200 is the nearer one and wins.
  EXPECT_EQ(map.layerUnder(5.0f, -300.0f, 5.0f), 1);
  // The last argument leaves layer 1 out, so the next floor down is found instead.
  EXPECT_EQ(map.layerUnder(5.0f, -300.0f, 5.0f, 1), 0);
  EXPECT_EQ(map.layerUnder(5.0f, 10.0f, 5.0f), -1);       // under every floor
  EXPECT_EQ(map.layerUnder(5.0f, -100.0f, 25.0f), -1);    // past the grids
  EXPECT_EQ(map.layerUnder(105.0f, -500.0f, 5.0f), 2);
}

TEST(NavMapGeometry, SnapToGridWalksRingsAroundThePoint) {
  NavMap map;
  // The only open cell is (5, 5). The start cell holds 0x80, which counts as blocked, so the point
  // can't simply stay where it is.
  loadGrid(map, {"#######", "#######", "#######", "###o###", "#######", "#####.#", "#######"});
  math::Vec3 p{135.0f, 0.0f, 235.0f};  // cell (3, 3)
  // The result is the centre of the cell found, 100 + 5 * 10 + 5 = 155 and 200 + 5 * 10 + 5 = 255,
  // not the nearest spot in that cell.
  ASSERT_TRUE(map.snapToGrid(0, p));
  EXPECT_EQ(p[0], 155.0f);  // (5, 5), on the second ring
  EXPECT_EQ(p[2], 255.0f);
  p = {135.0f, 0.0f, 235.0f};
  ASSERT_TRUE(map.snapToGrid(-1, p));  // the layer under the first offset
  EXPECT_EQ(p[0], 155.0f);
  // Walling the last open cell leaves nothing to find. The point must then keep its old position,
  // as the check on p[0] shows.
  map.setCellValue(0, 5, 5, 0);
  p = {135.0f, 0.0f, 235.0f};
  EXPECT_FALSE(map.snapToGrid(0, p));
  EXPECT_EQ(p[0], 135.0f);
  EXPECT_FALSE(map.snapToGrid(0xFF, p));
  // No layer lies under this point, so with -1 there is no grid to search.
  p = {-1000.0f, 0.0f, 0.0f};
  EXPECT_FALSE(map.snapToGrid(-1, p));
}

TEST(NavMapLines, WalksTheCellsBetweenTwoCells) {
  NavMap map;
  loadGrid(map, {".....", "..#..", ".2o3.", "..a..", "....."});
  struct Case {
    int fx, fy, tx, ty;
    bool clear;
    int blockedX, blockedY;
  };
  // Lines follow other rules than isBlocked: 2, 3 and 0x80 block a cell but not a line, and column
  // 0 and row 0 are ordinary cells here. In a failing case the last two numbers are the first cell
  // that stopped the line, which for the diagonal is the wall (2, 1) beside it.
  Case const cases[] = {
      {0, 1, 4, 1, false, 2, 1},  // through the wall
      {4, 1, 0, 1, false, 2, 1},
      {0, 2, 4, 2, true, 0, 0},   // 2, 0x80 and 3 let lines through
      {2, 0, 2, 4, false, 2, 1},
      {0, 3, 4, 3, false, 2, 3},  // a closed door
      {0, 0, 4, 4, false, 2, 1},  // a diagonal step tests the side cell too
      {0, 4, 4, 3, true, 0, 0},
      {2, 1, 2, 1, true, 0, 0},   // the start cell is not tested
      {0, 0, 0, 2, true, 0, 0},
      {0, 0, 5, 0, false, 5, 0},  // a cell past the grid is blocked
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>{c.fx, c.fy, c.tx, c.ty}));
    // Cleared before each case because a clear line leaves both fields as they were; without this
    // a clear case would still show the cell of the case before.
    map.blockedX = 0;
    map.blockedRow = 0;
    EXPECT_EQ(map.lineIsClear(0, c.fx, c.fy, c.tx, c.ty), c.clear);
    EXPECT_EQ(map.blockedX, c.blockedX);
    // blockedRow holds the row already multiplied by the grid width of 5, so the closed door in
    // row 3 is reported as 15.
    EXPECT_EQ(map.blockedRow, c.blockedY * 5);
  }
  RecordingHost host;
  // The same line along row 3 failed above. The grid is unchanged; only the host's answer about
  // the door opens it.
  host.answer = NavMap::kDoorPassable;
  map.host = &host;
  EXPECT_TRUE(map.lineIsClear(0, 0, 3, 4, 3));
  EXPECT_FALSE(map.lineIsClear(0xFF, 0, 3, 4, 3));
}

TEST(NavMapSearch, AWalledStartFinishesAtOnce) {
  NavMap map;
  loadGrid(map, {".....", "..#..", ".#.#.", "..#..", "....."});
  // All four side neighbours of (2, 2) are walls and the search takes no diagonal steps, so one
  // call empties it. The start gets 0 and the rest stays at 255, the mark for unreached cells.
  map.startDistanceSearch(0, 2, 2);
  EXPECT_TRUE(map.continueDistanceSearch());
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(filling(map, x, y), x == 2 && y == 2 ? 0 : 255) << x << "," << y;
  }
}

TEST(NavMapSearch, OpenGridDistancesHaveNoDiagonalSteps) {
  NavMap map;
  loadGrid(map, {"...", "...", "..."});
  EXPECT_TRUE(map.continueDistanceSearch());  // none running
  map.startDistanceSearch(0, 1, 1);
  EXPECT_TRUE(map.continueDistanceSearch());
  uint8_t const expected[3][3] = {{2, 1, 2}, {1, 0, 1}, {2, 1, 2}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(filling(map, x, y), expected[y][x]);
  }
  // The queries read it once the next search has started.
  EXPECT_EQ(map.distanceAt(0, 0, 0), 255);
  // Starting a search hands the finished field to the queries and begins filling the other one.
  // The 2 at (0, 0) comes from the search around (1, 1); the new search has 0 there, so reading
  // the wrong field would show.
  map.startDistanceSearch(0, 0, 0);
  EXPECT_EQ(map.distanceAt(0, 0, 0), 2);
  EXPECT_EQ(map.distanceAt(0, 1, 0), 1);
}

TEST(NavMapSearch, CodesTheSearchEntersAndTheBudget) {
  NavMap map;
  // The second row is all wall, so the search runs along a corridor and a cell's distance equals
  // its column.
  std::string row(120, '.');
  row[3] = '2';
  loadGrid(map, {row, std::string(120, '#')});
  // 0x80 and 0x1A, a door code, are entered by the search, while the 2 in column 3 stops it. So a
  // field can cross cells that isBlocked refuses.
  map.data.layers[0].cells[1] = 0x80;
  map.data.layers[0].cells[2] = 0x1A;
  map.startDistanceSearch(0, 0, 0);
  EXPECT_TRUE(map.continueDistanceSearch());  // the 2 stops it after three cells
  EXPECT_EQ(filling(map, 2, 0), 2);
  EXPECT_EQ(filling(map, 3, 0), 255);
  map.setCellValue(0, 3, 0, 1);
  map.startDistanceSearch(0, 0, 0);
  // The first call expands columns 0 to 99. Expanding column 99 writes 100 into column 100, but
  // column 101 stays at 255 until the next call goes on from there.
  EXPECT_FALSE(map.continueDistanceSearch());  // 100 cells expanded
  EXPECT_EQ(filling(map, 100, 0), 100);
  EXPECT_EQ(filling(map, 101, 0), 255);
  EXPECT_TRUE(map.continueDistanceSearch());
  EXPECT_EQ(filling(map, 119, 0), 119);
}

// The distances of a plain breadth-first search over the cells the search enters.
std::vector<int> plainDistances(NavLayer const& layer, int sx, int sy) {
  int const w = layer.width;
  int const h = layer.height;
  // 255 marks unreached cells as in the map's own grids, so the two fields can be compared cell by
  // cell.
  std::vector<int> dist(static_cast<size_t>(w * h), 255);
  std::deque<std::pair<int, int>> open{{sx, sy}};
  dist[static_cast<size_t>(sx + sy * w)] = 0;
  while (!open.empty()) {
    auto [x, y] = open.front();
    open.pop_front();
    int const d = dist[static_cast<size_t>(x + y * w)];
    // Distances must fit a byte next to the mark 255, so 254 is the largest one. The queue holds
    // distances in rising order, hence nothing still waiting could be nearer and the whole loop
    // can stop.
    if (d == 254) break;
    for (auto [nx, ny] : {std::pair{x - 1, y}, std::pair{x + 1, y}, std::pair{x, y + 1}, std::pair{x, y - 1}}) {
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      size_t const i = static_cast<size_t>(nx + ny * w);
      uint8_t const code = layer.cells[i];
      // Enters open cells (1) and codes above 3, such as doors and 0x80; 0, 2 and 3 are refused.
      // The second test skips cells already reached by a path at least as short, the start
      // included.
      if ((code != 1 && code <= 3) || dist[i] <= d + 1) continue;
      dist[i] = d + 1;
      open.emplace_back(nx, ny);
    }
  }
  return dist;
}

// One-cell corridors of an H-tree: a segment through the centre, and at each
// of its ends a segment of half the length across it.
void carveHTree(NavLayer& layer, int cx, int cy, int half, bool horizontal) {
  // Halving from 64 gives segments of 64, 32, 16, 8, 4 and 2, then 1 ends the recursion. The cells
  // are written without a range check, so the grid must be large enough: from (127, 127) the tree
  // spans columns 43 to 211 and rows 85 to 169.
  if (half < 2) return;
  for (int t = -half; t <= half; ++t) {
    int const x = horizontal ? cx + t : cx;
    int const y = horizontal ? cy : cy + t;
    layer.cells[static_cast<size_t>(x + y * layer.width)] = 1;
  }
  int const ex = horizontal ? half : 0;
  int const ey = horizontal ? 0 : half;
  carveHTree(layer, cx - ex, cy - ey, half / 2, !horizontal);
  carveHTree(layer, cx + ex, cy + ey, half / 2, !horizontal);
}

TEST(NavMapSearch, LargeGridsMatchAPlainBreadthFirstSearch) {
  struct Case {
    char const* name;
    NavLayer layer;
    int sx, sy;
  };
  // The temporary string lives until the end of the full expression, so the views are valid while
  // gridLayer reads them. A vector of these views kept in a variable would dangle, which is why
  // the wall row below has a name.
  NavLayer open = gridLayer(std::vector<std::string_view>(255, std::string_view(std::string(255, '.'))));
  std::string const wallRow(255, '#');
  NavLayer tree = gridLayer(std::vector<std::string_view>(255, std::string_view(wallRow)));
  carveHTree(tree, 127, 127, 64, true);
  // Combs: every other column is a corridor hanging from row 0.
  NavLayer comb = open;
  // Starts at row 1 so that row 0 stays open and joins the corridors; it is the only way from one
  // to the next.
  for (int y = 1; y < 255; ++y) {
    for (int x = 1; x < 255; x += 2) comb.cells[static_cast<size_t>(x + y * 255)] = 0;
  }
  // The starts probe the limit of 254. From the centre of the open grid the corners are exactly
  // 127 + 127 = 254 away. From the corner (0, 0) the far cells would be up to 508 away and must
  // stay at 255, as must the far ends of the comb.
  std::vector<Case> cases = {{"open", open, 127, 127}, {"h-tree", tree, 127, 127}, {"comb", comb, 128, 0},
                             {"open corner", open, 0, 0}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> const expected = plainDistances(c.layer, c.sx, c.sy);
    NavMap map;
    map.load(navMap(kCell, {c.layer, gridLayer({"..."})}), 0);
    map.startDistanceSearch(0, c.sx, c.sy);
    finishSearch(map);
    // Counted rather than checked one by one, so a broken search gives one failure and not up to
    // 65025 of them.
    int differences = 0;
    for (int i = 0; i < 255 * 255; ++i) {
      if (map.workGrids[map.searchGrid][static_cast<size_t>(i)] != expected[static_cast<size_t>(i)]) ++differences;
    }
    EXPECT_EQ(differences, 0);
  }
}

TEST(NavMapHeadings, ApproachTiesOnTheDrawnBit) {
  NavMap map;
  loadGrid(map, {"...", "...", "..."});
  EXPECT_EQ(map.approachHeading(0, 1, 1), -1);  // no field handed over yet
  std::vector<uint32_t> keys;
  int bit = 0;
  // The lambda reads `bit` by reference, so the test steers later draws by assigning to it. The
  // recorded keys show which decision asked for a draw.
  map.randomSource.override = [&](uint32_t key) {
    keys.push_back(key);
    return bit;
  };
  // Hands over grid 0 by hand in place of a search, so that setField can write any field, even one
  // no search would produce.
  map.resultGrid = 0;
  auto setField = [&](std::array<uint8_t, 9> values) {
    std::copy(values.begin(), values.end(), map.workGrids[0].begin());
  };
  // The nine values are rows of three with (1, 1) in the middle. Left and right tie at 5: bit 0
  // keeps left (270), bit 1 takes right (90). Heading 0 is up, towards smaller rows, and angles
  // grow clockwise.
  setField({9, 9, 9, 5, 0, 5, 9, 9, 9});
  EXPECT_EQ(map.approachHeading(0, 1, 1), 270);
  bit = 1;
  EXPECT_EQ(map.approachHeading(0, 1, 1), 90);
  EXPECT_EQ(keys, (std::vector<uint32_t>{NavMap::kApproachTieKey, NavMap::kApproachTieKey}));
  setField({9, 3, 9, 5, 0, 5, 9, 9, 9});
  EXPECT_EQ(map.approachHeading(0, 1, 1), 0);
  // The search takes no diagonal steps, but headings may: up-right holds 1 and gives 45.
  setField({9, 9, 1, 5, 0, 5, 9, 9, 9});
  EXPECT_EQ(map.approachHeading(0, 1, 1), 45);
  setField({255, 255, 255, 255, 0, 255, 255, 255, 255});
  bit = 0;
  EXPECT_EQ(map.approachHeading(0, 1, 1), -1);
  bit = 1;
  EXPECT_EQ(map.approachHeading(0, 1, 1), 90);  // the tie-break applies to unreached cells too
  EXPECT_EQ(map.approachHeading(0, 0, 1), 90);  // no left neighbour: right (0) is the nearest
  EXPECT_EQ(map.approachHeading(0xFF, 1, 1), -1);
}

TEST(NavMapHeadings, RetreatTakesTheFarthestAndRaisesTheLevel) {
  NavMap map;
  loadGrid(map, {"...", "...", "..."});
  map.resultGrid = 0;
  // Around the middle value 3, up and up-right share the highest reached value, 6. The 255 on the
  // right is larger but means unreached, so it is no way to flee to.
  std::array<uint8_t, 9> const field{4, 6, 6, 2, 3, 255, 1, 5, 2};
  std::copy(field.begin(), field.end(), map.workGrids[0].begin());
  std::vector<uint32_t> keys;
  int bit = 0;
  map.randomSource.override = [&](uint32_t key) {
    keys.push_back(key);
    return bit;
  };
  // The level goes in as the value to beat and comes back as the value of the chosen neighbour, so
  // each call depends on the last one unless the caller resets it.
  int level = 3;
  EXPECT_EQ(map.retreatHeading(0, 1, 1, level), 45);  // up (6) first, up-right (6) ties and is taken
  EXPECT_EQ(level, 6);
  EXPECT_EQ(keys, (std::vector<uint32_t>{NavMap::kRetreatKeys[5]}));
  // The bit works the other way round than in the approach: 1 keeps the direction found first, 0
  // takes the later one.
  bit = 1;
  level = 3;
  EXPECT_EQ(map.retreatHeading(0, 1, 1, level), 0);  // the tie now keeps up
  // No reached neighbour has 7 or more, so there is no heading and the level must not change.
  level = 7;
  EXPECT_EQ(map.retreatHeading(0, 1, 1, level), -1);
  EXPECT_EQ(level, 7);
}

// The entries are told apart by id and by position: path 4 starts at (1, 1), path 5 at (4, 0), and
// path 6 has no point to be near to. Of the three passages, the middle one leads to layer 0 and
// must be skipped by a search for layer 1.
NavMapData pathMap() {
  NavLayer ground = gridLayer({".....", ".....", "....."}, 0.0f, 0.0f);
  ground.paths.push_back({4, NavPath::kBackAndForth, {{1, 1, 7}, {2, 1, 0}, {3, 2, -2}}});
  ground.paths.push_back({5, 0, {{4, 0, 0}, {4, 2, 0}, {0, 2, 0}}});
  ground.paths.push_back({6, 0, {}});
  ground.passages.push_back({1, 40.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f});
  ground.passages.push_back({0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  ground.passages.push_back({1, 10.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f});
  return navMap(kCell, {ground});
}

TEST(NavMapPaths, BackAndForthAndLoopingPaths) {
  NavMap map;
  map.load(pathMap(), 0);
  NavRef const back = map.findPath(0, 0, 0, 4);
  NavRef const loop = map.findPath(0, 0, 0, 5);
  ASSERT_TRUE(back.valid());
  ASSERT_TRUE(loop.valid());
  std::vector<int> walk;
  int index = 0;
  for (int i = 0; i < 7; ++i) walk.push_back(index = map.nextPathIndex(back, index));
  // Each end is returned twice before the walk turns. Index 2 is followed once by 2 and once by 1,
  // so the index alone doesn't determine the next one: the direction is kept with the path, and
  // calls for one path affect each other.
  EXPECT_EQ(walk, (std::vector<int>{1, 2, 2, 1, 0, 0, 1}));
  walk.clear();
  index = 0;
  for (int i = 0; i < 4; ++i) walk.push_back(index = map.nextPathIndex(loop, index));
  EXPECT_EQ(walk, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(map.nextPathIndex(NavRef{}, 0), -1);
}

TEST(NavMapPaths, FindingPointsAndReleasingPaths) {
  NavMap map;
  map.load(pathMap(), 0);
  EXPECT_FALSE(map.findPath(0, 0, 0, 9).valid());
  EXPECT_FALSE(map.findPath(-1, 0, 0, 4).valid());
  EXPECT_FALSE(map.findPath(0xFF, 0, 0, 4).valid());
  // Id 0 asks for the nearest path, measured to its first point: from (4, 1) path 5 is one cell
  // away and path 4 three.
  NavRef const nearest = map.findPath(0, 4, 1, 0);
  EXPECT_EQ(nearest.index, 1);  // first point (4, 0); the empty path never counts
  float out[2] = {-1.0f, -1.0f};
  // A bad index gives 0 and leaves `out` alone. Since 0 is also a valid animation, as at point 1
  // of path 4, the return value alone doesn't tell a caller that the index was bad.
  EXPECT_EQ(map.pathPoint(nearest, -1, out), 0);
  EXPECT_EQ(map.pathPoint(nearest, 3, out), 0);
  EXPECT_EQ(out[0], -1.0f);
  // This findPath call also takes path 4, which the checks below rely on. Point 2 is cell (3, 2),
  // whose centre is (35, 25) with the origin at 0.
  EXPECT_EQ(map.pathPoint(map.findPath(0, 0, 0, 4), 2, out), -2);
  EXPECT_EQ(out[0], 35.0f);
  EXPECT_EQ(out[1], 25.0f);
  // In use: found neither by id nor as the nearest.
  EXPECT_FALSE(map.findPath(0, 0, 0, 4).valid());
  // (1, 1) is the first point of path 4 itself, yet the taken path is passed over. Index 1 was
  // returned before and is still found.
  EXPECT_EQ(map.findPath(0, 1, 1, 0).index, 1);
  // Built by hand from layer 0 and index 0, because the reference from the call above wasn't kept.
  // The map mark must be that of the current load, so it is copied from `nearest`.
  map.releasePath(NavRef{0, 0, nearest.map});
  EXPECT_EQ(map.findPath(0, 1, 1, 0).index, 0);
}

TEST(NavMapPaths, NearestPassageToTheTargetLayer) {
  NavMap map;
  map.load(pathMap(), 0);
  // From x = 20 the passage at x = 10 is 10 away and the one at x = 40 is 20 away, so the later
  // entry wins by distance and not by order.
  NavRef const ref = map.nearestPassage(0, 1, {20.0f, 0.0f, 5.0f});
  ASSERT_TRUE(ref.valid());
  EXPECT_EQ(ref.index, 2);
  ASSERT_NE(map.passage(ref), nullptr);
  EXPECT_EQ(map.passage(ref)->ax, 10.0f);
  EXPECT_FALSE(map.nearestPassage(0, 3, {20.0f, 0.0f, 5.0f}).valid());
  EXPECT_FALSE(map.nearestPassage(0, 1, {1.0e6f, 0.0f, 5.0f}).valid());  // too far
  EXPECT_FALSE(map.nearestPassage(0xFF, 1, {20.0f, 0.0f, 5.0f}).valid());
}

TEST(NavMapPaths, ReferencesIntoAReplacedMapAreDropped) {
  NavMap map;
  map.load(pathMap(), 0);
  NavRef const path = map.findPath(0, 0, 0, 4);
  NavRef const passage = map.nearestPassage(0, 1, {20.0f, 0.0f, 5.0f});
  float out[2] = {};
  // Proves the reference works before the map is replaced; otherwise the null results below would
  // show nothing.
  ASSERT_EQ(map.pathPoint(path, 0, out), 7);

  map.load(navMap(kCell, {gridLayer({"..", ".."})}), 1);
  EXPECT_EQ(map.path(path), nullptr);
  EXPECT_EQ(map.passage(passage), nullptr);
  EXPECT_EQ(map.pathPoint(path, 0, out), 0);
  EXPECT_EQ(map.nextPathIndex(path, 0), -1);
  // Releasing a stale reference must do nothing: the new map has no paths, so using its index
  // would reach outside the list.
  map.releasePath(path);

  // Layer and index fit again here, so only the map mark in the reference can reject it. Path 4
  // can be found anew, although it was taken and never released in the first load.
  map.load(pathMap(), 2);  // the same layout again is still another map
  EXPECT_EQ(map.path(path), nullptr);
  EXPECT_TRUE(map.findPath(0, 0, 0, 4).valid());
}

NavMapData doorMap() {
  NavMapData map = navMap(kCell, {gridLayer({"a.b", "..."})});
  // The low 16 bits are 0xFFFF, which read as a signed number give -1; the host is asked about the
  // pair (12, -1) below.
  map.doorSlots[0] = {-1, 12, 0x1FFFF};  // object ids count by their low 16 bits
  map.doorSlots[1] = {0, -1, 5};
  return map;
}

TEST(NavMapDoors, EnteringAndLeavingDoorCells) {
  NavMap map;
  map.load(doorMap(), 0);
  // Flag 0x400 is set when the door doesn't let the walker through and cleared when it does; the
  // other bits pass unchanged. The occupant is counted either way, and the first one turns the
  // unused mark -1 into 1, not 0.
  EXPECT_EQ(map.enterDoorCell(0, 0x10, 0x3), 0x403);  // the default host never opens a door
  EXPECT_EQ(map.data.doorSlots[0].occupants, 1);
  RecordingHost host;
  host.answer = NavMap::kDoorPassable;
  map.host = &host;
  EXPECT_EQ(map.enterDoorCell(0, 0x10, 0x403), 0x3);
  EXPECT_EQ(map.data.doorSlots[0].occupants, 2);
  EXPECT_EQ(host.asked, (std::vector<std::pair<int, int>>{{12, -1}}));
  // Without a door or a layer the flags come back as given, with 0x400 neither set nor cleared,
  // and the host isn't asked.
  EXPECT_EQ(map.enterDoorCell(0, 1, 0x400), 0x400);      // no door
  EXPECT_EQ(map.enterDoorCell(0xFF, 0x10, 0x400), 0x400);  // no layer
  EXPECT_EQ(map.enterDoorCell(-1, 0x1F, 0x400), 0x400);
  // Only this call finds a door: the count goes from 2 to 1, and the next two must not lower it
  // further.
  map.leaveDoorCell(0, 0x10);
  map.leaveDoorCell(0xFF, 0x10);
  map.leaveDoorCell(0, 1);
  EXPECT_EQ(map.data.doorSlots[0].occupants, 1);
  // Counts read from the file stop at the ends of their range.
  map.data.doorSlots[5].occupants = std::numeric_limits<int32_t>::max();
  map.data.doorSlots[6].occupants = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(map.enterDoorCell(0, 0x15, 0), 0);  // the recording host opens it
  map.leaveDoorCell(0, 0x16);
  EXPECT_EQ(map.data.doorSlots[5].occupants, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(map.data.doorSlots[6].occupants, std::numeric_limits<int32_t>::min());
}

TEST(NavMapDoors, UpdateDrivesDoorsByTheirOccupants) {
  NavMap map;
  map.load(doorMap(), 0);
  map.updateDoors();  // the default host has no area loaded
  RecordingHost host;
  map.host = &host;
  // An occupied slot activates its first object, an empty one with count 0 its second, and -1
  // leaves the slot alone. So just object 20 is activated; slot 1 has count 0 but -1 as its first
  // object and stays silent too.
  map.data.doorSlots[2] = {1, 20, 21};
  map.data.doorSlots[3] = {-1, 30, 31};
  map.updateDoors();
  EXPECT_EQ(host.activated, (std::vector<int>{20}));
  map.leaveDoorCell(0, 0x12);  // the last occupant leaves: B runs on every update
  host.activated.clear();
  map.updateDoors();
  map.updateDoors();
  EXPECT_EQ(host.activated, (std::vector<int>{21, 21}));
  // With either of these two answers the door that ran on each update before is left alone, so the
  // activation depends on the host's answer and not only on the count.
  host.answer = 64;
  host.activated.clear();
  map.updateDoors();
  host.answer = 192;
  map.updateDoors();
  EXPECT_TRUE(host.activated.empty());
  // Goes back to the answer that did activate object 21, so the silence that follows comes from
  // the area alone.
  host.answer = 0;
  host.areaLoaded = false;
  map.updateDoors();
  EXPECT_TRUE(host.activated.empty());
}

}  // namespace
}  // namespace zalvern::game

#pragma once
// The navigation map of the current area and the shooting mode's questions
// about it: the floor layer under a point, the cell a point is in and what it
// holds, free straight lines between cells, the nearest walkable cell, the
// headings toward or away from the player over a breadth-first distance field,
// passages between layers, patrol paths and doors. The distance field is built
// a slice at a time into one of two work grids while the queries read the
// other. Every layer and cell that comes from the map file is checked where it
// is used: a layer outside the map is none, a cell outside its grid is blocked.
// Passages and paths are named by NavRef, which carries the map it belongs to,
// so a reference into a replaced map is dropped instead of followed.

#include <cstdint>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"
#include "game/combat/nav_map_data.h"
#include "game/scenario/random_source.h"
#include "math/rotation.h"

namespace zalvern::game {

// A passage or a path of a map: its layer, its index in the layer's list and
// the map it was taken from. The default value is none.
struct NavRef {
  int layer = -1;
  int index = -1;
  uint32_t map = 0;

  bool valid() const { return index >= 0; }
  bool operator==(NavRef const&) const = default;
};

// The map of one game's area and the state of its searches. Put back whole
// by NavMap::resetForNewGame.
struct NavMapPlay {
  int blockedX = 0;
  int blockedRow = 0;
  NavMapData data;
  bool loaded = false;
  int area = -1;
  float cellSize = 0.0f;
  bool restartSearch = false;

  // The distance search. The queue is a ring of cells as large as the largest
  // layer: each cell enters it at most once per search, so it never overwrites
  // a cell not yet read.
  std::vector<uint8_t> workGrids[2];
  int nextGrid = 0;
  int searchLayer = -1;
  int searchWidth = 0;
  int searchHeight = 0;
  int searchGrid = -1;
  int resultGrid = -1;
  std::vector<uint16_t> queue;  // cells as x | y << 8
  size_t queueRead = 0;
  size_t queueCount = 0;
  uint8_t expandValue = 0;
};

class NavMap : public NavMapPlay {
 public:
  // What the map asks of the scene about doors. The bodies answer as a map
  // without scene would: doors closed, no area loaded, nothing activated.
  class Host {
   public:
    virtual ~Host() = default;
    // The state of a door pair: 16 passable; 64 and 192 a door object moving.
    virtual int doorPassage(int /*objectA*/, int /*objectB*/) { return 0; }
    // Doors may be driven.
    virtual bool isAreaLoaded() { return false; }
    // Starts the scene object's action.
    virtual void activateDoor(int /*objectId*/) {}
  };

  // Cell codes.
  static constexpr int kWall = 0;
  static constexpr int kFree = 1;
  static constexpr int kOccupied = 0x80;
  static constexpr int kDoorBit = 0x10;
  // Distance of a cell the search has not reached.
  static constexpr uint8_t kNoDistance = 255;
  // Cells expanded per continueDistanceSearch call.
  static constexpr int kSearchBudget = 100;
  // Door states answered by Host::doorPassage.
  static constexpr int kDoorPassable = 16;
  // Character flag set while the character stands in a closed door.
  static constexpr int kInClosedDoor = 0x400;

  // Random call-site keys of the heading tie-breaks.
  static constexpr uint32_t kApproachTieKey = 0x435CFD;
  static constexpr uint32_t kRetreatKeys[8] = {0x435ED5, 0x435F2C, 0x435F8A, 0x435FE8,
                                               0x436054, 0x4360C0, 0x43612C, 0x436198};

  NavMap();
  NavMap(NavMap const&) = delete;
  NavMap& operator=(NavMap const&) = delete;

  // Reads an MPT file; nothing is kept of a file it refuses.
  static Result<NavMapData> parseMpt(formats::Bytes bytes);

  // Takes the map over (the previous one and every NavRef into it are dropped)
  // and asks for a new distance search. The work grids and the search queue
  // are sized here, once per map, to the largest layer.
  void load(NavMapData&& data, int area);

  // Grid geometry. A layer outside the map answers as "outside".
  bool cellCoordinates(int layer, float x, float z, int& cx, int& cy) const;
  // (cy << 16) + cx; -1 for a layer outside the map.
  int cellCode(int layer, float x, float z) const;
  // As cellCode, but -1 for points in the outer half cell of the grid or outside it.
  int cellAt(int layer, float x, float z) const;
  // World (x, z) of the centre of cell (x, y); false (outputs untouched) for a layer outside the map.
  bool cellCentre(int layer, int x, int y, float out[2]) const;
  // The cell's code; 0 outside the grid.
  int cellValue(int layer, int x, int y) const;
  // Writes the cell's code when the cell lies in the grid.
  void setCellValue(int layer, int x, int y, int code);
  // Column 0, row 0 and everything outside the grid count as blocked, as do
  // codes 0, 2, 3 and 0x80.
  bool isBlocked(int layer, int x, int y) const;
  bool withinCell(math::Vec3 const& position, float x, float z) const;

  // The nearest floor at or above y whose grid contains (x, z), other than
  // `excludedLayer`; -1 when none.
  int layerUnder(float x, float y, float z, int excludedLayer = -1) const;
  // Moves the position's x and z to the nearest acceptable cell within five
  // rings of cells around it; false (position untouched) when none. Layer -1
  // takes the layer under the first offset tried.
  bool snapToGrid(int layer, math::Vec3& position) const;

  // True when every cell stepped on between the two cells (x, y) lets a
  // line through; otherwise the first blocking cell goes to blockedX and blockedRow.
  bool lineIsClear(int layer, int fromX, int fromY, int toX, int toY, bool considerDoors = true);

  // The breadth-first distance field over one layer, built kSearchBudget cells per call.
  void startDistanceSearch(int layer, int x, int y);
  // True when the search has finished or none is running.
  bool continueDistanceSearch();
  // Heading (degrees) toward the neighbour nearest to the search's start; -1 when none.
  int approachHeading(int layer, int x, int y);
  // Heading toward a neighbour at least `level` away, preferring the farthest;
  // `level` becomes the chosen distance. -1 when none qualifies.
  int retreatHeading(int layer, int x, int y, int& level);
  // The distance of a cell in the field the queries read; kNoDistance when there is none.
  uint8_t distanceAt(int layer, int x, int y) const;

  // Passages and paths.
  NavRef nearestPassage(int layer, int targetLayer, math::Vec3 const& position) const;
  // The passage a reference names in the current map; null for none or a replaced map.
  NavPassage const* passage(NavRef ref) const;
  NavRef findPath(int layer, int x, int y, int id) const;
  NavPath const* path(NavRef ref) const;
  // Marks the path in use and writes the centre of its point's cell (x then
  // z); returns the point's animation id, 0 without a point.
  int pathPoint(NavRef path, int index, float out[2]);
  int nextPathIndex(NavRef path, int index);
  void releasePath(NavRef path);

  // Doors. enterDoorCell returns the character flags with kInClosedDoor set or
  // cleared for a door cell, unchanged otherwise.
  int enterDoorCell(int layer, int code, int flags);
  void leaveDoorCell(int layer, int code);
  void updateDoors();

  int drawRandom(uint32_t key) const { return randomSource.next(key); }

  // The map installed now, by number: what was taken in another map (a
  // NavRef, a character's cell) names another number.
  uint32_t mapNumber() const { return mapNumber_; }

  // A new game has no map of the last one: NavMapPlay goes back whole, and
  // no reference to the last map's paths names the next one.
  void resetForNewGame();

  // Kept from game to game: the random source and the hosts, wired once,
  // and the count of maps loaded.
  RandomSource randomSource;
  Host* host = nullptr;  // not owned; the default host until the session sets its own
  Host defaultHost;

 private:
  NavLayer const* layerAt(int layer) const;
  NavLayer* layerAt(int layer);
  NavDoorSlot* doorSlot(int layer, int code);
  bool doorPassable(NavDoorSlot const& slot) const;
  // Whether a line may cross the cell; outside the grid it may not.
  bool linePasses(int layer, NavLayer const& grid, int x, int y, bool considerDoors) const;
  NavPath* pathAt(NavRef ref);

  uint32_t mapNumber_ = 0;  // counts loads; a NavRef names the map it came from
};

}  // namespace zalvern::game

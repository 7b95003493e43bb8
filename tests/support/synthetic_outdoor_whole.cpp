#include "tests/support/synthetic_outdoor_whole.h"

#include <array>
#include <utility>

#include "tests/support/synthetic_area.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::testing {

using vm::TagOpcode;

// Named, not anonymous: the support files are compiled several to a unit.
namespace outdoor_whole {

using G = SyntheticGame;

// A zone's quadrilateral (file units) across x from `left` to `right` and z
// from `near` to `far`: the near edge on the floor at `floor`, the far edge
// 130 units above it, so that the zone's box holds a standing character's hip.
std::array<int32_t, 12> zoneCorners(float left, float right, float near, float far, float floor) {
  float const above = floor - 130.0f;
  std::array<std::array<float, 3>, 4> const corners{std::array<float, 3>{left, floor, near},
                                                    std::array<float, 3>{right, floor, near},
                                                    std::array<float, 3>{right, above, far},
                                                    std::array<float, 3>{left, above, far}};
  std::array<int32_t, 12> out{};
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t axis = 0; axis < 3; ++axis) out[c * 3 + axis] = fileDistance(corners[c][axis]);
  }
  return out;
}

// A zone row's scripts (entered, activated by the action key, left; empty
// for none) and where it lies.
struct ZoneScripts {
  std::array<std::vector<uint8_t>, 3> scripts;
  std::array<int32_t, 12> corners;
  int16_t tag;
};

float hallFloor() { return G::kFloorHeight - G::kHallStep; }

std::vector<ZoneScripts> hallZones() {
  std::vector<uint8_t> const nothing = TagAssembler().end().build();
  // At the far wall, the action key turns the player round where it stands.
  ZoneScripts turn{{nothing, TagAssembler().op(TagOpcode::GotoTagSceneAddress).v(G::kHallTurnAddress).end().build(), {}},
                   zoneCorners(G::kHallZoneLeft, G::kHallZoneRight, G::kHallTurnNear, G::kHallWallDistance,
                               hallFloor()),
                   G::kHallTurnZoneTag};
  // Entered: the outdoor area loads into the other slot and shows. Left, the
  // player on the outdoor area's floor: the hall, now the other slot's, is
  // hidden, and the picture fades in from the fade's colour.
  std::vector<uint8_t> const entered =
      TagAssembler().op(TagOpcode::HandleAreasTag).v(G::kOutdoorArea).v(-1).v(-1).end().build();
  std::vector<uint8_t> const left = TagAssembler()
                                        .op(TagOpcode::StartTagAreaTransition)
                                        .v(-1)
                                        .op(TagOpcode::BeginTagScreenFlash)
                                        .d(static_cast<int32_t>(G::kOutdoorFadeColour))
                                        .v(G::kOutdoorFadeTicks)
                                        .v(0)
                                        .end()
                                        .build();
  ZoneScripts door{{entered, {}, left},
                   zoneCorners(G::kHallZoneLeft, G::kHallZoneRight, G::kStreetDoorFar, G::kStreetDoorNear, hallFloor()),
                   G::kStreetDoorZoneTag};
  return {turn, door};
}

// The record with the zones' rows and their scripts after the code already
// in the tail (the entry script moves along with the grown table).
SceneRecordLayout withZones(SceneRecordLayout layout, AreaHeaderLayout const& header,
                            std::vector<ZoneScripts> const& zones) {
  uint32_t const before = sceneTailOffset(layout, true, header);
  std::size_t const firstRow = layout.tables[2].size();
  for (std::size_t i = 0; i < zones.size(); ++i) layout.tables[2].push_back({});
  uint32_t const tail = sceneTailOffset(layout, true, header);
  layout.entryScript += tail - before;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    std::array<uint32_t, 3> offsets{};
    for (std::size_t k = 0; k < 3; ++k) {
      std::vector<uint8_t> const& code = zones[i].scripts[k];
      if (code.empty()) continue;
      offsets[k] = tail + static_cast<uint32_t>(layout.tail.size());
      layout.tail.insert(layout.tail.end(), code.begin(), code.end());
    }
    // No facing window, and no camera of its own (-1).
    layout.tables[2][firstRow + i] = zoneRow(offsets, zones[i].corners, 0, 0, zones[i].tag, -1);
  }
  return layout;
}

}  // namespace outdoor_whole

std::vector<uint8_t> hallTurnPoint() {
  using namespace outdoor_whole;
  // Where the walk through the first door ends: the saved game's x, a stride
  // short of the hall's wall.
  std::array<int32_t, 3> const at{G::kSavedPosition[0], fileDistance(hallFloor()),
                                  fileDistance(G::kHallWallDistance + 13.0f)};
  return pointRow(at, G::kHallTurnHeading, G::kHallTurnAddress);
}

void enableHallZones(TagAssembler& entry) {
  using namespace outdoor_whole;
  entry.op(TagOpcode::EnableTagZone).v(G::kHallTurnZoneTag);
  entry.op(TagOpcode::EnableTagZone).v(G::kStreetDoorZoneTag);
}

SceneRecordLayout withHallZones(SceneRecordLayout layout, AreaHeaderLayout const& header) {
  return outdoor_whole::withZones(std::move(layout), header, outdoor_whole::hallZones());
}

std::vector<uint8_t> outdoorWholeArea() {
  using namespace outdoor_whole;
  AreaHeaderLayout header;
  header.decor = "DECOR3";
  uint32_t const ambient = G::kOutdoorAmbientColour;
  header.ambientColours = {ambient, ambient, ambient, ambient};
  header.weather = 1;  // rain
  addOutdoorTraffic(header);
  // The entry script enables the save point, whose script opens the save
  // menu and waits for it.
  SceneRecordLayout layout;
  layout.entryScript = sceneTailOffset(layout, true, header);
  layout.tail = TagAssembler().op(TagOpcode::EnableTagZone).v(G::kOutdoorSavePointTag).end().build();
  ZoneScripts savePoint{{TagAssembler().op(TagOpcode::ShowTagI2DBitmap).v(G::kSaveMenuScreen).v(0).v(-1).end().build(),
                         {},
                         {}},
                        zoneCorners(G::kOutdoorSaveLeft, G::kOutdoorSaveRight, G::kOutdoorSaveNear, G::kOutdoorSaveFar,
                                    G::kFloorHeight),
                        G::kOutdoorSavePointTag};
  return writeArea(withZones(layout, header, {savePoint}), header);
}

ThreeDoModelFixture outdoorWholeDecor() {
  using namespace outdoor_whole;
  ThreeDoModelFixture decor = decorFixture("decor3", 1, "");
  addAxisFace(decor.nodes.front(), 1, G::kFloorHeight, false, {-260, 0, G::kWallDistance}, {260, 0, 110},
              G::kOutdoorFloorColour);
  boundVertices(decor.nodes.front());
  addSliderLane(decor);
  return decor;
}

}  // namespace zalvern::testing

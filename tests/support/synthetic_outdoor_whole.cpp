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
  return withZones(std::move(layout), header, outdoor_whole::hallZones());
}

std::vector<uint8_t> outdoorWholeArea(SyntheticGameVariant const& variant) {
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
  // Its camera, which its scripts may ask for as the hall's do.
  layout.tables[6].push_back(cameraRow(G::kCameraId));
  if (variant.streetSpeaker) {
    layout.tables[0].push_back(characterPlacementRow(-1, G::kOpponentId, G::kStreetSpeakerPosition,
                                                     G::kOpponentHeading, G::kOpponentPlacedBit));
    layout.tables[4].push_back(secondCharacterRow(variant));
  }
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

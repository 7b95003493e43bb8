#include "tests/support/synthetic_sneak.h"

#include "tests/support/outdoor_fixture.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::testing {

using vm::TagOpcode;

// Named, not anonymous: the support files are compiled several to a unit.
namespace sneak_stage {

constexpr int16_t kAreaObjects = 3;
constexpr int16_t kNoList = -1;
constexpr int16_t kNoVariable = -1;
// The active character's record: statistic 4 is its u16 at offset 172.
constexpr std::size_t kMoneyOffset = 172;
// The sizes of the object lists 0 to 2 in the scenario state.
constexpr std::size_t kListSizes[] = {18, 256, 9};

}  // namespace sneak_stage

CtlMoveSpec sneakKeyMove(uint32_t id) {
  constexpr uint32_t kTransit = 0x2;
  constexpr uint32_t kModeCommand = 0x10;
  constexpr uint32_t kCommandEveryStep = 0x200000;
  CtlMoveSpec move;
  move.id = id;
  move.flags = kTransit | kModeCommand | kCommandEveryStep;
  move.secondName = "MDSNEAK0";
  setMoveFields(move, {.inputCondition = SyntheticGame::kSneakInput});
  return move;
}

void giveSneakBelongings(formats::ScenarioState& state) {
  using sneak_stage::kListSizes;
  std::vector<std::vector<int16_t>> const lists = {
      {SyntheticGame::kAppliedObject, SyntheticGame::kObjectId}, {}, {SyntheticGame::kNoteObject}};
  for (int list = 0; list < 3; ++list) {
    auto const& held = lists[static_cast<std::size_t>(list)];
    for (std::size_t i = 0; i < kListSizes[list]; ++i) state.setObjectListEntry(list, i, i < held.size() ? held[i] : -1);
  }
  std::span<uint8_t> const record = state.activeCharacterRecord();
  auto const money = static_cast<uint16_t>(SyntheticGame::kSneakMoney);
  record[sneak_stage::kMoneyOffset] = static_cast<uint8_t>(money & 0xFF);
  record[sneak_stage::kMoneyOffset + 1] = static_cast<uint8_t>(money >> 8);
}

void addShopScript(TagAssembler& entry) {
  namespace local = sneak_stage;
  entry.op(TagOpcode::ShowTagI2DBitmap).v(SyntheticGame::kBuyShopScreen).v(local::kAreaObjects).v(local::kNoVariable);
  entry.op(TagOpcode::ShowTagI2DBitmap).v(SyntheticGame::kSellShopScreen).v(local::kNoList).v(local::kNoVariable);
}

formats::OptGraph sliderLaneGraph() {
  formats::OptGraph graph = outdoorGraph();
  auto const along = [&graph](int path, std::array<float, 3> start, float step) {
    formats::OptGraph::Path& p = graph.paths[static_cast<std::size_t>(path)];
    p.startPoint = start;
    for (int i = 0; i < p.pointCount; ++i) {
      graph.points[static_cast<std::size_t>(p.firstPoint + i)].segment = {0.0f, 0.0f, step};
    }
  };
  float const lane = SyntheticGame::kSliderLaneX;
  float const floor = SyntheticGame::kFloorHeight;
  float const segment = OutdoorFixture::kSegmentLength;
  // The passers walk on area 0's floor, the second path across the room; at
  // the first path's end they walk straight back to the second's start, on a
  // round that crosses nothing, so that the crowd keeps walking past its spots.
  graph.paths[0].startPoint[1] = floor;
  along(1, {-150.0f, floor, -250.0f}, segment);
  graph.links[0] = {1, 0, -1, 0, 0};
  // The sliders hover above the lane and go on beyond the room, on a round
  // long enough for the traffic not to jam.
  float const road = 2.5f * segment;
  float const end = -280.0f + road * static_cast<float>(OutdoorFixture::kPointsPerPath);
  along(2, {lane, 0.0f, -280.0f}, road);
  along(3, {lane + 60.0f, 0.0f, end}, -road);
  return graph;
}

}  // namespace zalvern::testing

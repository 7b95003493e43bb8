#include "tests/support/synthetic_sneak.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/anim_bank_writer.h"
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

// The control file's move flags and the slider's move groups.
constexpr uint32_t kChained = 0x1;
constexpr uint32_t kTransit = 0x2;
constexpr uint32_t kModeCommand = 0x10;
constexpr uint32_t kStartMove = 0x20;
constexpr uint32_t kPopOnEntry = 0x100000;
constexpr uint32_t kCommandEveryStep = 0x200000;
constexpr uint32_t kSliderEntryGroup = 0x3C;
constexpr uint32_t kSliderExitGroup = 0x3D;

// An instant move that runs a mode command at every step its key is held.
CtlMoveSpec keyCommandMove(uint32_t id, uint32_t input, std::string command) {
  CtlMoveSpec move;
  move.id = id;
  move.flags = kTransit | kModeCommand | kCommandEveryStep;
  move.secondName = std::move(command);
  setMoveFields(move, {.inputCondition = input});
  return move;
}

// A bank of `frames` frames whose root starts at `at` (its first key) and
// stays there (no motion in the keys that follow).
std::vector<uint8_t> stillBankAt(std::array<float, 3> const& at, int frames) {
  AnimTrackSpec root{1, "Hanche", {}, {}};
  AnimTrackSpec head{3, "Tete", {}, {}};
  for (int k = 0; k <= frames; ++k) {
    root.translations.push_back(k == 0 ? at : std::array<float, 3>{});
    root.rotations.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    head.rotations.push_back({1.0f, 0.0f, 0.0f, 0.0f});
  }
  return writeAnimBank({static_cast<uint32_t>(frames), {root, head}});
}

}  // namespace sneak_stage

CtlMoveSpec sneakKeyMove(uint32_t id) {
  return sneak_stage::keyCommandMove(id, SyntheticGame::kSneakInput, "MDSNEAK0");
}

std::vector<CtlMoveSpec> sneakReachMoves(uint32_t id, uint32_t stand, std::vector<uint8_t> const& bank) {
  namespace local = sneak_stage;
  CtlMoveSpec reach;
  reach.id = id;
  reach.flags = local::kChained | local::kPopOnEntry;
  reach.name = "Reach";
  reach.linkId = id + 1;
  setMoveFields(reach, {.inputCondition = SyntheticGame::kSneakInput, .linkFrame = 1.0f});
  reach.bank = bank;
  CtlMoveSpec open;
  open.id = id + 1;
  open.flags = local::kChained | local::kModeCommand;
  open.name = "OpenBag";
  open.secondName = "MDSNEAK0";
  open.linkId = stand;
  setMoveFields(open, {.linkFrame = 1.0f});
  open.bank = bank;
  return {reach, open};
}

void addSliderMoves(std::vector<CtlMoveSpec>& moves, std::vector<CtlGroupSpec>& groups, uint32_t stand,
                    uint32_t firstId, int frames) {
  namespace local = sneak_stage;
  uint32_t const use = firstId;
  for (CtlMoveSpec& move : moves) move.childIds.push_back(use);
  moves.push_back(local::keyCommandMove(use, SyntheticGame::kActionInput, "MDACTION"));

  // A climb from the door, played out, then the move it leads to.
  auto climb = [frames](uint32_t id, std::string name, uint32_t next) {
    CtlMoveSpec move;
    move.id = id;
    move.flags = local::kStartMove | local::kChained;
    move.name = std::move(name);
    move.linkId = next;
    setMoveFields(move, {.linkFrame = 1.0f});
    move.bank = local::stillBankAt(SyntheticGame::kSliderDoor, frames);
    return move;
  };
  // A move whose entry runs a mode command.
  auto commanding = [frames](uint32_t id, std::string name, std::string command) {
    CtlMoveSpec move;
    move.id = id;
    move.flags = local::kModeCommand;
    move.name = std::move(name);
    move.secondName = std::move(command);
    move.bank = local::stillBankAt(SyntheticGame::kSliderDoor, frames);
    return move;
  };
  uint32_t const getIn = firstId + 1;
  groups.push_back({local::kSliderEntryGroup, 0, "SlideIn", {climb(getIn, "GetIn", getIn + 1),
                                                      commanding(getIn + 1, "Seated", "MDSLIDIN")}});
  uint32_t const getOut = firstId + 3;
  CtlMoveSpec stepOut = commanding(getOut + 1, "StepOut", "MDSLIDOU");
  stepOut.flags |= local::kChained;
  stepOut.linkId = stand;
  setMoveFields(stepOut, {.linkFrame = 1.0f});
  groups.push_back({local::kSliderExitGroup, 0, "SlideOut", {climb(getOut, "GetOut", getOut + 1), stepOut}});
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
  // The second path's spot lies off the path towards the room's middle, where
  // area 0's fixed camera sees a passer standing on it.
  graph.spots[1].offset = SyntheticGame::kSeenSpotOffset;
  // The sliders hover above the lane and go on beyond the room, on a round
  // long enough for the traffic not to jam. Path 2 starts within a call's
  // arrival reach of the saved game's position, so that a slider called
  // there stops by the player with its door facing the player.
  float const road = 2.5f * segment;
  float const start = SyntheticGame::kSliderCallStart;
  float const end = start - road * static_cast<float>(OutdoorFixture::kPointsPerPath);
  along(2, {lane, 0.0f, start}, -road);
  along(3, {lane + 60.0f, 0.0f, end}, road);
  return graph;
}

}  // namespace zalvern::testing

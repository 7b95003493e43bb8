// What a shooting sequence's characters hold on the area's navigation map,
// played on the synthetic game's sequence: the cells and doors they stand in
// go back when they are gone, so that the next sequence in the area finds
// the map as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/mpt_writer.h"
#include "vm/tag_context.h"
#include "vm/tag_host.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SessionWorld;
using testing::SyntheticGame;
using vm::TagOpcode;

// Area 0's floor cut in two layers at x 0, at the floor's height, with a
// passage across: from cell (11, 10) of layer 0 (the west half) to cell
// (1, 10) of layer 1 (the east half). Cells with `doors` are door cells of
// their layer's slot 0, which joins the room's door (object 1, which a count
// above 0 sets moving) and its turn (kTurnObject, which a count of 0 sets
// moving). Layer 0 has the enemy's patrol path as the game's own map has it.
struct Cell {
  int layer;
  int x;
  int z;
};
constexpr int kColumns = SyntheticGame::kNavColumns / 2;
constexpr Cell kPassageStart{0, 11, 10};
constexpr Cell kPassageEnd{1, 1, 10};
// The cell the enemy enters the sequence on.
constexpr Cell kEnemyStart{0, 3, 10};
// The enemy's combat actions: watch where it stands, chase the player.
constexpr int16_t kWatch = 0;
constexpr int16_t kChase = 2;

// World (x, z) of a cell's centre.
std::array<float, 2> centreOf(NavMapData const& map, Cell const& c) {
  NavLayer const& layer = map.layers[static_cast<size_t>(c.layer)];
  float const size = static_cast<float>(map.cellSize);
  return {layer.originX + (static_cast<float>(c.x) + 0.5f) * size,
          layer.originZ + (static_cast<float>(c.z) + 0.5f) * size};
}

NavMapData splitMap(std::vector<Cell> const& doors) {
  std::vector<NavLayer> layers;
  for (int layer = 0; layer < 2; ++layer) {
    std::vector<std::string> rows(SyntheticGame::kNavRows, std::string(kColumns, '.'));
    for (Cell const& door : doors) {
      if (door.layer == layer) rows[static_cast<size_t>(door.z)][static_cast<size_t>(door.x)] = 'a';
    }
    std::vector<std::string_view> const view(rows.begin(), rows.end());
    float const originX = SyntheticGame::kNavOrigin[0] + static_cast<float>(layer * kColumns * SyntheticGame::kNavCell);
    layers.push_back(testing::gridLayer(view, originX, SyntheticGame::kNavOrigin[1], SyntheticGame::kFloorHeight));
  }
  NavPath patrol;
  patrol.id = SyntheticGame::kPatrolPath;
  patrol.flags = NavPath::kBackAndForth;
  for (auto const& [x, z] : SyntheticGame::kPatrolCells) patrol.points.push_back({x, z, 0});
  layers[0].paths.push_back(patrol);
  NavMapData map = testing::navMap(SyntheticGame::kNavCell, layers);
  auto const a = centreOf(map, kPassageStart);
  auto const b = centreOf(map, kPassageEnd);
  float const y = SyntheticGame::kFloorHeight;
  map.layers[0].passages.push_back({1, a[0], y, a[1], b[0], y, b[1]});
  for (size_t layer = 0; layer < 2; ++layer) {
    NavDoorSlot& slot = map.doorSlots[layer * NavMapData::kDoorSlotsPerLayer];
    slot.objectA = 1;
    slot.objectB = SyntheticGame::kTurnObject;
  }
  return map;
}

struct SplitArea {
  explicit SplitArea(std::vector<Cell> const& doors)
      : map(splitMap(doors)), world({.shooting = true, .scriptedStages = true}) {
    world.folder.write("MAP2D/AREA0.MPT", testing::writeMpt(map));
  }

  GameSession& s() { return *world.session; }
  // A host instruction, as a script of area 0 runs it.
  void tagCall(TagOpcode opcode, std::vector<int16_t> const& operands) {
    vm::TagContext caller;
    caller.ownerKind = static_cast<uint8_t>(s().sceneSlots.currentSlot());
    vm::TagHostCall call;
    call.callId = vm::tagCallId(opcode);
    call.machine = &s().tagVm;
    call.context = &caller;
    for (size_t i = 0; i < operands.size(); ++i) call.args[i] = operands[i];
    call.argCount = static_cast<uint8_t>(operands.size());
    auto const done = s().world.hostCall(call);
    ASSERT_TRUE(done.ok()) << done.error();
  }
  // The sequence as the synthetic game's script starts it, the enemy given
  // the combat action `action`; and its end by the fight's end.
  void startSequence(int16_t action, int16_t argument) {
    tagCall(TagOpcode::StartTagSpawnSearch, {SyntheticGame::kWeaponObject});
    tagCall(TagOpcode::TriggerTagCharacterAction, {SyntheticGame::kEnemyId});
    tagCall(TagOpcode::HandleCharactersCombatTag, {SyntheticGame::kEnemyId, action, argument});
    ASSERT_TRUE(s().shooter.active);
  }
  void endSequence() {
    tagCall(TagOpcode::EndTagFight, {0});
    ASSERT_FALSE(s().shooter.active);
  }
  Shooter::CombatRecord& record(int slot) { return s().shooter.records[static_cast<size_t>(slot)]; }
  NavDoorSlot& door(int layer) {
    return s().navMap.data.doorSlots[static_cast<size_t>(layer) * NavMapData::kDoorSlotsPerLayer];
  }
  int cell(Cell const& c) { return s().navMap.cellValue(c.layer, c.x, c.z); }
  // The room's door, the object a door slot's count opens.
  formats::ScxObject const& doorObject() {
    auto& objects = s().sceneGraph.entry(s().sceneGraph.slotOfArea(SyntheticGame::kArea)).scriptedScene.objects;
    return *std::find_if(objects.begin(), objects.end(), [](auto const& o) { return o.objectId == 1; });
  }
  // Whether the room's door is set moving within `steps` steps.
  bool doorOpensWithin(int steps) {
    return world.stepUntil([&] { return doorObject().active != 0; }, steps);
  }
  void placePlayer(Cell const& c) {
    auto const at = centreOf(map, c);
    Perso& player = *s().persos.controlled();
    s().persos.setPosition(s().persos.controlledSlot(), {at[0], player.position[1], at[1]}, player.angles[1]);
  }

  NavMapData const map;
  SessionWorld world;
};

// An enemy that chases the player across the passage is in it when the
// sequence ends. The passage's end, a door cell, is given back: in the next
// sequence the player standing there is given the cell and the door opens
// for it, and the enemy crosses the passage again.
TEST(SessionShootingHoldsTest, AnEnemyStoppedInThePassageLeavesItToTheNextSequence) {
  SplitArea h({kPassageEnd});
  ASSERT_TRUE(h.world.makeAndStart());
  h.world.step();
  GameSession& s = h.s();
  int const player = s.persos.controlledSlot();
  h.startSequence(kChase, 0);
  int const enemy = h.world.slotOf(SyntheticGame::kEnemyId);
  ASSERT_NE(enemy, -1);
  ASSERT_TRUE(h.world.stepUntil([&] { return h.record(enemy).state == 2; }, 300)) << "the enemy never reached the passage";
  ASSERT_EQ(h.cell(kPassageEnd), 0x80) << "the passage's end is taken ahead of it";
  h.endSequence();
  EXPECT_EQ(h.cell(kPassageEnd), 0x10) << "the passage's end is given back";
  EXPECT_EQ(h.door(1).occupants, 0);

  h.placePlayer(kPassageEnd);
  h.startSequence(kChase, 0);
  EXPECT_TRUE(h.doorOpensWithin(3)) << "the door never opens for the player standing in it";
  Shooter::CombatRecord const& own = h.record(player);
  EXPECT_EQ(own.navLayer, kPassageEnd.layer);
  EXPECT_EQ(own.cellX, kPassageEnd.x) << "the player is not given the cell it stands on";
  EXPECT_EQ(own.cellZ, kPassageEnd.z);
  EXPECT_TRUE(h.world.stepUntil([&] { return h.record(enemy).state == 2; }, 30)) << "the enemy never crosses again";
}

// The player, down in a door when the sequence ends, leaves the door: in
// the next sequence, with nobody in it, the door stays shut.
TEST(SessionShootingHoldsTest, APlayerDownInADoorLeavesItAtTheEnd) {
  constexpr Cell kDoor{1, 4, 12};
  SplitArea h({kDoor});
  ASSERT_TRUE(h.world.makeAndStart());
  h.world.step();
  GameSession& s = h.s();
  int const player = s.persos.controlledSlot();
  h.placePlayer(kDoor);
  h.startSequence(kWatch, 0);
  ASSERT_TRUE(h.doorOpensWithin(3)) << "the door opens for the player standing in it";
  ASSERT_TRUE(s.tagCharacters.SetCharacterStat(player, 1, 0).ok());
  h.world.step();
  ASSERT_EQ(h.record(player).health, 0);
  ASSERT_EQ(h.door(1).occupants, 1) << "down, it still stands in the door";
  h.endSequence();
  EXPECT_EQ(h.door(1).occupants, 0);
  EXPECT_EQ(h.cell(kDoor), 0x10) << "the door cell is given back";

  ASSERT_TRUE(s.tagCharacters.SetCharacterStat(player, 1, SyntheticGame::kPlayerHealth).ok());
  ASSERT_TRUE(h.world.stepUntil([&] { return h.doorObject().active == 0; }, 100)) << "the door never came to rest";
  h.placePlayer({1, 8, 12});
  h.startSequence(kWatch, 0);
  EXPECT_FALSE(h.doorOpensWithin(10)) << "the door opens with nobody in it";
  EXPECT_EQ(h.door(1).occupants, 0);
}

// An enemy a script takes out of the scene while it stands in a door leaves
// the door in that step, not at the sequence's end.
TEST(SessionShootingHoldsTest, AnEnemyTakenOutOfTheSceneLeavesItsDoorAtOnce) {
  SplitArea h({kEnemyStart});
  ASSERT_TRUE(h.world.makeAndStart());
  h.world.step();
  h.startSequence(kWatch, 0);
  h.world.step();
  ASSERT_EQ(h.door(0).occupants, 1) << "the enemy stands in the door";
  h.tagCall(TagOpcode::RemoveTagCharacterFromScene, {SyntheticGame::kEnemyId});
  h.world.step();
  EXPECT_EQ(h.door(0).occupants, 0);
  EXPECT_EQ(h.cell(kEnemyStart), 0x10) << "the door cell is given back";
  h.endSequence();
  EXPECT_EQ(h.door(0).occupants, 0) << "given back once";
}

}  // namespace
}  // namespace zalvern::game

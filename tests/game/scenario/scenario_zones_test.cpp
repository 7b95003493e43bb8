/*
 * Checks how the zones of the loaded areas become boxes, and how a character's position update
 * turns them into an in-zone flag, host notifications and scenario blocks. The fixture keeps the
 * zones in area and linked; rebuild reads them through FakeSlots together with the enabled bits of
 * the scenario state, and standAt then moves the one character. The tests edit zones, call rebuild
 * and then stand, in that order. Blocks outlive both a step out of the zone and a rebuild, so some
 * tests change their states by hand between two updates.
 */
#include "game/scenario/scenario_zones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/game/scenario/scene_fixture.h"

namespace zalvern::game {
namespace {

TEST(FacingWindowTest, AcceptsHeadingsAcrossTheTurn) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int centre, width;
    float heading;
    bool accepted;
  };
  // The window is the centre plus or minus half the width, both ends included: 10 with width 40
  // runs from 350 through 0 to 30. Width 41 halves as an integer to 20, so 110.0 passes and 110.5
  // fails. 360.0 is accepted like 0.0, and a NaN heading is refused.
  Case const cases[] = {
      {10, 40, 350.0f, true},  {10, 40, 360.0f, true},  {10, 40, 0.0f, true},   {10, 40, 30.0f, true},
      {10, 40, 30.5f, false},  {10, 40, 349.0f, false}, {10, 40, 180.0f, false}, {350, 40, 10.0f, true},
      {350, 40, 330.0f, true}, {350, 40, 11.0f, false}, {350, 40, 329.0f, false}, {90, 41, 110.0f, true},
      {90, 41, 110.5f, false}, {90, 41, 70.0f, true},   {10, 40, nan, false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(facingWindowAccepts(c.centre, c.width, c.heading), c.accepted)
        << c.centre << " +- " << c.width << "/2 at " << c.heading;
}

class ScenarioZonesTest : public ::testing::Test {
 protected:
  ScenarioZonesTest() {
    slots.areas[0] = &area;
    slots.areaIds[0] = 5;
    int probe = -1;
    // A gtest ASSERT contains a return statement and does not compile in a constructor, hence
    // EXPECT. The handle is kept in player.zoneProbe, by which updateCharacter finds the probe.
    EXPECT_TRUE(zones.broadphase().addProbe(1, probe));
    player.zoneProbe = probe;
  }

  void standAt(float x, float z, float heading = 0.0f) {
    player.position = {x, 0.0f, z};
    player.angles[1] = heading;
    zones.updateCharacter(player, 2.0f);
  }

  struct Host : ScenarioZones::Host {
    void zoneEntered(ZoneEntry const& entry) override { entered.push_back(entry.row->tag); }
    bool zoneTriggersSuspended() override { return suspended; }
    std::vector<int> entered;
    bool suspended = false;
  };

  formats::ScenarioState state = stateWithZones(64);
  formats::Area area;
  formats::Scene linked;
  FakeSlots slots;
  ScenarioZones zones;
  Host host;
  ZoneProbe player;
};

TEST_F(ScenarioZonesTest, RebuildIndexesEnabledZonesOfAreasAndLinkedScenes) {
  area.scene.zones = {squareZone(1, 0, 0, 100, 100), squareZone(2, 200, 0, 300, 100), squareZone(3, 0, 0, 10, 10)};
  linked.zones = {squareZone(4, 0, 0, 50, 50)};
  formats::Area other;
  other.scene.zones = {squareZone(6, 300, 0, 350, 50)};
  slots.scenes[0] = &linked;
  slots.areas[1] = &other;
  // Zone 2 drops out of the entries, yet zone 3 keeps row 2 below: rowIndex is the position in the
  // scene's own zone list, not among the enabled zones.
  state.setZoneEnabled(2, false);

  ASSERT_TRUE(zones.rebuild(slots, state));
  std::vector<std::tuple<int, int, int, int>> got;
  for (ZoneEntry const& e : zones.entries()) got.emplace_back(e.slot, e.inLinkedScene, e.rowIndex, e.row->tag);
  EXPECT_EQ(got, (std::vector<std::tuple<int, int, int, int>>{{0, 0, 0, 1}, {0, 0, 2, 3}, {0, 1, 0, 4}, {1, 0, 0, 6}}));

  // Disabling a zone and rebuilding removes its box: standing in it no longer
  // touches a block.
  state.setZoneEnabled(1, false);
  ASSERT_TRUE(zones.rebuild(slots, state));
  // Zone 3 ends at 10, so with zone 1 gone (25, 25) lies in zone 4 alone. The second block keeps
  // the tag -1 of a free block.
  standAt(25, 25);
  EXPECT_TRUE(player.inZone);  // zone 4 of the linked scene
  EXPECT_EQ(zones.blocks()[0].zoneTag, 4);
  EXPECT_EQ(zones.blocks()[1].zoneTag, -1);
}

TEST_F(ScenarioZonesTest, FullBoxTableLeavesAnEmptyIndex) {
  ScenarioZones small(2, 1);
  area.scene.zones = {squareZone(1, 0, 0, 10, 10), squareZone(2, 0, 0, 10, 10), squareZone(3, 0, 0, 10, 10)};
  // Three zones for two boxes fail the rebuild as a whole: the entries are emptied, not cut down
  // to the two that fit. The same object can be rebuilt afterwards.
  EXPECT_FALSE(small.rebuild(slots, state));
  EXPECT_TRUE(small.entries().empty());
  area.scene.zones.pop_back();
  EXPECT_TRUE(small.rebuild(slots, state));
  EXPECT_EQ(small.entries().size(), 2u);
}

TEST_F(ScenarioZonesTest, BlocksAreEnteredRefreshedAndNeverDuplicated) {
  // A one-shot zone: a negative tag names the zone bit of its low 15 bits.
  int16_t const oneShot = static_cast<int16_t>(0x8002);
  area.scene.zones = {squareZone(7, 0, 0, 100, 100), squareZone(oneShot, 0, 0, 100, 100)};
  ASSERT_TRUE(zones.rebuild(slots, state));
  zones.setHost(&host);
  standAt(50, 50);
  EXPECT_TRUE(player.inZone);
  EXPECT_EQ(zones.activeCount(), 2);
  // The blocks are taken in the order the zones were reported.
  ASSERT_EQ(host.entered.size(), 2u);
  auto& blocks = zones.blocks();
  EXPECT_EQ(blocks[0].zoneTag, host.entered[0]);
  EXPECT_EQ(blocks[1].zoneTag, host.entered[1]);
  EXPECT_EQ(blocks[0].state, ScenarioBlock::kEntered);
  EXPECT_EQ(blocks[1].ownerKind, 0);
  // The order in which overlapping zones are reported is not fixed, so the one-shot zone is moved
  // to the front here. blocks refers to the live table, and the next update works on the swapped
  // blocks.
  if (blocks[0].zoneTag != oneShot) std::swap(blocks[0], blocks[1]);
  ASSERT_EQ(blocks[0].zoneTag, oneShot);

  // The engine marks them not refreshed; standing on refreshes them.
  blocks[0].state = ScenarioBlock::kOneShotStale;
  blocks[1].state = ScenarioBlock::kStale;
  standAt(60, 60);
  EXPECT_EQ(blocks[0].state, ScenarioBlock::kOneShotRefreshed);
  EXPECT_EQ(blocks[1].state, ScenarioBlock::kRefreshed);
  EXPECT_EQ(zones.activeCount(), 2);

  standAt(150, 50);
  EXPECT_FALSE(player.inZone);
  // Leaving clears the player's flag but does not touch the block, which keeps its last state.
  EXPECT_EQ(blocks[1].state, ScenarioBlock::kRefreshed);
}

TEST_F(ScenarioZonesTest, SeventeenthZoneIsDropped) {
  for (int16_t tag = 0; tag < 17; ++tag) area.scene.zones.push_back(squareZone(tag, 0, 0, 100, 100));
  ASSERT_TRUE(zones.rebuild(slots, state));
  standAt(50, 50);
  // Seventeen zones cover (50, 50) and sixteen blocks can be taken. The one left over is counted
  // as dropped, and the in-zone flag is set all the same.
  EXPECT_EQ(zones.activeCount(), 16);
  EXPECT_EQ(zones.droppedZones(), 1u);
  EXPECT_TRUE(player.inZone);
}

TEST_F(ScenarioZonesTest, FacingWindowAndHeadingThatIsNotANumber) {
  area.scene.zones = {squareZone(1, 0, 0, 100, 100, 10, 40), squareZone(2, 200, 0, 300, 100)};
  ASSERT_TRUE(zones.rebuild(slots, state));
  zones.setHost(&host);
  // The window of zone 1 is 350 to 30, so 90 is outside it. The host hears of the entry from the
  // position alone, while the flag and the block also need the facing.
  standAt(50, 50, 90.0f);
  EXPECT_FALSE(player.inZone);
  EXPECT_EQ(host.entered, std::vector<int>{1});  // entered, but not facing
  EXPECT_EQ(zones.activeCount(), 0);
  standAt(50, 50, 355.0f);
  EXPECT_TRUE(player.inZone);
  EXPECT_EQ(zones.blocks()[0].zoneTag, 1);

  float const nan = std::numeric_limits<float>::quiet_NaN();
  zones.clearBlocks();
  standAt(50, 50, nan);
  EXPECT_FALSE(player.inZone);
  // Zone 2 has facing width 0 and so no facing test, which lets a NaN heading through. Clearing
  // the blocks first makes its tag land in block 0.
  standAt(250, 50, nan);
  EXPECT_TRUE(player.inZone);
  EXPECT_EQ(zones.blocks()[0].zoneTag, 2);
}

TEST_F(ScenarioZonesTest, SuspendedTriggersStillSetTheInZoneFlag) {
  area.scene.zones = {squareZone(1, 0, 0, 100, 100)};
  ASSERT_TRUE(zones.rebuild(slots, state));
  zones.setHost(&host);
  host.suspended = true;
  // Suspension holds back the notification and the block; the position test still runs.
  standAt(50, 50);
  EXPECT_TRUE(player.inZone);
  EXPECT_TRUE(host.entered.empty());
  EXPECT_EQ(zones.activeCount(), 0);
}

TEST_F(ScenarioZonesTest, InsideTheBoxButOutsideTheQuadrilateral) {
  formats::SceneZone diamond = squareZone(1, 0, 0, 0, 0);
  diamond.corners = {{{50, 0, 0}, {100, 0, 50}, {50, 0, 100}, {0, 0, 50}}};
  area.scene.zones = {diamond};
  ASSERT_TRUE(zones.rebuild(slots, state));
  // The point is 40 from the centre on both axes, 80 together where the diamond reaches 50,
  // although it lies well within the 0 to 100 box.
  standAt(10, 10);
  EXPECT_FALSE(player.inZone);
  standAt(50, 50);
  EXPECT_TRUE(player.inZone);
}

TEST_F(ScenarioZonesTest, CharacterWithoutProbeIsCountedOnly) {
  area.scene.zones = {squareZone(1, 0, 0, 100, 100)};
  ASSERT_TRUE(zones.rebuild(slots, state));
  // Starting from true shows that an update without a usable probe clears the flag. Both the
  // handle -1 and the handle 1 count as missed.
  player.inZone = true;
  player.zoneProbe = -1;
  standAt(50, 50);
  player.zoneProbe = 1;  // capacity is 1
  standAt(50, 50);
  EXPECT_FALSE(player.inZone);
  EXPECT_EQ(zones.missedUpdates(), 2u);
  EXPECT_EQ(zones.activeCount(), 0);
}

TEST_F(ScenarioZonesTest, ZoneAddedWhileInsideCountsAtTheNextUpdate) {
  area.scene.zones = {squareZone(1, 0, 0, 100, 100)};
  ASSERT_TRUE(zones.rebuild(slots, state));
  standAt(50, 50);
  area.scene.zones.push_back(squareZone(2, 40, 40, 60, 60));
  ASSERT_TRUE(zones.rebuild(slots, state));
  // The block taken before the second rebuild is still held: marked stale, it turns to refreshed,
  // where a newly taken block would read entered.
  zones.blocks()[0].state = ScenarioBlock::kStale;
  standAt(50, 50);
  EXPECT_EQ(zones.blocks()[0].state, ScenarioBlock::kRefreshed);
  EXPECT_EQ(zones.blocks()[1].zoneTag, 2);
  EXPECT_EQ(zones.activeCount(), 2);
}

}  // namespace
}  // namespace zalvern::game

/*
 * Checks how a duel is set up, replaced and taken down, and what it leaves behind in the
 * characters, the updater and the hosts. Duels begin either through the script call, which looks
 * up the opponent by character id, or directly by slot. Starting a duel first ends the running
 * one, so the tests can start repeatedly and use an invalid slot purely to stop a fight. Ending
 * the fight and resetting are separate steps, and the opponent is only let go by the second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/combat/duel_fixture.h"

namespace zalvern::testing {
namespace {

using game::Duel;

class DuelLifecycleTest : public ::testing::Test, public DuelArena {
 protected:
  // Builds the script call with three counted arguments; the fourth value only fills the array.
  // The result is returned unchecked so that a test can also look at a refusal.
  Result<bool> startTag(int32_t id, int32_t distance, int32_t profile) {
    vm::TagHostCall call;
    call.callId = 0x3E;
    call.args = {id, distance, profile, 0};
    call.argCount = 3;
    return duel.StartTagDuel(call);
  }
};

TEST_F(DuelLifecycleTest, StartTagDuelFindsTheOpponentAndAsksForTheDuelCamera) {
  struct Case {
    int32_t distance;
    float speed;
  };
  // The distance argument arrives as the speed of the camera request, with negative values raised
  // to 0. Later passes start over a running duel, so the last request is the one to read.
  for (Case c : {Case{40, 40.0f}, Case{-5, 0.0f}, Case{0, 0.0f}}) {
    auto started = startTag(kOpponentId, c.distance, 1);
    ASSERT_TRUE(started.ok()) << started.error();
    EXPECT_EQ(duel.opponentSlot, kOpponent);
    EXPECT_EQ(updater.duelOpponent, kOpponent);
    ASSERT_FALSE(duelHost.requests.empty());
    EXPECT_EQ(duelHost.requests.back().mode, 14);
    EXPECT_FLOAT_EQ(duelHost.requests.back().speed, c.speed) << c.distance;
    EXPECT_EQ(duelHost.requests.back().enabled, 1);
    EXPECT_EQ(duelHost.requests.back().target, -1);
  }
  EXPECT_EQ(player().controlMode, Duel::kFighterMode);
  EXPECT_EQ(opponent().controlMode, Duel::kFighterMode);
  ASSERT_NE(duel.b.profile, nullptr);
  // The control file has a single profile, with id 2; the profile argument of 1 is not compared
  // with that id.
  EXPECT_EQ(duel.b.profile->id, 2u);
  EXPECT_EQ(duel.b.aiAction, 10);
}

TEST_F(DuelLifecycleTest, StartTagDuelWithoutAPlayerStartsNothing) {
  // With no active player the call must fail before it changes anything: no opponent is recorded
  // and no camera request goes out.
  persos.activate(-1);
  auto started = startTag(kOpponentId, 10, 1);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "StartTagDuel: no player");
  EXPECT_EQ(duel.opponentSlot, -1);
  EXPECT_TRUE(duelHost.requests.empty());
}

TEST_F(DuelLifecycleTest, FighterSlotsAreReleasedBeforeEachDuelAndAThirdIsRefused) {
  start();
  EXPECT_EQ(player().duelIndex, 0);
  EXPECT_EQ(opponent().duelIndex, 1);
  EXPECT_EQ(duel.fighters[0].opponent, 1);
  EXPECT_EQ(duel.fighters[1].opponent, 0);
  // Both slots are taken by the running duel, so a third fighter gets -1 instead of an index.
  EXPECT_EQ(duel.allocateFighter({}), -1);
  // A new duel replaces the running one: the same two slots again. The
  // player's face (part 0) is bound this time: it is never struck.
  int const face = player().rootNode - 1;
  ASSERT_TRUE(persos.treeOf(player().sceneEntry)->valid(face));
  player().bodyPartNodes[0] = face;
  start();
  EXPECT_EQ(player().duelIndex, 0);
  EXPECT_EQ(opponent().duelIndex, 1);
  EXPECT_TRUE(duel.fighters[0].active && duel.fighters[1].active);
  // The body nodes: parts 1 and 2, the root, then parts 7, 5, 8, 6, 4, 9,
  // 10, 12, 14, 11, 13 and 15; absent ones leave no entry.
  std::vector<int> bodyNodes;
  // Entries that are not in use have no tree or a negative node and are skipped; the order of the
  // others is kept, because the comparison below depends on it.
  for (game::ObjectRef const& ref : duel.fighters[0].bodyNodes) {
    if (ref.tree != nullptr && ref.node >= 0) bodyNodes.push_back(ref.node);
  }
  auto const part = [this](int i) { return player().bodyPartNodes[static_cast<size_t>(i)]; };
  // The model binds only some of the parts, so five nodes remain from the longer order. The face
  // is missing although it was bound above.
  EXPECT_EQ(bodyNodes, (std::vector<int>{part(1), part(2), player().rootNode, part(8), part(14)}));
  duel.releaseFighters();
  EXPECT_FALSE(duel.fighters[0].active || duel.fighters[1].active);
}

TEST_F(DuelLifecycleTest, FinalControlModesFollowTheOutcome) {
  struct Case {
    char const* name;
    bool opponentWins;
    int32_t playerMode;
  };
  for (Case c : {Case{"replaced", false, 1}, Case{"player lost", true, 0}}) {
    start();
    // The winner is the first argument. A player who lost ends in mode 0, while one whose duel was
    // merely cut short returns to mode 1.
    if (c.opponentWins) duel.decide(duel.b, duel.a);
    // The counter runs on across the cases, so only the difference shows that this duel reported
    // its end exactly once.
    int const before = finished;
    // Slot -1 stands for no opponent: the running duel is ended and none follows.
    duel.startPersoDuel(-1, 1);
    EXPECT_EQ(player().controlMode, c.playerMode) << c.name;
    EXPECT_EQ(opponent().controlMode, 0) << c.name;
    EXPECT_EQ(player().duelIndex, -1) << c.name;
    EXPECT_EQ(finished, before + 1) << c.name;
    EXPECT_EQ(duel.opponentSlot, -1) << c.name;
    // The opponent loses its control altogether, while the player keeps its own and gets input
    // back through the flags checked next.
    EXPECT_EQ(opponent().control, nullptr) << c.name;
    EXPECT_NE(player().control->flags & Duel::kInputDriven, 0u) << c.name;
    EXPECT_EQ(player().control->flags & Duel::kDuelPlayer, 0u) << c.name;
    EXPECT_EQ(host.bindings.back(), 0) << c.name;
  }
}

// An opponent slot that names no character record ends the running duel and
// starts none.
TEST_F(DuelLifecycleTest, AnOpponentOutsideTheRecordsStartsNoDuel) {
  // One slot below the valid range and one above it; -2 is used because -1 already means no
  // opponent.
  for (int slot : {-2, 100}) {
    SCOPED_TRACE(slot);
    start();
    int const before = finished;
    duel.startPersoDuel(slot, 1);
    EXPECT_EQ(finished, before + 1) << "the running duel ended";
    EXPECT_EQ(duel.opponentSlot, -1);
    EXPECT_EQ(updater.duelOpponent, -1);
    EXPECT_FALSE(duel.fighters[0].active || duel.fighters[1].active);
    EXPECT_EQ(player().controlMode, 1);
    EXPECT_EQ(player().duelIndex, -1);
    EXPECT_TRUE(duel.messages.entries().empty());
  }
}

TEST_F(DuelLifecycleTest, DamageReductionByDifficulty) {
  stats.set(kPlayer, 18, 40);
  stats.set(kOpponent, 18, 40);
  struct Case {
    int difficulty;
    float player;
  };
  // With stat 18 at 40 both fighters have a reduction of 0.05. The player gains 0.25 for each
  // difficulty step below 2, so difficulty 0 gives 0.05 + 0.50 = 0.55; the opponent's value does
  // not change.
  for (Case c : {Case{0, 0.55f}, Case{1, 0.30f}, Case{2, 0.05f}}) {
    duel.difficulty = c.difficulty;
    start();
    EXPECT_NEAR(duel.a.damageReduction, c.player, 1e-6) << c.difficulty;
    EXPECT_NEAR(duel.b.damageReduction, 0.05f, 1e-6) << c.difficulty;
  }
  // The tempo of the duel player: stat 19 x 0.024390243, truncated.
  stats.set(kPlayer, 19, 100);
  start();
  // 100 x 0.024390243 is about 2.44, which truncates to 2.
  EXPECT_EQ(player().control->level, 2);
  EXPECT_NE(player().control->flags & Duel::kDuelPlayer, 0u);
}

TEST_F(DuelLifecycleTest, TheTwentySixthNodeReplacesTheTwentyFifth) {
  int const f = duel.allocateFighter({});
  ASSERT_EQ(f, 0);
  game::SceneNodeTree& tree = graph.entry(0).tree;
  // Nodes 0 to 24 fill the 25 entries in order. Node 25 finds none free and overwrites the last
  // entry, so node 24 is lost and entry 23 stays as it was.
  for (int i = 0; i < 26; ++i) duel.addBodyNode(f, game::ObjectRef{&tree, i, 0});
  EXPECT_EQ(duel.fighters[0].bodyNodes[23].node, 23);
  EXPECT_EQ(duel.fighters[0].bodyNodes[24].node, 25);
  // An emptied entry among the first 24 is written first.
  duel.fighters[0].bodyNodes[3] = game::ObjectRef{nullptr, -1, 0};
  duel.addBodyNode(f, game::ObjectRef{&tree, 40, 0});
  EXPECT_EQ(duel.fighters[0].bodyNodes[3].node, 40);
}

TEST_F(DuelLifecycleTest, EndAndResetReturnThePlayerToItsStartGroup) {
  start();
  int ended = 0;
  duel.duelEnding = [&] { ++ended; };
  // Set to something other than 1 so that the return to normal speed can be seen.
  physics.scale = 0.5f;
  vm::TagHostCall call;
  auto result = duel.EndTagFight(call);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(player().controlMode, 1);
  EXPECT_FLOAT_EQ(physics.scale, 1.0f);
  EXPECT_EQ(host.bindings.back(), 0);
  // The opponent stays until the next duel or the reset.
  EXPECT_EQ(duel.opponentSlot, kOpponent);
  // The reset lets go of what EndTagFight kept: the opponent slot, the opponent's control and the
  // participant records.
  duel.reset();
  EXPECT_EQ(duel.opponentSlot, -1);
  EXPECT_EQ(updater.duelOpponent, -1);
  EXPECT_EQ(opponent().control, nullptr);
  EXPECT_EQ(duel.a.slot, -1);
  // Counted after both steps, so ending and then resetting must call the routine once in total,
  // not once each.
  EXPECT_EQ(duelHost.count("callRoutine ResetSpriteSystem"), 1);
}

TEST_F(DuelLifecycleTest, FightersOnOneSpotArePushedApartAlongThePlayersFacing) {
  start();
  // With both fighters at the origin there is no direction between them, and normalising a zero
  // vector would give NaN. The player's facing supplies the direction instead, so the opponent
  // must move towards +x.
  persos.setPosition(kOpponent, {0.0f, 0.0f, 0.0f}, 0.0f);
  player().angles[1] = 90.0f;  // facing +x
  duel.keepFightersApart(player());
  // This is the distance measured before the push, not the one that results from it.
  EXPECT_FLOAT_EQ(duel.fighterDistance, 0.0f);
  EXPECT_FALSE(std::isnan(opponent().position[0]));
  EXPECT_GT(opponent().position[0], 0.0f);
}

}  // namespace
}  // namespace zalvern::testing

/*
 * Checks how the duel turns contacts into damage, reactions, throws and a decided fight. Most
 * tests skip the animation: they write moves, frames and a contact count straight into the
 * participants and call the scoring step themselves. The contact tests work one stage earlier,
 * with sphere and box trees that produce that count. Scoring and contact state persists between
 * calls, so loops restart the duel or release its fighters before the next case.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/combat/duel_fixture.h"

namespace zalvern::testing {
namespace {

using game::Duel;

class DuelFightTest : public ::testing::Test, public DuelArena {
 protected:
  // The difficulty is read when the duel starts, so it has to be set first. At 2 the player gets
  // no extra damage reduction, which keeps the expected health values plain.
  DuelFightTest() {
    duel.difficulty = 2;
    start();
  }
  // The attacker in a move at frames p -> f, the defender in a move and kind.
  void strike(Duel::Participant& x, uint32_t attack, float p, float f, Duel::Participant& y, uint32_t defence,
              int kind) {
    // Only the duel's own record changes here; the controls stay in their current moves. The
    // attacker's kind comes from the low byte of its move's kind word, while the defender's is
    // passed in so that a case can choose it freely.
    x.move = ref(attack);
    x.previousFrame = p;
    x.frame = f;
    Duel::Move const* m = &control->groups[static_cast<size_t>(x.move.group)].moves[static_cast<size_t>(x.move.move)];
    x.kind = static_cast<int>(m->kindWord & 0xFF);
    y.move = ref(defence);
    y.kind = kind;
  }
  formats::CtlRef current(game::Perso& p) { return p.control->current; }
};

TEST_F(DuelFightTest, StrikesScoreByWindowHitCountGuardAndHealth) {
  struct Case {
    char const* name;
    bool opponentAttacks;
    uint32_t attack;
    float p, f;
    uint32_t defence;
    int defenceKind;
    uint32_t defenderFlags;
    int16_t health;
    uint16_t hits;
    int16_t expectedHealth;
    uint32_t expectedReaction;  // 0: the defender stays where it is
    bool decided;
  };
  // The punch does 10 damage within frames 2 to 6, the kick 8 within 0 to 4. A step from 0 to 0.5
  // ends too early and one from 7.5 to 8 begins too late. A guarded strike still costs 1, doubled
  // to 2 for the player, so it can end a bout at health 1. Health stops at 0: 5 minus 10 does not
  // go negative.
  Case const cases[] = {
      {"lands", false, kPunchId, 2, 3, kStandId, 1, 0, 100, 1, 90, 0, false},
      {"no hit recorded", false, kPunchId, 2, 3, kStandId, 1, 0, 100, 0, 100, 0, false},
      {"before the window", false, kPunchId, 0, 0.5f, kStandId, 1, 0, 100, 1, 100, 0, false},
      {"after the window", false, kPunchId, 7.5f, 8, kStandId, 1, 0, 100, 1, 100, 0, false},
      {"player takes double", true, kPunchId, 2, 3, kStandId, 1, 0, 100, 1, 80, 0, false},
      {"high guard reaction", false, kPunchId, 2, 3, kGuardId, 8, 0, 100, 1, 90, kHighReactionId, false},
      {"blocked by the opponent", false, kPunchId, 2, 3, kStandId, 1, Duel::kBlocks, 100, 1, 99, kHighReactionId,
       false},
      {"blocked by the player", true, kPunchId, 2, 3, kStandId, 1, Duel::kBlocks, 100, 1, 98, kHighReactionId, false},
      {"low strike guarded by a crouch", false, kKickId, 1, 2, kCrouchId, 2, 0, 100, 1, 99, kLowReactionId, false},
      {"guarded strike ends the bout", false, kKickId, 1, 2, kCrouchId, 2, 0, 1, 1, 0, kKnockoutId, true},
      {"knockout", false, kPunchId, 2, 3, kStandId, 1, 0, 5, 1, 0, kKnockoutId, true},
      {"down defender", false, kPunchId, 2, 3, kDownId, 6, 0, 100, 1, 90, kDownReactionId, false},
  };
  for (Case const& c : cases) {
    // A fresh start drops the scored move and the decided fight of the previous case; without it
    // the punch after the knockout case would not count.
    start();
    Duel::Participant& x = c.opponentAttacks ? duel.b : duel.a;
    Duel::Participant& y = c.opponentAttacks ? duel.a : duel.b;
    game::Perso& defender = c.opponentAttacks ? player() : opponent();
    // Gives the defender a known move, so that an expected reaction of 0 can be checked as still
    // standing.
    ASSERT_TRUE(defender.control->jumpTo(ref(kStandId), 1.0f, false));
    strike(x, c.attack, c.p, c.f, y, c.defence, c.defenceKind);
    y.flags = c.defenderFlags;
    y.health = c.health;
    duel.hitCount = c.hits;
    duel.resolveHit(x, y);
    EXPECT_EQ(y.health, c.expectedHealth) << c.name;
    formats::CtlRef const expected = c.expectedReaction != 0 ? ref(c.expectedReaction) : ref(kStandId);
    EXPECT_EQ(current(defender), expected) << c.name;
    EXPECT_EQ(duel.fightIsOver, c.decided) << c.name;
    if (c.decided) {
      EXPECT_EQ(duel.winner, &x) << c.name;
      EXPECT_EQ(duel.loser, &y) << c.name;
    }
  }
}

TEST_F(DuelFightTest, AMoveScoresOnceWhileCurrent) {
  strike(duel.a, kPunchId, 2, 3, duel.b, kStandId, 1);
  // Three contacts in one step cost the punch's 10 damage once, and the count is brought down to
  // 1. The second call finds a contact as well, but the move is already marked as scored, so
  // health stays at 90.
  duel.hitCount = 3;
  duel.resolveHit(duel.a, duel.b);
  EXPECT_EQ(duel.b.health, 90);
  EXPECT_EQ(duel.hitCount, 1);
  duel.resolveHit(duel.a, duel.b);
  EXPECT_EQ(duel.b.health, 90);
  // The post-step clears the scored move once the control reports another.
  ASSERT_TRUE(player().control->jumpTo(ref(kStandId), 1.0f, false));
  duel.postStep(duel.a);
  EXPECT_FALSE(duel.a.scoredMove.valid());
}

TEST_F(DuelFightTest, DamageIsDoubledAgainstThePlayerBeforeTheReductionAndNeverBelowOne) {
  struct Case {
    float attack;
    float reduction;
    bool player;
    int base;
    int expected;
  };
  // The factors multiply: 10 x 1.5 x 2 x 0.75 is 22.5, which becomes 22. Results below one are
  // raised to 1, as with 20 x 0.01, and so is a base damage of 0.
  Case const cases[] = {{0.0f, 0.0f, false, 10, 10}, {0.0f, 0.0f, true, 10, 20}, {0.5f, 0.25f, true, 10, 22},
                        {0.0f, 0.5f, false, 1, 1},   {0.0f, 0.99f, true, 10, 1}, {0.0f, 0.0f, false, 0, 1}};
  for (Case const& c : cases) {
    Duel::Participant& x = c.player ? duel.b : duel.a;
    Duel::Participant& y = c.player ? duel.a : duel.b;
    x.attackFactor = c.attack;
    y.damageReduction = c.reduction;
    EXPECT_EQ(duel.damageFor(x, y, c.base), c.expected) << c.attack << " " << c.reduction << " " << c.base;
  }
}

// The moves form a chain: the throw names the thrower's move as its reaction, and that move names
// the thrown one. The 20 damage and the offset of 30 come from the thrower's move, since the throw
// itself carries no damage. The victim is the fixed point and the thrower is placed relative to
// it.
TEST_F(DuelFightTest, AThrowMovesTheThrowerAndSendsBothIntoTheirThrowMoves) {
  math::Vec3 const victim = opponent().position;
  strike(duel.a, kThrowId, 1, 2, duel.b, kStandId, 1);
  duel.hitCount = 1;
  duel.resolveHit(duel.a, duel.b);
  EXPECT_EQ(opponent().position, victim);
  float const dx = player().position[0] - victim[0];
  float const dz = player().position[2] - victim[2];
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 30.0f, 1e-3);
  EXPECT_EQ(duel.a.kind, Duel::kThrower);
  EXPECT_EQ(duel.b.kind, Duel::kThrown);
  EXPECT_EQ(current(player()), ref(kThrowerId));
  EXPECT_EQ(current(opponent()), ref(kThrownId));
  EXPECT_EQ(duel.b.health, 80);
}

TEST_F(DuelFightTest, TheHistoryKeepsTheLastSixtySteps) {
  // The two calls of a pass fill one entry together. After 61 passes the entry of pass 0 has
  // dropped out, so index 0 is the oldest kept, with x = 1, and index 59 the newest, with x = 60.
  for (int i = 0; i < 61; ++i) {
    player().position[0] = static_cast<float>(i);
    duel.recordHistory(duel.a);
    duel.recordHistory(duel.b);
  }
  ASSERT_EQ(duel.historySize(), 60u);
  EXPECT_FLOAT_EQ(duel.historyAt(0).positionA[0], 1.0f);
  EXPECT_FLOAT_EQ(duel.historyAt(59).positionA[0], 60.0f);
  EXPECT_FLOAT_EQ(duel.historyAt(59).dt, updater.globals.dt);
}

// Two one-node trees: a striking sphere of radius 4 and a box of +-6.
struct ContactTrees {
  // Both trees share one model, so either node has the sphere and the box. Which shape counts
  // depends on whether the node is registered as a strike node or as a body node.
  ContactTrees() {
    auto model = std::make_shared<formats::ThreeDoModel>(*game::buildModel({{"Maing"}}));
    setTouch(model->nodes[0], 4.0f, 6.0f);
    striker = game::SceneNodeTree(model);
    body = game::SceneNodeTree(model);
  }
  game::SceneNodeTree striker;
  game::SceneNodeTree body;
};

TEST_F(DuelFightTest, ContactsCountSpheresTouchingBoxes) {
  struct Case {
    float x;
    bool touches;
  };
  // The box spans -6..6 on x; the sphere reaches 4 units.
  Case const cases[] = {{0.0f, true}, {6.0f, true}, {10.0f, true}, {10.01f, false}, {-10.0f, true}, {-10.01f, false}};
  for (Case const& c : cases) {
    // The constructor's duel holds both fighter slots, and a further allocation would return -1.
    duel.releaseFighters();
    ContactTrees trees;
    int const f = duel.allocateFighter({&trees.striker, 0, 0});
    int const g = duel.allocateFighter({&trees.body, 0, 0});
    ASSERT_EQ(f, 0);
    ASSERT_EQ(g, 1);
    // Allocation alone does not pair fighters in this setup, so the link that tells detectHits
    // whose body nodes to test is set by hand.
    duel.fighters[0].opponent = 1;
    duel.fighters[1].opponent = 0;
    duel.addStrikeNode(f, {&trees.striker, 0, 0});
    duel.addBodyNode(g, {&trees.body, 0, 0});
    trees.striker.setPosition(0, {c.x, 0.0f, 0.0f});
    trees.body.applyTransforms(0);
    duel.clearStepFlags();
    duel.detectHits(f);
    EXPECT_EQ(duel.hitCount, c.touches ? 1 : 0) << c.x;
    EXPECT_TRUE(duel.fighters[0].posed);
    // The next step starts without contacts or poses.
    duel.clearStepFlags();
    EXPECT_EQ(duel.hitCount, 0);
    EXPECT_FALSE(duel.fighters[0].posed);
  }
}

// applyOpponentPose(0) runs the pose of slot 1, the opponent of slot 0. Once detectHits(1) has
// posed that fighter, further requests in the same step do nothing, until clearStepFlags opens the
// next step. The counter therefore reads 1, 2, 2, 3.
TEST_F(DuelFightTest, TheOpponentIsPosedOnlyUntilItsOwnContactTestThisStep) {
  int poses = 0;
  duel.fighters[1].pose = [&] { ++poses; };
  duel.applyOpponentPose(0);
  EXPECT_EQ(poses, 1);
  duel.detectHits(1);
  EXPECT_EQ(poses, 2);
  duel.applyOpponentPose(0);
  EXPECT_EQ(poses, 2);
  duel.clearStepFlags();
  duel.applyOpponentPose(0);
  EXPECT_EQ(poses, 3);
}

}  // namespace
}  // namespace zalvern::testing

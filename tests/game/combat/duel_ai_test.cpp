/*
 * Checks the duel opponent's decisions one step at a time. Each test writes fighter state straight
 * into the duel, runs an AI step or calls a single decision routine, then reads back the action,
 * flags, input bits or queue. Chance is removed by a hook that returns a preset number and counts
 * draws per key, and time moves only when a test changes the clock. Loops reset the fields they
 * check before each case, because the arena is shared between cases.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/game/combat/duel_fixture.h"

namespace zalvern::testing {
namespace {

using game::Duel;

class DuelAiTest : public ::testing::Test, public DuelArena {
 protected:
  DuelAiTest() {
    start();
    // The answer goes back as it is, not reduced to a range, so the duel code has to fit it to its
    // own range; the counter lets a test prove that no draw took place.
    duel.randomOverride = [this](uint32_t key) {
      ++draws[key];
      return answer;
    };
    duel.b.kind = Duel::kStand;
    duel.a.kind = Duel::kStand;
  }
  void aiStep() { duel.aiStep(opponent().controlSlot); }

  int answer = 0;
  std::map<uint32_t, int> draws;
};

TEST_F(DuelAiTest, TheOpponentWalksInOnlyBeyondTheDistance) {
  struct Case {
    float distance;
    bool walks;
  };
  for (Case c : {Case{78.74016f, false}, Case{78.75f, true}, Case{200.0f, true}}) {
    duel.b.aiAction = 10;
    duel.aiInputFlags = 0;
    // The largest time keeps a timed decision from coming due, so an action still at 10 means that
    // the distance alone caused no walk.
    duel.b.nextDecisionTime = 0xFFFFFFFFu;
    duel.fighterDistance = c.distance;
    aiStep();
    EXPECT_EQ(duel.b.aiAction, c.walks ? 104 : 10) << c.distance;
    EXPECT_EQ(duel.aiInputFlags, c.walks ? 2u : 0u) << c.distance;
  }
  // The next step close by decides.
  duel.fighterDistance = 50.0f;
  // The last case left the AI walking with 104, so this step shows that closing in ends the walk
  // with a decision although the timed one is not due.
  aiStep();
  EXPECT_NE(duel.b.aiAction, 104);
  EXPECT_EQ(duel.b.decisionTime, clock);
}

TEST_F(DuelAiTest, DecisionDelaysDrawOnlyWhenTheyDiffer) {
  // The profile pointer refers to this local copy, so the later change to its values reaches the
  // duel without setting the pointer again.
  formats::CtlFile::Profile equal = *duel.b.profile;
  equal.values = {250, 250, 500, 500};
  duel.b.profile = &equal;
  duel.b.decisionTime = 1000;
  duel.setNextDecision(duel.b, 0x1234);
  EXPECT_EQ(draws.count(0x1234), 0u);
  EXPECT_EQ(duel.b.nextDecisionTime, 1250u);
  equal.values = {100, 300, 500, 500};
  answer = 250;
  duel.setNextDecision(duel.b, 0x1234);
  EXPECT_EQ(draws[0x1234], 1);
  // The draw of 250 wraps in the span 300 - 100 = 200 and leaves 50, added to the minimum 100 and
  // the decision time 1000.
  EXPECT_EQ(duel.b.nextDecisionTime, 100u + 1000u + 50u);
}

TEST_F(DuelAiTest, DecisionChancesAreCumulative) {
  // Chances of sections 8, 9 and 10: 20, 30, 40.
  struct Case {
    int draw;
    int action;
  };
  // The running sums are 20, 50 and 90 and each bound is inclusive: 20 still gives 8, 21 gives 9,
  // and a draw above 90 ends at 105.
  for (Case c : {Case{0, 8}, Case{20, 8}, Case{21, 9}, Case{50, 9}, Case{51, 10}, Case{90, 10}, Case{91, 105},
                 Case{199, 105}}) {
    duel.b.aiAction = 105;
    answer = c.draw;
    duel.makeDecision(duel.b, 0x10, 0x20);
    EXPECT_EQ(duel.b.aiAction, c.action) << c.draw;
  }
}

TEST_F(DuelAiTest, ActionGroupsAreCumulativeAndFallBackToSectionZero) {
  // Sections 4, 5, 6: 25, 25, 40; each section's first action is 0x100 + section.
  struct Case {
    int draw;
    uint32_t word;
  };
  // One answer serves both draws: 95 is past the sum of 90, so it falls to section 0, and being
  // odd it takes the second action, 0x120.
  for (Case c : {Case{10, 0x104u}, Case{50, 0x105u}, Case{90, 0x106u}, Case{95, 0x100u}}) {
    answer = c.draw;
    duel.aiInputFlags = 0;
    duel.pickFirstGroup(duel.b);
    // The second draw picks the action: even draws the first of two.
    ASSERT_GE(opponent().control->queueCount, 1) << c.draw;
    uint32_t const first = opponent().control->queue[0] & 0xFFFF;
    EXPECT_EQ(first, c.draw % 2 == 0 ? c.word : c.word + 0x20) << c.draw;
  }
}

TEST_F(DuelAiTest, OnlyAKnockedDownOpponentIsPressed) {
  struct Case {
    int otherKind;
    bool presses;
  };
  for (Case c : {Case{6, true}, Case{21, false}}) {
    duel.b.aiAction = 10;
    duel.aiInputFlags = 0;
    duel.b.nextDecisionTime = 0xFFFFFFFFu;
    // Near enough that the walk does not start, so only the other fighter's kind decides between
    // the cases.
    duel.fighterDistance = 40.0f;
    duel.a.kind = c.otherKind;
    aiStep();
    EXPECT_EQ(duel.b.aiAction == 108, c.presses) << c.otherKind;
    EXPECT_EQ(duel.aiInputFlags, c.presses ? 8u : 0u) << c.otherKind;
  }
}

TEST_F(DuelAiTest, OneGuardReactionPerGuardAction) {
  duel.b.aiAction = 9;
  duel.b.nextDecisionTime = 0xFFFFFFFFu;
  duel.fighterDistance = 40.0f;
  duel.a.kind = 16;
  aiStep();
  EXPECT_EQ(duel.b.flags & (Duel::kGuardReaction | Duel::kBlocks), Duel::kGuardReaction | Duel::kBlocks);
  // Only the block flag is cleared; the reaction flag stays set and must stop the next step from
  // blocking again.
  duel.b.flags &= ~Duel::kBlocks;
  aiStep();
  EXPECT_EQ(duel.b.flags & Duel::kBlocks, 0u);
  // Both back in stance: the flags go and the AI picks a combination.
  duel.a.kind = Duel::kStand;
  aiStep();
  EXPECT_EQ(duel.b.aiAction, 105);
  EXPECT_EQ(duel.b.flags & (Duel::kGuardReaction | Duel::kBlocks), 0u);
}

TEST_F(DuelAiTest, AnAiStruckInGuardActionEightIsOpen) {
  for (int action : {10, 8}) {
    // Starting again restores the health, so both actions take the same kick from 100.
    start();
    duel.b.aiAction = action;
    duel.a.move = ref(kKickId);
    duel.a.kind = 16;
    duel.a.previousFrame = 1.0f;
    duel.a.frame = 2.0f;
    duel.b.move = ref(kCrouchId);
    duel.b.kind = Duel::kCrouch;
    duel.hitCount = 1;
    duel.resolveHit(duel.a, duel.b);
    // Guarded it costs 1; open it lands with the kick's 8.
    EXPECT_EQ(duel.b.health, action == 8 ? 92 : 99) << action;
    EXPECT_EQ((duel.b.flags & Duel::kOpen) != 0, action == 8) << action;
  }
}

TEST_F(DuelAiTest, WithoutAClockADownedAiNeverGetsUp) {
  duel.timeMs = nullptr;
  duel.b.kind = Duel::kDown;
  duel.b.aiAction = 10;
  for (int i = 0; i < 5; ++i) aiStep();
  EXPECT_EQ(duel.b.aiAction, 10);
  EXPECT_EQ(duel.b.wakeTime, 0u);
  // And its decisions never come due.
  duel.b.kind = Duel::kStand;
  duel.fighterDistance = 40.0f;
  // A decision time of 0 would be due at any clock reading, so the unchanged action comes from the
  // absent clock.
  duel.b.nextDecisionTime = 0;
  aiStep();
  EXPECT_EQ(duel.b.aiAction, 10);
}

TEST_F(DuelAiTest, WithAClockADownedAiGetsUpAfterItsWakeDelay) {
  duel.b.kind = Duel::kDown;
  answer = 100;
  aiStep();
  EXPECT_EQ(duel.b.wakeTime, clock);
  EXPECT_EQ(duel.b.wakeDeadline, clock + 500u + 100u);
  // One past the deadline of 500 + 100, so the next step gets the fighter up and clears the wake
  // time.
  clock += 601;
  aiStep();
  EXPECT_EQ(duel.b.aiAction, 107);
  EXPECT_EQ(duel.b.wakeTime, 0u);
}

}  // namespace
}  // namespace zalvern::testing

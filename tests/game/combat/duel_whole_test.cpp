#include <gtest/gtest.h>

#include <set>

#include "game/scenario/scenario_engine.h"
#include "tests/game/combat/duel_fixture.h"
#include "tests/game/scenario/world_fixture.h"
#include "tests/support/tag_assembler.h"

namespace zalvern::testing {
namespace {

using game::Duel;

// A duel started by a Tag script: the World forwards the duel's host calls,
// the scenario engine resumes the waiting context when the fight finishes.
struct ScriptedDuel : DuelArena {
  static constexpr int kDoneVariable = 5;

  explicit ScriptedDuel(uint32_t seed) : DuelArena(duelControlFile(40, -100.0f, 100.0f), seed) {
    world.setDuel(&duel);
    duel.fightFinished = [this] {
      ++finished;
      engine.endDuelWait();
    };
    TagAssembler a;
    a.op(0x02).label("go").op(0x3E).v(kOpponentId).v(40).v(1).op(0x0D).v(kDoneVariable).end();
    code = a.build();
    context = tagVm.allocateContext(1, code, a.at("go"), 0, 0);
  }

  // Starts the script's context and runs it up to the duel.
  Result<vm::TagRunResult> begin() {
    tagVm.postEvent(*context, vm::kTagEventStart);
    tagVm.serviceContext(*context);
    return tagVm.run(*context);
  }

  int32_t done() { return world.state().variable(kDoneVariable).value(); }

  // Runs the script, then game steps in which the player strikes and steps
  // back in turn until the fight has finished; the number of steps.
  int fight(int limit) {
    auto ran = begin();
    EXPECT_TRUE(ran.ok()) << ran.error();
    int steps = 0;
    for (; steps < limit && finished == 0; ++steps) {
      if (!duel.fightIsOver && updater.globals.frozen == 0) {
        uint32_t const next = steps % 2 == 0 ? kPunchId : kStandId;
        EXPECT_TRUE(player().control->jumpTo(ref(next), 1.0f, false));
      }
      step();
      phases.insert(updater.globals.frozen);
    }
    return steps;
  }

  game::World world{game::worldState()};
  vm::TagVm tagVm{world};
  game::SceneSlotServices noSlots;
  game::AreaTransition transition;
  game::ScenarioZones zones;
  game::ScenarioEngine::Host engineHost;
  game::ScenarioEngine engine{world, tagVm, noSlots, transition, zones, &engineHost};
  std::vector<uint8_t> code;
  vm::TagContext* context = nullptr;
  // The replay phases seen after each step.
  std::set<uint32_t> phases;
};

TEST(DuelWholeTest, AScriptedDuelEndsInAKnockoutReplayedTwiceAndResumesTheScript) {
  ScriptedDuel arena(11);
  arena.duel.contactHook = [] { return true; };
  int const steps = arena.fight(1000);
  EXPECT_EQ(arena.finished, 1);
  ASSERT_LT(steps, 1000);
  // Two rounds of replay, each started and ended with a sprite reset, then the
  // fade back and the way back to the adventure.
  EXPECT_EQ(arena.phases, (std::set<uint32_t>{0, 1, 2}));
  EXPECT_EQ(arena.duelHost.count("setScreenFadeMode 1"), 1);
  EXPECT_EQ(arena.duelHost.count("setScreenFadeMode 0"), 1);
  EXPECT_EQ(arena.duelHost.count("callRoutine LoadScptDataScene(aventure.scx)"), 1);
  EXPECT_EQ(arena.duel.opponentSlot, -1);
  EXPECT_EQ(arena.player().controlMode, 1);
  EXPECT_EQ(arena.stats.get(DuelArena::kOpponent, 1), 0);
  ASSERT_EQ(arena.context->state, vm::kTagRunning);
  auto resumed = arena.tagVm.run(*arena.context);
  ASSERT_TRUE(resumed.ok()) << resumed.error();
  EXPECT_EQ(arena.done(), 1);
  EXPECT_TRUE(arena.duel.messages.empty()) << arena.duel.messages.entries().front();
}

TEST(DuelWholeTest, TheSameSeedGivesTheSameDuel) {
  int counts[2] = {};
  for (int& count : counts) {
    ScriptedDuel arena(3);
    arena.duel.contactHook = [] { return true; };
    count = arena.fight(1000);
    EXPECT_EQ(arena.finished, 1);
  }
  EXPECT_EQ(counts[0], counts[1]);
}

TEST(DuelWholeTest, AReplayOfOneStepStillEnds) {
  ScriptedDuel arena(5);
  auto ran = arena.begin();
  ASSERT_TRUE(ran.ok()) << ran.error();
  ASSERT_EQ(arena.duel.opponentSlot, DuelArena::kOpponent);
  arena.step();
  ASSERT_EQ(arena.duel.historySize(), 1u);
  arena.updater.globals.frozen = 1;
  int steps = 0;
  for (; steps < 20 && arena.finished == 0; ++steps) arena.step();
  EXPECT_EQ(arena.finished, 1);
  EXPECT_EQ(arena.context->state, vm::kTagRunning);
}

}  // namespace
}  // namespace zalvern::testing

#include <gtest/gtest.h>

#include <set>

#include "game/scenario/scenario_engine.h"
#include "tests/game/combat/duel_fixture.h"
#include "tests/game/scenario/world_fixture.h"
#include "tests/support/tag_assembler.h"

namespace zalvern::testing {
namespace {

using game::Duel;

// The player's punch key.
constexpr uint32_t kPunchKey = 0x10;

// The arena's graph fought by keys: the stand reads the input queue and
// offers the punch (40 damage, striking with the left hand in frames 2 to 6)
// while its key is down; the punch takes its input off the queue, plays out
// and goes back to the stand. The opponent's AI queues input words into the
// same graph.
std::shared_ptr<formats::CtlFile const> keyedControlFile() {
  CtlSpec spec = duelControlSpec(40);
  CtlMoveSpec& stand = spec.groups[0].moves[0];
  stand.flags |= 0x400;
  stand.childIds = {kPunchId};
  CtlMoveSpec& punch = spec.groups[0].moves[1];
  punch.flags |= 0x1 | 0x100000;
  punch.linkId = kStandId;
  setMoveFields(punch, {.inputCondition = kPunchKey, .linkFrame = 1.0f});
  auto parsed = formats::parseCtlFile(writeCtlFile(spec));
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return std::make_shared<formats::CtlFile const>(std::move(parsed).value());
}

// A duel started by a Tag script: the World forwards the duel's host calls,
// the scenario engine resumes the waiting context when the fight finishes.
// Each game step is the character update, which steps both fighters through
// the duel and scores the exchange in the player's HUD step, then the camera
// rig's update. No contact is forced: strikes land where the striking node's
// touch sphere meets the other fighter's body boxes.
struct ScriptedDuel : DuelArena {
  static constexpr int kDoneVariable = 5;

  explicit ScriptedDuel(uint32_t seed) : DuelArena(keyedControlFile(), seed) {
    world.setDuel(&duel);
    host.duel = &duel;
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

  // One game step with the player's keys down.
  void gameStep(uint32_t keys) {
    host.inputMask = keys;
    updater.update();
    duel.update();
    clock += 33;
    phases.insert(updater.globals.frozen);
  }

  // Runs the script, then game steps in which the player taps the punch key
  // once every `period` steps, until the fight has finished; the number of
  // steps.
  int fight(int limit, int period = 12) {
    auto ran = begin();
    EXPECT_TRUE(ran.ok()) << ran.error();
    int steps = 0;
    for (; steps < limit && finished == 0; ++steps) {
      gameStep(steps % period == 0 ? kPunchKey : 0);
      if (player().control && player().control->current == ref(kPunchId)) ++punching;
      if (duel.b.health < lastHealth) landed.push_back(lastHealth - duel.b.health);
      lastHealth = duel.b.health;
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
  // Steps the player spent in its punch, and the opponent's health losses.
  int punching = 0;
  int16_t lastHealth = 100;
  std::vector<int> landed;
};

TEST(DuelWholeTest, ADuelFoughtByKeysEndsInAKnockoutReplayedTwiceAndResumesTheScript) {
  ScriptedDuel arena(11);
  int const steps = arena.fight(1000);
  EXPECT_FALSE(arena.duel.contactHook);
  EXPECT_EQ(arena.finished, 1);
  ASSERT_LT(steps, 1000);
  EXPECT_GT(arena.punching, 0);
  // The punches that met the opponent: 40 each, the last one down to 0.
  ASSERT_GE(arena.landed.size(), 2u);
  int lost = 0;
  for (size_t i = 0; i < arena.landed.size(); ++i) {
    if (i + 1 < arena.landed.size()) {
      EXPECT_EQ(arena.landed[i], 40) << i;
    }
    lost += arena.landed[i];
  }
  EXPECT_EQ(lost, 100);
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

TEST(DuelWholeTest, WithoutKeysOrOutOfReachNoStrikeLands) {
  struct Case {
    char const* name;
    uint32_t keys;
    float opponentZ;
  };
  Case const cases[] = {
      {"no key pressed", 0, -30.0f},
      {"punching the air two bodies away", kPunchKey, -90.0f},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDuel arena(11);
    arena.duel.aiDisabled = true;
    auto ran = arena.begin();
    ASSERT_TRUE(ran.ok()) << ran.error();
    arena.persos.setPosition(DuelArena::kOpponent, {0.0f, 0.0f, c.opponentZ}, 180.0f);
    for (int step = 0; step < 120; ++step) arena.gameStep(step % 12 == 0 ? c.keys : 0);
    EXPECT_EQ(arena.duel.b.health, 100);
    EXPECT_FALSE(arena.duel.fightIsOver);
  }
}

TEST(DuelWholeTest, TheSameSeedGivesTheSameDuel) {
  int counts[2] = {};
  for (int& count : counts) {
    ScriptedDuel arena(3);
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

#include "game/scenario/scenario_engine.h"

#include <gtest/gtest.h>

#include "tests/game/scenario/world_fixture.h"
#include "tests/support/tag_assembler.h"

namespace zalvern::game {
namespace {

// One zone (tag 7) whose start entry counts in variable 1 and whose activation
// takes the foreground with a message.
struct ZoneSlots : SceneSlotServices {
  ZoneSlots() {
    testing::TagAssembler a;
    a.op(0x02).label("start").op(0x07).b(1).op(0x13).v(1).end();
    a.label("act").op(0x5C).v(3).end();
    code = a.build();
    entries = {a.at("start"), a.at("act"), 0};
  }
  std::optional<SceneZone> findZone(int16_t tag) const override {
    if (tag != this->tag || !present) return std::nullopt;
    return SceneZone{0, false, 0, code, entries};
  }
  Result<bool> startScript(int kind, int slot, int) override {
    started.push_back({kind, slot});
    return true;
  }
  std::vector<uint8_t> code;
  std::array<uint32_t, 3> entries{};
  int16_t tag = 7;
  bool present = true;
  std::vector<std::pair<int, int>> started;
};

struct EngineHost : ScenarioEngine::Host {
  bool isFrozen() override { return frozen; }
  bool isPlayerScripted() override { return scripted; }
  bool isPlayerInMode3() override { return mode3; }
  void applyPendingSceneChange() override { ++sceneChanges; }
  void LoadPersoAnimBank() override { ++reloads; }
  bool frozen = false;
  bool scripted = false;
  bool mode3 = false;
  int sceneChanges = 0;
  int reloads = 0;
};

class ScenarioEngineTest : public WorldTest {
 protected:
  ScenarioEngineTest() {
    vm.freeAllContexts();
    engine.setState(1);
  }
  ScenarioBlock& block() { return zones.blocks()[0]; }
  void enter(int16_t tag = 7) {
    slots.tag = tag;
    block() = ScenarioBlock{};
    block().zoneTag = tag;
    block().state = ScenarioBlock::kEntered;
    zones.setActiveCount(1);
  }
  int32_t variable(int n) { return world.state().variable(n).value(); }
  // The activation entries' messages so far (the call is unrouted here).
  uint64_t messages() const {
    auto const& calls = world.unhandledCalls();
    auto const found = calls.find(vm::tagCallId(vm::TagOpcode::DisplayTagMessage));
    return found == calls.end() ? 0 : found->second;
  }

  ZoneSlots slots;
  AreaTransition transition;
  ScenarioZones zones;
  EngineHost host;
  ScenarioEngine engine{world, vm, slots, transition, zones, &host};
};

TEST_F(ScenarioEngineTest, BlockLifeAcrossPasses) {
  enter();
  engine.step(1);  // entered: a context starts and runs its start entry
  EXPECT_EQ(variable(1), 1);
  EXPECT_EQ(block().state, ScenarioBlock::kStale);
  vm::TagContext* c = vm.resolve(block().context);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->zoneTag, 7);

  engine.step(1);  // not refreshed: leave and finish are posted, the block empties
  EXPECT_EQ(block().zoneTag, -1);
  EXPECT_EQ(zones.activeCount(), 0);
  EXPECT_NE(vm.resolve(block().context), nullptr);  // event 3 taken this pass
  engine.step(1);
  EXPECT_EQ(vm.resolve(block().context), nullptr);  // event 4 freed it
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(ScenarioEngineTest, ReenteringCancelsTheFinish) {
  enter();
  engine.step(1);
  vm::TagContextRef const first = block().context;
  engine.step(1);  // retired: 3 taken, 4 waits in the queue
  enter();
  block().context = first;
  engine.step(1);
  EXPECT_EQ(block().context, first);
  vm::TagContext* c = vm.resolve(first);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(variable(1), 2);  // started again
  EXPECT_EQ(c->queueCount, 0);
}

TEST_F(ScenarioEngineTest, ActionRunsTheBlockAndPostsTheActivation) {
  enter();
  engine.step(1);
  block().state = ScenarioBlock::kRefreshed;
  EXPECT_TRUE(engine.checkScenarioActive(4));
  EXPECT_FALSE(engine.checkScenarioActive(3));
  engine.step(1);
  EXPECT_EQ(engine.activeBlocks(), 1);
  EXPECT_FALSE(engine.actionRequested());
  EXPECT_TRUE(slots.started.empty());
  // The activation was posted and ran in the same pass (the message call is
  // unrouted), ending its block.
  EXPECT_EQ(world.unhandledCalls().at(vm::tagCallId(vm::TagOpcode::DisplayTagMessage)), 1u);
  EXPECT_EQ(vm.pendingBlockEvents(), 0);
}

// A one-shot zone (negative tag) is spent by an action it took, and only
// then: an action its block did not take leaves it to be tried again while
// the player stays inside.
TEST_F(ScenarioEngineTest, AOneShotZoneIsSpentOnlyByAnActionItTook) {
  struct Case {
    char const* what;
    int16_t tag;
    bool scripted;
    bool mode3;
    bool taken;
    uint16_t state;
  };
  Case const cases[] = {
      {"player free: taken", -7, false, false, true, ScenarioBlock::kOneShotStale},
      {"scripted, the dry run ends before the foreground: not taken", -7, true, false, false, ScenarioBlock::kStale},
      {"scripted in mode 3: taken", -7, true, true, true, ScenarioBlock::kOneShotStale},
      {"an ordinary zone not taken", 7, true, false, false, ScenarioBlock::kStale},
      {"an ordinary zone taken", 7, false, false, true, ScenarioBlock::kStale},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    vm.freeAllContexts();
    host = EngineHost{};
    enter(c.tag);
    engine.step(1);
    ASSERT_NE(vm.resolve(block().context), nullptr);
    block().state = ScenarioBlock::kRefreshed;
    host.scripted = c.scripted;
    host.mode3 = c.mode3;
    ASSERT_TRUE(engine.checkScenarioActive(4));
    uint64_t const before = messages();
    engine.step(1);
    EXPECT_EQ(block().state, c.state);
    // The activation's message ran only when the block took the action.
    EXPECT_EQ(messages() - before, c.taken ? 1u : 0u);
  }
}

TEST_F(ScenarioEngineTest, ActionWithoutBlockStartsTheDefaultScript) {
  zones.setActiveCount(1);
  EXPECT_TRUE(engine.checkScenarioActive(4));
  engine.step(1);
  EXPECT_EQ(slots.started, (std::vector<std::pair<int, int>>{{26, 0}}));
  host.scripted = true;
  EXPECT_TRUE(engine.checkScenarioActive(4));
  engine.step(1);
  EXPECT_EQ(host.sceneChanges, 1);
}

TEST_F(ScenarioEngineTest, VanishedZoneAndStaleContexts) {
  enter();
  slots.present = false;
  engine.step(1);
  ASSERT_EQ(engine.errors().size(), 1u);
  EXPECT_EQ(engine.errors()[0], "Scenario block: zone of tag 7 no longer exists");

  // A block must not take a new occupant of its old slot for its context.
  slots.present = true;
  enter();
  engine.step(1);
  vm::TagContextRef const old = block().context;
  vm.freeContext(vm.resolve(old));
  std::vector<uint8_t> other{0x02, 0x03};
  vm::TagContext* stranger = vm.allocateContext(0, other, 1, 0, 0);
  ASSERT_EQ(stranger->slot, old.slot);
  stranger->zoneTag = 7;
  engine.step(1);  // the block retires
  EXPECT_EQ(stranger->queueCount, 0);
  EXPECT_EQ(vm.resolve(vm.ref(stranger)), stranger);

  // A zone context whose zone is gone is dropped with its blocks.
  enter();
  engine.step(1);
  slots.present = false;
  engine.AddSceneZonesToCollision();
  EXPECT_EQ(block().zoneTag, -1);
  EXPECT_EQ(vm.resolve(block().context), nullptr);
  EXPECT_EQ(vm.resolve(vm.ref(stranger)), nullptr);  // its tag 7 is gone too
}

TEST_F(ScenarioEngineTest, CommandsAndRepeatedMessages) {
  for (int i = 0; i < 100; ++i) engine.step(7);
  ASSERT_EQ(engine.errors().size(), 1u);
  EXPECT_EQ(engine.errors()[0], "ScenarEngine 7");
  EXPECT_EQ(engine.repeatsOf("ScenarEngine 7"), 99u);

  engine.setState(3);
  engine.step(3);
  EXPECT_EQ(engine.state(), 1);
  engine.setState(0);
  engine.step(1);
  EXPECT_EQ(engine.state(), 1);
  vm.transition().stage = 4;
  engine.step(0);
  EXPECT_EQ(vm.transition().stage, 0);
}

TEST_F(ScenarioEngineTest, WaitsResume) {
  std::vector<uint8_t> code{0x02, 0x03};
  vm::TagContext* a = vm.allocateContext(0, code, 1, 0, 0);
  vm::TagContext* b = vm.allocateContext(0, code, 1, 0, 0);
  a->state = vm::kTagWaitCamera;
  b->state = vm::kTagWaitDuel;
  engine.resumeCameraWait(engine.cameraWaitEvent(vm.ref(b)));
  EXPECT_EQ(b->state, vm::kTagWaitDuel);
  engine.resumeCameraWait(engine.cameraWaitEvent(vm.ref(a)));
  EXPECT_EQ(a->state, vm::kTagRunning);
  engine.endDuelWait();
  EXPECT_EQ(b->state, vm::kTagRunning);
  EXPECT_EQ(host.reloads, 1);

  b->state = vm::kTagWaitScreen;
  vm.setForeground(b);
  engine.setPendingResultVariable(9);
  host.frozen = true;
  engine.SetScenarioVariable(vm.ref(b), 5);
  EXPECT_EQ(engine.pendingResultVariable(), 9);
  EXPECT_EQ(b->state, vm::kTagWaitScreen);
  host.frozen = false;
  engine.SetScenarioVariable(vm.ref(b), 5);
  EXPECT_EQ(variable(9), 5);
  EXPECT_EQ(engine.pendingResultVariable(), -1);
  EXPECT_EQ(b->state, vm::kTagRunning);
  EXPECT_EQ(vm.foreground(), nullptr);
}

TEST_F(ScenarioEngineTest, CinematicRestartsTheScenario) {
  struct Host : EngineHost {
    void endDialogue() override { calls.push_back("end"); }
    void resetRuntimeState() override { calls.push_back("reset"); }
    void restartScenarioKeepSeed() override { calls.push_back("restart"); }
    void startFade(uint32_t colour, int) override { calls.push_back(colour == 0xFFFFFF ? "fade" : "?"); }
    std::vector<std::string> calls;
  } restartHost;
  ScenarioEngine other{world, vm, slots, transition, zones, &restartHost};
  other.setState(1);
  std::vector<uint8_t> code{0x02, 0x98, 0x03};
  vm::TagContext* c = vm.allocateContext(0, code, 1, 0, 0);
  vm.postEvent(*c, vm::kTagEventStart);
  vm.serviceContext(*c);
  ASSERT_TRUE(vm.run(*c).ok());
  other.setState(3);  // a dialogue runs
  EXPECT_TRUE(other.restartRequested());
  other.step(1);
  EXPECT_EQ(restartHost.calls, (std::vector<std::string>{"end", "reset", "restart", "fade"}));
  EXPECT_FALSE(other.restartRequested());
}

// A save the player chose while a script held the foreground waits for the
// foreground to go. When a cinematic restart frees it, the save is loaded at
// the next step, after the restart, not in the middle of it (where the
// restart would replace the loaded game with the scenario's start).
TEST_F(ScenarioEngineTest, ASaveChosenBeforeARestartIsLoadedAfterIt) {
  struct Host : EngineHost {
    explicit Host(vm::TagVm& machine) : machine(machine) {}
    void resetRuntimeState() override {
      calls.push_back("reset");
      machine.freeAllContexts();  // the scene slots unload with their scripts
    }
    void restartScenarioKeepSeed() override { calls.push_back("restart"); }
    void loadSaveSlot(int slot) override { calls.push_back("load " + std::to_string(slot)); }
    void startFade(uint32_t, int) override { calls.push_back("fade"); }
    vm::TagVm& machine;
    std::vector<std::string> calls;
  } restartHost{vm};
  ScenarioEngine other{world, vm, slots, transition, zones, &restartHost};
  other.setState(1);
  std::vector<uint8_t> code{0x02, 0x03};
  vm.setForeground(vm.allocateContext(0, code, 1, 0, 0));
  other.setPendingSaveSlot(5);
  other.requestCinematic();

  other.step(1);
  EXPECT_EQ(restartHost.calls, (std::vector<std::string>{"reset", "restart", "fade"}));
  EXPECT_EQ(other.pendingSaveSlot(), 5);
  restartHost.calls.clear();
  other.step(1);
  EXPECT_EQ(restartHost.calls, (std::vector<std::string>{"load 5", "fade"}));
  EXPECT_EQ(other.pendingSaveSlot(), -1);
}

}  // namespace
}  // namespace zalvern::game

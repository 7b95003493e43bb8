#include "game/scenario/area_transition.h"

#include <gtest/gtest.h>

#include "game/scenario/scenario_engine.h"
#include "tests/game/scenario/scene_fixture.h"
#include "tests/game/scenario/world_fixture.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_vm.h"

namespace zalvern::game {
namespace {

using testing::TagAssembler;

// The door: asks for area 7 with the entry and exit objects, then marks
// variable `mark` once the transition let it go. Its start entry is 1.
std::vector<uint8_t> doorScript(int16_t entry, int16_t exit, int16_t mark) {
  TagAssembler a;
  a.op(0x02).op(0x2F).v(7).v(entry).v(exit).op(0x0D).v(mark).end();
  a.label("leave").end();
  return a.build();
}

class AreaTransitionTest : public ::testing::Test {
 protected:
  AreaTransitionTest() {
    world.setTransition(&transition);
    world.setSceneSlots(&slots);
    slots.areaIds[0] = 5;
  }

  vm::TagContext* start(std::vector<uint8_t> const& script, uint8_t ownerKind = 0) {
    vm::TagContext* context = vm.allocateContext(ownerKind, script, 1, 0, static_cast<uint32_t>(script.size() - 1));
    vm.postEvent(*context, vm::kTagEventStart);
    return context;
  }
  int32_t variable(int n) { return world.state().variable(n).value(); }
  int stage() const { return vm.transition().stage; }
  std::vector<std::string>& calls() { return slots.recorder.calls; }

  World world{worldState()};
  vm::TagVm vm{world};
  FakeSlots slots;
  AreaTransition transition{vm, slots};
  ScenarioZones zones;
  ScenarioEngine engine{world, vm, slots, transition, zones};
};

TEST_F(AreaTransitionTest, DoorWithEntryAndExitObjectsRunsThroughEveryStage) {
  auto const door = doorScript(11, 12, 1);
  auto const other = doorScript(11, 12, 2);
  engine.setState(1);
  slots.pumpsUntilLoaded = 2;
  world.setClockMs(1000);

  vm::TagContext* a = start(door);
  engine.step(1);
  EXPECT_EQ(stage(), AreaTransition::kLoadingWithEntry);
  EXPECT_EQ(a->state, vm::kTagWaitTransition);
  EXPECT_EQ(vm.transitionSlot(), a->slot);
  EXPECT_EQ(slots.requests, std::vector<std::string>{"slot 1 area 7"});
  EXPECT_EQ(vm.transition().previousArea, 5);
  EXPECT_EQ(vm.transition().stageSince, 1000u);
  EXPECT_TRUE(transition.pending());

  // A second door reaching 0x2F stops at the gate while the load runs.
  vm::TagContext* b = start(other);
  engine.step(1);
  EXPECT_EQ(b->state, vm::kTagAtAreaGate);
  EXPECT_EQ(b->cursor, 1u);

  // The load ends: the area shows and the entry object plays.
  world.setClockMs(2000);
  EXPECT_TRUE(calls().empty());
  engine.step(1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"show 7", fmt::format("activate 11 area 5 row {} flag 1", a->slot)}));
  EXPECT_EQ(stage(), AreaTransition::kEntryPlaying);
  EXPECT_EQ(vm.transitionSlot(), -1);
  EXPECT_FALSE(transition.pending());
  EXPECT_FALSE(transition.idle());

  // Without the gate the other door asks, is refused and retries.
  engine.step(1);
  EXPECT_EQ(b->state, vm::kTagAtAreaGate);
  EXPECT_EQ(b->cursor, 1u);
  EXPECT_TRUE(transition.idle());

  transition.activationFinished(vm.ref(a));
  EXPECT_EQ(stage(), AreaTransition::kEntryDone);
  EXPECT_EQ(a->state, vm::kTagWaitTransition);

  // The player leaves the door zone: the exit object plays.
  calls().clear();
  vm.postEvent(*a, vm::kTagEventLeave);
  EXPECT_EQ(stage(), AreaTransition::kExitPlaying);
  EXPECT_EQ(calls(), std::vector<std::string>{fmt::format("activate 12 area 5 row {} flag 1", a->slot)});

  // The release of the context waiting at the gate skips its 0x2F.
  vm.postEvent(*b, vm::kTagEventLeave);
  EXPECT_EQ(b->state, vm::kTagRunning);
  EXPECT_EQ(b->cursor, 8u);

  // The player now stands in the new area; the exit object ends.
  slots.current = 1;
  calls().clear();
  transition.activationFinished(vm.ref(a));
  EXPECT_EQ(calls(), std::vector<std::string>{"hide 5"});
  EXPECT_EQ(stage(), AreaTransition::kNone);
  EXPECT_EQ(a->state, vm::kTagRunning);
  engine.step(1);
  EXPECT_EQ(variable(1), 1);
  EXPECT_EQ(variable(2), 1);
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(AreaTransitionTest, DoorWithoutEntryObjectShowsTheAreaAndWaitsForStart) {
  TagAssembler script;
  script.op(0x02).op(0x2F).v(7).v(-1).v(-1).op(0x30).v(5).op(0x0D).v(3).end();
  auto const bytes = script.build();
  engine.setState(1);
  slots.pumpsUntilLoaded = 1;
  vm::TagContext* c = start(bytes);
  engine.step(1);
  EXPECT_EQ(stage(), AreaTransition::kLoadingWithoutEntry);
  EXPECT_EQ(c->state, vm::kTagWaitTransition);

  // A StartTagAreaTransition of another script while the area loads.
  vm::TagContext* other = start(bytes, 1);
  ASSERT_TRUE(transition.startTransition(*other, -1).ok());
  EXPECT_EQ(stage(), AreaTransition::kStartedWhileLoading);
  // A third door to another area supersedes the transition.
  vm::TagContext* third = start(bytes, 0);
  ASSERT_TRUE(transition.handleAreas(*third, 9, -1, -1).ok());
  EXPECT_EQ(c->state, vm::kTagSuperseded);
  EXPECT_EQ(stage(), AreaTransition::kLoadingWithoutEntry);
  EXPECT_EQ(vm.transition().contextSlot, third->slot);
  EXPECT_EQ(slots.requests.back(), "slot 1 area 9");
  vm.freeContext(other);
  vm.freeContext(c);

  // The load ends: shown, the context runs on to its StartTagAreaTransition.
  slots.pumpsUntilLoaded = 0;
  ASSERT_TRUE(transition.pump().ok());
  EXPECT_EQ(stage(), AreaTransition::kAreaShown);
  EXPECT_EQ(third->state, vm::kTagRunning);
  EXPECT_EQ(calls(), std::vector<std::string>{"show 9"});
  third->cursor = 8;
  ASSERT_TRUE(vm.run(*third).ok());
  EXPECT_EQ(calls().back(), "hide 5");
  EXPECT_EQ(stage(), AreaTransition::kNone);
  EXPECT_EQ(variable(3), 1);
}

// Another door asks while the area shown waits for its StartTagAreaTransition
// (the player walks from one door's zone into the next one's): a door to an
// area the slots hold goes on; a door to any other area waits at the gate
// (which its zone's leave skips, as at the other stages) and loads its area
// once the transition has ended.
TEST_F(AreaTransitionTest, ADoorAskingWhileTheAreaShownWaitsGoesOnOnlyToAnAreaTheSlotsHold) {
  struct Case {
    char const* what;
    int16_t area;
    bool goesOn;
  };
  Case const cases[] = {
      {"the area shown", 7, true},
      {"the area left", 5, true},
      {"another area", 9, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    slots.areaIds = {5, -1};
    vm::TagContext* first = start(doorScript(-1, -1, 1));
    ASSERT_TRUE(transition.handleAreas(*first, 7, -1, -1).value());
    ASSERT_TRUE(transition.pump().ok());
    ASSERT_EQ(stage(), AreaTransition::kAreaShown);
    ASSERT_EQ(slots.areaIds[1], 7);

    // The next door's script, in the shown area's slot.
    vm::TagContext* next = start(doorScript(-1, -1, 2), 1);
    EXPECT_EQ(transition.handleAreas(*next, c.area, -1, -1).value(), c.goesOn);
    EXPECT_EQ(stage(), AreaTransition::kAreaShown) << "the shown area's transition goes on";
    if (!c.goesOn) {
      EXPECT_EQ(next->state, vm::kTagAtAreaGate);
      // Still waiting when the first door is left: its area loads then.
      ASSERT_TRUE(transition.startTransition(*first, -1).ok());
      EXPECT_EQ(stage(), AreaTransition::kNone);
      EXPECT_TRUE(transition.handleAreas(*next, c.area, -1, -1).value());
      EXPECT_EQ(stage(), AreaTransition::kLoadingWithoutEntry);
      EXPECT_EQ(slots.requests.back(), fmt::format("slot 0 area {}", c.area));
    }
    vm.freeContext(next);
    vm.freeContext(first);
    transition.resetRecord();
    vm.setTransitionSlot(-1);
    slots.requests.clear();
  }
}

TEST_F(AreaTransitionTest, ReleasesWhileLoadingAndWhileTheEntryPlays) {
  vm::TagContext* a = start(doorScript(11, 12, 1));
  ASSERT_TRUE(transition.handleAreas(*a, 7, 11, 12).ok());
  ASSERT_TRUE(transition.release(*a).ok());
  EXPECT_EQ(stage(), AreaTransition::kReleasedWhileLoading);
  EXPECT_EQ(transition.handleAreas(*a, 7, 11, 12).value(), true);  // its own context goes on
  a->state = vm::kTagWaitTransition;
  ASSERT_TRUE(transition.pump().ok());
  EXPECT_EQ(stage(), AreaTransition::kNone);
  EXPECT_EQ(a->state, vm::kTagRunning) << "the record is gone: the context does not wait for it";
  EXPECT_TRUE(calls().empty());

  ASSERT_TRUE(transition.handleAreas(*a, 7, 11, 12).ok());
  a->state = vm::kTagWaitTransition;
  ASSERT_TRUE(transition.pump().ok());
  EXPECT_EQ(stage(), AreaTransition::kEntryPlaying);
  ASSERT_TRUE(transition.release(*a).ok());
  EXPECT_EQ(stage(), AreaTransition::kReleasedWhileEntryPlays);
  calls().clear();
  transition.activationFinished(vm.ref(a));
  EXPECT_EQ(stage(), AreaTransition::kExitPlaying);
  EXPECT_EQ(calls(), std::vector<std::string>{fmt::format("activate 12 area 5 row {} flag 1", a->slot)});
}

// The door's script goes while its entry object plays, and another script
// takes its place in the pool: that script is not the gate's, so it waits at
// the gate like any other door, and the end of the entry object it never
// asked for neither wakes it nor moves the gate on.
TEST_F(AreaTransitionTest, AScriptThatTookTheGatesPlaceInThePoolIsNotTheGates) {
  engine.setState(1);
  world.setClockMs(1000);
  auto const door = doorScript(11, 12, 1);
  vm::TagContext* a = start(door);
  engine.step(1);
  engine.step(1);
  ASSERT_EQ(stage(), AreaTransition::kEntryPlaying);
  vm::TagContextRef const gate = vm.ref(a);
  int const place = a->slot;
  vm.freeContext(a);

  auto const other = doorScript(11, 12, 2);
  vm::TagContext* b = start(other);
  ASSERT_EQ(b->slot, place);
  engine.step(1);
  EXPECT_EQ(b->state, vm::kTagAtAreaGate) << "it waits at the gate";
  EXPECT_EQ(variable(2), 0);

  calls().clear();
  transition.activationFinished(gate);
  EXPECT_EQ(stage(), AreaTransition::kEntryPlaying) << "the gate is not moved on";
  EXPECT_EQ(b->state, vm::kTagAtAreaGate);
  EXPECT_TRUE(calls().empty());
}

TEST_F(AreaTransitionTest, SlotAboveOneFailsAndLeavesTheContextRunning) {
  auto const door = doorScript(11, 12, 1);
  vm::TagContext* c = start(door, 2);
  vm.serviceContext(*c);
  auto const run = vm.run(*c);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(), "Area transition: slot 2 does not exist");
  EXPECT_EQ(c->state, vm::kTagRunning);
  EXPECT_EQ(vm.transitionSlot(), -1);
  EXPECT_TRUE(slots.requests.empty());
}

TEST_F(AreaTransitionTest, SwitchAreaShowsLoadsOrDoesNothing) {
  auto const door = doorScript(11, 12, 1);
  vm::TagContext* c = start(door);
  slots.areaIds = {5, 6};
  ASSERT_TRUE(transition.switchArea(*c, 5).ok());
  EXPECT_TRUE(calls().empty());
  ASSERT_TRUE(transition.switchArea(*c, 6).ok());
  EXPECT_EQ(calls(), std::vector<std::string>{"show 6"});
  EXPECT_EQ(vm.transitionSlot(), -1);
  ASSERT_TRUE(transition.switchArea(*c, 8).ok());
  EXPECT_EQ(slots.requests, std::vector<std::string>{"slot 1 area 8"});
  EXPECT_EQ(c->state, vm::kTagWaitAreaLoad);
  EXPECT_EQ(vm.transitionSlot(), c->slot);

  // The load ends: the context runs on.
  ASSERT_TRUE(transition.pump().ok());
  EXPECT_EQ(c->state, vm::kTagRunning);
  EXPECT_EQ(vm.transitionSlot(), -1);

  // An empty current slot loads there.
  slots.areaIds = {-1, -1};
  ASSERT_TRUE(transition.switchArea(*c, 4).ok());
  EXPECT_EQ(slots.requests.back(), "slot 0 area 4");
}

TEST_F(AreaTransitionTest, ActivateAreaSceneWithTheTransitionCamera) {
  vm::TagContext* c = start(doorScript(11, 12, 1));
  slots.recorder.cameraObject = 21;
  ASSERT_TRUE(transition.activateAreaScene(*c, 21, -4, 1, true).ok());
  ASSERT_TRUE(transition.activateAreaScene(*c, 22, 3, 0, false).ok());
  EXPECT_EQ(calls(), (std::vector<std::string>{fmt::format("activate 21 area 5 row {} flag 1", c->slot), "camera 0",
                                               "activate 22 area 5 row -1 flag 0"}));
}

TEST_F(AreaTransitionTest, VanishedWaitingContextReopensTheGateOnce) {
  vm::TagContext* c = start(doorScript(11, 12, 1));
  ASSERT_TRUE(transition.handleAreas(*c, 7, 11, 12).ok());
  int const slot = c->slot;
  vm.freeContext(c);
  auto const pumped = transition.pump();
  ASSERT_FALSE(pumped.ok());
  EXPECT_EQ(pumped.error(), fmt::format("Area transition: waiting context (slot {}) no longer exists", slot));
  EXPECT_EQ(vm.transitionSlot(), -1);
  EXPECT_EQ(stage(), AreaTransition::kNone);
  EXPECT_TRUE(transition.pump().ok());

  // A new door can start.
  vm::TagContext* next = start(doorScript(11, 12, 1));
  ASSERT_TRUE(transition.handleAreas(*next, 7, 11, 12).value());
  EXPECT_EQ(vm.transitionSlot(), next->slot);
}

// A door into an area whose load step fails (the context pool is full when
// the area's scripts start): the error is passed on and the door keeps
// waiting with the gate shut; once the step goes through, the transition
// goes on as if nothing had happened.
TEST_F(AreaTransitionTest, ALoadStepThatFailsIsTriedAgainWhileTheDoorWaits) {
  vm::TagContext* c = start(doorScript(11, 12, 1));
  ASSERT_TRUE(transition.handleAreas(*c, 7, 11, 12).ok());
  c->state = vm::kTagWaitTransition;
  slots.loadError = "Scene slots: tag context pool full";
  for (int i = 0; i < 3; ++i) {
    auto const pumped = transition.pump();
    ASSERT_FALSE(pumped.ok());
    EXPECT_EQ(pumped.error(), slots.loadError);
  }
  EXPECT_EQ(vm.transitionSlot(), c->slot);
  EXPECT_EQ(c->state, vm::kTagWaitTransition);
  EXPECT_EQ(stage(), AreaTransition::kLoadingWithEntry);
  EXPECT_TRUE(calls().empty()) << "no area hidden or shown";

  slots.loadError.clear();
  ASSERT_TRUE(transition.pump().ok());
  EXPECT_EQ(stage(), AreaTransition::kEntryPlaying);
  EXPECT_EQ(c->state, vm::kTagWaitTransition);
  EXPECT_EQ(vm.transitionSlot(), -1);
  ASSERT_FALSE(calls().empty());
  EXPECT_EQ(calls().front(), "show 7");
}

// A wait that times out opens the gate as well.
TEST_F(AreaTransitionTest, TimedOutWaitReopensTheGate) {
  world.setClockMs(1000);
  vm::TagContext* c = start(doorScript(-1, -1, 1));
  ASSERT_TRUE(transition.handleAreas(*c, 7, -1, -1).ok());
  c->state = vm::kTagWaitTransition;
  ASSERT_NE(vm.transitionSlot(), -1);
  world.setClockMs(1000 + AreaTransition::kTimeoutMs + 1);
  vm.serviceContext(*c);
  EXPECT_EQ(stage(), AreaTransition::kNone);
  EXPECT_EQ(vm.transitionSlot(), -1);
}

TEST(AreaTransitionDefaultsTest, UnconnectedTransitionSucceedsWithoutEffect) {
  AreaTransition transition;
  vm::TagContext context;
  EXPECT_TRUE(transition.handleAreas(context, 1, 2, 3).value());
  EXPECT_TRUE(transition.pump().ok());
  EXPECT_TRUE(transition.release(context).ok());
  transition.activationFinished(vm::TagContextRef{0, 0});
  EXPECT_FALSE(transition.pending());
}

}  // namespace
}  // namespace zalvern::game

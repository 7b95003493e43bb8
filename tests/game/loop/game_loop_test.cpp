/*
 * Steps the game loop by hand and checks the order of its parts, the in-game clock and the waking
 * of scripts. Recording versions of the host, scene graph, updater and character system write to
 * one shared log, which gives the order across them. A script waits in a context until a move
 * group, screen, camera, duel or activation row ends; the wake-up then reaches it through the
 * engine. While the host reports the game frozen, wake-ups are held for the first step that is
 * not, so many tests freeze, raise an event, unfreeze and step again.
 */
#include "game/loop/game_loop.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/loop/game_character_host.h"
#include "game/loop/in_game_clock.h"
#include "game/scenario/area_transition.h"
#include "game/scenario/scenario_zones.h"
#include "game/scene/scene_graph.h"
#include "tests/game/scenario/scene_fixture.h"
#include "tests/game/scenario/world_fixture.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_vm.h"
#include "tests/game/characters/control_fixture.h"

namespace zalvern::game {
namespace {

using Calls = std::vector<std::string>;

// Holds the one log that the other recording types write to through their calls pointers. The
// tests set frozen and slider directly; the loop asks for both in the course of a step.
struct RecordingHost : GameLoop::Host {
  bool isFrozen() override {
    calls.push_back("isFrozen");
    return frozen;
  }
  bool isSliderActive() override {
    calls.push_back("isSliderActive");
    return slider;
  }
  void latchInputEdges() override { calls.push_back("latchInputEdges"); }
  void updateSlider() override { calls.push_back("updateSlider"); }
  void updateShooter() override { calls.push_back("updateShooter"); }
  void beforeCharacterControl() override { calls.push_back("beforeCharacterControl"); }
  // The loop may pass null when no character is controlled, and the log text keeps the two cases
  // apart.
  void fireWeapon(Perso* controlled) override {
    calls.push_back(controlled != nullptr ? "fireWeapon" : "fireWeapon none");
  }
  void updateScreens() override { calls.push_back("updateScreens"); }
  void updateCamera() override { calls.push_back("updateCamera"); }
  void placeSkyMesh() override { calls.push_back("placeSkyMesh"); }
  void updateOverlay() override { calls.push_back("updateOverlay"); }
  void afterOverlay() override { calls.push_back("afterOverlay"); }
  void showTimerText(std::string const& text) override { calls.push_back("showTimerText " + text); }
  void updateCameraModeFlag() override { calls.push_back("updateCameraModeFlag"); }

  Calls calls;
  bool frozen = false;
  bool slider = false;
};

// Replaces the update alone, so no scene script runs, while the hooks the loop sets on the graph
// stay real and can be called by a test. The calls pointer must be set before the first update.
struct RecordingGraph : SceneGraph {
  void update(float) override { calls->push_back("SceneGraph::update"); }
  Calls* calls = nullptr;
};

// Logs and moves nothing: a character's move group stays as it is between steps until a test
// changes it, and the in-game clock gets no help from here.
struct RecordingUpdater : CharacterUpdater {
  void update() override { calls->push_back("CharacterUpdater::update"); }
  Calls* calls = nullptr;
};

// Logs a scene change or default action instead of carrying it out. The frozen flag goes into the
// text because a pending change is applied in a frozen step too.
struct RecordingPersos : PersoSystem {
  void applyPendingSceneChange(CharacterHost&, CharacterGlobals&, bool frozen) override {
    calls->push_back(frozen ? "applyPendingSceneChange frozen" : "applyPendingSceneChange");
  }
  bool runDefaultAction(CharacterHost&, CharacterGlobals&, Perso&) override {
    calls->push_back("runDefaultAction");
    return true;
  }
  Calls* calls = nullptr;
};

class GameLoopTest : public ::testing::Test {
 protected:
  // Runs when the members, the loop included, are already built. The log pointers are still null
  // until here, which is fine as long as nothing is updated during construction.
  GameLoopTest() {
    graph.calls = &host.calls;
    updater.calls = &host.calls;
    persos.calls = &host.calls;
    world.setTransition(&transition);
    world.setSceneSlots(&slots);
    loop.setTrafficStep([this](float) { host.calls.push_back("trafficStep"); });
    loop.setEffectsStep([this](float) { host.calls.push_back("effectsStep"); });
  }

  static constexpr int kGroupIds = 100;

  CharacterGlobals& globals() { return updater.globals; }
  // Makes the character in the slot the controlled one, with 13 move groups. Ids and indices
  // differ by 100, so code that takes one for the other fails: id 107 is index 7.
  Perso& controlPlayer(int slot = 3) {
    persos.perso(slot)->state = Perso::kLoaded;
    persos.activate(slot);
    Perso& player = *persos.controlled();
    // Group i has the id kGroupIds + i.
    auto file = entryGroups(13);
    for (std::size_t i = 0; i < file->groups.size(); ++i) file->groups[i].id = static_cast<uint32_t>(kGroupIds + i);
    giveControl(player, file);
    return player;
  }
  // Every kind of wake-up comes while frozen; then, the game ended
  // meanwhile or not, the first step that is not frozen.
  void holdWakeUpsThenStep(bool gameEnded);
  // Puts a context straight into the given wait instead of running a script up to it. Once it is
  // woken and gets to run, its short script ends and the state becomes kTagIdle; a context woken
  // but not yet run is kTagRunning. Tests use this to tell when in a step the wake-up came.
  vm::TagContext* waitingContext(uint16_t state) {
    vm::TagContext* context = vm.allocateContext(0, script, 1, 0, 0);
    context->state = state;
    return context;
  }

  // The order of these members matters: the machine is built on the world, and the transition on
  // the machine and the slots.
  World world{worldState()};
  vm::TagVm vm{world};
  FakeSlots slots;
  RecordingGraph graph;
  RecordingPersos persos;
  AreaTransition transition{vm, slots};
  ScenarioZones zones;
  RecordingUpdater updater;
  GameCharacterHost characters;
  RecordingHost host;
  // Takes the addresses of the parts above, so it stands after them. It is also destroyed before
  // them, and so can still undo its wiring in them.
  GameLoop loop{GameParts{&world, &vm, &slots, &graph, &persos, &transition, &zones, &updater, &characters}, &host};
  std::vector<uint8_t> script{0x02, 0x03};
};

// The calls that normal, frozen and slider steps share, after the question whether the game is
// frozen. What differs between the cases lies between these and kStepEnd.
Calls const kEveryStep = {"latchInputEdges", "SceneGraph::update", "updateShooter", "trafficStep",
                          "beforeCharacterControl"};
Calls const kStepEnd = {"updateScreens", "updateCamera", "effectsStep", "placeSkyMesh", "updateOverlay",
                        "afterOverlay", "updateCameraModeFlag"};

Calls joined(Calls a, Calls const& middle, Calls const& end) {
  a.insert(a.end(), middle.begin(), middle.end());
  a.insert(a.end(), end.begin(), end.end());
  return a;
}

// A frozen step logs the same calls as a normal one, since what freezing holds back is the
// scripts, which this log does not show. An active slider takes the place of the character update,
// and with dt 0 it is not updated either, though the end of the step still runs.
TEST_F(GameLoopTest, OrderOfOneNormalFrozenAndSliderStep) {
  struct Case {
    char const* name;
    bool frozen, slider;
    float dt;
    Calls middle;
  };
  Case const cases[] = {
      {"normal", false, false, 1.0f, {"isSliderActive", "CharacterUpdater::update"}},
      {"frozen", true, false, 1.0f, {"isSliderActive", "CharacterUpdater::update"}},
      {"slider", false, true, 1.0f, {"isSliderActive", "updateSlider"}},
      {"slider dt 0", false, true, 0.0f, {"isSliderActive"}},
  };
  for (Case const& c : cases) {
    host.calls.clear();
    host.frozen = c.frozen;
    host.slider = c.slider;
    uint64_t const before = loop.stepCount();
    loop.step(c.dt);
    Calls const expected = joined(joined({"isFrozen"}, kEveryStep, {}), c.middle, kStepEnd);
    EXPECT_EQ(host.calls, expected) << c.name;
    // The step passes the host's answer on to the character host, whose AddZoneToScene goes by
    // this copy.
    EXPECT_EQ(characters.frozen, c.frozen) << c.name;
    EXPECT_EQ(globals().dt, c.dt) << c.name;
    EXPECT_EQ(loop.stepCount(), before + 1) << c.name;
  }
}

TEST_F(GameLoopTest, FrozenStepRunsNoContext) {
  std::vector<uint8_t> const bytes = [] {
    testing::TagAssembler a;
    a.op(0x02).op(0x0D).v(4).end();
    return a.build();
  }();
  vm::TagContext* context = vm.allocateContext(0, bytes, 1, 0, 0);
  // The start event is posted once, before the frozen step. It must survive that step, or variable
  // 4 would stay at 0 in the next one.
  vm.postEvent(*context, vm::kTagEventStart);
  host.frozen = true;
  loop.step(1.0f);
  EXPECT_EQ(world.state().variable(4).value(), 0);
  host.frozen = false;
  loop.step(1.0f);
  EXPECT_EQ(world.state().variable(4).value(), 1);
}

TEST_F(GameLoopTest, FireRequestAndStepFlags) {
  // No character is controlled in this test, so a shot is logged with "none".
  auto fired = [&] { return std::count(host.calls.begin(), host.calls.end(), "fireWeapon none"); };
  // The trigger alone is the weapon step's to take: no shot leaves for it.
  updater.modeState.fireRequest = 1;
  loop.step(1.0f);
  EXPECT_EQ(fired(), 0);
  // The weapon step's shot leaves after the character update, once.
  globals().fireRequest = 1;
  // Eight bits are set, so the zero below shows that the step clears the flags as a whole and not
  // just one it knows.
  globals().stepFlags = 0xFF;
  loop.step(1.0f);
  EXPECT_EQ(fired(), 1);
  EXPECT_EQ(globals().fireRequest, 0);
  EXPECT_EQ(globals().stepFlags, 0u);
  loop.step(1.0f);
  EXPECT_EQ(fired(), 1);
}

TEST_F(GameLoopTest, ExpiredTimerStartsItsScriptAndShowsItsText) {
  struct Slots : FakeSlots {
    // Refusing each start lets one test cover both the request and the warning that comes of it.
    Result<bool> startScript(int kind, int slot, int parameter) override {
      started.push_back({kind, slot, parameter});
      return Failure{"Scene slots: no script of kind 18"};
    }
    std::vector<std::array<int, 3>> started;
  } scripts;
  characters.sceneSlots = &scripts;
  GameTimer& timer = world.timer();
  timer.reset();
  // One second counted from clock 0, with 1000 clock units to the second: at 500 half of it is
  // left, shown as 0:00:50, and at 1001 it is over, which starts the script of kind 18.
  timer.setLimitSeconds(1);
  timer.setFlags(GameTimer::kShown);
  timer.reactivate(0);
  // The clock value set by hand stands during the step: two steps of 1.0 bring the accumulator to
  // 2, short of what advances the clock.
  globals().clock = 500;
  loop.step(1.0f);
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "showTimerText  0:00:50"), host.calls.end());
  EXPECT_TRUE(scripts.started.empty());
  globals().clock = 1001;
  loop.step(1.0f);
  EXPECT_EQ(scripts.started, (std::vector<std::array<int, 3>>{{18, 0, 0}}));
  // The loop's warnings include those of its character host, where AddZoneToScene left this one.
  EXPECT_EQ(loop.collectWarnings(), std::vector<std::string>{"AddZoneToScene(18): Scene slots: no script of kind 18"});
}

TEST(InGameClockTest, StartsOnDay52AtTwoMillion) {
  CharacterGlobals g;
  EXPECT_EQ(g.clock, 2'000'000);
  EXPECT_EQ(g.dayLength, 3'600'000);
  EXPECT_EQ(g.day, 52);
}

// When the accumulator goes past 5, the clock gains 166 and the accumulator loses 5, at most once
// a call: a dt of 12 gives 166 and leaves 7. Exactly 5.0 is not enough. The day gains one for each
// multiple of the day length reached: with length 100, going from 90 to 256 reaches 100 and 200,
// so two days.
TEST(InGameClockTest, AdvancesByStepsOfFiveTicks) {
  struct Case {
    char const* name;
    int64_t clock, dayLength;
    int32_t day;
    float accumulator;
    std::vector<float> dts;
    int64_t clockAfter;
    int32_t dayAfter;
    float accumulatorAfter;
  };
  int64_t const kDay = CharacterGlobals::kDayLength;
  int64_t const kBig = int64_t{1} << 40;
  // Edge cases to keep: going from -100 to 66 passes 0 without counting a day, and a day length of
  // 0 or -1 leaves the day alone while the clock still moves.
  Case const cases[] = {
      {"six steps of 1", 0, 1000, 0, 0.0f, {1, 1, 1, 1, 1, 1}, 166, 0, 1.0f},
      {"five steps stop at 5.0", 0, 1000, 0, 0.0f, {1, 1, 1, 1, 1}, 0, 0, 5.0f},
      {"one large dt advances once", 0, 1000, 0, 0.0f, {12}, 166, 0, 7.0f},
      {"crossing a multiple", 900, 1000, 2, 4.5f, {1}, 1066, 3, 0.5f},
      {"landing on a multiple", 834, 1000, 0, 5.0f, {0.5f}, 1000, 1, 0.5f},
      {"two multiples in one advance", 90, 100, 0, 5.0f, {1}, 256, 2, 1.0f},
      {"negative clock", -100, 1000, 0, 5.0f, {1}, 66, 0, 1.0f},
      {"day length 0 keeps the day", 900, 0, 7, 5.0f, {1}, 1066, 7, 1.0f},
      {"day length -1 keeps the day", 900, -1, 7, 5.0f, {1}, 1066, 7, 1.0f},
      {"a day ends at the day length", kDay - 100, kDay, 52, 5.0f, {1}, kDay + 66, 53, 1.0f},
      {"just short of the day length", kDay - 166, kDay, 52, 0.0f, {6}, kDay, 53, 1.0f},
      {"the clock passes 32 bits without wrapping", kBig, kDay, 52, 5.0f, {1}, kBig + 166, 52, 1.0f},
      {"dt 0 never advances", 0, 1000, 0, 5.0f, {0, 0}, 0, 0, 5.0f},
  };
  for (Case const& c : cases) {
    CharacterGlobals g;
    g.clock = c.clock;
    g.dayLength = c.dayLength;
    g.day = c.day;
    g.clockAccumulator = c.accumulator;
    for (float dt : c.dts) advanceInGameClock(g, dt);
    EXPECT_EQ(g.clock, c.clockAfter) << c.name;
    EXPECT_EQ(g.day, c.dayAfter) << c.name;
    EXPECT_FLOAT_EQ(g.clockAccumulator, c.accumulatorAfter) << c.name;
  }
}

// The recording updater does not touch the clock, so the advance comes from the loop. The sixth
// step takes the accumulator to 6, which gives one advance of 166 and leaves 1.
TEST_F(GameLoopTest, StepAdvancesTheInGameClock) {
  for (int i = 0; i < 6; ++i) loop.step(1.0f);
  EXPECT_EQ(globals().clock, CharacterGlobals::kClockStart + 166);
  EXPECT_FLOAT_EQ(globals().clockAccumulator, 1.0f);
}

TEST_F(GameLoopTest, AwaitedTrackResumesItsContextWhenTheMoveGroupChanges) {
  Perso& player = controlPlayer();
  vm::TagContext* context = waitingContext(vm::kTagWaitActivation);
  // The track is named by group id, 112, which starts the group at index 12.
  loop.parts().world->listener()->playPlayerTrack(kGroupIds + 12, context->slot);
  EXPECT_EQ(player.control->current.group, 12);
  // Holds the index plus one, so that 0 can stand for no awaited group even though index 0 is a
  // real one.
  EXPECT_EQ(globals().pendingGroup, 13);
  loop.step(1.0f);
  EXPECT_EQ(context->state, vm::kTagWaitActivation);

  // The group changes while the game is frozen: the wake-up waits.
  player.control->current.group = 4;
  host.frozen = true;
  loop.step(1.0f);
  EXPECT_EQ(context->state, vm::kTagWaitActivation);
  EXPECT_EQ(globals().pendingVariable, vm.ref(context));
  host.frozen = false;
  loop.step(1.0f);
  // Running and not idle: this wake-up comes after the step's scripts have had their turn, so the
  // context goes on in the next step.
  EXPECT_EQ(context->state, vm::kTagRunning);
  EXPECT_TRUE(globals().pendingVariable.empty());
  EXPECT_EQ(globals().pendingGroup, 0);
}

TEST_F(GameLoopTest, AMoveGroupAwaitedByARunningScriptWakesItWhenItEnds) {
  Perso& player = controlPlayer();
  // The velocity and the suppressed fall are set just to show that starting the track clears both.
  player.velocity = {1, 2, 3};
  updater.fallSuppressed = true;
  // Await the track of group 7, then count in variable 4.
  std::vector<uint8_t> const bytes = [] {
    testing::TagAssembler a;
    a.op(0x02).op(0x59).v(kGroupIds + 7).op(0x0D).v(4).end();
    return a.build();
  }();
  vm::TagContext* context = vm.allocateContext(0, bytes, 1, 0, 0);
  vm.postEvent(*context, vm::kTagEventStart);
  loop.step(1.0f);
  EXPECT_EQ(player.control->current.group, 7);
  EXPECT_EQ(globals().pendingGroup, 8);
  EXPECT_EQ(globals().pendingVariable, vm.ref(context));
  EXPECT_EQ(player.velocity, (math::Vec3{}));
  EXPECT_FALSE(updater.fallSuppressed);
  // The group stays at 7 because the recording updater moves nothing, so the script must go on
  // waiting, however often the loop steps.
  for (int i = 0; i < 3; ++i) loop.step(1.0f);
  EXPECT_EQ(context->state, vm::kTagWaitActivation);
  EXPECT_EQ(world.state().variable(4).value(), 0);

  // The group ends: the control moves on to another.
  player.control->current.group = 0;
  loop.step(1.0f);
  EXPECT_EQ(globals().pendingGroup, 0);
  // The step before woke the context after its scripts had run; this one lets it go on to the
  // count.
  loop.step(1.0f);
  EXPECT_EQ(world.state().variable(4).value(), 1);
}

TEST_F(GameLoopTest, ATrackOfAMissingGroupWakesOnTheNextStep) {
  Perso& player = controlPlayer();
  player.control->current.group = 3;
  vm::TagContext* context = waitingContext(vm::kTagWaitActivation);
  // No group has id 55, as they run from 100 to 112. The current group is left alone and
  // pendingGroup is 0, and the next step wakes the context, which would otherwise wait for the end
  // of a move that was not started.
  loop.parts().world->listener()->playPlayerTrack(55, context->slot);
  EXPECT_EQ(globals().pendingGroup, 0);
  loop.step(1.0f);
  EXPECT_EQ(context->state, vm::kTagRunning);
  EXPECT_EQ(globals().pendingGroup, 0);
}

TEST_F(GameLoopTest, ARowFreedWhileFrozenWakesItsContextOnTheNextStep) {
  vm::TagContext* context = waitingContext(vm::kTagWaitActivation);
  host.frozen = true;
  // Calls the hook the loop put on the graph, as the graph would on freeing a row. The step that
  // follows is still frozen and must not deliver it.
  graph.hooks.activationCleared(vm.ref(context));
  loop.step(1.0f);
  EXPECT_EQ(context->state, vm::kTagWaitActivation);
  host.frozen = false;
  loop.step(1.0f);
  EXPECT_EQ(context->state, vm::kTagIdle) << "woken, it ran to its end in that step";
}

// What comes for the scripts while the game is frozen (the pause menu is
// up) waits for its first step that is not: a camera travel's end, a duel's
// end, a screen's result, an activation row freed and a zone script each
// wake their context, or start their script, once, then, before the scripts
// run, so that a woken context runs in that step; none is lost. A restart
// or a load that ends the game meanwhile drops them all, with the variable
// its open screen was to answer into.
void GameLoopTest::holdWakeUpsThenStep(bool gameEnded) {
  struct Slots : FakeSlots {
    // Accepts each start, so that a zone script delivered twice would show up as a second entry.
    Result<bool> startScript(int kind, int, int parameter) override {
      started.push_back({kind, parameter});
      return true;
    }
    std::vector<std::pair<int, int>> started;
  } zoneScripts;
  characters.sceneSlots = &zoneScripts;
  vm::TagContext* camera = waitingContext(vm::kTagWaitCamera);
  vm::TagContext* duel = waitingContext(vm::kTagWaitDuel);
  vm::TagContext* screen = waitingContext(vm::kTagWaitScreen);
  vm::TagContext* activation = waitingContext(vm::kTagWaitActivation);
  std::array<vm::TagContext*, 4> const waiting{camera, duel, screen, activation};
  std::array<uint16_t, 4> const waits{vm::kTagWaitCamera, vm::kTagWaitDuel, vm::kTagWaitScreen,
                                      vm::kTagWaitActivation};
  constexpr int kResultVariable = 9;
  ScenarioEngine& engine = loop.engine();
  engine.setPendingResultVariable(kResultVariable);
  // Kept for the case where the game ends, in which the variable must come out unchanged.
  int32_t const before = world.state().variable(kResultVariable).value();

  // Taken before the freeze: this number ties the end of the camera's travel to the waiting
  // context.
  int32_t const cameraEvent = engine.cameraWaitEvent(vm.ref(camera));
  host.frozen = true;
  // This step is needed before the wake-ups: it copies the frozen state to the character host,
  // without which AddZoneToScene would start its script at once.
  loop.step(1.0f);
  for (int twice = 0; twice < 2; ++twice) {
    engine.resumeCameraWait(cameraEvent);
    engine.endDuelWait();
    engine.SetScenarioVariable(vm.ref(screen), 5);
    loop.TransitionScene(vm.ref(activation));
    characters.AddZoneToScene(18);
  }
  // A second frozen step must deliver nothing, and must not lose what is held.
  loop.step(1.0f);
  for (std::size_t i = 0; i < waiting.size(); ++i) EXPECT_EQ(waiting[i]->state, waits[i]) << "context " << i;
  EXPECT_EQ(world.state().variable(kResultVariable).value(), before);
  EXPECT_EQ(engine.pendingResultVariable(), kResultVariable);
  EXPECT_TRUE(zoneScripts.started.empty());
  EXPECT_TRUE(engine.holdsWakeUps());
  // Plays a restart or a load: the loop and the character host are both reset while the game is
  // still frozen, ahead of the step that would deliver.
  if (gameEnded) {
    loop.resetForNewGame();
    characters.resetForNewGame();
  }

  host.frozen = false;
  loop.step(1.0f);
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    // The resets leave the contexts in the machine, so they can be seen still waiting with nothing
    // to wake them.
    if (gameEnded) EXPECT_EQ(waiting[i]->state, waits[i]) << "context " << i << " waits on";
    else EXPECT_EQ(waiting[i]->state, vm::kTagIdle) << "context " << i << ", woken, ran to its end in that step";
  }
  EXPECT_EQ(world.state().variable(kResultVariable).value(), gameEnded ? before : 5);
  // Empty in both cases: used up by the delivered answer, or dropped with the game that ended.
  EXPECT_EQ(engine.pendingResultVariable(), -1);
  using Started = std::vector<std::pair<int, int>>;
  Started const expected = gameEnded ? Started{} : Started{{18, 0}};
  EXPECT_EQ(zoneScripts.started, expected) << "asked twice, started at most once";
  EXPECT_FALSE(engine.holdsWakeUps());
}

TEST_F(GameLoopTest, WakeUpsThatComeWhileFrozenArriveInTheNextStepThatIsNot) { holdWakeUpsThenStep(false); }

TEST_F(GameLoopTest, WakeUpsHeldForAGameThatEndedAreDropped) { holdWakeUpsThenStep(true); }

// A screen's answer held while frozen goes, in the first step that is not,
// before that step's scripts run: to its own script and variable, and not
// into the variable of a screen that a script opens in that step.
TEST_F(GameLoopTest, AnAnswerHeldWhileFrozenGoesBeforeTheScriptsOfTheStepThatDeliversIt) {
  controlPlayer();
  std::vector<int> opened;
  characters.openI2dScreenHandler = [&](int screen, int, int) { opened.push_back(screen); };
  constexpr int kHeldVariable = 9;
  constexpr int kNewVariable = 4;
  constexpr int kNewScreen = 13;
  ScenarioEngine& engine = loop.engine();
  vm::TagContext* answered = waitingContext(vm::kTagWaitScreen);
  engine.setPendingResultVariable(kHeldVariable);
  int32_t const newBefore = world.state().variable(kNewVariable).value();

  host.frozen = true;
  loop.step(1.0f);
  // The answer 5 belongs to variable 9, which was set as the pending result before the freeze.
  engine.SetScenarioVariable(vm.ref(answered), 5);
  // A script that opens a screen of its own as soon as the scripts run.
  std::vector<uint8_t> const opener = [] {
    testing::TagAssembler a;
    // The operands are the screen, the object list, -1 for none, and the variable for the result.
    a.op(0x02).op(vm::TagOpcode::ShowTagI2DBitmap).v(kNewScreen).v(-1).v(kNewVariable).end();
    return a.build();
  }();
  vm::TagContext* opening = vm.allocateContext(0, opener, 1, 0, 0);
  vm.postEvent(*opening, vm::kTagEventStart);
  loop.step(1.0f);
  EXPECT_TRUE(opened.empty());

  host.frozen = false;
  // If the scripts ran first, the opener would make variable 4 the pending one, and the held 5
  // would land there instead of in variable 9.
  loop.step(1.0f);
  EXPECT_EQ(opened, std::vector<int>{kNewScreen});
  EXPECT_EQ(answered->state, vm::kTagIdle) << "woken, it ran to its end";
  EXPECT_EQ(world.state().variable(kHeldVariable).value(), 5) << "the held answer in its own variable";
  EXPECT_EQ(world.state().variable(kNewVariable).value(), newBefore);
  EXPECT_EQ(engine.pendingResultVariable(), kNewVariable) << "the new screen answers into its own";
}

// An activation row freed while frozen is held for the context that waited
// on it: a context that takes the row's slot meanwhile is not woken by it,
// while a context still there is.
TEST_F(GameLoopTest, AnActivationRowHeldWhileFrozenWakesOnlyTheContextItCameFor) {
  vm::TagContext* kept = waitingContext(vm::kTagWaitActivation);
  vm::TagContext* freed = waitingContext(vm::kTagWaitActivation);
  int const row = freed->slot;
  host.frozen = true;
  loop.step(1.0f);
  // Both references are taken while their contexts are alive; the second context is freed only
  // after its wake-up is held.
  loop.TransitionScene(vm.ref(kept));
  loop.TransitionScene(vm.ref(freed));
  EXPECT_EQ(kept->state, vm::kTagWaitActivation);
  vm.freeContext(freed);
  vm::TagContext* taker = waitingContext(vm::kTagWaitActivation);
  // The new context must land in the freed slot, or the test would show nothing. With the same
  // slot number and the same wait, it can be told from the old one by its reference alone, so a
  // held wake-up must go by that.
  ASSERT_EQ(taker->slot, row);

  host.frozen = false;
  loop.step(1.0f);
  EXPECT_EQ(kept->state, vm::kTagIdle) << "woken, it ran to its end";
  EXPECT_EQ(taker->state, vm::kTagWaitActivation) << "the row was another context's";
  EXPECT_FALSE(loop.engine().holdsWakeUps());
}

TEST_F(GameLoopTest, TrackWithoutWaitingContextStartsTheGroupAndRecordsNothing) {
  Perso& player = controlPlayer();
  // Slot -1 means that no script waits. The group still starts, but nothing is recorded, so the
  // next step finds no pending change to apply.
  loop.parts().world->listener()->playPlayerTrack(kGroupIds + 2, -1);
  EXPECT_EQ(player.control->current.group, 2);
  EXPECT_EQ(globals().pendingGroup, 0);
  EXPECT_TRUE(globals().pendingVariable.empty());
  loop.step(1.0f);
  EXPECT_EQ(std::find(host.calls.begin(), host.calls.end(), "applyPendingSceneChange"), host.calls.end());
}

TEST_F(GameLoopTest, APendingGroupWithoutWaitingContextAppliesThePendingChange) {
  controlPlayer();
  // Neither an index plus one nor 0 for none: -1 asks for the scene change itself, which the loop
  // hands to the character system even in a frozen step.
  globals().pendingGroup = -1;
  globals().pendingVariable = {};
  host.frozen = true;
  loop.step(1.0f);
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "applyPendingSceneChange frozen"), host.calls.end());
}

TEST_F(GameLoopTest, ScreenHandshakeResumesTheWaitingContext) {
  Perso& player = controlPlayer();
  player.controlMode = Perso::kModeSliderExit;
  std::vector<int> pauses;
  characters.pauseAllVoicesHandler = [&](bool pause) { pauses.push_back(pause ? 1 : 0); };
  std::vector<int> lists;
  characters.setObjectListIndexHandler = [&](int list) { lists.push_back(list); };
  std::vector<int> opened;
  characters.openI2dScreenHandler = [&](int screen, int, int) { opened.push_back(screen); };
  vm::TagContext* context = waitingContext(vm::kTagWaitScreen);

  // Screen 32 for this context, with object list 2 and the result to go into variable 6. Opening
  // it saves the player's control mode and replaces it, pauses the voices and blocks input;
  // closing must undo all of this.
  EXPECT_TRUE(world.listener()->showI2dBitmap(32, context->slot, 2, 6));
  EXPECT_EQ(opened, std::vector<int>{32});
  EXPECT_EQ(lists, std::vector<int>{2});
  EXPECT_EQ(pauses, std::vector<int>{1});
  EXPECT_EQ(globals().scriptedScreenState, CharacterGlobals::kScreenOpen);
  EXPECT_EQ(globals().pendingVariable, vm.ref(context));
  EXPECT_EQ(globals().inputBlockMask, 8255u);
  EXPECT_EQ(player.controlMode, Perso::kModeScriptMachine);
  EXPECT_EQ(player.savedControlMode, Perso::kModeSliderExit);

  globals().screenResult = 42;
  player.carriedObject = 3;
  // Closing writes the result into variable 6 and wakes the context within the call, so the state
  // is running with no step taken.
  characters.closeI2dScreen(player);
  EXPECT_EQ(context->state, vm::kTagRunning);
  EXPECT_EQ(world.state().variable(6).value(), 42);
  EXPECT_TRUE(globals().pendingVariable.empty());
  EXPECT_EQ(globals().scriptedScreenState, CharacterGlobals::kScreenNone);
  EXPECT_EQ(globals().inputBlockMask, 0u);
  EXPECT_EQ(globals().voicesPaused, 1);
  EXPECT_EQ(pauses, (std::vector<int>{1, 0}));
  EXPECT_EQ(player.controlMode, Perso::kModeSliderExit);
  // The object in the player's hand leads to the default action on closing. Nothing else is
  // logged, as the loop has not stepped.
  EXPECT_EQ(host.calls, Calls{"runDefaultAction"});
}

TEST_F(GameLoopTest, ScreenWithoutWaitingSlotOrHooks) {
  controlPlayer();
  // No hooks set: an object list is simply not selected.
  EXPECT_TRUE(world.listener()->showI2dBitmap(5, 255, 1, -1));
  EXPECT_TRUE(globals().pendingVariable.empty());
  EXPECT_EQ(globals().scriptedScreenState, CharacterGlobals::kScreenOpen);
  EXPECT_EQ(characters.missingCalls["PauseAllVoices"], 1u);
}

TEST_F(GameLoopTest, RefusedScreenLetsItsContextGoOn) {
  struct Case {
    bool controlled;
    int screen;
  };
  // Screen 5 opens in the test above and is refused here just because nobody is controlled; 31, 33
  // and 34 are refused even with a controlled character.
  for (Case const c : {Case{false, 5}, Case{true, 31}, Case{true, 33}, Case{true, 34}}) {
    persos.perso(2)->state = Perso::kLoaded;
    persos.activate(c.controlled ? 2 : -1);
    vm::TagContext* context = waitingContext(vm::kTagWaitScreen);
    EXPECT_FALSE(world.listener()->showI2dBitmap(c.screen, context->slot, -1, 6)) << c.screen;
    // A refused screen will give no answer, so the context is set going at once instead of waiting
    // for one.
    EXPECT_EQ(context->state, vm::kTagRunning) << c.screen;
    EXPECT_TRUE(globals().pendingVariable.empty()) << c.screen;
    EXPECT_EQ(loop.engine().pendingResultVariable(), -1) << c.screen;
    EXPECT_EQ(globals().scriptedScreenState, CharacterGlobals::kScreenNone) << c.screen;
    vm.freeContext(context);
  }
  EXPECT_EQ(loop.engine().errors(), (std::vector<std::string>{"ShowTagI2DBitmap: screen 5 cannot be opened",
                                                              "ShowTagI2DBitmap: screen 31 cannot be opened",
                                                              "ShowTagI2DBitmap: screen 33 cannot be opened",
                                                              "ShowTagI2DBitmap: screen 34 cannot be opened"}));
}

// An activation row freed while frozen wakes nothing then: the engine holds
// it. One freed while not frozen wakes its context at once.
TEST_F(GameLoopTest, ARowFreedWhileFrozenIsHeldAndOneFreedAfterWakesItsContextAtOnce) {
  vm::TagContext* context = waitingContext(vm::kTagWaitActivation);
  host.frozen = true;
  // No step has run since the freeze, so the hook asks the host at the moment it is called and
  // does not rely on the last step's state.
  graph.hooks.activationCleared(vm.ref(context));
  EXPECT_EQ(context->state, vm::kTagWaitActivation);
  EXPECT_TRUE(loop.engine().holdsWakeUps());
  host.frozen = false;
  graph.hooks.activationCleared(vm.ref(context));
  // Woken inside the hook call, and running rather than idle because no step has given it a turn.
  EXPECT_EQ(context->state, vm::kTagRunning);
}

TEST_F(GameLoopTest, WiringIsUndoneOnDestruction) {
  {
    // Declared before the second loop, so the world is still there when that loop takes its
    // listener back.
    World other{worldState()};
    // Shares each part but the world with the fixture's own loop and takes over their wiring. It
    // is given no host, which the loop must accept.
    GameLoop second{GameParts{&other, &vm, &slots, &graph, &persos, &transition, &zones, &updater, &characters}};
    EXPECT_NE(other.listener(), nullptr);
    EXPECT_EQ(characters.engine, &second.engine());
  }
  // The hooks are emptied, not handed back to the fixture's loop, so that loop is not stepped
  // after this.
  EXPECT_FALSE(graph.hooks.slotChanged);
  EXPECT_FALSE(graph.hooks.activationCleared);
  EXPECT_EQ(characters.engine, nullptr);
  EXPECT_EQ(characters.persos, nullptr);
}

TEST(GameLoopDefaultsTest, MissingPartsAreReplaced) {
  GameLoop loop{GameParts{}};
  // Six steps of 1.0 are enough to take the replaced parts through an advance of the clock as
  // well.
  for (int i = 0; i < 6; ++i) loop.step(1.0f);
  EXPECT_EQ(loop.stepCount(), 6u);
  EXPECT_NE(loop.parts().world, nullptr);
  EXPECT_TRUE(loop.collectWarnings().empty());
}

// A scene change asked for (the default action with an object in hand, or
// the scenario's pending change) hides the world for one step, puts a carried
// object away, and shows the world again the step after; the slot of a
// screen's waiting context is kept.
TEST(GameLoopDefaultsTest, ASceneChangeAskedForPlaysOutOverTwoSteps) {
  struct Case {
    bool carrying;
    vm::TagContextRef screenWaiting;  // the script waiting for a screen; none when empty
    int startedGroup;   // group index current after the first step, -1 none
    std::vector<int> messages;
  };
  // With an object in hand, the first step starts the group at index 1 and shows message 2; with
  // empty hands neither happens. The third case repeats the first with a waiting screen, whose
  // reference must come through unchanged.
  Case const cases[] = {{true, {}, 1, {2}}, {false, {}, -1, {}}, {true, {5, 1}, 1, {2}}};
  for (Case const& c : cases) {
    GameLoop loop{GameParts{}};
    PersoSystem& persos = *loop.parts().persos;
    CharacterGlobals& globals = loop.parts().characterUpdater->globals;
    std::vector<int> messages;
    loop.parts().characterHost->displayTextMessageHandler = [&](int message) { messages.push_back(message); };
    persos.perso(2)->state = Perso::kLoaded;
    persos.activate(2);
    Perso& player = *persos.controlled();
    auto file = entryGroups(2);
    file->groups[0].id = 10;
    // The move started when an object is put away is found by this id. The group with id 10 stands
    // first, so that starting just any group would show as index 0.
    file->groups[1].id = 150;
    giveControl(player, file);
    player.carriedObject = c.carrying ? 7 : -1;
    // Asks for the scene change; the second step sets it back to 0.
    globals.pendingGroup = -1;
    globals.pendingVariable = c.screenWaiting;

    loop.step(1.0f);
    EXPECT_EQ(globals.worldShown, 0) << c.carrying;
    EXPECT_EQ(player.control->current.group, c.startedGroup) << c.carrying;
    EXPECT_EQ(messages, c.messages) << c.carrying;
    loop.step(1.0f);
    EXPECT_EQ(globals.worldShown, 1) << c.carrying;
    EXPECT_EQ(globals.pendingGroup, 0) << c.carrying;
    EXPECT_EQ(globals.pendingVariable, c.screenWaiting) << c.carrying;
    // A third step shows that the change is over: the world stays shown and is not hidden again.
    loop.step(1.0f);
    EXPECT_EQ(globals.worldShown, 1) << c.carrying;
  }
}

TEST(GameLoopDefaultsTest, TheDefaultSceneGraphRunsTheSceneScriptCommands) {
  GameLoop loop{GameParts{}};
  SceneGraph& graph = *loop.parts().sceneGraph;
  SceneGraph::Entry& entry = graph.entry(0);
  entry.areaId = 4;
  entry.state = SceneGraph::kShown;
  entry.scriptedScenePresent = true;
  // One object whose only command waits three ticks.
  float const duration = 3.0f;
  // The pool holds 32-bit words, so the duration is stored bit for bit: word 0 is the 3.0 to wait,
  // and word 1 the time waited so far.
  entry.scriptedScene.parameterPool = {std::bit_cast<uint32_t>(duration), 0};
  formats::ScxObject object;
  object.objectId = 1;
  object.loopLimit = 1;
  formats::ScxCommand wait;
  wait.code = 0x6000017;
  // With both limits at 1, the command and its object run once, so the end of the wait also ends
  // the object.
  wait.runLimit = 1;
  entry.scriptedScene.objects.add(object, std::vector{wait}, {});
  graph.activateObject(1, 4, {}, 0);

  loop.step(1.0f);
  loop.step(1.0f);
  formats::ScxObject const* running = graph.findSceneObject(1, 4);
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->active, 1) << "the wait is still running";
  // Two steps of 1.0 have been counted towards the 3.0; the third completes the wait and the
  // object goes inactive.
  EXPECT_EQ(std::bit_cast<float>(entry.scriptedScene.parameterPool[1]), 2.0f);
  loop.step(1.0f);
  EXPECT_EQ(running->active, 0);
}

TEST_F(GameLoopTest, SlotChangeRebuildsTheZones) {
  formats::Area area;
  area.scene.zones = {squareZone(1, 0, 0, 10, 10)};
  slots.areas[0] = &area;
  world.state().setZoneEnabled(1, true);
  // Goes through the hook the loop set on the graph. The area and the enabled zone are in place
  // beforehand, because the zones are rebuilt within this call.
  graph.slotChanged(0);
  EXPECT_EQ(zones.entries().size(), 1u);
}

}  // namespace
}  // namespace zalvern::game

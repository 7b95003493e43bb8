/*
 * Exercises the host through which character code reaches input, camera, screens, HUD, zones and
 * scene scripts. A call goes to the handler or system that was set; without one it falls back to a
 * default, and many such calls are counted by name in missingCalls. Most tests wire in the
 * updater, whose globals they read back, and the character system, and add the part they need. The
 * script and zone tests load the synthetic area, so that they run on a real scene and model.
 */
#include "game/loop/game_character_host.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/characters/character_control.h"
#include "game/characters/character_updater.h"
#include "game/characters/hud.h"
#include "game/characters/perso_system.h"
#include "game/scenario/scenario_zones.h"
#include "game/scene/dialogue_system.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/game/characters/control_fixture.h"
#include "tests/game/scenario/scene_fixture.h"
#include "tests/game/scene/fake_camera_host.h"
#include "tests/support/move_graph_fixture.h"

namespace zalvern::game {
namespace {

using zalvern::testing::SyntheticGame;

// The door of the synthetic area's scene script.
constexpr int kDoorObject = 1;

// Keeps the gauge arguments in call order, so that a test can compare whole draws; animations are
// just counted.
struct RecordingHud : HudGauges {
  void setGauge(int value, int max, int side, int mode) override { gauges.push_back({value, max, side, mode}); }
  void animateGauge() override { ++animated; }
  std::vector<std::array<int, 4>> gauges;
  int animated = 0;
};

// Wires the updater and the character system alone. A test sets the camera, HUD, slots or handlers
// itself, and an empty missingCalls then shows that its calls found what they needed.
class GameCharacterHostTest : public ::testing::Test {
 protected:
  GameCharacterHostTest() {
    host.characterUpdater = &updater;
    host.persos = &persos;
  }
  CharacterGlobals& globals() { return updater.globals; }

  CharacterUpdater updater;
  PersoSystem persos;
  // Declared last, so it is destroyed before the updater and the character system it points to.
  GameCharacterHost host;
};

// Not every fallback is counted: the slider query, the animation binding, the combat update and
// the duel step leave no entry, and the whole map is compared, so a new entry would fail here.
TEST(GameCharacterHostDefaultsTest, MissingHooksAndPartsFallBackToTheDefaults) {
  GameCharacterHost host;
  Perso perso;
  host.TryClimbLedge(perso);
  host.TryClimbLedge(perso);
  // The entry carries twice the value passed: 5 is counted under "g_nMusicVolumeTarget = 10".
  host.setMusicVolumeTarget(5);
  host.AddZoneToScene(18);
  // False asks for the voices to go on, so it is counted as ResumeAllVoices and not as a pause.
  host.PauseAllVoices(false);
  EXPECT_FALSE(host.CheckScenarioActive());
  EXPECT_FALSE(host.isSliderSelected());
  host.BindInstanceAnimationTrack(true, 0.5f);
  bool fire = false;
  host.updateCombat(perso, fire);
  host.UpdateDuelAI(perso);
  EXPECT_EQ(host.missingCalls, (std::map<std::string, uint64_t, std::less<>>{{"TryClimbLedge", 2},
                                                                 {"g_nMusicVolumeTarget = 10", 1},
                                                                 {"AddZoneToScene", 1},
                                                                 {"ResumeAllVoices", 1},
                                                                 {"CheckScenarioActive", 1}}));
}

// Masks are taken from the front, and the last one is repeated once the queue has run out: 5, 9,
// 9. Mouse deltas are not held that way. A drained queue gives 0, 0, as repeating a delta would
// count the same movement twice.
TEST_F(GameCharacterHostTest, InputQueuesKeepTheLastMask) {
  EXPECT_EQ(host.nextInputMask(), 0u);
  host.queues.masks = {5, 9};
  EXPECT_EQ(host.nextInputMask(), 5u);
  EXPECT_EQ(host.nextInputMask(), 9u);
  EXPECT_EQ(host.nextInputMask(), 9u);
  host.queues.mouse = {{3, -4}};
  int32_t dx = 0, dy = 0;
  host.GetMouseDeltas(dx, dy);
  EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(3, -4));
  host.GetMouseDeltas(dx, dy);
  EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(0, 0));
  EXPECT_TRUE(host.missingCalls.empty());
}

TEST_F(GameCharacterHostTest, CameraOperationsReachTheCurrentRig) {
  testing::FakeCameraHost cameraHost;
  // Slot 2 is the one the request below names for both eye and target, so moving it later shows
  // whether the camera still follows.
  cameraHost.place(2, {0, 0, 0});
  Camera camera(cameraHost);
  host.camera = &camera;

  // The globals' own request reaches the camera and is reset once used.
  CameraEntity shoulder;
  shoulder.id = 40;
  shoulder.mode = 12;
  shoulder.eyeKind = 3;
  shoulder.targetKind = 0;
  shoulder.target = {4, 5, 6};
  globals().cameraRequest.mode = 12;
  globals().cameraRequest.entity = &shoulder;
  globals().cameraRequest.eyeSlot = globals().cameraRequest.targetSlot = 2;
  globals().cameraRequest.eventId = 7;
  host.SetCameraMode(globals().cameraRequest);
  EXPECT_EQ(globals().cameraRequest.mode, -1);
  EXPECT_EQ(globals().cameraRequest.entity, nullptr);
  EXPECT_EQ(globals().cameraRequest.eventId, -1);
  // The event that the request carried is finished by the time SetCameraMode returns, with no
  // camera update in between.
  EXPECT_EQ(cameraHost.finished, std::vector<int>{7});
  EXPECT_EQ(host.GetCameraMode(), 12);
  // The state is the eyeKind of the entity handed over, 3 here, and the target is that entity's
  // own.
  EXPECT_EQ(host.getCameraState(), 3);
  EXPECT_EQ(host.getCameraTarget(), (std::array<float, 3>{4, 5, 6}));
  host.setCameraTarget({1, 2, 3});
  EXPECT_EQ(camera.targetOffset(), (std::array<float, 3>{1, 2, 3}));

  // Suspension (0x2) and flags reach the current rig.
  camera.update(1.0f);
  host.SuspendCameraUpdate();
  EXPECT_EQ(camera.rig(camera.currentRig()).flags & camera_flags::kSuspended, camera_flags::kSuspended);
  // The slot moves to x 30 while the camera is suspended, so the view must keep the target of slot
  // minus offset, 0 - 1 = -1. Once the suspension is lifted below, the next update gives 30 - 1 =
  // 29.
  cameraHost.place(2, {30, 0, 0});
  camera.update(1.0f);
  EXPECT_EQ(camera.view().target, (std::array<float, 3>{-1, -2, -3}));
  host.SetCameraFlag(0x10, true);
  host.SetCameraFlag(0x2, false);
  // The mask 0x12 tests both calls at once: 0x10 must be set and 0x2, the suspension, cleared.
  EXPECT_EQ(camera.rig(camera.currentRig()).flags & 0x12u, 0x10u);
  camera.update(1.0f);
  EXPECT_EQ(camera.view().target, (std::array<float, 3>{29, -2, -3}));

  // Another request is left alone.
  CameraRequest other;
  other.mode = 5;
  host.SetCameraMode(other);
  EXPECT_EQ(other.mode, 5);
  EXPECT_EQ(host.GetCameraMode(), 5);
  EXPECT_TRUE(host.missingCalls.empty());
}

// A script starts in the current slot, 1 here, with parameter 0 when none is given. The call made
// while frozen starts nothing at once, and clearing the flag alone does not start it either: the
// list begins with kind 26.
TEST_F(GameCharacterHostTest, AddZoneToSceneStartsScriptsUnlessFrozen) {
  struct Slots : FakeSlots {
    Result<bool> startScript(int kind, int slot, int parameter) override {
      started.push_back({kind, slot, parameter});
      // The attempt is noted before it is refused, so kind 18 appears in the list as well as in
      // the warning, which puts the call in front of the failure's text.
      if (kind == 18) return Failure{"Scene slots: no script of kind 18"};
      return true;
    }
    std::vector<std::array<int, 3>> started;
  } slots;
  slots.current = 1;
  host.sceneSlots = &slots;
  host.frozen = true;
  host.AddZoneToScene(18);
  EXPECT_TRUE(slots.started.empty());
  host.frozen = false;
  host.AddZoneToScene(26, 4);
  host.AddZoneToScene(18);
  EXPECT_EQ(slots.started, (std::vector<std::array<int, 3>>{{26, 1, 4}, {18, 1, 0}}));
  EXPECT_EQ(host.warnings, std::vector<std::string>{"AddZoneToScene(18): Scene slots: no script of kind 18"});
}

// In control mode 3 the fallback's true does not come through, while in mode 1 it does. A handler,
// once set, decides even in mode 3.
TEST_F(GameCharacterHostTest, MdActionCommandWithHandlerAndFallback) {
  Perso perso;
  perso.controlMode = 3;
  host.executeMdActionCommandFallback = [](Perso&) { return true; };
  EXPECT_FALSE(host.ExecuteMdActionCommand(perso));
  perso.controlMode = 1;
  EXPECT_TRUE(host.ExecuteMdActionCommand(perso));
  host.executeMdActionCommandHandler = [](Perso&) { return true; };
  perso.controlMode = 3;
  EXPECT_TRUE(host.ExecuteMdActionCommand(perso));
  EXPECT_TRUE(host.missingCalls.empty());
}

// A screen needs a controlled character, and screen 31 is refused even with one. A refusal leaves
// the screen state at none, so nothing is left waiting to be closed.
TEST_F(GameCharacterHostTest, ScreensRefusedAndOpened) {
  EXPECT_FALSE(host.openI2dScreen(32, -1, -1));  // nobody controlled
  persos.perso(0)->state = Perso::kLoaded;
  persos.activate(0);
  EXPECT_FALSE(host.openI2dScreen(31, -1, -1));
  EXPECT_EQ(globals().scriptedScreenState, CharacterGlobals::kScreenNone);
  EXPECT_TRUE(host.openI2dScreen(32, -1, -1));
  EXPECT_EQ(globals().scriptedScreenState, CharacterGlobals::kScreenOpen);
  // Opening again keeps the saved mode of before the first screen.
  persos.controlled()->savedControlMode = 8;
  EXPECT_TRUE(host.openI2dScreen(5, -1, -1));
  EXPECT_EQ(persos.controlled()->savedControlMode, 8);
  // Two screens were opened, but the voices are paused once: the second opens over the first, with
  // the voices already stopped.
  EXPECT_EQ(host.missingCalls["PauseAllVoices"], 1u);
}

// With an object in hand the command releases it and does nothing else. With none, -1, it selects
// object list 0 and then opens screen 9; all three handlers write to one list, so the order is
// tested too.
TEST_F(GameCharacterHostTest, SneakCommandReleasesACarriedObjectOrOpensScreenNine) {
  persos.perso(0)->state = Perso::kLoaded;
  persos.activate(0);
  std::vector<std::string> calls;
  host.releaseSceneRecordCommandHandler = [&](Perso&) {
    calls.push_back("release");
    return true;
  };
  host.selectObjectListHandler = [&](int list) { calls.push_back(fmt::format("select {}", list)); };
  host.openI2dScreenHandler = [&](int screen, int, int) { calls.push_back(fmt::format("screen {}", screen)); };
  Perso& player = *persos.controlled();
  player.carriedObject = 4;
  host.ExecuteSneakModeCommand(player, 0, 0);
  player.carriedObject = -1;
  host.ExecuteSneakModeCommand(player, 0, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"release", "select 0", "screen 9"}));
  EXPECT_EQ(globals().screenResult, -1);
}

// One call takes the state from opening to open, and one from closing to none, which gives the
// player its saved mode 8 back. Read voicesPaused by its values: 0 with the screen open, 1 after
// it has closed.
TEST_F(GameCharacterHostTest, ScriptStateMachineByScreenState) {
  persos.perso(0)->state = Perso::kLoaded;
  persos.activate(0);
  Perso& player = *persos.controlled();
  player.savedControlMode = 8;
  globals().scriptedScreenState = CharacterGlobals::kScreenOpening;
  host.UpdateScriptStateMachine(player, 0);
  EXPECT_EQ(globals().scriptedScreenState, CharacterGlobals::kScreenOpen);
  EXPECT_EQ(globals().voicesPaused, 0);
  globals().scriptedScreenState = CharacterGlobals::kScreenClosingWithoutResult;
  host.UpdateScriptStateMachine(player, 0);
  EXPECT_EQ(globals().scriptedScreenState, CharacterGlobals::kScreenNone);
  EXPECT_EQ(player.controlMode, 8);
  EXPECT_EQ(globals().voicesPaused, 1);
}

// The host asks the scene object that scripts the character, on the real
// scene: while the object runs nothing changes; once it has ended, the
// player gets its control file back, and any other character its saved mode
// and a target heading its model shows; a character that no object scripts
// is reported.
TEST(GameCharacterHostScriptTest, RunCharacterScriptStateRestartsOrReports) {
  formats::CtlFile const ctl = zalvern::testing::syntheticMoveGraph(3, {0});  // outlives the player's control
  CharacterScene scene;
  auto loaded = scene.load(0, SyntheticGame::kArea);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  CharacterUpdater updater;
  GameCharacterHost host;
  host.characterUpdater = &updater;
  host.persos = &scene.persos;
  PersoSystem& persos = scene.persos;
  // The same character takes both parts: first one that nobody controls, then, after activate(0),
  // the player.
  Perso& hero = *persos.perso(0);
  ASSERT_EQ(hero.id, SyntheticGame::kCharacterId);
  formats::ScxObject const* door = scene.graph.findSceneObject(kDoorObject, SyntheticGame::kArea);
  ASSERT_NE(door, nullptr);
  // Hands the character to the door and runs the door's script to its end.
  auto handOverAndRunOut = [&] {
    // An ASSERT in this lambda leaves the lambda alone; the test itself goes on after it.
    ASSERT_TRUE(persos.swapSceneObject(0, kDoorObject, SyntheticGame::kArea, {}));
    // Any values other than -1, -1 would do. The end of the script writes that pair, so a door
    // still running must leave 3, 3 in place.
    hero.scriptValues = {3, 3};
    host.RunCharacterScriptState(hero);
    EXPECT_EQ(hero.controlMode, Perso::kModeScripted) << "the door runs";
    EXPECT_EQ(hero.scriptValues, (std::array<int32_t, 2>{3, 3}));
    // The bound of 200 steps keeps a door that does not end from hanging the test.
    for (int i = 0; i < 200 && door->active != 0; ++i) scene.graph.update(1.0f);
    ASSERT_EQ(door->active, 0);
  };

  // Another character: its saved mode, and the heading its model was given.
  hero.controlMode = Perso::kModeNone;
  // 180 is its own mirror image, so a flipped sign would pass with it; 30 and 250 would show one.
  for (float const heading : {180.0f, 30.0f, 250.0f}) {
    SCOPED_TRACE(heading);
    persos.setPosition(0, hero.position, heading);
    handOverAndRunOut();
    host.RunCharacterScriptState(hero);
    EXPECT_EQ(hero.controlMode, Perso::kModeNone);
    EXPECT_EQ(hero.reorientRequest, Perso::kReorientTurn);
    EXPECT_EQ(hero.scriptValues, (std::array<int32_t, 2>{-1, -1}));
    EXPECT_NEAR(hero.targetHeading, heading, 1e-3f);
  }

  // The player: its control file, script phase 1, and the input-driven
  // moves the hand-over took away.
  persos.activate(0);
  ASSERT_EQ(persos.controlled(), &hero);
  ASSERT_NE(hero.animator, nullptr);
  hero.control = std::make_unique<CharacterControl>(ctl, *hero.animator, nullptr);
  hero.controlMode = Perso::kModeNone;
  handOverAndRunOut();
  // Checked before the restart, since the later check that the flag is clear would prove nothing
  // if the hand-over had not set it.
  EXPECT_NE(hero.control->flags & CharacterControl::kInputDisabled, 0u);
  host.RunCharacterScriptState(hero);
  EXPECT_EQ(hero.controlMode, Perso::kModeControlFile);
  EXPECT_EQ(hero.reorientRequest, Perso::kReorientRestart);
  EXPECT_EQ(hero.scriptValues, (std::array<int32_t, 2>{-1, -1}));
  EXPECT_EQ(hero.control->flags & CharacterControl::kInputDisabled, 0u);
  // No message came from either part, so the entry below belongs to the call without a script
  // object.
  EXPECT_TRUE(host.messages.entries().empty());

  // No object scripts it.
  persos.releaseScriptObject(0);
  host.RunCharacterScriptState(hero);
  EXPECT_EQ(host.messages.entries(), std::vector<std::string>{"perso has no script assigned ! "});
  // Reported again, it is counted and kept once.
  host.RunCharacterScriptState(hero);
  EXPECT_EQ(host.messages.entries().size(), 1u);
  EXPECT_EQ(host.messages.occurrences("perso has no script assigned ! "), 2u);
}

// The checks read totals: three modes give one gauge animation and one call of the combat handler
// between them. None of them sets a gauge, as the list at the end holds just the two direct draws.
TEST_F(GameCharacterHostTest, PlayerHudByControlMode) {
  RecordingHud hud;
  host.hud = &hud;
  Perso perso;
  perso.controlMode = 1;
  host.updatePlayerHud(perso, 0, 7);
  int combat = 0;
  host.updateCombatHudHandler = [&] { ++combat; };
  perso.controlMode = 3;
  host.updatePlayerHud(perso, 0, 7);
  perso.controlMode = 5;
  host.updatePlayerHud(perso, 0, 7);
  EXPECT_EQ(hud.animated, 1);
  EXPECT_EQ(combat, 1);
  // The two-value form is the level bar: side 0, mode 1.
  host.DrawHudBar(50, 200);
  host.DrawHudBar(120, 200, 1, 0);
  EXPECT_EQ(hud.gauges, (std::vector<std::array<int, 4>>{{50, 200, 0, 1}, {120, 200, 1, 0}}));
}

TEST_F(GameCharacterHostTest, VisibilityHoldsTheControlledInput) {
  Perso perso;
  host.SetPersoVisibility(perso, true);  // no control: nothing
  giveControl(perso);
  host.SetPersoVisibility(perso, true);
  // The whole flag word is compared, so hiding sets these two bits and nothing else, and showing
  // clears both again.
  EXPECT_EQ(perso.control->flags, CharacterControl::kInputHeld | CharacterControl::kInputDisabled);
  host.SetPersoVisibility(perso, false);
  EXPECT_EQ(perso.control->flags, 0u);
}

// The zones test the character with its loaded model's radius (the probe's
// size in the broadphase; whether it is in a zone is its position's).
TEST(GameCharacterHostZonesTest, CharacterZonesUseTheModelRadius) {
  CharacterScene scene;
  auto loaded = scene.load(0, SyntheticGame::kArea);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  PersoSystem& persos = scene.persos;
  ASSERT_GT(persos.modelRadius(0), 1.0f) << "the hero's model is read with its bounding radius";
  ScenarioZones zones;
  formats::Area area;
  area.scene.zones = {squareZone(1, 0, 0, 100, 100)};
  FakeSlots slots;
  slots.areas[0] = &area;
  ASSERT_TRUE(zones.rebuild(slots, stateWithZones(8)));
  persos.setZoneBroadphase(&zones.broadphase());
  persos.activate(0);
  GameCharacterHost host;
  host.persos = &persos;
  host.zones = &zones;
  Perso& player = *persos.controlled();
  // The middle of the square zone, well inside whatever the radius is.
  player.position = {50, 0, 50};
  host.updateCharacterZones(player);
  EXPECT_TRUE(player.inZone);
  EXPECT_EQ(zones.activeCount(), 1);
}

}  // namespace
}  // namespace zalvern::game

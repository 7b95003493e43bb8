/*
 * Drives a character updater one tick at a time against a real character pool and a host that
 * records the calls it receives. A typical test places a character by writing its state and
 * control mode, sets the updater's globals, calls update() and compares the recorded call names or
 * the character's own fields. The recorded calls accumulate across ticks, so tests that compare
 * several ticks clear them before each one. Other tests install a control file and question the
 * resulting control host directly, without a tick. The pool, host and updater are rebuilt for each
 * fixture test, but within one test globals and character fields carry over between cases unless
 * reset.
 */
#include "game/characters/character_updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/characters/perso_system.h"
#include "game/scenario/combat_services.h"
#include "math/rotation.h"
#include "tests/game/characters/control_fixture.h"
#include "tests/game/characters/recording_character_host.h"

namespace zalvern::game {
namespace {

// A control file whose first group is the start group.
std::shared_ptr<formats::CtlFile> startFile(int groups) {
  auto file = entryGroups(groups);
  // Bit 0 of a group's flags marks it as the start group.
  file->groups[0].flags = 1;
  return file;
}

// The updater is declared last because its constructor takes the pool and the host, and members
// are built in declaration order.
struct UpdaterFixture : ::testing::Test {
  UpdaterFixture() : updater(persos, host) {}
  // Writes the state directly instead of going through a scene load, so the character has no
  // animator or control until a test supplies one. The slot must exist, since the pointer is
  // dereferenced unchecked.
  Perso& place(int slot, int mode) {
    Perso& p = *persos.perso(slot);
    p.state = Perso::kPlaced;
    p.controlMode = mode;
    return p;
  }

  PersoSystem persos;
  RecordingCharacterHost host;
  CharacterUpdater updater;
};

TEST_F(UpdaterFixture, DispatchesEachPlacedCharacterByItsControlMode) {
  using Calls = std::vector<std::string>;
  struct Case {
    int mode;
    Calls calls;
  };
  // Mode 1 and modes 11 to 14 share this sequence; physics must come before the zones, because the
  // comparison is ordered.
  Calls const walk{"ApplyCharacterPhysics", "updateCharacterZones"};
  Case const cases[] = {
      {0, {}},
      {1, walk},
      {2, {"UpdateDuelAI"}},
      {3, {"UpdatePlayerCharacter"}},
      {4, {"RunCharacterScriptState"}},
      {5, {"ReinitCharacterSceneState"}},
      {6, {}},
      {7, {}},
      {8, {}},
      {9, {"UpdateScriptStateMachine"}},
      {10, {"UpdateCutsceneSequence"}},
      {11, walk},
      {12, walk},
      {13, walk},
      {14, walk},
      {15, {"UpdatePlayerCharacter"}},
      {16, {"updateCharacterZones", "UpdateTextMenu 0 0 0"}},
      {17, {"UpdateScriptStateMachine", "updateCharacterZones", "UpdateTextMenu 0 0 0"}},
      {18, {}},
  };
  for (Case const& c : cases) {
    // Slot 3 is reused for each row, so only one placed character can contribute calls in a tick.
    place(3, c.mode);
    host.calls.clear();
    updater.update();
    EXPECT_EQ(host.calls, c.calls) << c.mode;
  }
}

// Modes 1, 2 and 9 do produce calls for a placed character, so the empty lists here come from the
// loaded state alone. Mode 5 is the exception.
TEST_F(UpdaterFixture, ALoadedCharacterIsOnlyTouchedInMode5) {
  for (int mode : {1, 2, 5, 9}) {
    Perso& p = *persos.perso(4);
    p.state = Perso::kLoaded;
    p.controlMode = mode;
    host.calls.clear();
    updater.update();
    EXPECT_EQ(host.calls, mode == 5 ? std::vector<std::string>{"ReinitCharacterSceneState"} : std::vector<std::string>{})
        << mode;
  }
}

TEST_F(UpdaterFixture, TheControlledCharacterHearsItsVoicesAndRunsItsCommands) {
  persos.perso(0)->state = Perso::kLoaded;
  persos.activate(0);
  Perso& p = place(0, 3);
  // Both low bits start set; after the tick only bit 1 is left, giving 0x2.
  p.flags = 0x3;
  std::vector<std::pair<int, bool>> trace;
  // The trace is called on both sides of a command. Index 9 is MDCAMADV and index 10 is MDCAMSHT.
  // Registering the second inside the first's "before" call checks that it waits its turn: 9
  // finishes before 10 starts, with no nesting.
  updater.commandTrace = [&](int index, bool before, Perso&) {
    trace.emplace_back(index, before);
    // A command may register another one; it runs in the same pass.
    if (index == 9 && before) updater.registry.registerCommand(&p, &p, "MDCAMSHT");
  };
  ASSERT_TRUE(updater.registry.registerCommand(&p, &p, "MDCAMADV"));
  updater.update();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"UpdatePlayerCharacter", "UpdateChildVoices"}));
  EXPECT_EQ(trace, (std::vector<std::pair<int, bool>>{{9, true}, {9, false}, {10, true}, {10, false}}));
  EXPECT_EQ(p.cameraKind, 1);
  EXPECT_EQ(p.flags, 0x2u);
  // Commands are one-shot: the pass leaves the list empty, including the entry added while it ran.
  EXPECT_TRUE(updater.registry.commands.empty());
  // No voices in the scripted and dialogue modes.
  for (int mode : {4, 5, 9, 10, 16, 17}) {
    p.controlMode = mode;
    host.calls.clear();
    updater.update();
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "UpdateChildVoices"), 0) << mode;
  }
}

TEST_F(UpdaterFixture, TheTextMenuGetsItsKindAndKeys) {
  struct Case {
    int state;
    uint32_t suspended;
    std::string call;
  };
  // The expected strings hold the menu kind, then the keys. With menuKeys at 0x30, states 4 and 5
  // pass 48, which is 0x30 unchanged, while states 2, 7 and 8 all become kind 2 and pass 60, which
  // is 0x3C and so has the bits 0x0C in addition. State 9 and a suspended menu give no menu call,
  // yet the zones are still updated.
  updater.globals.inputMask = 0xFF;
  Case const cases[] = {
      {0, 0, "UpdateTextMenu 0 0 0"},  {1, 0, "UpdateTextMenu 1 0 0"},   {2, 0, "UpdateTextMenu 2 60 0"},
      {3, 0, "UpdateTextMenu 3 0 0"},  {4, 0, "UpdateTextMenu 4 48 0"},  {5, 0, "UpdateTextMenu 5 48 0"},
      {6, 0, "UpdateTextMenu 6 0 0"},  {7, 0, "UpdateTextMenu 2 60 0"},  {8, 0, "UpdateTextMenu 2 60 0"},
      {9, 0, ""},                      {1, 1, ""},
  };
  place(2, 16);
  for (Case const& c : cases) {
    updater.globals.textMenuState = c.state;
    updater.globals.textMenuSuspended = static_cast<uint8_t>(c.suspended);
    // Set again for each row because every update clears it.
    updater.globals.menuKeys = 0x30;
    host.calls.clear();
    updater.update();
    std::vector<std::string> want{"updateCharacterZones"};
    if (!c.call.empty()) want.push_back(c.call);
    EXPECT_EQ(host.calls, want) << c.state;
  }
  // The step spent its menu keys: the next one gives the menu none of them.
  EXPECT_EQ(updater.globals.menuKeys, 0u);
  // State 4 passed 48 in the table; with the keys spent it passes 0.
  updater.globals.textMenuState = 4;
  updater.globals.textMenuSuspended = 0;
  host.calls.clear();
  updater.update();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"updateCharacterZones", "UpdateTextMenu 4 0 0"}));
}

TEST_F(UpdaterFixture, TheHeadEasesBackAnEighthPerTick) {
  // Mode 0 dispatches nothing, so this also shows that the easing does not depend on the mode's
  // handler.
  Perso& p = place(1, 0);
  p.headAngles = {16.0f, 350.0f, 0.0f};  // 350 counts as -10
  // At a step of 1 an angle loses an eighth of its signed value: 16 becomes 14, and -10 becomes
  // -8.75, stored as 351.25.
  updater.globals.dt = 1.0f;
  updater.update();
  EXPECT_FLOAT_EQ(p.headAngles[0], 14.0f);
  EXPECT_FLOAT_EQ(p.headAngles[1], 360.0f - 8.75f);
  // 20 eighths would overshoot zero and swing the head to the other side, so the fraction has to
  // be capped at the whole angle.
  updater.globals.dt = 20.0f;  // a large step stops at the target
  updater.update();
  EXPECT_FLOAT_EQ(p.headAngles[0], 0.0f);
  EXPECT_FLOAT_EQ(p.headAngles[1], 0.0f);
}

TEST(CharacterUpdaterLookAt, AnglesTowardTheTarget) {
  struct Case {
    math::Mat3 frame;
    math::Vec3 target;
    float pitch, yaw;
  };
  math::Mat3 const identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The last case carries the straight-ahead target through this same matrix, so both angles must
  // return to zero: they are measured in the character's frame, not the world's.
  math::Mat3 const turned = math::eulerDegreesToMatrix(0.0f, 90.0f, 0.0f);
  Case const cases[] = {
      {identity, {0, 0, -100}, 0.0f, 0.0f},
      {identity, {100, 0, 0}, 0.0f, 90.0f},
      {identity, {0, 100, -100}, -45.0f, 0.0f},
      {turned, math::vectorTimesMatrix({0, 0, -100}, turned), 0.0f, 0.0f},
  };
  for (Case const& c : cases) {
    std::array<float, 2> const a = CharacterUpdater::lookAtAngles(c.frame, {0, 0, 0}, c.target);
    EXPECT_NEAR(a[0], c.pitch, 1e-3f);
    // Yaw is compared modulo a full turn, so -90 and 270 count as equal. The added 720 keeps the
    // operand positive, because fmod keeps the sign of its first argument.
    EXPECT_NEAR(std::fmod(a[1] + 720.0f, 360.0f), std::fmod(c.yaw + 720.0f, 360.0f), 1e-3f);
  }
}

TEST_F(UpdaterFixture, LookAroundTurnsTheHeadOnlyWhileRequested) {
  persos.perso(1)->state = Perso::kLoaded;
  persos.activate(1);
  Perso& p = place(1, 1);
  p.lookAroundEnabled = 1;
  // The two held bits turn the head 6 degrees on each axis, pitch down to -6 and yaw up to 6. The
  // mouse's 10 counts in x then take 2 off the yaw, leaving 4.
  updater.globals.inputMask = 0x1 | 0x4;
  host.mouse = {10, 0};
  updater.update();
  EXPECT_FLOAT_EQ(p.headAngles[0], 360.0f - 6.0f);
  EXPECT_FLOAT_EQ(p.headAngles[1], 6.0f - 2.0f);
  // The request lasts one tick: update() clears it, so it must be raised again before each tick
  // that should turn the head.
  EXPECT_EQ(p.lookAroundEnabled, 0);
  ASSERT_FALSE(host.requests.empty());
  EXPECT_EQ(host.requests.back().mode, 3);
  // Limits hold.
  p.lookAroundEnabled = 1;
  // Far beyond either limit, the signed angles stop at -40 for pitch and 70 for yaw; the pitch is
  // then stored wrapped, as 320.
  host.mouse = {-10000, 10000};
  updater.update();
  EXPECT_FLOAT_EQ(p.headAngles[0], 360.0f - 40.0f);
  EXPECT_FLOAT_EQ(p.headAngles[1], 70.0f);
}

TEST_F(UpdaterFixture, LookAroundFollowsThePlayersMouseSensitivities) {
  persos.perso(1)->state = Perso::kLoaded;
  persos.activate(1);
  Perso& p = place(1, 1);
  // As the options set them.
  updater.player.sensitivityX = 40;
  updater.player.sensitivityY = 30;
  updater.globals.dt = 0.5f;
  struct Case {
    std::array<int32_t, 2> mouse;
    float pitch;
    float yaw;
  };
  // With this step each count turns the head by 0.005 degrees per unit of sensitivity, against the
  // sign of the movement. Ten counts in x give 10 * 40 * 0.005 = 2 degrees of yaw, and -4 in y
  // gives 4 * 30 * 0.005 = 0.6 of pitch.
  for (Case const& c : {Case{{10, 0}, 0.0f, 360.0f - 2.0f}, Case{{0, 10}, 360.0f - 1.5f, 0.0f},
                        Case{{-5, -4}, 0.6f, 1.0f}}) {
    // Angles accumulate from tick to tick, so each case starts from zero.
    p.headAngles = {0.0f, 0.0f, 0.0f};
    p.lookAroundEnabled = 1;
    host.mouse = c.mouse;
    updater.update();
    EXPECT_NEAR(p.headAngles[0], c.pitch, 1e-4f) << c.mouse[0] << "," << c.mouse[1];
    EXPECT_NEAR(p.headAngles[1], c.yaw, 1e-4f) << c.mouse[0] << "," << c.mouse[1];
  }
}

TEST_F(UpdaterFixture, ControlHostMotionRespectsStepZeroAndFrozen) {
  Perso& p = place(2, 1);
  p.animator = std::make_unique<CharacterAnimator>(nullptr);
  // Moves without animation banks: the walk does not start, the host is there.
  updater.installControl(2, startFile(1), false);
  ASSERT_NE(p.controlHost, nullptr);
  ControlHost& h = *p.controlHost;
  struct Case {
    float step;
    uint32_t frozen;
    bool moves;
    bool rotatesByStep;
  };
  // A zero step blocks moveLocal and rotate outright, while rotateByStep still runs but scales its
  // 5 degrees to nothing. Frozen blocks all three even with a full step.
  Case const cases[] = {{1.0f, 0, true, true}, {0.0f, 0, false, true}, {1.0f, 1, false, false}};
  for (Case const& c : cases) {
    updater.globals.dt = c.step;
    updater.globals.frozen = c.frozen;
    p.position = {};
    p.angles = {};
    h.moveLocal({1.0f, 0.0f, 0.0f});
    h.rotate({10.0f, 0.0f, 0.0f});
    h.rotateByStep({0.0f, 5.0f, 0.0f});
    EXPECT_FLOAT_EQ(p.position[0], c.moves ? 1.0f : 0.0f) << c.step << c.frozen;
    EXPECT_FLOAT_EQ(p.angles[0], c.moves ? 10.0f : 0.0f) << c.step << c.frozen;
    EXPECT_FLOAT_EQ(p.angles[1], c.rotatesByStep ? 5.0f * c.step : 0.0f) << c.step << c.frozen;
  }
  updater.globals.dt = 1.0f;
  updater.globals.frozen = 0;
  // The frozen case left the angles at zero, so the results show the wrap into one turn: -30
  // becomes 330 and 370 becomes 10.
  h.rotate({-30.0f, 370.0f, 0.0f});
  EXPECT_FLOAT_EQ(p.angles[0], 330.0f);
  EXPECT_FLOAT_EQ(p.angles[1], 10.0f);
}

TEST_F(UpdaterFixture, ControlHostModeQuestions) {
  Perso& p = place(2, 1);
  p.animator = std::make_unique<CharacterAnimator>(nullptr);
  // Moves without animation banks: the walk does not start, the host is there.
  updater.installControl(2, startFile(1), false);
  ASSERT_NE(p.controlHost, nullptr);
  ControlHost& h = *p.controlHost;
  for (int mode = 0; mode <= 17; ++mode) {
    p.controlMode = mode;
    bool const follows = mode != 0 && mode != 4 && mode != 5 && mode != 9 && mode != 10 && mode != 17;
    EXPECT_EQ(h.followsMoveGraph(), follows) << mode;
    // No duel service is set here, so mode 2 answers 1; it answers 2 once a duel is attached.
    EXPECT_EQ(h.duelState(), mode == 2 ? 1 : 0) << mode;
    updater.modeState.fireRequest = 1;
    updater.globals.fireHandled = 0;
    // Only the combat modes consume the request and mark it handled; in the others both values
    // must stay untouched.
    h.takeFireRequest();
    bool const combat = mode == 1 || mode == 3 || (mode >= 11 && mode <= 14) || mode == 16;
    EXPECT_EQ(updater.modeState.fireRequest, combat ? 0 : 1) << mode;
    EXPECT_EQ(updater.globals.fireHandled, combat ? 1 : 0) << mode;
    // Raised again because the call above may have consumed it. Mode 15 drops the request without
    // it having been taken as a shot.
    updater.modeState.fireRequest = 1;
    EXPECT_EQ(h.dropFireInMode15(), mode == 15) << mode;
    EXPECT_EQ(updater.modeState.fireRequest, mode == 15 ? 0 : 1) << mode;
  }
}

// The duel's contact operations reach the duel with the character's fighter
// slot, and nothing happens without a duel.
TEST_F(UpdaterFixture, ControlHostForwardsContactsToTheDuel) {
  struct FighterCalls : DuelService {
    void applyOpponentPose(int fighter) override { calls.push_back("pose " + std::to_string(fighter)); }
    void detectHits(int fighter) override { calls.push_back("hits " + std::to_string(fighter)); }
    std::vector<std::string> calls;
  } duel;
  Perso& p = place(2, 2);
  p.animator = std::make_unique<CharacterAnimator>(nullptr);
  updater.installControl(2, startFile(1), false);
  ASSERT_NE(p.controlHost, nullptr);
  // With no duel attached, both calls must return quietly.
  p.controlHost->applyOpponentPose();
  p.controlHost->detectHits();
  // Attached after the control was installed, so the host has to look the duel up on each call
  // rather than keep what it saw at installation.
  updater.duel = &duel;
  // Differs from the character's slot, 2, so the recorded "1" proves that the fighter index is
  // forwarded.
  p.duelIndex = 1;
  EXPECT_EQ(p.controlHost->duelState(), 2);
  p.controlHost->applyOpponentPose();
  p.controlHost->detectHits();
  EXPECT_EQ(duel.calls, (std::vector<std::string>{"pose 1", "hits 1"}));
}

TEST_F(UpdaterFixture, InstallControlNeedsAnAnimator) {
  Perso& p = place(5, 1);
  EXPECT_FALSE(updater.installControl(5, startFile(1), false));
  EXPECT_EQ(p.control, nullptr);
  p.animator = std::make_unique<CharacterAnimator>(nullptr);
  // Set before installing, because the new control is expected to take the setting over.
  updater.exactFrameEnd = true;
  updater.installControl(5, startFile(2), false);
  ASSERT_NE(p.control, nullptr);
  // The addresses are compared, not the values: the control works on the updater's own counters
  // instead of copies.
  EXPECT_EQ(p.control->pollCounter, &updater.pollCounter);
  EXPECT_EQ(p.control->restartCounter, &updater.globals.restartCounter);
  EXPECT_TRUE(p.control->exactFrameEnd);
  EXPECT_EQ(p.ctlFile->groups.size(), 2u);
}

TEST_F(UpdaterFixture, AFailingStepIsReportedOnce) {
  Perso& p = place(6, 1);
  giveControl(p);  // an empty file: the step fails
  // The failure recurs in each tick without stopping the updater. The player-facing message list
  // gets one entry, while the occurrence count reaches 3.
  for (int i = 0; i < 3; ++i) updater.update();
  EXPECT_EQ(host.messages.entries(), std::vector<std::string>{CharacterUpdater::kStepFailed});
  EXPECT_EQ(updater.reported.occurrences(CharacterUpdater::kStepFailed), 3u);
}

}  // namespace
}  // namespace zalvern::game

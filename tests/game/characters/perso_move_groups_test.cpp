/*
 * Checks how a character's move groups are started by id and what the game wraps around them:
 * dialogues that take control and give it back, camera requests, scripted groups whose end is
 * awaited, the pending scene change and the default action. Most tests give a character a small
 * control file through giveControl, call one function, and read the group now current together
 * with the globals and the host's recorded calls. FlushInputBuffers and restorePersoAfterDialogue
 * form a pair, the first storing what the second gives back. The pendingGroup global links the
 * later tests: a scripted group sets it, the default action can set it to -1, and the scene change
 * acts on -1.
 */
#include "game/characters/perso_move_groups.h"

#include <gtest/gtest.h>

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "tests/game/characters/control_fixture.h"
#include "tests/game/characters/recording_character_host.h"

namespace zalvern::game {
namespace {

// Groups with ids 10, 100 and 400 at indices 0, 1 and 2.
std::shared_ptr<formats::CtlFile> dialogueFile() {
  auto file = entryGroups(3);
  // The ids differ from the indices on purpose, so a test can tell which of the two a function
  // uses. Starting a dialogue selects id 400 and ending it selects id 100, so both must exist
  // here.
  file->groups[0].id = 10;
  file->groups[1].id = 100;
  file->groups[2].id = 400;
  return file;
}

TEST(PersoMoveGroupsTest, StartsAGroupByItsId) {
  Perso p;
  // A character without a control is refused with false, so callers need not check for one first.
  EXPECT_FALSE(startPersoMoveGroup(p, 100));
  giveControl(p, dialogueFile());
  EXPECT_FALSE(startPersoMoveGroup(p, 7));
  // An unknown id leaves the cursor untouched, here still at its empty value of -1.
  EXPECT_EQ(p.control->current.group, -1);
  EXPECT_TRUE(startPersoMoveGroup(p, 400));
  EXPECT_EQ(p.control->current.group, 2);
  // Modes 2, 3 and 15 count as busy and keep the cursor at -1; mode 1 lets group 100 start, which
  // is index 1.
  for (int mode : {2, 3, 15, 1}) {
    p.controlMode = mode;
    p.control->current = {};
    startMoveGroupUnlessBusy(p, 100);
    EXPECT_EQ(p.control->current.group, mode == 1 ? 1 : -1) << mode;
  }
}

TEST(PersoMoveGroupsTest, DialogueTakesTheCharacterAndGivesItBack) {
  struct Case {
    int mode;
    int modeDuring, savedDuring;
    int modeAfter, savedAfter;
    bool suspendedDuring;
  };
  // Mode 4 is the one case whose control is suspended during the dialogue. Mode 9 goes to 17
  // instead of 16 and leaves the saved mode alone until the end, when it becomes 1.
  Case const cases[] = {
      // From the script state machine (a screen): 17, and back to the
      // screen's mode for the host to end the screen.
      {1, 16, 1, 1, 1, false},   {4, 16, 4, 4, 4, true},    {9, 17, 0, 9, 1, false},
      {10, 16, 10, 10, 10, false}, {11, 16, 11, 11, 11, false}, {12, 16, 12, 12, 12, false},
      {13, 16, 13, 13, 13, false}, {14, 16, 14, 14, 14, false}, {15, 16, 15, 15, 15, false},
      // A dialogue mode with no dialogue holding the character is no mode to
      // go back to: the character walks after the dialogue.
      {16, 16, 1, 1, 1, false}, {17, 16, 1, 1, 1, false},
  };
  for (Case const& c : cases) {
    Perso p;
    RecordingCharacterHost host;
    CharacterGlobals globals;
    giveControl(p, dialogueFile());
    p.controlMode = c.mode;
    // Starting from 0 shows whether the saved mode is written: it stays 0 in the mode 9 case and
    // changes in all the others.
    p.savedControlMode = 0;
    p.control->flags |= CharacterControl::kInputHeld;
    FlushInputBuffers(p, host, globals);
    EXPECT_EQ(p.controlMode, c.modeDuring) << c.mode;
    EXPECT_EQ(p.savedControlMode, c.savedDuring) << c.mode;
    // The held-input flag set on the control above is carried into the globals when the dialogue
    // starts.
    EXPECT_EQ(globals.heldInput, 1) << c.mode;
    EXPECT_EQ(globals.restartCounter, 1u) << c.mode;
    EXPECT_EQ(p.control->current.group, 2) << c.mode;
    EXPECT_EQ((p.control->flags & CharacterControl::kSuspended) != 0, c.suspendedDuring) << c.mode;
    EXPECT_EQ(host.missingCalls["FlushInputBuffers"], 1u);
    EXPECT_EQ(host.missingCalls["g_nMusicVolumeTarget = 10"], 1u);

    // Clears the group that the start of the dialogue chose, so the group found below must come
    // from the restore.
    p.control->current = {};
    restorePersoAfterDialogue(p, host, globals);
    EXPECT_EQ(p.controlMode, c.modeAfter) << c.mode;
    EXPECT_EQ(p.savedControlMode, c.savedAfter) << c.mode;
    EXPECT_EQ(p.control->current.group, 1) << c.mode;
    EXPECT_EQ(p.control->flags & CharacterControl::kSuspended, 0u) << c.mode;
    // Ending a dialogue that began in mode 9 asks the host for one object tick; the other modes
    // must make no call.
    bool const tick = c.mode == 9;
    EXPECT_EQ(host.calls, tick ? std::vector<std::string>{"DispatchObjectTick"} : std::vector<std::string>{}) << c.mode;
  }
}

// One dialogue runs at a time: a dialogue started while one holds the
// character takes its place, and its end gives back the mode from before
// the first. A dialogue started from a screen gives the character back to
// that screen, whose end the host is asked for.
TEST(PersoMoveGroupsTest, ADialogueOverADialogueOrAScreenGivesBackWhatTheFirstTook) {
  Perso p;
  RecordingCharacterHost host;
  CharacterGlobals globals;
  giveControl(p, dialogueFile());
  p.controlMode = Perso::kModeControlFile;
  FlushInputBuffers(p, host, globals);
  // The second dialogue must not add a take of its own: that would record the dialogue mode, and
  // the restore would then return the character to a dialogue that is over.
  FlushInputBuffers(p, host, globals);
  EXPECT_EQ(p.controlMode, Perso::kModeDialogue);
  EXPECT_EQ(p.takes.entries().size(), 1u);
  restorePersoAfterDialogue(p, host, globals);
  EXPECT_EQ(p.controlMode, Perso::kModeControlFile);
  EXPECT_TRUE(p.takes.empty());

  // The take has to come before the mode changes, because it records the mode the character has at
  // that moment, kModeControlFile.
  takeControl(p, TakeKind::screen);
  p.controlMode = Perso::kModeScriptMachine;
  FlushInputBuffers(p, host, globals);
  EXPECT_EQ(p.controlMode, Perso::kModeDialogueMenu);
  restorePersoAfterDialogue(p, host, globals);
  EXPECT_EQ(p.controlMode, Perso::kModeScriptMachine) << "back to the screen";
  EXPECT_EQ(host.calls, std::vector<std::string>{"DispatchObjectTick"});
  // The restore removed the dialogue's take and left the screen's, which is still needed when the
  // screen ends.
  ASSERT_EQ(p.takes.entries().size(), 1u);
  EXPECT_EQ(p.takes.entries()[0].taken.mode, Perso::kModeControlFile) << "what the screen's end gives back";
}

TEST(PersoMoveGroupsTest, CameraRequestByKindAndCondition) {
  struct Case {
    int16_t kind;
    bool flag;
    int cameraMode, cameraState;
    bool sent;
    float speed;
    int smooth;
  };
  // Kind 0 is sent from camera mode 19 but not from 18, kind 16 from 18 but not 17, kind 19 from
  // 18 but not 19. Kind 18 depends on the camera state, and its flag chooses between speeds 60 and
  // 30. Kind 7 has no numbers of its own and takes the updater's.
  Case const cases[] = {
      {0, false, 19, 0, true, 90.0f, 1},  {0, false, 18, 0, false, 0, 0},   {16, false, 18, 0, true, 30.0f, 0},
      {16, false, 17, 0, false, 0, 0},    {18, true, 5, 0, true, 60.0f, 0},  {18, false, 5, 0, true, 30.0f, 1},
      {18, true, 5, 1, false, 0, 0},      {19, false, 18, 0, true, 60.0f, 1}, {19, false, 19, 0, false, 0, 0},
      {7, false, 2, 3, true, 12.0f, 5},
  };
  for (Case const& c : cases) {
    PersoSystem persos;
    RecordingCharacterHost host;
    CharacterUpdater updater(persos, host);
    // The values 12 and 5 appear in no other case, so finding them for kind 7 proves where they
    // were read.
    updater.characterCamera.speed = 12.0f;
    updater.characterCamera.smooth = 5;
    host.cameraMode = c.cameraMode;
    host.cameraState = c.cameraState;
    // Slot 3 instead of 0 shows that the request names the slot of the character passed in and not
    // a default.
    Perso& p = *persos.perso(3);
    requestCharacterCamera(persos, host, updater, p, c.kind, c.flag);
    ASSERT_EQ(host.requests.size(), c.sent ? 1u : 0u) << c.kind << " " << c.cameraMode;
    if (!c.sent) continue;
    CameraRequest const& r = host.requests[0];
    EXPECT_EQ(r.mode, c.kind);
    EXPECT_EQ(r.targetSlot, 3);
    EXPECT_EQ(r.eyeSlot, 3);
    EXPECT_EQ(r.targetSlot2, -1);
    EXPECT_FLOAT_EQ(r.travelTime, c.speed) << c.kind;
    EXPECT_EQ(r.travelKind, 1) << "enabled: the smooth curve, whatever smooth says " << c.kind;
    EXPECT_EQ(r.freezePrevious, c.smooth) << "smooth: the camera left stands still " << c.kind;
    EXPECT_EQ(r.eventId, -1) << c.kind;
    EXPECT_EQ(r.sceneEntry, -1) << "target: no scene entry to keep shown " << c.kind;
    bool const suspended = !host.calls.empty() && host.calls.back() == "SuspendCameraUpdate";
    // When the camera is in mode 19, a sent request must also end with the host suspending the
    // camera update.
    EXPECT_EQ(suspended, c.cameraMode == 19) << c.kind;
  }
  // Nothing for the player's shooting mode.
  PersoSystem persos;
  RecordingCharacterHost host;
  CharacterUpdater updater(persos, host);
  persos.perso(0)->controlMode = Perso::kModeNoHudStats;
  requestCharacterCamera(persos, host, updater, *persos.perso(0), 18, false);
  EXPECT_TRUE(host.requests.empty());
}

TEST(PersoMoveGroupsTest, ScriptedMoveGroupRecordsWhatWaitsForItsEnd) {
  PersoSystem persos;
  RecordingCharacterHost host;
  CharacterUpdater updater(persos, host);
  Perso& p = *persos.perso(0);
  giveControl(p, dialogueFile());
  p.velocity = {1, 2, 3};
  // The fall state, velocity and first angle are set so that their clearing shows; the scripted
  // group has to start from rest.
  p.angles = {30.0f, 90.0f, 0.0f};
  p.fallState = 3;
  int suppression = 1;
  startScriptedMoveGroup(p, updater, suppression, 100, vm::TagContextRef{7, 1});
  // The pending value is 2 although the group started is at index 1, so it must not be read as the
  // index of the current group.
  EXPECT_EQ(updater.globals.pendingGroup, 2);
  EXPECT_EQ(updater.globals.pendingVariable, (vm::TagContextRef{7, 1}));
  EXPECT_EQ(p.control->current.group, 1);
  EXPECT_EQ(p.velocity, (math::Vec3{}));
  EXPECT_EQ(p.angles[0], 0.0f);
  EXPECT_EQ(p.fallState, 0);
  EXPECT_EQ(suppression, 0);
  // No group has id 55: nothing is left to wait for, so pendingGroup is 0, yet the new variable
  // still replaces the old one.
  startScriptedMoveGroup(p, updater, suppression, 55, vm::TagContextRef{8, 1});
  EXPECT_EQ(updater.globals.pendingGroup, 0);
  EXPECT_EQ(updater.globals.pendingVariable, (vm::TagContextRef{8, 1}));
  p.control->current = {};
  // With an empty variable the group starts all the same, but pendingGroup stays 0 because nobody
  // waits for its end.
  startScriptedMoveGroup(p, updater, suppression, 10, vm::TagContextRef{});
  EXPECT_EQ(updater.globals.pendingGroup, 0);
  EXPECT_EQ(p.control->current.group, 0);
}

TEST(PersoMoveGroupsTest, PendingSceneChangeArmsThenActs) {
  PersoSystem persos;
  RecordingCharacterHost host;
  CharacterGlobals globals;
  // Without a controlled character nothing happens.
  persos.applyPendingSceneChange(host, globals, false);
  EXPECT_EQ(globals.worldShown, 1);
  Perso& p = *persos.perso(0);
  p.state = Perso::kLoaded;
  persos.activate(0);
  auto file = entryGroups(1);
  file->groups[0].id = 150;
  giveControl(p, file);
  p.controlMode = Perso::kModeControlFile;
  p.carriedObject = 4;
  globals.pendingGroup = 5;  // a group still runs: nothing
  persos.applyPendingSceneChange(host, globals, false);
  EXPECT_EQ(globals.worldShown, 1);
  // -1 lets the change go ahead: the world is hidden, the group with id 150 starts and a message
  // is shown.
  globals.pendingGroup = -1;
  persos.applyPendingSceneChange(host, globals, false);  // acts
  EXPECT_EQ(globals.worldShown, 0);
  EXPECT_EQ(p.control->current.group, 0);
  EXPECT_EQ(host.missingCalls["DisplayTextMessage"], 1u);
  // With the world already hidden, the call shows it again and sets pendingGroup to 0. The test
  // must therefore write -1 once more before the next call can act.
  persos.applyPendingSceneChange(host, globals, true);  // arms again
  EXPECT_EQ(globals.worldShown, 1);
  EXPECT_EQ(globals.pendingGroup, 0);
  globals.pendingGroup = -1;
  p.control->current = {};
  persos.applyPendingSceneChange(host, globals, true);  // silent
  // The count is still 1 from the first change: passing true as the last argument starts the group
  // without the message.
  EXPECT_EQ(host.missingCalls["DisplayTextMessage"], 1u);
  EXPECT_EQ(p.control->current.group, 0);
  // The player's shooting mode is left alone.
  p.controlMode = Perso::kModeNoHudStats;
  persos.applyPendingSceneChange(host, globals, true);
  // An ordinary call at this point would bring worldShown back to 1, as the arming call above did,
  // so 0 shows that nothing ran.
  EXPECT_EQ(globals.worldShown, 0);
}

TEST(PersoMoveGroupsTest, DefaultAction) {
  // Lets the test switch the scenario on and off while the rest of the host keeps recording.
  struct ScenarioHost : RecordingCharacterHost {
    bool CheckScenarioActive() override { return active; }
    bool active = false;
  };
  PersoSystem persos;
  ScenarioHost host;
  CharacterGlobals globals;
  Perso& player = *persos.perso(0);
  player.state = Perso::kLoaded;
  persos.activate(0);
  Perso& other = *persos.perso(1);
  auto file = entryGroups(1);
  file->groups[0].id = 45;
  giveControl(other, file);
  other.controlMode = Perso::kModeControlFile;

  host.active = true;
  // An active scenario refuses the action. The single host call found below shows that the refused
  // attempt made none.
  EXPECT_FALSE(persos.runDefaultAction(host, globals, other));
  host.active = false;
  EXPECT_TRUE(persos.runDefaultAction(host, globals, other));
  EXPECT_EQ(other.control->current.group, 0);
  EXPECT_EQ(host.calls, std::vector<std::string>{"AddZoneToScene 26"});

  player.carriedObject = 2;
  globals.pendingGroup = 3;
  player.controlMode = Perso::kModeNoHudStats;
  // For the active character the action returns true in both modes, but the shooting mode keeps
  // pendingGroup at 3, while the control file mode sets it to -1, the value
  // applyPendingSceneChange acts on.
  EXPECT_TRUE(persos.runDefaultAction(host, globals, player));
  EXPECT_EQ(globals.pendingGroup, 3);
  player.controlMode = Perso::kModeControlFile;
  EXPECT_TRUE(persos.runDefaultAction(host, globals, player));
  EXPECT_EQ(globals.pendingGroup, -1);
}

}  // namespace
}  // namespace zalvern::game

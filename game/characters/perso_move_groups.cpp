#include "game/characters/perso_move_groups.h"

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/control_takes.h"
#include "game/characters/perso_system.h"
#include "math/rotation.h"

namespace zalvern::game {

namespace {

constexpr int kDialogueStartGroup = 400;
constexpr int kDialogueEndGroup = 100;

int groupIndex(Perso const& perso, int groupId) {
  if (!perso.ctlFile || groupId < 0) return -1;
  formats::CtlFile::Group const* g = perso.ctlFile->findGroup(static_cast<uint32_t>(groupId));
  return g == nullptr ? -1 : static_cast<int>(g - perso.ctlFile->groups.data());
}

// Whether the character's graph plays the dialogue's listening group.
bool listening(Perso const& perso) {
  return perso.control && perso.control->current.group >= 0 &&
         perso.control->current.group == groupIndex(perso, kDialogueStartGroup);
}

}  // namespace

bool startPersoMoveGroup(Perso& perso, int groupId) {
  if (!perso.control) return false;
  int const index = groupIndex(perso, groupId);
  if (index < 0) return false;
  perso.control->startMoveGroup(index);
  return true;
}

void startMoveGroupUnlessBusy(Perso& perso, int groupId) {
  int const mode = perso.controlMode;
  if (mode == Perso::kModeDuelCamera || mode == Perso::kModeNoHudStats || mode == Perso::kModeShooting) return;
  startPersoMoveGroup(perso, groupId);
}

void FlushInputBuffers(Perso& perso, CharacterHost& host, CharacterGlobals& globals) {
  host.setMusicVolumeTarget(10);
  host.countMissing("FlushInputBuffers");
  globals.restartCounter += 1;
  // A dialogue that starts while another holds the character takes that
  // one's place: there is one dialogue at a time, and its end gives back
  // what the first took.
  bool const takesOver = perso.takes.top() == TakeKind::dialogue;
  TakenControl taken = currentControl(perso, TakeKind::dialogue);
  // A dialogue mode is no mode to go back to outside a dialogue.
  if (!takesOver && ControlTakes::holdingMode(TakeKind::dialogue, taken.mode)) taken.mode = Perso::kModeControlFile;
  if (perso.control) {
    globals.heldInput = (perso.control->flags & CharacterControl::kInputHeld) != 0 ? 1 : 0;
    perso.control->setInputHeld(false);
  }
  startPersoMoveGroup(perso, kDialogueStartGroup);
  if (!takesOver) perso.takes.push(TakeKind::dialogue, taken);
  if (perso.controlMode == Perso::kModeScriptMachine) {
    perso.controlMode = Perso::kModeDialogueMenu;
  } else if (!takesOver) {
    perso.savedControlMode = taken.mode;
    perso.controlMode = Perso::kModeDialogue;
  }
  if (taken.mode == Perso::kModeScripted && perso.control) perso.control->flags |= CharacterControl::kSuspended;
}

void restorePersoAfterDialogue(Perso& perso, CharacterHost& host, CharacterGlobals& globals) {
  host.setMusicVolumeTarget(0);
  // One dialogue runs at a time: its end ends every dialogue take.
  perso.takes.endEarlier(TakeKind::dialogue);
  GivenBack const given = giveBackControl(perso, TakeKind::dialogue);
  // Something the dialogue started still holds the character: it gives back
  // what the dialogue took when it ends. The graph leaves the dialogue's
  // listening group, unless that take put its own graph in (a duel's).
  if (given.where == GivenBack::kUnder) {
    if (listening(perso)) startPersoMoveGroup(perso, kDialogueEndGroup);
    return;
  }
  startPersoMoveGroup(perso, kDialogueEndGroup);
  bool fromScreen = false;
  switch (given.where) {
    case GivenBack::kNested:
      // Back to the screen the dialogue came from: the host ends it, and
      // the screen's end gives back what it took.
      fromScreen = given.below == TakeKind::screen && given.taken.mode == Perso::kModeScriptMachine;
      break;
    case GivenBack::kOutermost: {
      TakenControl taken = given.taken;
      if (!given.stillHeld) taken.mode = perso.controlMode;
      restoreControl(perso, taken);
      fromScreen = given.stillHeld && given.taken.mode == Perso::kModeScriptMachine;
      break;
    }
    default:
      // No take: as the dialogue found the character.
      if (globals.heldInput != 0 && perso.control) perso.control->setInputHeld(true);
      if (perso.controlMode == Perso::kModeDialogueMenu) {
        fromScreen = true;
        perso.controlMode = Perso::kModeScriptMachine;
      } else if (ControlTakes::holdingMode(TakeKind::dialogue, perso.controlMode)) {
        perso.controlMode = ControlTakes::holdingMode(TakeKind::dialogue, perso.savedControlMode)
                                ? Perso::kModeControlFile
                                : perso.savedControlMode;
      }
      if (perso.control) perso.control->flags &= ~static_cast<uint32_t>(CharacterControl::kSuspended);
      break;
  }
  if (fromScreen) {
    perso.savedControlMode = Perso::kModeControlFile;
    host.DispatchObjectTick();
  }
}

void startScriptedMoveGroup(Perso& perso, CharacterUpdater& updater, int& fallSuppression, int groupId,
                            vm::TagContextRef variable) {
  int const index = groupIndex(perso, groupId);
  if (!variable.empty()) {
    updater.globals.pendingVariable = variable;
    updater.globals.pendingGroup = index + 1;
  }
  if (index >= 0 && perso.control) perso.control->startMoveGroup(index);
  perso.fallDrop = 0.0f;
  perso.angles[0] = 0.0f;
  perso.velocity = {};
  perso.fallState = 0;
  perso.fallHeight = 0.0f;
  fallSuppression = 0;
  perso.rotation = math::eulerDegreesToMatrix(perso.angles[0], perso.angles[1], perso.angles[2]);
}

void requestCharacterCamera(PersoSystem& persos, CharacterHost& host, CharacterUpdater& updater, Perso& perso,
                            int16_t kind, bool flag) {
  if (perso.controlMode == Perso::kModeNoHudStats) return;
  CharacterCameraRequest& r = updater.characterCamera;
  switch (kind) {
    case 0:
      if (host.GetCameraMode() != 19) return;
      r.speed = 90.0f;
      r.smooth = 1;
      break;
    case 16:
      if (host.GetCameraMode() != 18) return;
      r.speed = 30.0f;
      r.smooth = 0;
      break;
    case 18:
      if (host.getCameraState() != 0) return;
      r.speed = flag ? 60.0f : 30.0f;
      r.smooth = flag ? 0 : 1;
      break;
    case 19:
      if (host.GetCameraMode() != 18) return;
      r.speed = 60.0f;
      r.smooth = 1;
      break;
    default: break;
  }
  int const slot = persos.slotOf(perso);
  r.enabled = 1;
  r.target = -1;
  r.mode = kind;
  r.subject = slot;
  r.secondSubject = slot;
  updater.sendCameraRequest();
  if (host.GetCameraMode() == 19) host.SuspendCameraUpdate();
}

}  // namespace zalvern::game

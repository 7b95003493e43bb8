#include "game/characters/perso_move_groups.h"

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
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
  if (perso.control) {
    globals.heldInput = (perso.control->flags & CharacterControl::kInputHeld) != 0 ? 1 : 0;
    perso.control->setInputHeld(false);
  }
  startPersoMoveGroup(perso, kDialogueStartGroup);
  if (perso.controlMode == Perso::kModeScriptMachine) {
    perso.controlMode = Perso::kModeDialogueMenu;
  } else {
    perso.savedControlMode = perso.controlMode;
    perso.controlMode = Perso::kModeDialogue;
  }
  if (perso.savedControlMode == Perso::kModeScripted && perso.control)
    perso.control->flags |= CharacterControl::kSuspended;
}

void restorePersoAfterDialogue(Perso& perso, CharacterHost& host, CharacterGlobals& globals) {
  host.setMusicVolumeTarget(0);
  startPersoMoveGroup(perso, kDialogueEndGroup);
  if (globals.heldInput != 0 && perso.control) perso.control->setInputHeld(true);
  if (perso.controlMode == Perso::kModeDialogueMenu) {
    perso.savedControlMode = Perso::kModeControlFile;
    host.DispatchObjectTick();
  } else {
    perso.controlMode = perso.savedControlMode;
  }
  if (perso.control) perso.control->flags &= ~static_cast<uint32_t>(CharacterControl::kSuspended);
}

void startScriptedMoveGroup(Perso& perso, CharacterUpdater& updater, int& fallSuppression, int groupId,
                            vm::TagContextRef waiting) {
  int const index = groupIndex(perso, groupId);
  if (!waiting.empty()) {
    updater.globals.waitingContext = waiting;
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

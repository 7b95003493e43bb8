/*
 * Advances the characters by one step. attach must supply the character system and host first;
 * update then goes through the slots, hands each active character to the work of its control mode,
 * runs the queued mode commands for the controlled one, rebuilds its rotation from the angles and
 * turns its head. Modes driven by a control file step the move graph, then resolve collisions and
 * physics. Camera changes are collected in one pending record that sendCameraRequest passes on and
 * clears.
 */
#include "game/characters/character_updater.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/mode_commands.h"
#include "game/characters/perso_move_groups.h"
#include "game/characters/perso_system.h"
#include "game/scenario/combat_services.h"
#include "math/rotation.h"

namespace zalvern::game {

namespace {

constexpr float kHeadPitchLimit = 40.0f;
constexpr float kHeadYawLimit = 70.0f;
constexpr float kHeadEasing = 0.125f;

bool inMode(int mode, std::initializer_list<int> modes) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// Turns an angle from 0 to 360 into one around zero, so that limits and easing work across the
// wrap: 350 becomes -10. wrappedDegrees undoes it. Both correct by a single turn at most.
float signedDegrees(float a) { return a >= 180.0f ? a - 360.0f : a; }
float wrappedDegrees(float a) { return a < 0.0f ? a + 360.0f : a; }

// Moves `current` toward `target` by a share of the difference without
// passing it.
float easeToward(float current, float target, float share) {
  float const next = current + (target - current) * share;
  return target >= current ? std::min(next, target) : std::max(next, target);
}

// headRotation must follow any change of headAngles, and the model takes it from
// applyHeadRotation, so both are done together here.
void rebuildHead(PersoSystem* persos, Perso& perso, int slot) {
  perso.headRotation = math::eulerDegreesToMatrix(perso.headAngles[0], perso.headAngles[1], perso.headAngles[2]);
  if (persos != nullptr) persos->applyHeadRotation(slot);
}

}  // namespace

// Keeps plain pointers to both objects, so they have to outlive their use here.
void CharacterUpdater::attach(PersoSystem& p, CharacterHost& host) {
  persos = &p;
  globals.host = &host;
}

void CharacterUpdater::resetForNewGame() {
  // Assigning through the base types resets just the play state; members the derived types add
  // keep their values.
  static_cast<CharacterGlobalsPlay&>(globals) = {};
  static_cast<CharacterUpdaterPlay&>(*this) = {};
  player.resetForNewGame();
}

CameraRequest CharacterCameraRequest::cameraRequest() const {
  // No entity, no second pair of slots, no event: the record's defaults.
  CameraRequest r;
  r.mode = mode;
  r.targetSlot = subject;
  r.eyeSlot = secondSubject;
  r.travelTime = speed;
  r.travelKind = enabled;
  r.freezePrevious = smooth;
  r.sceneEntry = target;
  return r;
}

void CharacterUpdater::sendCameraRequest() {
  globals.cameraRequest = characterCamera.cameraRequest();
  // The record is cleared before the host is called, so fields of this request do not leak into
  // the next and whatever the call sets in the record is kept.
  characterCamera = CharacterCameraRequest::cleared();
  if (globals.host != nullptr) globals.host->SetCameraMode(globals.cameraRequest);
}

// Uses the one slot both as target and as eye. smooth is not set here, so it goes out as the
// pending record holds it.
void CharacterUpdater::requestCamera(int16_t mode, int32_t slot, float speed) {
  characterCamera.mode = mode;
  characterCamera.subject = slot;
  characterCamera.secondSubject = slot;
  characterCamera.speed = speed;
  characterCamera.enabled = 1;
  characterCamera.target = -1;
  sendCameraRequest();
}

void CharacterUpdater::reportError(std::string_view message) {
  if (reported.report(message) && globals.host != nullptr) globals.host->reportError(std::string(message));
}

bool CharacterUpdater::installControl(int slot, std::shared_ptr<formats::CtlFile const> file, bool inputDriven) {
  Perso* p = persos != nullptr ? persos->perso(slot) : nullptr;
  if (p == nullptr || !p->animator || !file) return false;
  // The old control works on the current file, animator and control host, so it is destroyed
  // before the file and host are replaced.
  p->control.reset();
  p->ctlFile = std::move(file);
  p->controlSlot = slot;
  p->controlHost = std::make_unique<PersoControlHost>(*this, slot);
  p->animator->isControlled = persos->controlledSlot() == slot;
  p->animator->setOrientation(p->rotation);
  p->control = std::make_unique<CharacterControl>(*p->ctlFile, *p->animator, p->controlHost.get());
  // The counters are shared by address with this updater, which therefore has to outlive the
  // control and stay where it is.
  p->control->pollCounter = &pollCounter;
  p->control->restartCounter = &globals.restartCounter;
  p->control->exactFrameEnd = exactFrameEnd;
  // A failed start returns false but leaves the new control installed.
  return p->control->start(inputDriven);
}

void CharacterUpdater::orientAnimator(Perso& perso) {
  if (perso.animator) perso.animator->setOrientation(perso.useRotationOverride ? perso.rotationOverride : perso.rotation);
}

void CharacterUpdater::stepMoveGraph(Perso& perso, char const* message) {
  if (!perso.control) return;
  // The animator takes the current facing before the step, so the move runs in the direction the
  // character has now. A failed step is reported and the caller carries on.
  orientAnimator(perso);
  if (!perso.control->step()) reportError(message);
}

void CharacterUpdater::updateMoveGraph(Perso& perso) {
  CharacterHost& host = *globals.host;
  int const slot = persos->slotOf(perso);
  // A one-time request, cleared as it is taken. It reads the heading back out of the rotation
  // matrix and restarts the control file's start group.
  if (perso.reorientRequest != 0) {
    perso.reorientRequest = 0;
    math::Vec3 const f = math::vectorTimesMatrix({0.0f, 0.0f, -1.0f}, perso.rotation);
    // The heading from the forward vector: an unturned character faces (0, 0, -1), atan2 gives
    // -90, and adding 90 yields 0.
    perso.angles[1] = static_cast<float>(std::atan2(f[2], f[0]) * 180.0 / std::numbers::pi + 90.0);
    if (perso.control && perso.ctlFile) {
      perso.control->startMoveGroup(perso.ctlFile->startGroupIndex());
      if (inMode(perso.controlMode, {Perso::kModeDialogue, Perso::kModeDialogueMenu})) {
        startPersoMoveGroup(perso, 400);
      }
    }
  }
  stepMoveGraph(perso, kStepFailed);
  // Checked after the step, since the step may have changed the mode. Sliders take no collision
  // push, physics or zone update.
  if (perso.controlMode == Perso::kModeSlider || perso.controlMode == Perso::kModeSliderExit ||
      perso.savedControlMode == Perso::kModeSlider)
    return;
  std::array<float, 3> push{};
  if (physics != nullptr) {
    push = physics->resolveCollisions(perso);
  } else {
    std::array<int32_t, 3> raw{};
    host.ResolveCollisions(slot, raw);
    push = {static_cast<float>(raw[0]), static_cast<float>(raw[1]), static_cast<float>(raw[2])};
  }
  // In dialogue the push is worked out but not applied, so the character stays put. Otherwise
  // position and model move by the same amount and stay together.
  if (perso.controlMode != Perso::kModeDialogue) {
    for (size_t i = 0; i < 3; ++i) perso.position[i] += push[i];
    persos->translateModel(slot, {push[0], push[1], push[2]});
  }
  if (physics != nullptr) physics->applyCharacterPhysics(perso);
  else host.ApplyCharacterPhysics();
  // Comes last, so the zones are judged by the position after push and physics.
  host.updateCharacterZones(perso);
}

void CharacterUpdater::update() {
  if (persos == nullptr || globals.host == nullptr) return;
  CharacterHost& host = *globals.host;
  host.beginCharacterStep();
  // Read once, so a change of the controlled slot during the loop takes effect in the next step.
  // The HUD call after the loop asks again.
  int const controlledSlot = persos->controlledSlot();
  for (int slot = 0; slot < PersoSystem::kSlotCount; ++slot) {
    Perso& p = *persos->perso(slot);
    if (p.state == Perso::kFree) continue;
    // A loaded character is not stepped; apart from the speaking mode, its rotation, head and
    // commands are left alone.
    if (p.state == Perso::kLoaded) {
      if (p.controlMode == Perso::kModeSpeaking) host.ReinitCharacterSceneState(p, 0, 0);
      continue;
    }
    switch (p.controlMode) {
      case Perso::kModeControlFile:
      case 11:
      case 12:
      case Perso::kModeClimbing:
      case Perso::kModeSwimming: updateMoveGraph(p); break;
      case Perso::kModeDuelCamera: host.UpdateDuelAI(p); break;
      case Perso::kModeNoHudStats:
      case Perso::kModeShooting: host.UpdatePlayerCharacter(p); break;
      case Perso::kModeScripted: host.RunCharacterScriptState(p); break;
      case Perso::kModeSpeaking: host.ReinitCharacterSceneState(p, 0, 0); break;
      case Perso::kModeSliderEnter:
      case Perso::kModeSliderExit: stepMoveGraph(p, kStepFailed); break;
      case Perso::kModeScriptMachine: host.UpdateScriptStateMachine(p, 0); break;
      case Perso::kModeCutscene: host.UpdateCutsceneSequence(p); break;
      // Runs the script state machine first and then shares the dialogue step below, which leaves
      // out collisions and physics.
      case Perso::kModeDialogueMenu:
        host.UpdateScriptStateMachine(p, 0);
        [[fallthrough]];
      case Perso::kModeDialogue:
        stepMoveGraph(p, kDialogueStepFailed);
        host.updateCharacterZones(p);
        break;
      default: break;
    }
    bool const controlled = slot == controlledSlot;
    if ((controlled || slot == duelOpponent) &&
        !inMode(p.controlMode, {Perso::kModeScripted, Perso::kModeSpeaking, Perso::kModeScriptMachine,
                                Perso::kModeCutscene, Perso::kModeDialogue, Perso::kModeDialogueMenu}))
      host.UpdateChildVoices(p);
    if (controlled) {
      p.flags &= ~1u;
      runModeCommands(p);
    }
    // The angles are the source: both the mode's work and the commands may change them, so the
    // matrix is built after both, and a rotation written earlier in the step is lost.
    p.rotation = math::eulerDegreesToMatrix(p.angles[0], p.angles[1], p.angles[2]);
    if (p.controlMode == Perso::kModeDialogue || p.controlMode == Perso::kModeDialogueMenu) updateTextMenu();
    updateHead(p, slot, controlled);
    host.afterCharacterStep();
  }
  if (Perso* c = persos->controlled()) host.updatePlayerHud(*c, 0, 0);
  // The menu keys are the step's own, spent once the characters ran: the menu
  // mode commands give them again each step their input lasts, so one key
  // press answers one menu.
  globals.menuKeys = 0;
}

void CharacterUpdater::runModeCommands(Perso& perso) {
  ModeCommandContext context{*persos, *globals.host, *this, player, modeState};
  // Commands may register further commands while the list runs.
  for (size_t i = 0; i < registry.commands.size(); ++i) {
    // The index is copied because a command that registers another may make the list reallocate.
    int const index = registry.commands[i];
    if (commandTrace) commandTrace(index, true, perso);
    executeModeCommand(index, context, perso);
    if (commandTrace) commandTrace(index, false, perso);
  }
  registry.commands.clear();
}

// Queues the command behind those already waiting and runs the whole list at once for this
// character.
void CharacterUpdater::runModeCommand(int index, Perso& perso) {
  if (persos == nullptr || globals.host == nullptr) return;
  registry.commands.push_back(index);
  runModeCommands(perso);
}

// Works for states 0 to 8 while not suspended. States 2, 7 and 8 share kind 2 and also take bits
// 0xC of the input: menuKeys 0x10 with input 0x5 gives 0x14. States 4 and 5 take the menu keys
// alone, the others no keys.
void CharacterUpdater::updateTextMenu() {
  if (globals.textMenuSuspended != 0 || globals.textMenuState > 8 || globals.textMenuState < 0) return;
  int kind = globals.textMenuState;
  int keys = 0;
  switch (globals.textMenuState) {
    case 4:
    case 5: keys = static_cast<int>(globals.menuKeys); break;
    case 2:
    case 7:
    case 8:
      kind = 2;
      keys = static_cast<int>(globals.menuKeys | (globals.inputMask & 0xC));
      break;
    default: break;
  }
  globals.host->UpdateTextMenu(kind, keys, 0);
}

// Turns the head an eighth of the remaining angle per unit of dt, within the limits. From 0 toward
// a pitch of 90 the target is cut to 40 and the first step at dt 1 is 5; toward -10 it is stored
// as 358.75.
void CharacterUpdater::easeHead(Perso& p, int slot, float targetPitch, float targetYaw) {
  float const share = kHeadEasing * globals.dt;
  float const a = std::clamp(signedDegrees(targetPitch), -kHeadPitchLimit, kHeadPitchLimit);
  float const b = std::clamp(signedDegrees(targetYaw), -kHeadYawLimit, kHeadYawLimit);
  p.headAngles[0] = wrappedDegrees(easeToward(signedDegrees(p.headAngles[0]), a, share));
  p.headAngles[1] = wrappedDegrees(easeToward(signedDegrees(p.headAngles[1]), b, share));
  rebuildHead(persos, p, slot);
}

// Gives the turn from the frame's forward direction to the target. In an unturned frame a target
// straight along -Z gives 0 and 0, one along +X a yaw of 90.
std::array<float, 2> CharacterUpdater::lookAtAngles(math::Mat3 const& frame, math::Vec3 const& own,
                                                    math::Vec3 const& target) {
  constexpr double kDegrees = 180.0 / std::numbers::pi;
  math::Vec3 const f = math::vectorTimesMatrix({0.0f, 0.0f, -1.0f}, frame);
  double const dx = static_cast<double>(target[0]) - own[0];
  double const dy = static_cast<double>(target[1]) - own[1];
  double const dz = static_cast<double>(target[2]) - own[2];
  double const pitch = -std::atan2(dy, std::hypot(dx, dz)) * kDegrees +
                       std::atan2(static_cast<double>(f[1]), std::hypot(f[0], f[2])) * kDegrees;
  double const yaw = 180.0 - (std::atan2(f[2], f[0]) * kDegrees + 90.0 + std::atan2(dx, dz) * kDegrees);
  return {static_cast<float>(pitch), static_cast<float>(yaw)};
}

void CharacterUpdater::updateHead(Perso& p, int slot, bool controlled) {
  CharacterHost& host = *globals.host;
  // Free looking comes first; without it and without a target, the head eases back to straight
  // ahead.
  if (inMode(p.controlMode, {Perso::kModeControlFile, Perso::kModeClimbing}) && p.lookAroundEnabled != 0) {
    updateLookAround(p, slot);
  } else if (p.lookAtTarget == -1) {
    easeHead(p, slot, 0.0f, 0.0f);
    // Camera mode 3 is the one updateLookAround asks for, so it is left here once the looking has
    // ended.
    if (controlled && host.GetCameraMode() == 3) {
      characterCamera.mode = 16;
      characterCamera.speed = 0.0f;
      characterCamera.enabled = 1;
      sendCameraRequest();
    }
  }
  PersoSystem::HeadFrames frames;
  // If the frames cannot be had, the head keeps its angles for this step.
  if (p.lookAtTarget != -1 && persos->headFrames(slot, p.lookAtTarget, frames)) {
    std::array<float, 2> const angles = lookAtAngles(frames.rotation, frames.position, frames.targetPosition);
    easeHead(p, slot, angles[0], angles[1]);
  }
}

// Turns the head directly from keys and mouse, without easing. The angles are made signed first so
// the limits hold: a stored 350 minus 6 becomes -16 and goes back as 344.
void CharacterUpdater::updateLookAround(Perso& p, int slot) {
  CharacterHost& host = *globals.host;
  float pitch = signedDegrees(p.headAngles[0]);
  float yaw = signedDegrees(p.headAngles[1]);
  float const s = globals.dt;
  float const d = 6.0f * s;
  uint32_t const keys = globals.inputMask;
  if ((keys & 0x4) != 0) pitch -= d;
  if ((keys & 0x8) != 0) pitch += d;
  if ((keys & 0x1) != 0) yaw += d;
  if ((keys & 0x2) != 0) yaw -= d;
  int32_t dx = 0;
  int32_t dy = 0;
  host.GetMouseDeltas(dx, dy);
  // The player's mouse sensitivities turn the head as well.
  yaw -= static_cast<float>(player.sensitivityX) * static_cast<float>(dx) * s * 0.01f;
  pitch -= static_cast<float>(player.sensitivityY) * static_cast<float>(dy) * s * 0.01f;
  p.headAngles[0] = wrappedDegrees(std::clamp(pitch, -kHeadPitchLimit, kHeadPitchLimit));
  p.headAngles[1] = wrappedDegrees(std::clamp(yaw, -kHeadYawLimit, kHeadYawLimit));
  rebuildHead(persos, p, slot);
  host.SetCameraFlag(128, (keys & 0xF) != 0 || dx != 0 || dy != 0);
  // Asks for the camera once; while mode 3 is on, the request is not repeated.
  if (slot == persos->controlledSlot() && host.GetCameraMode() != 3) {
    requestCamera(3, slot, 0.0f);
  }
  // The permission lasts one step and has to be given again for the looking to go on.
  p.lookAroundEnabled = 0;
}

}  // namespace zalvern::game

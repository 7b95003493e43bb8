/*
 * Answers what the character code asks of the rest of the game. Many calls go to an optional
 * handler or a wired system such as the camera or the HUD, and fall back on the CharacterHost base
 * when it is not set. Others keep state here: input is drained from queues one entry per call, and
 * zone scripts and mode commands asked for while frozen wait in two lists until startHeld runs
 * them. A screen takes the player's control in openI2dScreen, moves through scriptedScreenState,
 * and gives the control back through restoreAfterScreen when it closes.
 */
#include "game/loop/game_character_host.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "game/characters/character_control.h"
#include "game/characters/character_updater.h"
#include "game/characters/control_takes.h"
#include "game/characters/hud.h"
#include "game/characters/mode_commands.h"
#include "game/characters/perso_system.h"
#include "game/scenario/combat_services.h"
#include "game/scenario/scenario_engine.h"
#include "game/scenario/scenario_zones.h"
#include "game/scenario/scene_slot_services.h"
#include "game/scene/dialogue_system.h"

namespace zalvern::game {

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kSneakScreen = 9;
constexpr int kBitmapSlotScreen = 7;
constexpr uint32_t kCameraSuspended = 0x2;

// Keeps the order of first requests and drops a repeat, so a request made each step of a freeze is
// held once. The linear search suits short lists.
template <typename T>
void appendOnce(std::vector<T>& list, T const& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}
}  // namespace

// Null without an updater, so callers test it before they touch the globals.
CharacterGlobals* GameCharacterHost::globals() const {
  return characterUpdater != nullptr ? &characterUpdater->globals : nullptr;
}

Perso* GameCharacterHost::controlledPerso() const { return persos != nullptr ? persos->controlled() : nullptr; }

// Takes one mask per call. On an empty queue the last mask repeats, so a key held down stays down
// between refills.
uint32_t GameCharacterHost::nextInputMask() {
  if (!queues.masks.empty()) {
    lastInputMask = queues.masks.front();
    queues.masks.pop_front();
  }
  // The keys that closed a screen do nothing more while they stay down.
  CharacterGlobals const* g = globals();
  // The stored mask stays unfiltered: with lastInputMask 0x14 and spentKeys 0x10 the caller gets
  // 0x04, and 0x10 shows again once spentKeys lets go of it.
  return g != nullptr ? lastInputMask & ~g->spentKeys : lastInputMask;
}

// Unlike the key masks, a mouse move is not repeated: an empty queue gives 0, 0, since the same
// move counted twice would turn too far.
void GameCharacterHost::GetMouseDeltas(int32_t& dx, int32_t& dy) {
  dx = 0;
  dy = 0;
  if (queues.mouse.empty()) return;
  dx = queues.mouse.front().first;
  dy = queues.mouse.front().second;
  queues.mouse.pop_front();
}

void GameCharacterHost::DispatchObjectTick() {
  if (dispatchObjectTickHandler) dispatchObjectTickHandler();
  else CharacterHost::DispatchObjectTick();
}

int GameCharacterHost::GetCameraMode() {
  return camera != nullptr ? camera->currentMode() : CharacterHost::GetCameraMode();
}

int GameCharacterHost::getCameraState() { return camera != nullptr ? camera->currentEyeKind() : 0; }

std::array<float, 3> GameCharacterHost::getCameraTarget() {
  return camera != nullptr ? camera->targetOffset() : std::array<float, 3>{};
}

void GameCharacterHost::setCameraTarget(std::array<float, 3> const& target) {
  if (camera != nullptr) camera->setTargetOffset(target);
}

void GameCharacterHost::SetCameraMode(CameraRequest& request) {
  if (camera == nullptr) {
    CharacterHost::SetCameraMode(request);
    return;
  }
  camera->SetCameraMode(request);
  // The globals' own request record is used once.
  CharacterGlobals* g = globals();
  // Compared by address, so a request the caller built itself is left as it is. The clear comes
  // after the camera call, which is given this same record by reference.
  if (g != nullptr && &request == &g->cameraRequest) g->cameraRequest = CameraRequest::cleared();
}

void GameCharacterHost::SetScreenFadeMode(int mode) {
  if (setScreenFadeModeHandler) setScreenFadeModeHandler(mode);
  else CharacterHost::SetScreenFadeMode(mode);
}

bool GameCharacterHost::isSliderSelected() { return isSliderSelectedHandler ? isSliderSelectedHandler() : false; }

void GameCharacterHost::BindInstanceAnimationTrack(bool bind, float time) {
  if (bindInstanceAnimationTrackHandler) bindInstanceAnimationTrackHandler(bind, time);
}

// Drives the two input flags in opposite directions: hidden sets held and clears enabled, and not
// hidden does the reverse. A character without a control is left alone.
void GameCharacterHost::SetPersoVisibility(Perso& perso, bool hidden) {
  if (!perso.control) return;
  perso.control->setInputHeld(hidden);
  perso.control->setInputEnabled(!hidden);
}

void GameCharacterHost::SuspendCameraUpdate() {
  if (camera != nullptr) camera->setFlags(kCameraSuspended, true);
  else CharacterHost::SuspendCameraUpdate();
}

void GameCharacterHost::SetCameraFlag(uint32_t flag, bool on) {
  if (camera != nullptr) camera->setFlags(flag, on);
  else CharacterHost::SetCameraFlag(flag, on);
}

void GameCharacterHost::UpdateHudGaugesOnStatChange(int stat, int newValue, int oldValue) {
  if (hud != nullptr) hud->onStatChange(stat, newValue, oldValue);
  else CharacterHost::UpdateHudGaugesOnStatChange(stat, newValue, oldValue);
}

void GameCharacterHost::AddZoneToScene(int kind) { AddZoneToScene(kind, 0); }

// The start is immediate unless the game is frozen. Kind and parameter are compared together, so
// (3, 0) and (3, 1) are both held while a second (3, 0) is dropped.
void GameCharacterHost::AddZoneToScene(int kind, int parameter) {
  if (sceneSlots == nullptr) {
    CharacterHost::AddZoneToScene(kind);
    return;
  }
  if (frozen) {
    appendOnce(heldZoneScripts_, std::pair{kind, parameter});
    return;
  }
  startZoneScript(kind, parameter);
}

// To be called once frozen is cleared; before that it returns and the lists stay. Zone scripts
// start first, then the mode commands, each list in the order of its requests.
void GameCharacterHost::startHeld() {
  if (frozen) return;
  if (sceneSlots != nullptr) {
    // The exchange empties the member before the first script starts, so a request made by one of
    // these scripts cannot change the list being walked. Without scene slots the list is kept for
    // a later call.
    for (auto const& [kind, parameter] : std::exchange(heldZoneScripts_, {})) startZoneScript(kind, parameter);
  }
  for (int const index : std::exchange(heldModeCommands_, {})) {
    // Looked up anew for each command, since the one before may have changed who is controlled.
    // Without a player or an updater the command is dropped, as its list is already emptied.
    Perso* player = controlledPerso();
    if (player != nullptr && characterUpdater != nullptr) characterUpdater->runModeCommand(index, *player);
  }
}

// True means that the command is held and the caller must do nothing more now. Only the index is
// kept, so startHeld runs it for whoever is controlled then, not for the character that asked.
bool GameCharacterHost::heldWhileFrozen(int index) {
  if (!frozen) return false;
  appendOnce(heldModeCommands_, index);
  return true;
}

// Needs sceneSlots, which both callers test first. The current slot is read at the start, so a
// held script goes to the slot current when the freeze ends. A failure becomes a warning and does
// not stop the scripts after it.
void GameCharacterHost::startZoneScript(int kind, int parameter) {
  Result<bool> const started = sceneSlots->startScript(kind, sceneSlots->currentSlot(), parameter);
  if (!started.ok()) warnings.push_back(fmt::format("AddZoneToScene({}): {}", kind, started.error()));
}

void GameCharacterHost::InitializeHudGauges() {
  if (hud != nullptr) hud->initializeGauges();
  else CharacterHost::InitializeHudGauges();
}

void GameCharacterHost::DrawHudBar(int value, int max) {
  if (hud != nullptr) hud->setGauge(value, max, 0, 1);
  else CharacterHost::DrawHudBar(value, max);
}

void GameCharacterHost::DrawHudBar(int value, int max, int side, int mode) {
  if (hud != nullptr) hud->setGauge(value, max, side, mode);
  else CharacterHost::DrawHudBar(value, max, side, mode);
}

void GameCharacterHost::PauseAllVoices(bool pause) {
  if (pauseAllVoicesHandler) pauseAllVoicesHandler(pause);
  else CharacterHost::PauseAllVoices(pause);
}

void GameCharacterHost::setMusicVolumeTarget(int value) {
  if (setMusicVolumeTargetHandler) setMusicVolumeTargetHandler(value);
  else CharacterHost::setMusicVolumeTarget(value);
}

void GameCharacterHost::DisplayTextMessage(int message) {
  if (displayTextMessageHandler) displayTextMessageHandler(message);
  else CharacterHost::DisplayTextMessage(message);
}

// Works on the controlled character and ignores the arguments. A carried object (carriedObject
// other than -1) is released instead of opening the screen.
void GameCharacterHost::ExecuteSneakModeCommand(Perso&, int, int) {
  if (heldWhileFrozen(kSneakCommand)) return;
  Perso* controlled = controlledPerso();
  if (controlled != nullptr && controlled->carriedObject != -1) {
    ReleaseSceneRecordCommand(*controlled);
    return;
  }
  if (selectObjectListHandler) selectObjectListHandler(0);
  if (clearMessageHandler) clearMessageHandler();
  if (controlled == nullptr) return;
  // Reset before the screen opens: resumeScreenScript passes this value on at the close, so an
  // older screen's result must not linger, and one set during the opening must not be overwritten.
  if (CharacterGlobals* g = globals()) g->screenResult = -1;
  openI2dScreen(kSneakScreen, -1, -1);
}

// The first handler to return true ends the search. A false from it leads to the fallback, which
// is skipped in kModeNoHudStats; the base is asked only when no fallback is set.
bool GameCharacterHost::ExecuteMdActionCommand(Perso& perso) {
  if (executeMdActionCommandHandler && executeMdActionCommandHandler(perso)) return true;
  if (!executeMdActionCommandFallback) return CharacterHost::ExecuteMdActionCommand(perso);
  return perso.controlMode != Perso::kModeNoHudStats && executeMdActionCommandFallback(perso);
}

void GameCharacterHost::FindNearestSceneObject(Perso& perso, int& slot, float& distance, float& value, int mode) {
  if (findNearestSceneObjectHandler) findNearestSceneObjectHandler(perso, slot, distance, value, mode);
  else CharacterHost::FindNearestSceneObject(perso, slot, distance, value, mode);
}

int GameCharacterHost::MoveCharacterTowardTarget(Perso& perso, int slot, int mode) {
  return moveCharacterTowardTargetHandler ? moveCharacterTowardTargetHandler(perso, slot, mode)
                                          : CharacterHost::MoveCharacterTowardTarget(perso, slot, mode);
}

void GameCharacterHost::TryClimbLedge(Perso& perso) {
  if (tryClimbLedgeHandler) tryClimbLedgeHandler(perso);
  else CharacterHost::TryClimbLedge(perso);
}

bool GameCharacterHost::CheckScenarioActive() {
  return engine != nullptr ? engine->checkScenarioActive(4) : CharacterHost::CheckScenarioActive();
}

void GameCharacterHost::AttachObjectRecordToPersoRef(Perso& perso, int slot) {
  if (attachObjectRecordToPersoRefHandler) attachObjectRecordToPersoRefHandler(perso, slot);
  else CharacterHost::AttachObjectRecordToPersoRef(perso, slot);
}

void GameCharacterHost::DetachObjectRecordFromPersoRef(Perso& perso, int a) {
  if (detachObjectRecordFromPersoRefHandler) detachObjectRecordFromPersoRefHandler(perso, a);
  else CharacterHost::DetachObjectRecordFromPersoRef(perso, a);
}

void GameCharacterHost::QueryInventoryRecord(int slot) {
  if (queryInventoryRecordHandler) queryInventoryRecordHandler(slot);
  else CharacterHost::QueryInventoryRecord(slot);
}

bool GameCharacterHost::ReleaseSceneRecordCommand(Perso& perso) {
  return releaseSceneRecordCommandHandler ? releaseSceneRecordCommandHandler(perso)
                                          : CharacterHost::ReleaseSceneRecordCommand(perso);
}

void GameCharacterHost::SpawnAttachedScenarioObject(Perso& perso) {
  if (spawnAttachedScenarioObjectHandler) spawnAttachedScenarioObjectHandler(perso);
  else CharacterHost::SpawnAttachedScenarioObject(perso);
}

bool GameCharacterHost::EnterSliderInterfaceMode(Perso& perso) {
  // Not entered now: the player stays on foot at the door and seen.
  if (heldWhileFrozen(kSliderEntryCommand)) return false;
  return enterSliderInterfaceModeHandler ? enterSliderInterfaceModeHandler(perso)
                                         : CharacterHost::EnterSliderInterfaceMode(perso);
}

void GameCharacterHost::SetGlobalI2DBitmapSlot(Perso& perso) {
  CharacterGlobals* g = globals();
  if (persos == nullptr || g == nullptr) {
    CharacterHost::SetGlobalI2DBitmapSlot(perso);
    return;
  }
  persos->setModelRenderSuppressed(persos->slotOf(perso), true);
  g->screenResult = -1;
  openI2dScreen(kBitmapSlotScreen, -1, -1);
}

void GameCharacterHost::ExitSliderInterfaceMode(Perso& perso) {
  if (exitSliderInterfaceModeHandler) exitSliderInterfaceModeHandler(perso);
  else CharacterHost::ExitSliderInterfaceMode(perso);
}

void GameCharacterHost::beginCharacterStep() {
  if (duel != nullptr) duel->clearStepFlags();
}

void GameCharacterHost::UpdateDuelAI(Perso& perso) {
  if (duel != nullptr) duel->updateDuelAI(perso);
}

void GameCharacterHost::UpdatePlayerCharacter(Perso& perso) {
  if (updatePlayerCharacterHandler) updatePlayerCharacterHandler(perso);
  else CharacterHost::UpdatePlayerCharacter(perso);
}

void GameCharacterHost::updateCombat(Perso& perso, bool& fire) {
  if (updateCombatHandler) updateCombatHandler(perso, fire);
}

// Waits for the character's scene object to end, then gives its control back. What follows depends
// on where the sceneObject take lay among the character's takes, and on whether this is the
// player.
void GameCharacterHost::RunCharacterScriptState(Perso& perso) {
  if (persos == nullptr) {
    CharacterHost::RunCharacterScriptState(perso);
    return;
  }
  // The scene object that scripts the character: -1 without one, positive
  // while it runs, 0 once it has ended.
  int const state = persos->scriptObjectState(perso);
  if (state < 0) {
    // Nothing is changed on this path, so each further call in this state reports the error again.
    reportError("perso has no script assigned ! ");
    return;
  }
  if (state > 0) return;
  perso.scriptValues = {-1, -1};
  // Handed over inside another take (a dialogue's answer), the character
  // goes back to it as it was.
  GivenBack const given = giveBackControl(perso, TakeKind::sceneObject);
  // A later take still holds the character, so its mode and its requests are left to that take.
  if (given.where == GivenBack::kUnder) return;
  if (&perso == persos->controlled()) {
    if (given.where == GivenBack::kNested) {
      // Given back to the take it was in; the player's graph starts again
      // where its mode's step asks (the shooting mode's, the walk's), not
      // under a dialogue, whose moves are its own.
      if (!ControlTakes::holdingMode(TakeKind::dialogue, perso.controlMode))
        perso.reorientRequest = Perso::kReorientRestart;
      return;
    }
    // The restore comes first because the next line overwrites the mode: the player gets back the
    // rest of what was taken but always ends in kModeControlFile.
    if (given.where == GivenBack::kOutermost) restoreControl(perso, given.taken);
    perso.controlMode = Perso::kModeControlFile;
    perso.reorientRequest = Perso::kReorientRestart;
    // The hand-over took the player's input-driven moves away; the player
    // walks again once the object has let go.
    if (perso.control) perso.control->setInputEnabled(true);
    return;
  }
  // Other characters return to the mode they had: the one recorded by the take, or
  // savedControlMode when no take was held. For kNested the mode stays as giveBackControl left it.
  if (given.where == GivenBack::kOutermost) perso.controlMode = given.taken.mode;
  else if (given.where == GivenBack::kNotHeld) perso.controlMode = perso.savedControlMode;
  perso.reorientRequest = Perso::kReorientTurn;
  // Heading of the world direction of the model's local (0, 0, -1): that row
  // vector times the world rotation, its third row negated.
  std::array<float, 9> const r = persos->worldRotation(persos->slotOf(perso));
  // With the identity rotation, r[6] = 0 and r[8] = 1 give x = 0 and z = -1; atan2 yields -90
  // degrees and the heading is 0. With r[6] = -1 and r[8] = 0 it is 90. The result lies between
  // -90 and 270 and is not wrapped.
  double const x = -static_cast<double>(r[6]);
  double const z = -static_cast<double>(r[8]);
  perso.targetHeading = static_cast<float>(std::atan2(z, x) * kDegreesPerRadian + 90.0);
}

void GameCharacterHost::ReinitCharacterSceneState(Perso& perso, int a, int b) {
  if (dialogue != nullptr) dialogue->restartCharacterScript(perso);
  else CharacterHost::ReinitCharacterSceneState(perso, a, b);
}

// With whateverMode false, a character with no screen take changes only while it is still in
// kModeScriptMachine, so a mode set since the opening survives; true ends that mode too.
void GameCharacterHost::restoreAfterScreen(Perso& perso, bool whateverMode) {
  // One close ends every screen open: the screens give back what the first
  // of them took.
  perso.takes.endEarlier(TakeKind::screen);
  GivenBack const given = giveBackControl(perso, TakeKind::screen);
  // Only kModeSliderExit outlives a screen; whatever other mode came before it, the character ends
  // in kModeControlFile.
  auto ownEnd = [&perso](int32_t before) {
    perso.controlMode = before == Perso::kModeSliderExit ? Perso::kModeSliderExit : Perso::kModeControlFile;
  };
  switch (given.where) {
    case GivenBack::kOutermost:
      // The screen's own end, unless a mode was set under it since (a
      // shooting sequence started under the screen): that one stays.
      if (given.stillHeld) {
        // A copy, since given is const. Its mode is settled before restoreControl, so the other
        // taken values return together with the mode a screen ends in.
        TakenControl taken = given.taken;
        taken.mode = taken.mode == Perso::kModeSliderExit ? Perso::kModeSliderExit : Perso::kModeControlFile;
        restoreControl(perso, taken);
      }
      break;
    case GivenBack::kNotHeld:
      if (whateverMode || perso.controlMode == Perso::kModeScriptMachine) ownEnd(perso.savedControlMode);
      break;
    default: break;  // kNested: given back; kUnder: a later take holds the character
  }
}

// Moves the screen state on by at most one stage per call. The zones are updated in every state,
// also while a screen is open.
void GameCharacterHost::UpdateScriptStateMachine(Perso& perso, int a) {
  CharacterGlobals* g = globals();
  if (g == nullptr) {
    CharacterHost::UpdateScriptStateMachine(perso, a);
    return;
  }
  switch (g->scriptedScreenState) {
    // openI2dScreen passes through this state within one call, so this case serves an opening
    // state that was set directly.
    case CharacterGlobals::kScreenOpening:
      PauseAllVoices(true);
      g->voicesPaused = 0;
      g->scriptedScreenState = CharacterGlobals::kScreenOpen;
      break;
    case CharacterGlobals::kScreenClosing:
      closeI2dScreen(perso);
      break;
    case CharacterGlobals::kScreenClosingWithoutResult:
      // Does not go through closeI2dScreen: pendingVariable stays as it is and no result reaches
      // the scenario.
      restoreAfterScreen(perso, true);
      g->voicesPaused = 1;
      g->scriptedScreenState = CharacterGlobals::kScreenNone;
      break;
    default:
      break;
  }
  updateCharacterZones(perso);
}

void GameCharacterHost::UpdateCutsceneSequence(Perso& perso) {
  if (updateCutsceneSequenceHandler) updateCutsceneSequenceHandler(perso);
  else CharacterHost::UpdateCutsceneSequence(perso);
}

void GameCharacterHost::updateCharacterZones(Perso& perso) {
  if (zones == nullptr) return;
  float const radius = persos != nullptr ? persos->modelRadius(persos->slotOf(perso)) : 0.0f;
  zones->updateCharacter(perso, radius);
}

void GameCharacterHost::UpdateChildVoices(Perso& perso) {
  if (updateChildVoicesHandler) updateChildVoicesHandler(perso);
  else CharacterHost::UpdateChildVoices(perso);
}

void GameCharacterHost::UpdateTextMenu(int stepType, int flags, int input) {
  // The character side passes the menu state's step type and the keys.
  if (dialogue != nullptr) dialogue->UpdateTextMenu(stepType, static_cast<unsigned>(flags));
  else CharacterHost::UpdateTextMenu(stepType, flags, input);
}

void GameCharacterHost::updatePlayerHud(Perso& perso, int, int) {
  switch (perso.controlMode) {
    case Perso::kModeControlFile:
      if (hud != nullptr) hud->animateGauge();
      break;
    case Perso::kModeDuelCamera:
      // updateFighters stands before the HUD test, so the fighters are updated even without a HUD;
      // the gauges show only when it returns true.
      if (duel != nullptr && duel->updateFighters() && hud != nullptr)
        hud->showDuelGauges(duel->fighter(0), duel->fighter(1));
      break;
    case Perso::kModeNoHudStats:
      if (updateCombatHudHandler) updateCombatHudHandler();
      break;
    default:
      break;
  }
}

// Needs a controlled character and no refusal; the handler is asked last, and an empty one means
// yes. openI2dScreen asks the same question, so the two agree.
bool GameCharacterHost::opensScreen(int screen) const {
  if (controlledPerso() == nullptr || screenRefused(screen)) return false;
  return !screenOpensHandler || screenOpensHandler(screen);
}

// Returns false before any change when the screen may not open; a caller's own preparations are
// not undone.
bool GameCharacterHost::openI2dScreen(int screen, int argument1, int argument2) {
  CharacterGlobals* g = globals();
  Perso* controlled = controlledPerso();
  if (g == nullptr || controlled == nullptr || !opensScreen(screen)) return false;
  // Only the first screen pauses the voices and sets the state. One opened over it finds the state
  // already set and goes straight on.
  if (g->scriptedScreenState == CharacterGlobals::kScreenNone) {
    g->scriptedScreenState = CharacterGlobals::kScreenOpening;
    PauseAllVoices(true);
    g->voicesPaused = 0;
    g->scriptedScreenState = CharacterGlobals::kScreenOpen;
  }
  // The screens open at a time take the character once.
  if (controlled->takes.top() != TakeKind::screen && controlled->controlMode != Perso::kModeScriptMachine)
    takeControl(*controlled, TakeKind::screen);
  // Set after takeControl, so that the take records the mode from before the screen and not this
  // one.
  controlled->controlMode = Perso::kModeScriptMachine;
  g->inputBlockMask = CharacterGlobals::kScreenInputBlock;
  // Called last, when the state, the control and the input block are already in place for the
  // screen.
  if (openI2dScreenHandler) openI2dScreenHandler(screen, argument1, argument2);
  return true;
}

void GameCharacterHost::closeI2dScreen(Perso& perso) {
  // The screen gives back the control it took, and only that: a mode set
  // since (a shooting sequence started under the screen) stays.
  restoreAfterScreen(perso, false);
  CharacterGlobals* g = globals();
  if (g == nullptr) return;
  // The result is delivered while the state still differs from kScreenNone; the voices and the
  // input follow after it.
  resumeScreenScript();
  g->voicesPaused = 1;
  g->scriptedScreenState = CharacterGlobals::kScreenNone;
  g->inputBlockMask = 0;
  PauseAllVoices(false);
  // An object in hand at the close gets the default action, run last, when the input block is
  // lifted and the state is back to kScreenNone.
  if (perso.carriedObject != -1 && persos != nullptr) persos->runDefaultAction(*this, *g, perso);
}

// An empty pendingVariable means that no script waits for a result. The name is cleared even
// without an engine, so a result is passed on at most once and a later screen cannot write to it.
void GameCharacterHost::resumeScreenScript() {
  CharacterGlobals* g = globals();
  if (g == nullptr || g->pendingVariable.empty()) return;
  if (engine != nullptr) engine->SetScenarioVariable(g->pendingVariable, g->screenResult);
  g->pendingVariable = {};
}

}  // namespace zalvern::game

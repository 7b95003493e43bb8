#include "game/loop/game_loop.h"

#include <fmt/format.h>

#include "formats/load_pacer.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_move_groups.h"
#include "game/characters/perso_system.h"
#include "game/loop/game_character_host.h"
#include "game/loop/in_game_clock.h"
#include "game/loop/scene_graph_effects.h"
#include "game/loop/scene_scripts.h"
#include "game/scenario/area_transition.h"
#include "game/scenario/scenario_zones.h"
#include "game/scenario/scene_slot_services.h"
#include "game/scene/scene_graph.h"
#include "vm/tag_vm.h"

namespace zalvern::game {

namespace {
constexpr int kTimerExpiredScript = 18;
constexpr int kNoWaitingContext = World::Listener::kNoWaitingContext;
}  // namespace

struct GameLoop::Defaults {
  std::unique_ptr<World> world;
  std::unique_ptr<vm::TagVm> vm;
  std::unique_ptr<SceneSlotServices> sceneSlots;
  // The commands of the default scene graph, acting on the loop's parts.
  std::unique_ptr<SceneGraphEffects> sceneEffects;
  std::unique_ptr<SceneScripts> sceneScripts;
  std::unique_ptr<SceneGraph> sceneGraph;
  std::unique_ptr<PersoSystem> persos;
  std::unique_ptr<AreaTransition> transition;
  std::unique_ptr<ScenarioZones> zones;
  std::unique_ptr<CharacterUpdater> characterUpdater;
  std::unique_ptr<GameCharacterHost> characterHost;
};

namespace {
template <typename T, typename... Args>
T* orDefault(T* given, std::unique_ptr<T>& fallback, Args&&... args) {
  if (given != nullptr) return given;
  fallback = std::make_unique<T>(std::forward<Args>(args)...);
  return fallback.get();
}
}  // namespace

GameParts GameLoop::complete(GameParts parts, Defaults& d) {
  parts.world = orDefault(parts.world, d.world, formats::ScenarioState{});
  parts.vm = orDefault(parts.vm, d.vm, *parts.world);
  parts.sceneSlots = orDefault(parts.sceneSlots, d.sceneSlots);
  if (parts.sceneGraph == nullptr) {
    d.sceneEffects = std::make_unique<SceneGraphEffects>();
    d.sceneScripts = std::make_unique<SceneScripts>(d.sceneEffects.get());
  }
  parts.sceneGraph = orDefault(parts.sceneGraph, d.sceneGraph, d.sceneScripts.get());
  parts.persos = orDefault(parts.persos, d.persos);
  parts.transition = orDefault(parts.transition, d.transition);
  parts.zones = orDefault(parts.zones, d.zones);
  parts.characterUpdater = orDefault(parts.characterUpdater, d.characterUpdater);
  parts.characterHost = orDefault(parts.characterHost, d.characterHost);
  if (d.sceneEffects) {
    d.sceneEffects->sceneGraph = parts.sceneGraph;
    d.sceneEffects->persos = parts.persos;
    d.sceneEffects->physics = parts.characterUpdater->physics;
  }
  return parts;
}

GameLoop::GameLoop(GameParts parts, Host* host, ScenarioEngine::Host* startHost)
    : defaults_(std::make_unique<Defaults>()),
      parts_(complete(parts, *defaults_)),
      host_(host != nullptr ? host : &defaultHost_),
      scenarioHost_(startHost, parts_.persos, parts_.characterHost, parts_.characterUpdater),
      engine_(*parts_.world, *parts_.vm, *parts_.sceneSlots, *parts_.transition, *parts_.zones, &scenarioHost_) {
  engine_.setState(1);
  parts_.world->setListener(&listener_);
  parts_.sceneGraph->hooks.slotChanged = [this](int) { engine_.AddSceneZonesToCollision(); };
  parts_.sceneGraph->hooks.activationCleared = [this](vm::TagContextRef waiting) { TransitionScene(waiting); };
  parts_.persos->setZoneBroadphase(&parts_.zones->broadphase());
  GameCharacterHost& characters = *parts_.characterHost;
  characters.characterUpdater = parts_.characterUpdater;
  characters.engine = &engine_;
  characters.sceneSlots = parts_.sceneSlots;
  characters.zones = parts_.zones;
  characters.persos = parts_.persos;
  if (parts_.characterUpdater->persos == nullptr) parts_.characterUpdater->attach(*parts_.persos, characters);
  else parts_.characterUpdater->globals.host = &characters;
}

GameLoop::~GameLoop() {
  if (parts_.world->listener() == &listener_) parts_.world->setListener(nullptr);
  parts_.sceneGraph->hooks.slotChanged = nullptr;
  parts_.sceneGraph->hooks.activationCleared = nullptr;
  GameCharacterHost& characters = *parts_.characterHost;
  characters.characterUpdater = nullptr;
  characters.engine = nullptr;
  characters.sceneSlots = nullptr;
  characters.zones = nullptr;
  characters.persos = nullptr;
}

void GameLoop::step(float dt) {
  CharacterGlobals& globals = parts_.characterUpdater->globals;
  bool const frozen = host_->isFrozen();
  scenarioHost_.frozen = frozen;
  parts_.characterHost->frozen = frozen;
  globals.dt = dt;
  host_->latchInputEdges();
  globals.stepFlags = 0;
  if (!frozen) {
    // What came for the scripts while frozen reaches them before they step
    // again, so it goes to the game it came for, even when this step's
    // scenario restarts or loads another, and never over what this step's
    // scripts start.
    engine_.deliverHeldWakeUps();
    parts_.characterHost->startHeld();
    engine_.step(1);
  }
  parts_.sceneGraph->update(dt);
  host_->updateShooter();
  if (trafficStep_) trafficStep_(dt);
  host_->beforeCharacterControl();
  if (!host_->isSliderActive()) parts_.characterUpdater->update();
  else if (dt != 0.0f) host_->updateSlider();
  if (globals.fireRequest) {
    host_->fireWeapon(parts_.persos->controlled());
    globals.fireRequest = 0;
  }
  scriptedTrack(frozen);
  host_->updateScreens();
  host_->updateCamera();
  if (effectsStep_) effectsStep_(dt);
  host_->placeSkyMesh();
  host_->updateOverlay();
  host_->afterOverlay();
  if (loadPacer_ != nullptr) loadPacer_->tick();
  gameTimer();
  host_->updateCameraModeFlag();
  advanceInGameClock(globals, dt);
  ++stepCount_;
}

void GameLoop::scriptedTrack(bool frozen) {
  CharacterGlobals& globals = parts_.characterUpdater->globals;
  // The track value: 0 nothing pending; -1 a scene change asked for (played
  // out over the next steps); above 0 the move group index + 1 a waiting
  // context's track started.
  if (globals.pendingGroup == 0) {
    // A track of a group the character lacks never starts: its context
    // (waiting for the track, not for a screen) goes on at once.
    vm::TagContext* waiting = parts_.vm->resolve(globals.pendingVariable);
    if (waiting == nullptr || waiting->state != vm::kTagWaitActivation || frozen) return;
    TransitionScene(globals.pendingVariable);
    globals.pendingVariable = {};
    return;
  }
  // The scene change also runs while a screen's context waits for its
  // result: taking the waiting slot for a track would lose that result.
  if (globals.pendingVariable.empty() || globals.pendingGroup == -1) {
    parts_.persos->applyPendingSceneChange(*parts_.characterHost, globals, frozen);
    return;
  }
  Perso const* player = parts_.persos->controlled();
  if (player == nullptr) return;
  bool const groupChanged = !player->control || player->control->current.group != globals.pendingGroup - 1;
  // A frozen game cannot deliver the wake-up: keep it for a later step.
  if (!groupChanged || frozen) return;
  // A script gone since (its place in the pool maybe another's) wakes
  // nobody.
  TransitionScene(globals.pendingVariable);
  globals.pendingVariable = {};
  globals.pendingGroup = 0;
}

void GameLoop::gameTimer() {
  CharacterGlobals& globals = parts_.characterUpdater->globals;
  GameTimer::Display const display = parts_.world->timer().update(static_cast<int32_t>(globals.clock));
  if (display.show) host_->showTimerText(GameTimer::text(display));
  if (display.expired) parts_.characterHost->AddZoneToScene(kTimerExpiredScript);
}

// A frozen game cannot deliver the wake-up: the engine keeps it for the
// first step that is not.
void GameLoop::TransitionScene(vm::TagContextRef waiting) {
  if (host_->isFrozen()) {
    engine_.holdActivationFinished(waiting);
    return;
  }
  parts_.transition->activationFinished(waiting);
}

std::vector<std::string> GameLoop::collectWarnings() const {
  std::vector<std::string> out = engine_.errors();
  out.insert(out.end(), parts_.characterHost->warnings.begin(), parts_.characterHost->warnings.end());
  return out;
}

// ---- the world's listener ----------------------------------------------------

void GameLoop::ZoneListener::zonesChanged() { loop_.engine_.AddSceneZonesToCollision(); }

void GameLoop::ZoneListener::cameraEntityRequested(CameraEntityRequest const& request) {
  loop_.host_->cameraEntityRequested(request);
}

void GameLoop::ZoneListener::startCameraShake(float amplitude, int duration) {
  loop_.host_->startCameraShake(amplitude, duration);
}

bool GameLoop::ZoneListener::hostCommand(int callId, std::span<int32_t const> args, vm::TagContext& context) {
  return loop_.host_->hostCommand(callId, args, context);
}

void GameLoop::ZoneListener::playPlayerTrack(int track, int waitingSlot) {
  Perso* player = loop_.parts_.persos->controlled();
  if (player == nullptr) return;
  CharacterUpdater& updater = *loop_.parts_.characterUpdater;
  int fallSuppression = updater.fallSuppressed ? 1 : 0;
  vm::TagVm& vm = *loop_.parts_.vm;
  startScriptedMoveGroup(*player, updater, fallSuppression, track,
                         waitingSlot != -1 ? vm.ref(vm.context(waitingSlot)) : vm::TagContextRef{});
  updater.fallSuppressed = fallSuppression != 0;
}

bool GameLoop::ZoneListener::showI2dBitmap(int screen, int contextSlot, int objectList, int resultVariable) {
  GameCharacterHost& characters = *loop_.parts_.characterHost;
  if (!characters.opensScreen(screen)) {
    // The screen will never report back: let the calling context go on.
    loop_.engine_.reportError(fmt::format("ShowTagI2DBitmap: screen {} cannot be opened", screen));
    if (vm::TagContext* context = loop_.parts_.vm->context(contextSlot);
        context != nullptr && context->state == vm::kTagWaitScreen)
      context->state = vm::kTagRunning;
    return false;
  }
  CharacterGlobals& globals = loop_.parts_.characterUpdater->globals;
  vm::TagVm& vm = *loop_.parts_.vm;
  bool const waits = contextSlot != kNoWaitingContext;
  // A screen nobody waits for (a script run at once opened it) leaves a wait
  // under way whole: the script that waits takes its result in its variable.
  if (waits || vm.resolve(globals.pendingVariable) == nullptr) loop_.engine_.setPendingResultVariable(resultVariable);
  if (objectList != -1 && characters.setObjectListIndexHandler) characters.setObjectListIndexHandler(objectList);
  if (waits) {
    globals.pendingVariable = vm.ref(vm.context(contextSlot));
    globals.screenResult = -1;
  }
  return characters.openI2dScreen(screen, -1, -1);
}

bool GameLoop::ZoneListener::insertBestTime(int character, int variable, int table) {
  return loop_.host_->InsertTagBestTimeAndShowScores(character, variable, table);
}

}  // namespace zalvern::game

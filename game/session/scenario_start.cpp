// Starting a scenario from its state (a new game, a restart, a loaded game),
// moving the player to another area at once, and the reset of the run-time
// state before a saved game is loaded.
#include <spdlog/spdlog.h>

#include "formats/ctl_file.h"
#include "game/session/game_session.h"
#include "math/units.h"

namespace zalvern::game {

void GameSession::reportStartFailure(std::string const& message) {
  spdlog::error("Game: {}", message);
  if (startFailure_.empty()) startFailure_ = message;
  reportError(message);
}

void GameSession::restartScenario(bool reseed) {
  // The start data is read first: when it cannot be had, the game runs on.
  auto bytes = files->read("IAM/START");
  if (!bytes.ok()) {
    reportStartFailure("IAM/START: " + bytes.error());
    return;
  }
  auto state = formats::parseStartFile(bytes.value());
  if (!state.ok()) {
    reportStartFailure("IAM/START: " + state.error());
    return;
  }
  if (reseed) random.seed(world.timeMs());
  sceneSlots.reset();
  zones.clearBlocks();
  tagVm.setPendingBlockEvents(0);
  world.state() = std::move(state).value();
  characters.globals.clock = CharacterGlobals::kClockStart;
  characters.globals.day = CharacterGlobals::kFirstDay;
  InitializeScenario();
  tagVm.setForeground(sceneSlots.areaContext(sceneSlots.currentSlot()));
}

void GameSession::InitializeScenario() {
  ObjectLists& lists = world.objects();
  lists.resetList(0, 18);
  lists.resetList(1, 256);
  lists.resetList(2, 9);
  formats::ScenarioState& state = world.state();
  int const area = static_cast<int16_t>(state.currentArea());
  state.setLinkedScene(area, static_cast<int16_t>(state.currentLinkedScene()));
  readObjectTable();

  // What the scene graph cannot load of the area until its slot has loaded
  // fails the start (areaDataFailed).
  startArea_ = area;
  auto loaded = sceneSlots.loadArea(area, 0);
  if (!loaded.ok()) {
    reportStartFailure("InitializeScenario: area " + std::to_string(area) + ": " + loaded.error());
    return;
  }
  // The slot loads in steps; what is left after these runs on in the loop.
  constexpr int kLoadCalls = 16;
  for (int call = 0; call < kLoadCalls; ++call) {
    auto done = sceneSlots.LoadSceneSlotAsync(0);
    if (!done.ok()) {
      reportStartFailure("InitializeScenario: " + done.error());
      return;
    }
    if (done.value()) break;
  }
  if (sceneSlots.loadStep() == 0) startArea_ = -1;
  spdlog::info("Game: area {} loaded", area);
  if (state.activeCharacterId() == 0xFFFF) return;
  loadPlayerCharacter();
}

void GameSession::loadPlayerCharacter() {
  formats::ScenarioState& state = world.state();
  int const id = static_cast<int16_t>(state.activeCharacterId());
  if (formats::Area const* area = sceneSlots.area(sceneSlots.currentSlot());
      area != nullptr && area->musicTrack != 0) {
    sceneGraph.playMusic(static_cast<int16_t>(area->musicTrack), 1);
    sceneSlots.setMusicTrack(area->musicTrack);
  }

  auto& ids = sceneSlots.characterIds();
  int slot = -1;
  for (int n = 0; n < SceneSlots::kCharacterSlots; ++n) {
    if (ids[static_cast<size_t>(n)] == -1) {
      slot = n;
      break;
    }
  }
  if (slot < 0) {
    reportStartFailure("InitializeScenario: no free character slot");
    return;
  }
  ids[static_cast<size_t>(slot)] = static_cast<int16_t>(id);

  formats::CharacterRecord const* record = persos.findCharacterRecord(id);
  if (record == nullptr) {
    reportStartFailure("InitializeScenario: character record " + std::to_string(id) + " not found");
    return;
  }
  int const areaId = sceneSlots.areaOf(sceneSlots.currentSlot());
  int const entry = areaId >= 0 ? sceneGraph.slotOfArea(areaId) : -1;
  if (!persos.loadModel(slot, record->modelName + ".3DO", entry)) {
    // The characters' warning names the file and holds the reader's reason.
    auto const& warnings = persos.warnings();
    reportStartFailure("InitializeScenario: " + (warnings.empty() ? "model " + record->modelName + ".3DO not loaded"
                                                                  : warnings.back()));
    return;
  }

  // File units to world units in single precision, the quotient by 256 kept
  // whole: the inverse of the distance a save writes.
  math::Vec3 position{};
  for (int axis = 0; axis < 3; ++axis) {
    position[static_cast<size_t>(axis)] = math::fileDistanceToWorldFloat(state.activeCharacterPosition(axis));
  }
  float const heading = math::fileAngleToDegreesFloat(state.activeCharacterAngle());
  persos.setPosition(slot, position, heading);
  persos.placeInScene(slot);

  std::string const bank = record->animationSet;
  auto bytes = files->read("ANIMS/" + bank + ".CTL");
  if (!bytes.ok()) {
    reportStartFailure("InitializeScenario: ANIMS/" + bank + ".CTL: " + bytes.error());
    return;
  }
  auto ctl = formats::parseCtlFile(bytes.value());
  if (!ctl.ok()) {
    reportStartFailure("InitializeScenario: ANIMS/" + bank + ".CTL: " + ctl.error());
    return;
  }
  persos.activate(slot);
  auto graph = std::make_shared<formats::CtlFile const>(std::move(ctl).value());
  if (!characters.installControl(slot, graph, true)) {
    reportStartFailure("InitializeScenario: move graph of " + bank + " has no start move");
  }
  Perso* player = persos.perso(slot);
  player->controlMode = Perso::kModeControlFile;
  player->savedControlMode = Perso::kModeControlFile;
  tagCharacters.activateCharacter(slot);
}

void GameSession::SwitchSceneArea(int area) {
  // The area record is checked first: a missing area leaves the old one.
  if (auto record = sceneSource.loadArea(area); !record.ok()) {
    reportError("SwitchSceneArea: area " + std::to_string(area) + ": " + record.error());
    return;
  }
  int const previous = persos.controlledSlot();
  persos.activate(-1);
  if (previous >= 0) persos.removeFromScene(previous);
  sceneSlots.unloadSlot(1 - sceneSlots.currentSlot());
  sceneSlots.unloadSlot(sceneSlots.currentSlot());
  tagVm.freeAllContexts();
  zones.clearBlocks();
  tagVm.setPendingBlockEvents(0);
  sceneSlots.setCurrentSlot(0);

  auto loaded = sceneSlots.loadArea(area, 0);
  if (!loaded.ok()) {
    reportError("SwitchSceneArea: area " + std::to_string(area) + ": " + loaded.error());
    return;
  }
  auto done = sceneSlots.LoadSceneSlotAsync(0);
  if (!done.ok()) {
    reportError("SwitchSceneArea: " + done.error());
    return;
  }
  spdlog::info("Game: area {} loaded", area);
  int enter = area;
  if (previous >= 0) {
    Perso* player = persos.perso(previous);
    persos.attachToCurrentSlot(previous);
    persos.activate(previous);
    if (player->ctlFile && !characters.installControl(previous, player->ctlFile, true)) {
      reportError("SwitchSceneArea: the player's move graph has no start move");
    }
    player->pinnedSceneSlot = -1;
    persos.placeInScene(previous);
    // A player riding a slider keeps riding it.
    if (PasserSystem::TrafficObject const* slider = passers.currentSlider()) {
      trafficHost->setPlayerTransform(slider->rotation.data());
    }
    player->controlMode = Perso::kModeSlider;
    persos.releaseScriptObject(previous);
    player->savedControlMode = Perso::kModeSlider;
    if (player->pinnedSceneSlot >= 0) enter = sceneGraph.entry(player->pinnedSceneSlot).areaId;
  }
  // The loaded slot 0 becomes current through the slot-change path: the
  // scene hooks hear of the change and the area's music starts.
  sceneSlots.setCurrentSlot(1);
  sceneSlots.enterOtherSlot(enter);
}

// The end of a game, before a restart or a load starts the next one: the
// run-time reset's twelve steps, then each part puts back what it owns for a
// new game, so that the next game starts as a fresh session's first.
void GameSession::resetRuntimeState() {
  CharacterGlobals& globals = characters.globals;
  // 1. No music, and no track the slots started.
  playMusic(0, 1);
  sceneSlots.setMusicTrack(-1);
  // 2. The game's own control set.
  static_cast<PauseMenu::Host&>(menuHost).applyInputBindings(0);
  // 3. What the player's control mode holds: a duel, a slider, a screen.
  if (Perso* controlled = persos.controlled()) {
    int const mode = controlled->controlMode;
    if (mode == Perso::kModeDuelCamera) duel->reset();
    if (mode == Perso::kModeScriptMachine || mode == Perso::kModeDialogueMenu) closeAllScreens();
  }
  slider->driving = 0;
  // 4. A shooting sequence under way ends.
  if (shooter.active) duel->end();
  // 5. The screens close.
  if (!screens.instances.empty()) closeAllScreens();
  // 6. The speech, the voice and the camera.
  globals.interrupted = 1;
  speech.stop();
  audio.stopVoice();
  sceneCamera->reset();
  // 7. No camera request.
  globals.cameraRequest = CameraRequest::cleared();
  // 8. The crowds and traffic, with the slider in use forgotten first: it
  // does not come back as the player's own.
  passers.resetForNewGame();
  // 9. The fade, the game timer, the scripted track, the dialogue's text
  // menu, the message line, the load pacing and the camera mode.
  screenFade.reset();
  world.timer().reset();
  globals.pendingVariable = {};
  globals.pendingGroup = 0;
  dialogues.menu.menuActive = false;
  screenMessage.visible = 0;
  loadPacer.cancel();
  cameraModeState.value = 0;
  // 10. The player: the active character's placement in the current slot
  // forgets it, so that unloading the slot leaves its record alone; its
  // carried object is let go, its record freed.
  int const slot = persos.controlledSlot();
  int const activeId = static_cast<int16_t>(world.state().activeCharacterId());
  if (formats::CharacterPlacement const* placement =
          sceneSlots.findCharacterPlacement(sceneSlots.currentSlot(), activeId);
      placement != nullptr && slot >= 0 && placement->slot == slot) {
    placement->slot = -1;
  }
  if (slot >= 0 && slot < PersoSystem::kSlotCount) {
    Perso* player = persos.perso(slot);
    int const area = sceneSlots.areaOf(sceneSlots.currentSlot());
    sceneObjects.releaseCarriedObject(area, *player);
    persos.freePerso(slot);
    sceneSlots.characterIds()[static_cast<size_t>(slot)] = -1;
  }
  // 11. No controlled character; the fall reaction a script turned off is
  // on again.
  persos.activate(-1);
  characters.fallSuppressed = false;
  // 12. Both slots unload.
  sceneSlots.unloadSlot(1 - sceneSlots.currentSlot());
  sceneSlots.unloadSlot(sceneSlots.currentSlot());

  // Each part puts back what it owns for a new game, once the slots it
  // reads are gone. The scene slots' reset frees every Tag context and
  // makes slot 0 current, as the restart's does, so that a load enters the
  // saved area there.
  audio.resetForNewGame();
  duel->resetForNewGame();
  shooter.resetForNewGame();
  navMap.resetForNewGame();
  screens.resetForNewGame();
  speech.resetForNewGame();
  sceneCamera->resetForNewGame();
  slider->resetForNewGame();
  world.resetForNewGame();
  dialogues.resetForNewGame();
  screenMessage.resetForNewGame();
  hud->resetForNewGame();
  effects.resetForNewGame();
  persos.resetForNewGame();
  characters.resetForNewGame();
  characterHost.resetForNewGame();
  sceneSlots.reset();
  zones.clearBlocks();
  areaTransition.resetForNewGame();
  tagVm.resetForNewGame(world.timeMs());
  loop->resetForNewGame();
  resetForNewGame();
}

void GameSession::resetForNewGame() {
  dropCutscenePicture();
  hideShownObject();
  int32_t const pictures = tagMessageState.cutsceneCounter;
  static_cast<SessionPlay&>(*this) = {};
  tagMessageState.cutsceneCounter = pictures;
  weather.resetForNewGame();
  weatherDraws.clear();
}

}  // namespace zalvern::game

// Starting a scenario from its state (a new game, a restart, a loaded game),
// moving the player to another area at once, and the reset of the run-time
// state before a saved game is loaded.
#include <spdlog/spdlog.h>

#include "formats/ctl_file.h"
#include "game/session/game_session.h"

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
    float const hundredths = static_cast<float>(int64_t{state.activeCharacterPosition(axis)} * 100);
    position[static_cast<size_t>(axis)] = hundredths * 0.00390625f * 0.39370078f - 1.0f;
  }
  float const heading = static_cast<float>(state.activeCharacterAngle()) * 0.087890625f;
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

void GameSession::resetRuntimeState() {
  CharacterGlobals& globals = characters.globals;
  playMusic(0, 1);
  sceneSlots.setMusicTrack(-1);
  // No fade of the last game's scripts lies over the next game's tracks.
  audio.resetMusicLevels();
  static_cast<PauseMenu::Host&>(menuHost).applyInputBindings(0);

  Perso* controlled = persos.controlled();
  if (controlled != nullptr) {
    int const mode = controlled->controlMode;
    if (mode == Perso::kModeDuelCamera) duel->reset();
    if (mode == Perso::kModeScriptMachine || mode == Perso::kModeDialogueMenu) closeAllScreens();
  }
  slider->driving = 0;
  if (shooter.active) duel->end();
  // The next game's sequences pick their own weapon set and start with no
  // truce, no suspended AI and no boss's weak points.
  shooter.resetGameState();
  if (!screens.instances.empty()) closeAllScreens();
  // Nor does the next game's first screen show the last game's message.
  screens.message = I2dScreens::MessageLine{};

  globals.interrupted = 1;
  speech.stop();
  audio.stopVoice();
  sceneCamera->reset();
  characters.characterCamera = CharacterCameraRequest::cleared();
  globals.cameraRequest = CameraRequest::cleared();

  // The slider the player used or called is forgotten before the traffic
  // goes: it does not come back as the player's own slider. One already kept
  // as the player's own goes too, with its body, which would otherwise stand
  // unseen in the next game.
  passers.currentSlot = -1;
  passers.dropPlayerSlider();
  passers.clear();
  screenFade.reset();
  world.timer().setFlags(1);
  // No scripted track nor scene change stays pending, and no context waits
  // for one; a scene change half played leaves the world shown.
  globals.pendingVariable = -1;
  globals.pendingGroup = 0;
  globals.worldShown = 1;
  dialogues.menu.menuActive = false;
  screenMessage.visible = 0;
  dropCutscenePicture();
  // The last player's health gauge does not slide on into the next game.
  hud->changeTime = 0;
  loadPacer.cancel();
  cameraModeState.value = 0;

  int const slot = persos.controlledSlot();
  // The active character's placement in the current slot forgets the
  // controlled character, so that unloading the slot leaves its record alone.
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
  persos.activate(-1);
  // A fall reaction a script turned off is on again for the next player,
  // and the mode commands forget the last player's jump, approach and idle
  // moves: a jump that never landed would keep the next player from falling.
  characters.fallSuppressed = false;
  characters.modeState = ModeCommandState{};
  sceneSlots.unloadSlot(1 - sceneSlots.currentSlot());
  sceneSlots.unloadSlot(sceneSlots.currentSlot());
  // A door's passage under way goes with its game: its record, and the area
  // gate it holds shut, which nothing of the next game would open again; so
  // do the scenario blocks of the zones the last player stood in, which would
  // start their scripts in the next game.
  tagVm.resetTransition(world.timeMs());
  tagVm.setTransitionSlot(-1);
  zones.clearBlocks();
  tagVm.setPendingBlockEvents(0);
  // Nothing the old game's scripts were owed reaches the next game's: not a
  // wake-up held under the pause menu, nor a screen's answer.
  loop->dropHeldWakeUps();
}

}  // namespace zalvern::game

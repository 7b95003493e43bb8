/*
 * Builds the running game's object graph, takes its links apart again and answers read-only
 * questions about it. The factory parses the start data, the constructor creates the parts, and
 * wire() connects them and makes the heap parts before the hooks are filled. The parts hold raw
 * pointers to one another while the session owns them all, so the destructor clears the callbacks
 * before any member goes. The remaining methods merge the parts' warnings or read the player,
 * camera and scene state.
 */
#include "game/session/game_session.h"

#include <cstdio>
#include <set>

#include "game/ui/world_names_data.h"
#include "movie/movie_player.h"

namespace zalvern::game {

// Both files are read and parsed before a session exists, so a failure leaves nothing half built.
// The first failure ends the work: when both files are missing, only IAM/START is reported.
Result<std::unique_ptr<GameSession>> GameSession::create(GameFiles const& files) {
  auto startBytes = files.read("IAM/START");
  if (!startBytes.ok()) return Result<std::unique_ptr<GameSession>>::failure("IAM/START: " + startBytes.error());
  auto state = formats::parseStartFile(startBytes.value());
  if (!state.ok()) return Result<std::unique_ptr<GameSession>>::failure("IAM/START: " + state.error());
  auto globalBytes = files.read("IAM/GLOBAL");
  if (!globalBytes.ok()) return Result<std::unique_ptr<GameSession>>::failure("IAM/GLOBAL: " + globalBytes.error());
  auto global = formats::parseGlobal(globalBytes.value());
  if (!global.ok()) return Result<std::unique_ptr<GameSession>>::failure("IAM/GLOBAL: " + global.error());
  auto tables = std::make_shared<formats::Global const>(std::move(global).value());
  // The constructor is private, which std::make_unique could not call, hence the plain new wrapped
  // at once in its owner.
  return std::unique_ptr<GameSession>(new GameSession(files, std::move(state).value(), std::move(tables)));
}

// Members are initialised in the order the class declares them, whatever the order here. A part
// that uses another in its constructor must therefore be declared after it: passers calls
// persos.collisionEntries(), and persos, missing from this list because it is default constructed,
// is declared earlier.
GameSession::GameSession(GameFiles const& gameFiles, formats::ScenarioState state,
                         std::shared_ptr<formats::Global const> globalTables)
    : files(&gameFiles),
      audio(gameFiles),
      global(std::move(globalTables)),
      sceneSource(gameFiles),
      scxSource(gameFiles),
      decorSource(gameFiles),
      miscMeshSource(gameFiles),
      persoModelSource(gameFiles),
      objectModelSource(gameFiles),
      districtNames(&builtInWorldNames()),
      world(std::move(state)),
      tagVm(world),
      sceneScripts(&sceneGraphEffects),
      sceneGraph(scxSource, &sceneScripts),
      sceneSlots(sceneSource, world.state(), tagVm, &sceneGraph),
      sceneObjects(sceneGraph, sceneSlots, world.state(), objectModelSource),
      passers(gameFiles, persoModelSource, persos.collisionEntries()),
      areaTransition(tagVm, sceneSlots),
      characters(persos, characterHost),
      tagCharacters(gameFiles, sceneSlots, &sceneGraph, persos, characters, world.state()),
      dialogues(gameFiles, sceneSlots, &sceneGraph, persos, characters, tagVm),
      speech(gameFiles, persos),
      screenHost(*this),
      menuHost(*this),
      screens(characters.globals, screenHost, &menuHost, &menuHost, &menuHost),
      savedGames(SavedGames::Parts{gameFiles, savesPathOverride, options, engineSettings, engineIniPath, world.state(),
                                   characters.globals, persos, sceneSlots, tagVm,
                                   &screens.options.settingsChanged}),
      duel(std::make_unique<Duel>(persos, characters, tagCharacters, sceneSlots, sceneGraph, gameFiles, random)),
      navDoorHost(*this),
      shooter(persos, characters, tagCharacters, sceneSlots, navMap, passers, sceneObjects) {
  // Runs in the body, when all the members exist and their addresses can be handed around.
  wire();
}

// The order matters where a heap part takes another by pointer or reference: the host is made
// first, then the part that uses it, then the raw pointers to that part are given out. These
// pointers own nothing; the unique_ptr members do.
void GameSession::wire() {
  // The scene parts and the characters see each other.
  persos.setScene(&sceneGraph, &sceneSlots);
  persos.setScenarioState(&world.state());
  persos.setModelSource(&persoModelSource);
  persos.setZoneBroadphase(&zones.broadphase());
  sceneGraphEffects.sceneGraph = &sceneGraph;
  sceneGraphEffects.persos = &persos;
  sceneGraphEffects.effects = &effects;
  sceneGraphEffects.audio = &audio;
  audio.setLockPlaceName(builtInWorldNames().soundPlace);
  sceneGraph.setDecorSource(&decorSource);
  sceneGraph.setPersoHooks(&persos);
  sceneGraph.setPathHooks(&passers);
  sceneGraph.setObjectHooks(&sceneObjects);
  sceneGraph.setMiscMeshSource(&miscMeshSource);
  screenHost.globals = &characters.globals;
  radar.visible = world.radarFlag();

  // The parts given this stream draw from one sequence, so an extra draw in one of them shifts the
  // numbers that the others get next.
  tagVm.setRandom(&random);
  passers.randomStream = &random;
  passers.miscMeshes = &miscMeshSource;
  navMap.host = &navDoorHost;
  navMap.randomSource.stream = &random;

  world.setSceneSlots(&sceneSlots);
  world.setTransition(&areaTransition);
  world.setCharacters(&tagCharacters);
  tagCharacters.setSceneObjects(&sceneObjects);
  sceneSlots.setGlobal(global);

  startHost = std::make_unique<StartHost>(*this);
  // The loop takes the start host now but gets null for its own host, which is set further down,
  // once the physics, slider and camera exist.
  loop = std::make_unique<GameLoop>(GameParts{&world, &tagVm, &sceneSlots, &sceneGraph, &persos, &areaTransition,
                                              &zones, &characters, &characterHost},
                                    nullptr, startHost.get());
  // The scene graph and the loop must be given the same pacer, as they share its state.
  sceneGraph.setLoadPacer(&loadPacer);
  loop->setLoadPacer(&loadPacer);
  effects.random = &random;

  trafficHost = std::make_unique<TrafficHost>(*this);
  passers.host = trafficHost.get();
  passers.cameraRequest = &characters.globals.cameraRequest;

  physics = std::make_unique<CharacterPhysics>(&characters, &sceneGraph, &collisionTrees);
  // Dereferences trafficHost, so the slider cannot be made before it.
  slider = std::make_unique<SliderDrive>(passers, *trafficHost);
  sceneGraphEffects.physics = physics.get();

  cameraHost = std::make_unique<SessionCameraHost>(*this);
  // The camera takes its host by reference, so cameraHost has to exist first and outlive it; being
  // declared earlier, it is destroyed later.
  sceneCamera = std::make_unique<Camera>(*cameraHost);
  characterHost.camera = sceneCamera.get();
  characterHost.dialogue = &dialogues;

  loopHost = std::make_unique<LoopHost>(*this);
  loop->setHost(loopHost.get());
  zoneHost = std::make_unique<ZoneHost>(*this);
  zones.setHost(zoneHost.get());
  duelHost = std::make_unique<DuelHost>(*this);
  duel->host = duelHost.get();

  // The same physics and duel objects go to several parts, so replacing either one means setting
  // all of these pointers again.
  characters.physics = physics.get();
  characters.duel = duel.get();
  characterHost.duel = duel.get();
  world.setDuel(duel.get());
  world.setShooter(&shooter);
  shooter.random.stream = &random;
  shooter.effects = &effects;
  weather.random.stream = &random;

  hudHost = std::make_unique<HudHost>(*this);
  hud = Hud::create(hudHost.get());
  hud->randomStream = &random;
  characterHost.hud = hud.get();

  // Comes last, so that the hooks are filled when the heap parts made above are all there.
  fillHooks();
}

// The members are destroyed after this body in reverse order of declaration: loop goes before hud,
// and hud before hudHost. Here they are all still alive, so their hooks can be cleared.
GameSession::~GameSession() {
  // A hook that fires while the members go must not reach one already gone.
  unhook();
}

// Uses loop, physics, duel and slider without a null test, so it relies on wire() having run to
// its end.
void GameSession::unhook() {
  sceneGraph.hooks = {};
  // Assigning a default host resets the whole object, its input queues and messages included, not
  // just its links.
  characterHost = GameCharacterHost{};
  loop->setHost(nullptr);
  loop->setTrafficStep({});
  loop->setEffectsStep({});
  zones.setHost(nullptr);
  navMap.host = nullptr;
  characterHost.camera = nullptr;
  characterHost.hud = nullptr;
  characterHost.dialogue = nullptr;
  effects.parentFrame = {};
  effects.nodePosition = {};
  effects.listener = {};
  effects.currentArea = {};
  effects.playSound = {};
  effects.stopSound = {};
  effects.characterPartPosition = {};
  effects.characterMove = {};
  passers.queryGround = {};
  passers.addPlayerZoneToScene = {};
  passers.addZoneToScene = {};
  passers.loadEngineSound = {};
  passers.updateEngineSound = {};
  passers.stopSound = {};
  passers.playAnimationSounds = {};
  passers.characterSlotForKey = {};
  passers.host = nullptr;
  passers.cameraRequest = nullptr;
  dialogues.dialogueEnded = {};
  dialogues.speak = {};
  dialogues.stopSpeech = {};
  dialogues.fallbackSpeaker = {};
  dialogues.dialogueLoaded = {};
  dialogues.textAreaSize = {};
  dialogues.drawDialogueText = {};
  dialogues.subtitlesEnabled = {};
  world.gameClock = {};
  world.objects().objectHeader = {};
  world.objects().applyObject = {};
  physics->floorAreaEntered = {};
  physics->collisionBody = {};
  physics->adjustDuelFighter = {};
  duel->duelEnding = {};
  duel->fightFinished = {};
  duel->timeMs = {};
  duel->raycastScene = {};
  // The duel falls back to its own default host instead of null, so its host pointer keeps a
  // target that lives as long as the duel does.
  duel->host = &duel->defaultHost;
  characters.duel = nullptr;
  world.setDuel(nullptr);
  characters.player.playSound = {};
  characters.physics = nullptr;
  loadPacer.fileSize = {};
  sceneGraphEffects.damageCharacter = {};
  sceneGraphEffects.physics = nullptr;
  shooter.segmentHitsScene = {};
  shooter.raycastScene = {};
  shooter.findSceneNode = {};
  shooter.startCameraShake = {};
  shooter.installShootEffects = {};
  shooter.weaponObjectId = {};
  shooter.inventoryIndexOf = {};
  shooter.objectFileName = {};
  shooter.objectType = {};
  shooter.readFile = {};
  shooter.showHealth = {};
  shooter.showAmmo = {};
  shooter.weaponPanelChanged = {};
  shooter.playAnimationSounds = {};
  shooter.openShootScreen = {};
  shooter.effects = nullptr;
  slider->queryGround = {};
  slider->hideRiderModel = {};
  slider->updateCharacterZones = {};
  slider->updateFloorHeight = {};
  slider->inputMask = {};
  slider->raycastScene = {};
  world.setShooter(nullptr);
  savedGames.hooks = {};
  weather.timeMs = {};
  weather.segmentHitsScene = {};
  weather.addZoneToScene = {};
}

void GameSession::reportError(std::string const& message) { engineErrors_.report(message); }

// The result passes through unchanged, so the caller sees each failure even when it is not kept:
// if saves fail with "A" and then "B", both are returned but saveFailure_ stays "A".
Result<bool> GameSession::keepSaveFailure(Result<bool> saved) {
  if (!saved.ok() && saveFailure_.empty()) saveFailure_ = saved.error();
  return saved;
}

// Gathers the parts' lists in a fixed order, engine errors first, into a copy, so the parts keep
// their own entries and a later call answers them again.
std::vector<std::string> GameSession::collectWarnings() {
  std::vector<std::string> out = engineErrors_.entries();
  auto append = [&out](std::vector<std::string> const& more) { out.insert(out.end(), more.begin(), more.end()); };
  append(effects.warnings());
  append(loop->collectWarnings());
  append(sceneGraph.warnings());
  append(persos.warnings());
  append(physics->errors.entries());
  append(sceneObjects.warnings());
  append(dialogues.errors);
  append(characterHost.messages.entries());
  // The drawers missing from the last frame; the tally changes from frame to
  // frame, so it stays out of the text, which the log shows once.
  for (auto const& [name, count] : missingDrawerCounts) out.push_back("UI: no drawer for " + name);
  for (auto const& [key, count] : screens.system.missingHandlers) {
    // The longest text is 25 characters up to and including "0x", 8 hex digits and the terminator,
    // 34 bytes in all, so it fits.
    char text[48];
    std::snprintf(text, sizeof text, "UI: no handler for key 0x%08x", static_cast<unsigned>(key));
    out.emplace_back(text);
  }
  // The lists of the parts the session's hosts serve.
  append(speech.warnings);
  append(sceneCamera->messageCounts().entries());
  append(passers.errors.entries());
  append(shooter.messages.entries());
  for (auto const& [name, count] : shooter.unsupportedCalls) out.push_back("Shooter: not done: " + name);
  append(duel->messages.entries());
  append(physics->collision.warnings().entries());
  // Some parts keep a plain list that a repeated failure grows: each text once,
  // where it first appears.
  std::set<std::string> seen;
  // The set only answers whether a text was seen; the vector keeps the order, which the set would
  // sort. A, B, A comes out as A, B.
  std::vector<std::string> once;
  once.reserve(out.size());
  for (std::string const& warning : out) {
    if (seen.insert(warning).second) once.push_back(warning);
  }
  return once;
}

// These script warnings are not part of collectWarnings(), so a caller that wants both has to ask
// for both.
std::vector<std::string> GameSession::loggedWarnings() { return sceneScripts.warnings(); }

void GameSession::playStartupMovies(bool splash) {
  // Without a movie player nothing happens; noMovies is not tested here but passed on.
  if (moviePlayer != nullptr) playIntroMovies(*moviePlayer, noMovies, movieStopRequested, splash);
}

SpeechSync GameSession::speechSyncState() const { return speechSyncOf(speech, world.timeMs()); }

// All the conditions must hold: the setting on, no suspending text menu, binding mode 2, and a
// controlled character whose control flags have bit 0x100. Flags of 0x140 pass and 0x0C0 do not; a
// missing character or control answers false.
bool GameSession::isRightStickAiming() const {
  if (!engineSettings.rightStickAiming || characters.globals.textMenuSuspended != 0) return false;
  if (characterHost.inputBindingMode != 2) return false;
  Perso const* player = persos.perso(persos.controlledSlot());
  return player != nullptr && player->control != nullptr && (player->control->flags & 0x100) != 0;
}

// Answers the first shown area only. 0 also means that none is shown, so the caller cannot tell
// that from an area numbered 0.
uint32_t GameSession::shownArea() const {
  auto const& shown = sceneGraph.shownAreas();
  return shown.empty() ? 0u : static_cast<uint32_t>(shown.front());
}

// An empty controlled slot gives nullopt, which the caller must test for; the yaw is the angle at
// index 1.
std::optional<PlayerView> GameSession::player() const {
  Perso const* player = persos.perso(persos.controlledSlot());
  if (player == nullptr) return std::nullopt;
  PlayerView view;
  view.position = player->position;
  view.yaw = player->angles[1];
  view.state = player->controlMode;
  return view;
}

// Uses sceneCamera without a null test, which holds because wire() makes it before create() hands
// the session out.
CameraView GameSession::camera() const {
  CameraView view;
  view.mode = sceneCamera->currentMode();
  Camera::View const& seen = sceneCamera->view();
  view.eye = seen.eye;
  view.target = seen.target;
  view.fieldOfView = seen.fieldOfView;
  view.roll = seen.roll;
  return view;
}

}  // namespace zalvern::game

// The hooks the session fills in the parts it owns. Each captures only the
// session and forwards to one of its members; the longer bodies are members
// of the session below.
#include <cctype>
#include <cmath>

#include "game/combat/nav_map_data.h"
#include "game/loop/effect_wiring.h"
#include "game/scene/effect_system_loading.h"
#include "game/session/game_session.h"

namespace zalvern::game {

// Stores a plain pointer to the session in the lambdas, so the session has to stay at one address
// while the parts can still call them. loop, physics, slider and duel are dereferenced during this
// call, and files is copied into the effect wiring, so they must be set up beforehand; hud,
// loopHost and trafficHost are first touched when a hook or member that uses them runs.
void GameSession::fillHooks() {
  GameSession* s = this;

  // The saved games.
  savedGames.hooks.reportError = [s](std::string const& message) {
    // The first message of a slot load is the one kept, because a later message finds
    // slotLoadFailure_ filled. Each message is still reported, whether or not a slot is loading.
    if (s->loadingSlot_ && s->slotLoadFailure_.empty()) s->slotLoadFailure_ = message;
    s->reportError(message);
  };
  savedGames.hooks.countMissingHandler = [s](std::string const& name) { s->characterHost.countMissing(name); };
  // A load ends the running game as command 3 does: a dialogue under way
  // ends before the run-time reset.
  savedGames.hooks.resetRuntimeState = [s] {
    s->loop->engine().endRunningDialogue();
    s->resetRuntimeState();
  };
  savedGames.hooks.initializeScenario = [s] { s->InitializeScenario(); };
  savedGames.hooks.slotChanged = [s](int slot) { s->forgetThumbnail(slot); };

  // The scene graph.
  sceneGraph.hooks.loadNavMap = [s](std::string const& name, unsigned slot) { s->loadNavMap(name, slot); };
  sceneGraph.hooks.areaChanged = [s](formats::Area const& area) { s->areaChanged(area); };
  sceneGraph.hooks.lookupCharacterId = [s](int slot) -> int16_t {
    // An index outside the slot table answers -1 instead of reading past the array. The check has
    // to come before the cast, which would turn -1 into a huge index.
    return slot >= 0 && slot < SceneSlots::kCharacterSlots ? s->sceneSlots.characterIds()[static_cast<size_t>(slot)]
                                                           : int16_t{-1};
  };
  sceneGraph.hooks.lookupObjectId = [s](int slot) -> int16_t {
    return slot >= 0 && slot < SceneSlots::kObjectSlots ? s->sceneSlots.objectIds()[static_cast<size_t>(slot)]
                                                        : int16_t{-1};
  };
  // The effect halves of these two, objectActivated and the effect system's
  // node and area queries come from connectSceneEffects below.
  sceneGraph.hooks.sceneScriptLoaded = [s](unsigned area, std::string const& name, formats::Scx const& scx) {
    s->audio.loadSceneSounds(area, name, scx);
  };
  sceneGraph.hooks.areaUnloaded = [s](unsigned area) { s->audio.unloadSceneSounds(area); };
  sceneGraph.hooks.areaDataFailed = [s](unsigned area, std::string const& message) {
    // A failure in the area the game starts in counts as a failed start; for other areas this hook
    // does nothing. The cast lets the unsigned area number be compared with the signed startArea_.
    if (static_cast<int>(area) == s->startArea_) s->reportStartFailure("InitializeScenario: " + message);
  };
  sceneGraph.hooks.startMusic = [s](int16_t track, int mode) { s->playMusic(track, mode); };
  // A smooth travel to the camera of the object's editing, in the globals'
  // record as the scene-object swap asks for it.
  sceneGraph.hooks.transitionCamera = [s](int value) {
    // The request is the shared record in the globals, not a local copy. Its fields are written
    // before the host is called, and they stay written when there is no host yet.
    CameraRequest& request = s->characters.globals.cameraRequest;
    request.travelTime = static_cast<float>(value);
    request.travelKind = 1;
    request.sceneEntry = -1;
    request.mode = 13;
    if (s->characters.globals.host != nullptr) s->characters.globals.host->SetCameraMode(request);
  };

  // The character host.
  characterHost.dispatchObjectTickHandler = [s] { s->closeAllScreens(); };
  characterHost.openI2dScreenHandler = [s](int screen, int a, int b) { s->screens.open(screen, a, b); };
  characterHost.screenOpensHandler = [](int screen) { return I2dScreens::opens(screen); };
  characterHost.setObjectListIndexHandler = [s](int list) { s->objectListIndex = list; };
  characterHost.selectObjectListHandler = [s](int list) { s->setObjectList(list); };
  characterHost.tryClimbLedgeHandler = [s](Perso& perso) { return s->physics->tryClimbLedge(perso); };
  characterHost.updatePlayerCharacterHandler = [s](Perso& perso) { s->shooter.updateCharacter(perso); };
  characterHost.updateCombatHandler = [s](Perso& perso, bool& fire) { s->shooter.updateCombat(perso, fire); };
  characterHost.findNearestSceneObjectHandler = [s](Perso& perso, int& slot, float& distance, float& value,
                                                    int mode) {
    // value goes both ways: it carries the caller's limit in and the result out. The search takes
    // a double by reference, which cannot bind to a float, so the number is widened before the
    // call and narrowed back after it.
    double squared = value;
    s->sceneObjects.findNearestObject(perso, slot, distance, squared, mode);
    value = static_cast<float>(squared);
  };
  characterHost.moveCharacterTowardTargetHandler = [s](Perso& perso, int slot, int mode) {
    // Slots outside 0 to 47 are refused before objectPosition is asked, and the answer is then 0
    // with no move made. The lambda's return type is deduced, so this 0 and the result of
    // moveTowardTarget must both be int.
    if (slot < 0 || slot >= 48) return 0;
    return s->physics->moveTowardTarget(perso, s->sceneObjects.objectPosition(slot), mode);
  };
  characterHost.attachObjectRecordToPersoRefHandler = [s](Perso& perso, int slot) {
    s->sceneObjects.attachToCharacter(perso, slot);
  };
  characterHost.detachObjectRecordFromPersoRefHandler = [s](Perso& perso, int putAway) {
    s->sceneObjects.detachFromCharacter(perso, putAway != 0);
  };
  characterHost.releaseSceneRecordCommandHandler = [s](Perso& perso) {
    // A negative carriedObject means the character carries nothing, so there is nothing to release
    // and the command answers false.
    if (perso.carriedObject < 0) return false;
    if (!s->sceneObjects.releaseSlot(perso.carriedObject, s->world.objects())) return false;
    // Cleared after the release has succeeded. When releaseSlot refuses, the return above leaves
    // the character still holding its slot.
    perso.carriedObject = -1;
    return true;
  };
  characterHost.queryInventoryRecordHandler = [s](int slot) { s->showObjectName(slot); };
  characterHost.displayTextMessageHandler = [s](int message) { s->showSystemMessage(message); };
  characterHost.clearMessageHandler = [s] { s->clearMessageLine(); };
  characterHost.spawnAttachedScenarioObjectHandler = [s](Perso& perso) { s->shooter.spawnAttachedObject(perso); };
  characterHost.isSliderSelectedHandler = [s] { return s->passers.currentSlider() != nullptr; };
  characterHost.bindInstanceAnimationTrackHandler = [s](bool exit, float time) {
    s->passers.bindSliderAnimation(exit, time);
  };
  characterHost.pauseAllVoicesHandler = [s](bool pause) {
    if (pause) {
      s->audio.device().pauseInstances();
    } else {
      s->audio.device().resumeInstances();
    }
  };
  characterHost.setMusicVolumeTargetHandler = [s](int value) { s->audio.setMusicVolumeTarget(value); };
  characterHost.executeMdActionCommandHandler = [s](Perso& perso) { return s->passers.ExecuteMdActionCommand(perso); };
  characterHost.executeMdActionCommandFallback = [s](Perso& perso) { return s->passers.actOnNearbyPasser(perso); };
  characterHost.setScreenFadeModeHandler = [s](int mode) { s->screenFade.setCurtain(mode != 0); };
  characterHost.updateChildVoicesHandler = [s](Perso& perso) { s->updateChildVoices(perso); };
  characterHost.updateCutsceneSequenceHandler = [s](Perso& perso) { s->drawCutsceneImage(perso); };
  characterHost.enterSliderInterfaceModeHandler = [s](Perso&) {
    // The passer system leaves the reason for a refusal in sliderError, so it must be read right
    // after the failed call. exitSlider below reports its failures the same way.
    if (s->passers.enterSlider()) return true;
    s->characterHost.reportError(s->passers.sliderError);
    return false;
  };
  characterHost.exitSliderInterfaceModeHandler = [s](Perso& perso) { s->exitSlider(perso); };
  characterHost.updateCombatHudHandler = [s] { s->updateCombatHud(); };

  // The dialogues.
  dialogues.dialogueEnded = [s] { s->loop->engine().endDialogue(); };
  dialogues.speak = [s](int slot, std::string const& morph) { return s->speak(slot, morph); };
  dialogues.stopSpeech = [s] {
    // speak starts two things, the mouth movement in speech and the voice in audio, so both have
    // to be stopped here. Stopping one would leave the other running.
    s->speech.stop();
    s->audio.stopVoice();
  };
  // The crowd's speaker, as the crowd's last area load noted it.
  dialogues.fallbackSpeaker = [s] { return s->passers.dialogueSlot; };
  dialogues.dialogueLoaded = [s] { s->clearMessageLine(); };
  // Read at the time of the question, so a change of the setting counts from the next query
  // without filling the hooks again.
  dialogues.subtitlesEnabled = [s] { return s->engineSettings.subtitles; };
  dialogues.textAreaSize = [s] { return s->textAreaSize(); };
  dialogues.drawDialogueText = [s](int left, int top, int right, int bottom, std::string const& text) {
    return s->drawDialogueText(left, top, right, bottom, text);
  };

  // The game loop.
  loop->setTrafficStep([s](float stepDt) { s->trafficStep(stepDt); });
  loop->setEffectsStep([s](float stepDt) { s->effectsStep(stepDt); });

  // The effect system.
  effects.listener = [s](std::array<float, 3>& position, float& fog) { return s->effectListener(position, fog); };
  SceneEffectsWiring wiring;
  wiring.files = files;
  wiring.skipEmitters = [s] { return s->options.rendererChoice2 != 0; };
  wiring.warn = [s](std::string const& message) { s->effects.addWarning(message); };
  // The wiring is moved from here and must not be used afterwards. Its two lambdas live on in the
  // connected parts, which is why they capture the session and not the local wiring.
  connectSceneEffects(sceneGraph, effects, std::move(wiring));
  effects.playSound = [s](unsigned area, short soundId, bool loop, std::array<float, 3> const* position,
                          float minDistance, float maxDistance, unsigned owner) {
    // A null position becomes an empty optional, which keeps a sound without a place apart from
    // one placed at the origin.
    std::optional<std::array<float, 3>> where;
    if (position != nullptr) where = *position;
    return s->audio.playSound(s->audio.sceneSoundById(area, soundId), loop, where, minDistance, maxDistance,
                              static_cast<int32_t>(owner));
  };
  effects.stopSound = [s](int instance) { s->audio.device().stopInstance(instance); };
  effects.characterPartPosition = [s](int slot, int part, std::array<float, 3>& position) {
    return s->characterPartPosition(slot, part, position);
  };
  effects.parentFrame = [s](int key, EffectSystem::ParentFrame& frame) { return s->effectParentFrame(key, frame); };
  effects.characterMove = [s](int slot) {
    // An empty slot or a character without a control answers with a default CtlRef, so the effect
    // system gets a value in either case.
    Perso const* perso = s->persos.perso(slot);
    return perso != nullptr && perso->control != nullptr ? perso->control->current : formats::CtlRef{};
  };

  // The crowds and the slider.
  passers.queryGround = [s](float x, float y, float z, std::array<float, 3>& normal, float& height) {
    GroundHit hit;
    // On a miss the hook returns before writing, so the caller's normal and height keep their old
    // values. They may be used after a true answer alone.
    if (!s->physics->collision.probeGround(x, y, z, hit)) return false;
    normal = hit.normal;
    height = hit.distance;
    return true;
  };
  // Unlike the next hook, this one names the controlled character's slot as well. The slot is
  // looked up at each call, so a change of the controlled character is followed.
  passers.addPlayerZoneToScene = [s](int zone) { s->characterHost.AddZoneToScene(zone, s->persos.controlledSlot()); };
  passers.addZoneToScene = [s](int zone) { s->characterHost.AddZoneToScene(zone); };
  passers.loadEngineSound = [s] { s->audio.loadEngineSound(); };
  passers.updateEngineSound = [s](PasserSystem::TrafficObject& object, PasserSystem::Slot const&, int slot) {
    // The slot record comes in read-only; its sound instance is written back
    // through the passer system's own table.
    if (slot < 0 || slot >= PasserSystem::kSlotCount) return;
    // The writable record is needed because updateEngineSound is handed its soundInstance, which
    // has to last from step to step. The range check above guards this index.
    PasserSystem::Slot& record = s->passers.slots[static_cast<size_t>(slot)];
    // The last argument joins a fixed high bit with the slot, which gives each slot its own
    // number: slot 3 gives 0x20003. The blocked flag is reduced to a bool, and the step length is
    // the passer system's own dt.
    s->audio.updateEngineSound(record.soundInstance, object.body, object.direction, object.baseSpeed,
                               (object.flags & PasserSystem::kBlocked) != 0, s->passers.dt, 0x20000 | slot);
  };
  passers.stopSound = [s](int instance) { s->audio.device().stopInstance(instance); };
  passers.playAnimationSounds = [s](formats::AniAnimation const* animation, float from, float to,
                                    std::array<float, 3> const& position) {
    s->audio.playAnimationSounds(animation, from, to, position);
  };
  passers.characterSlotForKey = [s](int key) { return s->sceneSlots.characterSlotForKey(key); };
  slider->queryGround = [s](float x, float y, float z, SliderDrive::Ground& ground) {
    GroundHit hit;
    if (!s->physics->collision.probeGround(x, y, z, hit)) return false;
    ground.height = hit.distance;
    // The ray hit names an object that still has to be resolved to a scene node. A hit without a
    // node still counts as ground, with its height set and an empty surface name.
    ResolvedObject const surface = s->physics->collision.resolveObject(hit.object);
    ground.surface = surface.treeNode != nullptr ? surface.treeNode->name : std::string();
    return true;
  };
  slider->hideRiderModel = [s](Perso& perso) { s->persos.setModelRenderSuppressed(s->persos.slotOf(perso), true); };
  slider->updateCharacterZones = [s](Perso& perso) { s->characterHost.updateCharacterZones(perso); };
  slider->updateFloorHeight = [s](Perso& perso) { s->physics->updateFloorHeight(perso); };
  slider->inputMask = [s] { return static_cast<unsigned>(s->characters.globals.inputMask); };
  // The duel copies this function further down, so it has to be filled before that assignment; in
  // the other order the duel would copy whatever was there before.
  slider->raycastScene = [s](std::array<float, 3> const& from, std::array<float, 3> const& to,
                             std::array<float, 3>& hit) {
    SceneRayHit found;
    // The final argument is 0 here and for the weather, while the shooter's two rays pass 1. Keep
    // that difference when sharing or copying these hooks.
    if (!s->physics->collision.raycast(from, to, found, 0)) return false;
    hit = found.point;
    return true;
  };

  // The scenario world.
  world.gameClock = [s] { return static_cast<uint32_t>(s->characters.globals.clock); };
  world.objects().objectHeader = [s](int objectId) { return s->objectRecord(objectId); };
  world.objects().applyObject = [s](ObjectLists::Header const& header) {
    // An object from the lists acts on whichever character is controlled at that moment. Without
    // one the object is dropped silently, before any of the header is read.
    int const player = s->persos.controlledSlot();
    if (s->persos.perso(player) == nullptr) return;
    s->tagCharacters.applyObjectToCharacter(player, header.flags(), header.type(), header.kind(), header.amount(),
                                            header.weaponAmount());
  };

  // Physics, sounds and files.
  physics->floorAreaEntered = [s](int area) { s->sceneSlots.enterOtherSlot(area); };
  physics->collisionBody = [s](int id, CollisionEntries::Body& body) { return s->passers.collisionBody(id, body); };
  characters.player.playSound = [s](short soundId) {
    // The area passed is -2 turned unsigned, 4294967294, and must match the key that the sound
    // lookup expects. The sound plays once, without a position, so both distances are 0.
    s->audio.playSound(s->audio.sceneSoundById(static_cast<uint32_t>(-2), soundId), false, std::nullopt, 0.0f, 0.0f,
                       0x657A00);
  };
  loadPacer.fileSize = [s](std::string const& path) -> unsigned {
    auto resolved = s->files->resolve(path);
    // A path that does not resolve counts as 0 bytes, the same answer as a failed size query
    // below, so the pacer cannot tell these from an empty file.
    if (!resolved.ok()) return 0;
    std::error_code error;
    auto const size = std::filesystem::file_size(resolved.value(), error);
    // This form of file_size reports through the error code and does not throw. On failure it
    // returns the largest value of its type, so the error must be tested before the size is used.
    return error ? 0u : static_cast<unsigned>(size);
  };
  sceneGraphEffects.damageCharacter = [s](int character, int amount, float const* point) {
    // Without a point the damage is passed on with a zero position, because damageCharacter takes
    // its point by value or reference and has no way to be told that there is none.
    Shooter::Vec3 at{};
    if (point != nullptr) at = {point[0], point[1], point[2]};
    return s->shooter.damageCharacter(character, amount, at);
  };

  // The weather.
  weather.timeMs = [s] { return static_cast<unsigned>(s->world.timeMs()); };
  weather.segmentHitsScene = [s](render::WeatherEffect::Vec3 const& from, render::WeatherEffect::Vec3 const& to) {
    SceneRayHit found;
    return s->physics->collision.raycast(from, to, found, 0);
  };
  // Leaves out the slot, so the default of AddZoneToScene applies, as it does for the crowd's hook
  // above.
  weather.addZoneToScene = [s](int zone) { s->characterHost.AddZoneToScene(zone); };

  // The duel.
  duel->duelEnding = [s] { s->shooter.stopShooting(); };
  duel->fightFinished = [s] { s->loop->engine().endDuelWait(); };
  duel->timeMs = [s] { return static_cast<unsigned>(s->world.timeMs()); };
  // The duel's camera rays stop at the scene as the slider's do.
  duel->raycastScene = slider->raycastScene;
  physics->adjustDuelFighter = [s](Perso& perso) { s->duel->keepFightersApart(perso); };

  // The shooter.
  shooter.segmentHitsScene = [s](Shooter::Vec3 const& from, Shooter::Vec3 const& to) {
    SceneRayHit found;
    return s->physics->collision.raycast(from, to, found, 1);
  };
  shooter.raycastScene = [s](Shooter::Vec3 const& from, Shooter::Vec3 const& to, Shooter::Vec3& hit,
                             ObjectRef* object) {
    SceneRayHit found;
    // As with the slider's ray, hit and object are written on success alone. A caller that does
    // not need the object passes null for it.
    if (!s->physics->collision.raycast(from, to, found, 1)) return false;
    hit = found.point;
    if (object != nullptr) *object = found.object;
    return true;
  };
  shooter.findSceneNode = [s](std::string const& name) {
    // The search covers the tree of the first shown area, so a node of that name in another shown
    // area is not found. No shown area, an area without an entry and an unknown name all give an
    // empty ObjectRef.
    auto const& shown = s->sceneGraph.shownAreas();
    int const entry = shown.empty() ? -1 : s->sceneGraph.slotOfArea(shown.front());
    if (entry < 0) return ObjectRef{};
    SceneNodeTree& tree = s->sceneGraph.entry(entry).tree;
    int const node = tree.find(name, 0);
    // The reference holds the address of the tree inside the scene graph's entry, so it is good as
    // long as that entry keeps its tree.
    return node < 0 ? ObjectRef{} : ObjectRef{&tree, node};
  };
  shooter.installShootEffects = [s](std::vector<uint8_t> const& bytes) { s->installShootEffects(bytes); };
  shooter.startCameraShake = [s](float duration, int amplitude) { s->loopHost->startCameraShake(duration, amplitude); };
  // Set numbers run from 0 to 15; anything else answers -1 without asking the global data.
  shooter.weaponObjectId = [s](int set) -> int { return set >= 0 && set < 16 ? s->global->weaponSetObject(set) : -1; };
  shooter.inventoryIndexOf = [s](int objectId) { return s->world.objects().indexOf(0, objectId); };
  shooter.objectFileName = [s](int objectId) {
    // objectRecord is asked first, and its null answer keeps an unknown id from being used as an
    // index into the cache. objectType below relies on the same order.
    return s->objectRecord(objectId) != nullptr ? s->objectRecordCache.files[static_cast<std::size_t>(objectId)]
                                                 : std::string();
  };
  shooter.objectType = [s](int objectId) -> std::optional<int> {
    if (s->objectRecord(objectId) == nullptr) return std::nullopt;
    return s->objectRecordCache.types[static_cast<std::size_t>(objectId)];
  };
  shooter.readFile = [s](std::string const& path) { return s->files->read(path); };
  // updateCombatHud writes the same field, so the later of the two calls decides what the gauge
  // shows.
  shooter.showHealth = [s](int value) { s->hud->shownValue = value; };
  shooter.showAmmo = [s](int count) { s->hud->shownCount = count; };
  shooter.weaponPanelChanged = [s] { s->weaponPanelDirty = true; };
  shooter.openShootScreen = [s](int screen) { s->openShootScreen(screen); };
  shooter.playAnimationSounds = [s](Shooter::Animation const* animation, float from, float to,
                                    Shooter::Vec3 const& position) {
    s->audio.playAnimationSounds(animation, from, to, position);
  };
}

// Rebuilds object list 3 from the ids stored in the area's entry. An entry shorter than 256 bytes
// gives a count of 0, and the list is still reset and cleared, so the ids of the area before do
// not carry over.
void GameSession::areaChanged(formats::Area const& area) {
  ObjectLists& lists = world.objects();
  // The area's 16 object ids lie at entry bytes 224 to 255; the list counts
  // those before the first -1.
  std::vector<uint8_t> const& entry = area.scene.bytes;
  int count = 0;
  while (count < ObjectLists::kOwnListSize && entry.size() >= 256) {
    auto const at = static_cast<size_t>(224 + 2 * count);
    // The ids are little-endian, low byte first. The cast to int16_t matters: bytes FF FF join to
    // 65535, which equals -1 only after it.
    if (static_cast<int16_t>(entry[at] | (entry[at + 1] << 8)) == -1) break;
    ++count;
  }
  lists.resetList(3, ObjectLists::kOwnListSize);
  lists.clear(3);
  // Runs backwards because pushFront puts each id ahead of the earlier ones. With ids 5, 9, -1 the
  // count is 2; 9 is pushed, then 5, and the list reads 5, 9 as in the file.
  for (int i = count - 1; i >= 0; --i) {
    auto const at = static_cast<size_t>(224 + 2 * i);
    lists.pushFront(3, static_cast<int16_t>(entry[at] | (entry[at + 1] << 8)));
  }
}

// Starts the mouth movement and the voice together. The result tells of the movement alone; the
// voice is asked for even when the movement did not start.
bool GameSession::speak(int slot, std::string const& morph) {
  bool const started = speech.start(slot, morph, world.timeMs());
  // A name with a backslash is taken as a path and used as it is, while a bare name such as A01
  // becomes MORPH\A01. speech.start gets the name without this prefix.
  audio.playVoice(morph.find('\\') != std::string::npos ? morph : "MORPH\\" + morph);
  return started;
}

// Turns an effect's part number into a scene node and gives that node's position in the
// character's current pose. position is written on success alone.
bool GameSession::characterPartPosition(int slot, int part, std::array<float, 3>& position) {
  Perso* perso = persos.perso(slot);
  if (perso == nullptr || perso->rootNode < 0) return false;
  int node = -1;
  switch (part) {
    case 5: node = perso->rootNode; break;
    case 1: node = perso->bodyPartNodes[1]; break;
    case 6: node = perso->bodyPartNodes[5]; break;
    case 7: node = perso->bodyPartNodes[4]; break;
    case 8: node = perso->bodyPartNodes[7]; break;
    case 9: node = perso->bodyPartNodes[6]; break;
    default:
      // Parts 10 to 17 map to body nodes 8 to 15, so part 12 takes index 10. Any number not
      // handled above, such as 0 or 18, falls back to body node 2.
      node = part >= 10 && part <= 17 ? perso->bodyPartNodes[static_cast<size_t>(part - 2)] : perso->bodyPartNodes[2];
      break;
  }
  if (node < 0) return false;
  SceneNodeTree* tree = persos.treeOf(perso->sceneEntry);
  if (tree == nullptr) return false;
  // The pose has to be applied first and the transforms worked out from the root after it; read
  // earlier, the node would still have the position of an older pose.
  persos.applyPose(*perso);
  tree->applyTransforms(perso->rootNode);
  position = tree->node(node).position;
  return true;
}

// Loads the map of an area and then its radar picture. A failed read or parse is reported and
// returns before either is touched, so the map and radar loaded before stay in place together.
void GameSession::loadNavMap(std::string const& name, unsigned slot) {
  auto bytes = files->read("MAP2D/" + name);
  if (!bytes.ok()) {
    reportError(bytes.error());
    return;
  }
  auto data = NavMap::parseMpt(bytes.value());
  if (!data.ok()) {
    reportError("MAP2D/" + name + ": " + data.error());
    return;
  }
  navMap.load(std::move(data).value(), static_cast<int>(slot));
  // The reader uses the path exactly as the radar hands it over; the MAP2D folder is not added
  // here.
  radar.load(name, [s = this](std::string const& path) { return s->files->read(path); });
}

// Moves the traffic, then turns a riding player with the slider. updateTraffic must come first, or
// the player would take the slider's rotation from the step before.
void GameSession::trafficStep(float stepDt) {
  passers.shadowsEnabled = options.shadowsEnabled;
  passers.updateTraffic(stepDt);
  Perso* player = persos.controlled();
  if (player == nullptr || !player->useRotationOverride) return;
  PasserSystem::TrafficObject* slider = passers.currentSlider();
  if (slider == nullptr) return;
  player->rotationOverride = slider->rotation;
  if (player->rootNode < 0) return;
  if (SceneNodeTree* tree = persos.treeOf(player->sceneEntry); tree != nullptr && tree->valid(player->rootNode)) {
    // The node is written as well as the override, so the scene tree already has this step's
    // rotation. The valid check covers a root index that does not belong to the tree of the
    // character's present entry.
    tree->node(player->rootNode).rotation = slider->rotation;
  }
}

// Finds the character an effect hangs on by three letters packed into the key, highest first. Key
// 0x414243 stands for ABC and matches a model name with those letters at positions 7 to 9. The
// lowest slot that matches and has a valid root node wins.
bool GameSession::effectParentFrame(int key, EffectSystem::ParentFrame& frame) {
  auto const letter = [key](int shift) { return static_cast<char>((static_cast<uint32_t>(key) >> shift) & 0xFF); };
  for (int slot = 0; slot < PersoSystem::kSlotCount; ++slot) {
    Perso const* perso = persos.perso(slot);
    if (perso == nullptr || perso->state == Perso::kFree || perso->model == nullptr || perso->rootNode < 0) continue;
    std::string const& name = perso->model->name;
    if (name.size() < 10) continue;
    // The name is compared in upper case but the key is not changed, so its letters must be
    // capitals already. The cast to unsigned char is needed because toupper is undefined for
    // negative values other than EOF.
    auto const upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    if (upper(name[7]) != letter(16) || upper(name[8]) != letter(8) || upper(name[9]) != letter(0)) continue;
    SceneNodeTree const* tree = persos.treeOf(perso->sceneEntry);
    if (tree == nullptr || !tree->valid(perso->rootNode)) continue;
    SceneNodeTree::Node const& root = tree->node(perso->rootNode);
    frame.position = root.position;
    frame.rotation = root.rotation;
    return true;
  }
  return false;
}

// Hands the character's moves and current frame to the effect system for its sounds. If a part is
// missing it returns before takeCharacterMoves, so the control's moves are left alone.
void GameSession::updateChildVoices(Perso& perso) {
  if (perso.ctlFile == nullptr || perso.control == nullptr || perso.animator == nullptr || perso.rootNode < 0) return;
  persos.applyPose(perso);
  // Brings the node positions up to the pose just applied before the sounds are worked out.
  // Without a tree this is skipped and the sounds are still updated.
  if (SceneNodeTree* tree = persos.treeOf(perso.sceneEntry); tree != nullptr) tree->applyTransforms(perso.rootNode);
  effects.updateCharacterSounds(persos.slotOf(perso), *perso.ctlFile, takeCharacterMoves(*perso.control),
                                perso.animator->frame);
}

// Takes the rider off the slider: ground first, then the move queue, the passer system, the facing
// and last the camera. If the passer system refuses, the first two steps have already happened,
// while facing and camera stay as they were.
void GameSession::exitSlider(Perso& perso) {
  // The rider is put on the ground below it; no fall begins from the seat.
  characters.fallSuppressed = true;
  physics->followGround(perso, nullptr);
  // The flag is shared by all characters' physics through characters, so it is lifted right after
  // the one call it covers. A return added between the two assignments would leave it set.
  characters.fallSuppressed = false;
  if (perso.control != nullptr) perso.control->resetQueue();
  if (!passers.exitSlider(perso)) {
    characterHost.reportError(passers.sliderError);
    return;
  }
  std::array<float, 9> const world = persos.worldRotation(persos.slotOf(perso));
  // Works out the facing in degrees from the world rotation. atan2 gives -180 to 180 after the
  // factor, and adding 180 moves that to 0 to 360: with world[8] = 1 and world[6] = 0 the angle is
  // 90 + 180 = 270.
  perso.angles[1] = std::atan2(world[8], world[6]) * 57.29578f + 180.0f;
  trafficHost->setPlayerTransform(perso.rotation.data());
  int const player = persos.controlledSlot();
  if (persos.perso(player) == nullptr) return;
  int const mode = characterHost.GetCameraMode();
  // Modes 0 and 17 keep the camera as it is. From any other mode the camera is asked to go to mode
  // 0 on the controlled character, which need not be the perso that got off.
  if (mode == 0 || mode == 17) return;
  // This record is shared and keeps what an earlier request left in it, so the fields are set
  // afresh before sendCameraRequest, which takes no arguments, is called.
  CharacterCameraRequest& request = characters.characterCamera;
  request.mode = 0;
  request.subject = player;
  request.secondSubject = player;
  request.speed = 60.0f;
  request.enabled = 1;
  request.smooth = 1;
  request.target = -1;
  characters.sendCameraRequest();
}

void GameSession::updateCombatHud() {
  // While a sequence runs and its control is not suspended the gauge shows
  // the player's health, whichever character the AI ran last.
  if (!shooter.active || shooter.controlSuspended) return;
  Shooter::CombatRecord const* record = shooter.record(shooter.playerSlot());
  // Without a record for the player the gauge keeps its last value instead of dropping to 0.
  if (record != nullptr) hud->shownValue = record->health;
}

// Runs the character events before the general update, both with the same step, and then moves the
// sound listener to the camera.
void GameSession::effectsStep(float stepDt) {
  Camera::View const& view = sceneCamera->view();
  effects.updateCharacterEvents(stepDt, view.eye);
  effects.update(stepDt);
  if (characters.globals.worldShown != 0) {
    audio.updateListener(view.eye, view.target, stepDt);
  } else {
    // While the world is hidden the listener gets no position, but the call is still made so that
    // the audio receives its step time.
    audio.updateListener(std::nullopt, std::nullopt, stepDt);
  }
}

// Gives the effects the camera's eye and the distance at which fog ends their view. It answers
// false while the world is hidden or no area is shown; in the second case position has already
// been written, so callers must go by the result.
bool GameSession::effectListener(std::array<float, 3>& position, float& fogDistance) {
  if (characters.globals.worldShown == 0) return false;
  position = sceneCamera->view().eye;
  auto const& shown = sceneGraph.shownAreas();
  if (shown.empty()) return false;
  if (cameraModeState.underwater) {
    // Under water the distance is fixed, and neither the option nor the area's fog is looked at.
    // The number is 15 times the 39.37008 used below.
    fogDistance = 590.5512f;
    return true;
  }
  float fog = static_cast<float>(options.viewDistancePercent);
  int const entry = sceneGraph.slotOfArea(shown.front());
  formats::Area const* area = sceneSlots.areaById(shown.front());
  // An area's fog distance of 0 means it sets no limit. Otherwise the smaller value wins: an
  // option of 80 with an area fog of 50 gives 50, and with an area fog of 120 it stays 80.
  if (entry >= 0 && area != nullptr && area->fogDistance != 0) {
    fog = std::min(fog, static_cast<float>(area->fogDistance));
  }
  // The factor is the number of inches in a metre, so a fog of 50 becomes 1968.504.
  fogDistance = fog * 39.37008f;
  return true;
}

}  // namespace zalvern::game

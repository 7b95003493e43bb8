// The session's start and step, and the three hosts through which the game
// loop, the scenario engine and the zones call back into it.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "game/loop/camera_step.h"
#include "game/session/game_session.h"
#include "movie/movie_player.h"

namespace zalvern::game {

void GameSession::start() {
  loadSettings();
  loadScriptData(kStartScript);
  loop->engine().step(0);
  world.timer().reset();
}

void GameSession::step(float stepDt) {
  CharacterGlobals& globals = characters.globals;
  bool const screenWasOpen = !screens.instances.empty();
  overlayDrawList.clear();
  if (sceneSlots.loadStep() == 0) startArea_ = -1;  // the start's slot has loaded

  // The menu key counts on its rising edge only.
  bool openPause = false;
  if (menuKeyDown && !menuKeyWasDown) {
    menuKeyWasDown = true;
    if (screens.isOpen(I2dScreens::kStartMenuScreen)) {
      globals.inputMask |= 0x10;
    } else if (globals.textMenuSuspended == 0) {
      openPause = true;
    } else if (!screens.closePauseMenu()) {
      openPause = true;
    }
  } else {
    menuKeyWasDown = menuKeyDown;
  }
  if ((pauseRequest || openPause) && globals.textMenuSuspended == 0) {
    screens.open(I2dScreens::kPauseMenuScreen, -1, -1);
    ++pauseCount;
  }
  // The pause menu holds the player for as long as it is up: a move group
  // that starts under it (a put-away, the end of a fight or a swim) would
  // otherwise let the menu's keys drive the player.
  if (globals.textMenuSuspended != 0) menuHost.setPlayerControlEnabled(false);

  rawDt = stepDt;
  dt = pausedLastStep ? 0.0f : stepDt;
  prepareTextImage();

  collisionTrees.trees.clear();
  for (int const area : sceneGraph.shownAreas()) {
    int const entry = sceneGraph.slotOfArea(area);
    if (entry >= 0 && sceneGraph.entry(entry).state == SceneGraph::kShown) {
      collisionTrees.trees.push_back(&sceneGraph.entry(entry).tree);
    }
  }

  // The block keeps what its file stored: a level past either end plays as
  // that end, as the options' sliders show it (a negative one at full level).
  auto const level = [](int32_t attenuation) {
    return std::clamp(attenuation, 0, audio::GameAudio::kSilentAttenuation);
  };
  audio.updateMusic(dt, level(options.voiceAttenuation), level(options.musicAttenuation),
                    level(options.effectsAttenuation), false);
  replayIntro();
  loop->step(dt);
  takeAudioErrors();
  if (hudEnabled && !hudPanelEntries.empty()) textCoverageChanged = true;
  if (pendingAreaSwitch >= 0) {
    int const area = std::exchange(pendingAreaSwitch, -1);
    SwitchSceneArea(area);
  }

  // The speech keeps the face node it took at its start: its stop gives that
  // node its own mesh back, whenever the line ends.
  if (speech.slot >= 0) {
    uint32_t const now = world.timeMs();
    speech.update(now);
    if (speech.isFinished(now)) globals.interrupted = 1;
  }
  pausedLastStep = globals.textMenuSuspended != 0;
  // A screen opening over the world: the next frame's picture, before its 2D
  // layers, becomes the thumbnail of the saves made from it.
  if (!screenWasOpen && !screens.instances.empty()) thumbnailRequest = true;
}

// After a long idle on the start menu's title page, the intro plays again.
void GameSession::replayIntro() {
  bool const onTitle = screens.currentPageId(I2dScreens::kStartMenuScreen) == kTitlePage;
  if (!advanceIdleTimer(titleIdleTimer, onTitle, static_cast<int>(characters.globals.inputMask), dt)) return;
  screens.close(I2dScreens::kStartMenuScreen);
  loop->engine().step(3);
  if (moviePlayer != nullptr && !noMovies) {
    moviePlayer->playMovie("FLIS/GAME.mpg", MoviePlayer::kSingleMovie, movieStopRequested, true);
  }
  menuKeyWasDown = true;
  loadScriptData(kStartScript);
  loop->engine().step(2);
}

void GameSession::closeAllScreens() {
  screens.closeAll();
  if (openScreenCode == I2dScreens::kShootScreen) {
    uiScenes.remove(7);
    uiScenes.remove(6);
  } else if (openScreenCode == I2dScreens::kMecaScreen) {
    uiScenes.remove(5);
  }
  openScreenCode = 0;
}

// The screen host.

void GameSession::ScreenHost::screenClosed() {
  if (Perso* player = session->persos.controlled()) session->characterHost.closeI2dScreen(*player);
}

// The loop host.

// The game stands under the pause menu, from the step that opens it to the
// step that closes it: no script, scenario block or area load runs, so
// nothing opens a screen over the menu, changes the control set or moves the
// player meanwhile. What comes for the scripts then waits for the first step
// after (see ScenarioEngine::deliverHeldWakeUps).
bool GameSession::LoopHost::isFrozen() { return session->characters.globals.textMenuSuspended != 0; }

bool GameSession::LoopHost::isSliderActive() { return session->slider->driving != 0; }

void GameSession::LoopHost::cameraEntityRequested(CameraEntityRequest const& request) {
  if (request.camera == nullptr) return;
  GameSession& s = *session;
  int subject = s.persos.controlledSlot();
  int travelKind = request.flag;
  if (request.callId == 126) {
    formats::CharacterPlacement const* placement =
        s.sceneSlots.findCharacterPlacement(s.sceneSlots.currentSlot(), static_cast<int16_t>(request.extra));
    subject = placement != nullptr ? placement->characterId + 0x20000000 : 0;
    travelKind = 1;
  }
  // A script that waits for the camera is told when the travel ends (the
  // travel carries the event the engine gave for it); the camera keeps the
  // requesting script's scene slot shown.
  int32_t const event = s.loop->engine().cameraWaitEvent(request.waitingSlot);
  s.requestEntityCamera(*request.camera, subject, static_cast<float>(request.value), travelKind, event,
                        request.ownerKind);
}

void GameSession::LoopHost::latchInputEdges() { session->characters.globals.latchInputEdges(); }

bool GameSession::LoopHost::hostCommand(int code, std::span<int32_t const> args, vm::TagContext& caller) {
  GameSession& s = *session;
  ++s.hostCommandCounts[static_cast<uint16_t>(code)];
  switch (code) {
    case 92:
      s.DisplayTagMessage(args);
      break;
    case 94:
      s.showCutsceneImage(args);
      break;
    case 118:
    case 119:
      if (args.size() >= 3) {
        bool const marked = s.tagVm.entryScriptSlot() != 0xFF && caller.slot == s.tagVm.entryScriptSlot();
        uint32_t const colour = marked ? 0xFF0000u : static_cast<uint32_t>(args[0]);
        s.screenFade.start(code == 118 ? 1 : 2, colour, args[1], args[2]);
      }
      break;
    case 122:
    case 123:
      if (!args.empty()) s.effects.setEffectEnabled(args[0], code == 122);
      break;
    case 131:
      if (args.size() >= 2) s.audio.fadeMusicTo(static_cast<int16_t>(args[0]), args[1]);
      break;
    case 132:
    case 133:
      s.screenFade.setCurtain(code == 132);
      break;
    case 134:
    case 135:
      s.sceneGraph.setLightEffectsEnabled(code == 134);
      break;
    case 137:
      s.closeAllScreens();
      break;
    case 144:
      if (args.size() >= 3) {
        // The character is looked for in the calling script's own scene slot.
        // A placement without a character (slot -1) speaks through the
        // dialogue's fallback speaker.
        formats::CharacterPlacement const* placement =
            s.sceneSlots.findCharacterPlacement(caller.ownerKind, static_cast<int16_t>(args[0] & 0xFFFF));
        if (placement != nullptr && placement->slot < PersoSystem::kSlotCount) {
          char name[16];
          std::snprintf(name, sizeof name, "%06x.3dm",
                        static_cast<unsigned>(((args[2] & 0xFFFF) << 16) | (args[1] & 0xFFFF)));
          s.dialogues.startSpeech(placement->slot, name);
        }
      }
      break;
    case 150:
    case 151:
      s.cameraModeState.value = code == 150 ? 1 : 0;
      break;
    default:
      break;
  }
  return true;
}

bool GameSession::LoopHost::InsertTagBestTimeAndShowScores(int character, int variable, int table) {
  GameSession& s = *session;
  if (character == -1) character = s.persos.controlledSlot();
  int const id = character >= 0 && character < 100 ? s.sceneSlots.characterIds()[static_cast<size_t>(character)] : -1;
  std::array<uint8_t, 32> name{};
  std::span<uint8_t const> const row = s.persos.characterRow(id);
  if (row.size() > 39) std::copy_n(row.begin() + 8, 32, name.begin());
  auto value = s.world.state().variable(variable);
  if (!value.ok()) {
    s.reportError("InsertTagBestTimeAndShowScores: variable " + std::to_string(variable) + " out of state");
    return true;
  }
  if (table < 0) {
    s.reportError("InsertTagBestTimeAndShowScores: table " + std::to_string(table) + " out of range");
    return true;
  }
  s.options.insertBestTime(table, name.data(), value.value());
  s.characterHost.openI2dScreen(I2dScreens::kHighScoreScreen, -1, table);
  return true;
}

void GameSession::LoopHost::startCameraShake(float duration, int amplitude) {
  game::startCameraShake(*session->sceneCamera, duration, amplitude);
}

void GameSession::LoopHost::updateSlider() { session->slider->update(session->characters.globals.dt); }

void GameSession::LoopHost::updateShooter() { session->shooter.step(); }

void GameSession::LoopHost::fireWeapon(Perso* character) {
  if (character != nullptr) session->shooter.fireWeapon(*character);
}

// The screens run on the World's time: under the pause menu it stands, and
// with it the screens' timers, the message line and the menu's own blink,
// pulse and glow.
void GameSession::LoopHost::updateScreens() { session->screens.update(session->world.timeMs()); }

void GameSession::LoopHost::updateCamera() { stepCamera(*session->sceneCamera, session->characters.globals); }

void GameSession::LoopHost::placeSkyMesh() {
  GameSession& s = *session;
  auto const& shown = s.sceneGraph.shownAreas();
  s.sceneGraph.sky().place(s.sceneCamera->view().eye, s.options.skyEnabled != 0, shown.empty() ? -1 : shown.front());
}

void GameSession::LoopHost::updateOverlay() {
  GameSession& s = *session;
  CharacterGlobals const& globals = s.characters.globals;
  auto const& shown = s.sceneGraph.shownAreas();
  s.worldLayerCount = 0;
  if (globals.worldShown != 0 && !shown.empty()) s.worldLayerCount = shown.size() == 1 ? 1 : 2;
  s.markWorldShownByScreens();
  s.drawOverlayTexts();
  s.updateShootOverlay();
  s.updateScreenFade();
  // Under the pause menu the World holds its time, and the picture that time
  // drives holds with it: the weather's draws and the fade noise's pattern of
  // the last step stay as they were, and neither draws a random number.
  if (s.world.paused()) return;
  s.updateWeather();
  s.shiftEffect = s.shiftGenerator.generate(static_cast<int>(s.world.timeMs()), s.options.logicalWidth(),
                                            s.options.logicalHeight(),
                                            [&s](uint32_t key) { return s.noiseRandom.next(key); });
}

void GameSession::LoopHost::updateCameraModeFlag() {
  session->cameraModeState.underwater = session->sceneCamera->isUnderwater();
}

// The scenario engine's host.

void GameSession::StartHost::startFade(uint32_t colour, int duration) {
  session->screenFade.start(2, colour, duration, 0);
}
void GameSession::StartHost::restartScenario() { session->restartScenario(true); }
void GameSession::StartHost::restartScenarioKeepSeed() { session->restartScenario(false); }
// The dialogue's end closes only the screen the dialogue came from (its
// end gives the player back to that screen, whose end the character host
// asks for): a screen that one of its answers opened shows and ends by its
// own key.
void GameSession::StartHost::endDialogue() { session->dialogues.EndDialogue(); }
void GameSession::StartHost::startDialogue(int dialogue) {
  auto loaded = session->dialogues.LoadDialogFile(dialogue);
  if (!loaded.ok()) session->reportError(loaded.error());
}
void GameSession::StartHost::resetRuntimeState() { session->resetRuntimeState(); }
void GameSession::StartHost::LoadPersoAnimBank() {
  int const controlled = session->persos.controlledSlot();
  if (controlled < 0) return;
  auto loaded = session->tagCharacters.LoadPersoAnimBank(controlled, 0);
  if (!loaded.ok()) session->reportError("LoadPersoAnimBank: " + loaded.error());
}
void GameSession::StartHost::loadSaveSlot(int slot) {
  // A slot that cannot be loaded is reported by the saved games, and changes nothing.
  session->loadingSlot_ = true;
  session->savedGames.loadSavedGame(slot);
  session->loadingSlot_ = false;
}

// The zones' host.

void GameSession::ZoneHost::zoneEntered(ZoneEntry const& zone) { session->CameraFromSceneEntity(zone); }

void GameSession::CameraFromSceneEntity(ZoneEntry const& zone) {
  if (zone.row == nullptr || zone.row->value == -1) return;
  // The zones are tested every step, a talking player's too: while a
  // dialogue runs, which shows its lines through its own cameras (a picture
  // or a screen that one of its scripts shows included), and while a camera
  // travels that a script waits for, the zone's camera waits; it is asked
  // for again in the first step after them.
  if (dialogues.running()) return;
  if (CameraTravel const& travel = sceneCamera->travel(); travel.active != 0 && travel.eventId != -1) return;
  auto camera = sceneSlots.findCamera(zone.row->value);
  if (!camera) {
    reportError("CameraFromSceneEntity: camera entity " + std::to_string(zone.row->value) + " not found");
    return;
  }
  // The camera stays while the zone's scene slot is shown.
  requestEntityCamera(*camera->record, persos.controlledSlot(), 0.0f, -1, -1, sceneSlots.currentSlot());
}

// A camera placed at a scene entity's pose. The request goes straight into the
// globals' record, which the character host empties after each request: its
// travel kind, the event a waiting script is told and the scene slot the
// camera keeps shown are words the characters' own requests do not carry.
void GameSession::requestEntityCamera(formats::CameraRecord const& record, int subject, float speed, int travelKind,
                                      int eventId, int sceneEntry) {
  cameraModeState.pose = CameraEntity::fromRecord(record);
  CameraRequest& r = characters.globals.cameraRequest;
  r.entity = &cameraModeState.pose;
  r.mode = 12;
  r.targetSlot = r.eyeSlot = subject;
  r.travelTime = speed;
  r.travelKind = travelKind;
  r.eventId = eventId;
  r.sceneEntry = sceneEntry;
  if (characters.globals.host != nullptr) characters.globals.host->SetCameraMode(r);
}

}  // namespace zalvern::game

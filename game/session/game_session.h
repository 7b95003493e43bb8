#pragma once
// GameSession: the composition root of a running game. The factory reads the
// start data (IAM/START and IAM/GLOBAL) and builds one session that owns every
// game part, hands each part the references it needs, installs the session's
// host adapters and fills the parts' hooks; each hook captures only the
// session and forwards to one of its members. The session starts the
// scenario, runs the game step, switches areas, keeps the engine-error list
// and answers the game view through ViewSession.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/game_audio.h"
#include "formats/engine_settings.h"
#include "formats/game_files.h"
#include "formats/global.h"
#include "formats/load_pacer.h"
#include "formats/option_block.h"
#include "formats/result.h"
#include "formats/scenario_state.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/characters/speech_morph.h"
#include "game/combat/duel.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"
#include "game/loop/dialogue_runtime.h"
#include "game/loop/game_character_host.h"
#include "game/loop/game_loop.h"
#include "game/loop/game_tag_characters.h"
#include "game/loop/scene_graph_effects.h"
#include "game/loop/scene_scripts.h"
#include "game/scenario/area_transition.h"
#include "game/scenario/random_stream.h"
#include "game/scenario/repeated_messages.h"
#include "game/scenario/scenario_zones.h"
#include "game/scenario/world.h"
#include "game/scene/camera.h"
#include "game/scene/effect_system.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"
#include "game/scene/scene_sources.h"
#include "game/session/noise_random_stream.h"
#include "game/session/saved_games.h"
#include "game/session/view_session.h"
#include "game/session/world_entry_frame.h"
#include "game/traffic/passer_system.h"
#include "game/traffic/slider_drive.h"
#include "game/traffic/traffic_camera_host.h"
#include "game/ui/hud.h"
#include "game/ui/hud_drawing.h"
#include "game/ui/i2d_screens.h"
#include "game/ui/screen_message.h"
#include "render/screen_fade.h"
#include "render/shift_effect.h"
#include "render/ui2d_list.h"
#include "vm/tag_vm.h"

namespace zalvern::game {

class GameSession final : public ViewSession {
 public:
  // The adapters through which the parts reach the session. Each holds the
  // session; the operations the session does not answer keep the defaults.
  class ScreenHost : public I2dScreens::Host {
   public:
    explicit ScreenHost(GameSession& session) : session(&session) {}
    // The last screen closed under a script: the player's screen ends and
    // the script waiting for it takes the result and goes on.
    void screenClosed() override;
    GameSession* session;
  };
  class MenuHost : public StartMenu::Host, public PauseMenu::Host, public OptionsScreen::Host {
   public:
    explicit MenuHost(GameSession& session) : session(&session) {}
    // The save slots and the option block, through the session's saved games.
    bool loadSlotNames(std::array<std::string, StartMenu::kSlotCount>& names) override;
    void loadSlotDetails(std::array<SaveSlotDetails, StartMenu::kSlotCount>& details) override;
    void clearSlot(int slot) override;
    void clearSlotsByName(std::string const& name) override;
    void setGameName(std::string const& name) override;
    void WriteSaveGameData() override;
    void requestLoad(int slot) override;
    std::string gameName() override;
    Result<bool> saveToSlot(int slot) override;
    Result<bool> saveSettings() override;
    // The options screen edits the session's own option block and engine
    // settings, the ones that saves write and applySettings copies out.
    formats::GameSettingsBlock& settings() override;
    EngineSettings& engineSettings() override;
    void applySettings() override;
    GameSession* session;
    bool quit = false;
  };
  // The crowds' and the slider's way to the player, the camera and the
  // scene (session_traffic_host.cpp).
  class TrafficHost : public TrafficCameraHost {
   public:
    explicit TrafficHost(GameSession& session) : session(&session) {}
    Perso* playerPerso() override;
    int playerIndex() override;
    int getCameraMode() override;
    void setCameraMode(CameraRequest& request) override;
    void setScreenFadeMode(int mode) override;
    void pausePlayerControl(bool paused) override;
    void showPlayerModel() override;
    void setPlayerPosition(std::array<float, 3> const& delta) override;
    void setPlayerTransform(float const* rotation) override;
    void resolvePlayerCollision() override;
    void clearPendingRequest() override;
    bool isSceneActive() override;
    int currentAreaCode() override;
    int areaCodeOf(Perso& perso) override;
    void closeScreens() override;
    bool isOnGround(std::array<float, 3> const& point) override;
    GameSession* session;
  };
  // What the camera reads of the world (session_camera_host.cpp; the duel's
  // two answers in session_duel.cpp).
  class SessionCameraHost : public CameraHost {
   public:
    explicit SessionCameraHost(GameSession& session) : session(&session) {}
    bool sceneScriptCamera(SceneScriptCamera& out, double dt) override;
    PersoPose persoPose(int slot) override;
    PersoPose playerPose() override;
    AimPoints persoAimPoints(int slot) override;
    bool objectPose(int objectSlot, Vec3& position, Vec3& angles) override;
    int playerSlot() override;
    bool isSlotShown(int sceneEntry) override;
    bool groundHeight(Vec3 const& position, float& height, bool& water) override;
    bool raycast(Vec3 const& from, Vec3 const& to, Vec3& hitPoint, bool& water) override;
    void cameraCut() override;
    void cameraMoveFinished(int eventId) override;
    void setPlayerUnderwater(bool underwater) override;
    bool trafficObjectPosition(int id, Vec3& position) override;
    bool trafficObjectDirection(int id, Vec3& direction) override;
    bool addressPose(int id, Vec3& position, int16_t& angle) override;
    bool isDuelActive() override;
    bool duelCameraPoints(Vec3& eye, Vec3& target) override;
    GameSession* session;
  };
  // What the duel asks of the session (session_duel.cpp).
  class DuelHost : public Duel::Host {
   public:
    explicit DuelHost(GameSession& session) : session(&session) {}
    void setCameraMode(CharacterCameraRequest const& request) override;
    void initializeHudGauges() override;
    void setScreenFadeMode(int mode) override;
    GameSession* session;
  };
  // The doors of the navigation map's area (session_hud_host.cpp).
  class NavDoorHost : public NavMap::Host {
   public:
    explicit NavDoorHost(GameSession& session) : session(&session) {}
    int doorPassage(int first, int second) override;
    bool isAreaLoaded() override;
    void activateDoor(int objectId) override;
    GameSession* session;
  };
  // The HUD's view of the game and its drawing into the overlay list
  // (session_hud_host.cpp).
  class HudHost : public Hud::Host {
   public:
    explicit HudHost(GameSession& session) : session(&session) {}
    HudViewport viewport() override;
    int timeMs() override;
    int characterStat(int character, int stat) override;
    bool hasPlayer() override;
    void drawGauge(HudGaugeDraw const& gauge) override;
    void drawLevelBar(HudLevelBarDraw const& bar) override;
    void drawParticle(HudParticle const& particle) override;
    // The HUD draws only while it is on and its pictures are loaded.
    bool drawing() const;
    GameSession* session;
  };

  class LoopHost : public GameLoop::Host {
   public:
    explicit LoopHost(GameSession& session) : session(&session) {}
    bool isFrozen() override { return false; }
    bool isSliderActive() override;
    void cameraEntityRequested(CameraEntityRequest const& request) override;
    void latchInputEdges() override;
    bool hostCommand(int code, std::span<int32_t const> args, vm::TagContext& caller) override;
    bool InsertTagBestTimeAndShowScores(int character, int variable, int table) override;
    void startCameraShake(float duration, int amplitude) override;
    void updateSlider() override;
    void updateShooter() override;
    void fireWeapon(Perso* character) override;
    void updateScreens() override;
    void updateCamera() override;
    void placeSkyMesh() override;
    void updateOverlay() override;
    void updateCameraModeFlag() override;
    GameSession* session;
  };

  class StartHost : public ScenarioEngine::Host {
   public:
    explicit StartHost(GameSession& session) : session(&session) {}
    void startFade(uint32_t colour, int duration) override;
    void restartScenario() override;
    void restartScenarioKeepSeed() override;
    void endDialogue() override;
    void startDialogue(int dialogue) override;
    void resetRuntimeState() override;
    void LoadPersoAnimBank() override;
    void loadSaveSlot(int slot) override;
    GameSession* session;
  };

  class ZoneHost : public ScenarioZones::Host {
   public:
    explicit ZoneHost(GameSession& session) : session(&session) {}
    void zoneEntered(ZoneEntry const& zone) override;
    bool zoneTriggersSuspended() override { return false; }
    GameSession* session;
  };

  // The camera modes of host commands 150 and 151, the camera's underwater
  // state, and the pose that camera requests point to.
  struct CameraModeState {
    int value = 0;
    bool underwater = false;
    CameraEntity pose;
  };

  // The voice-off or jingle of the last message: its file name without the
  // folder, and whether the voice-off plays (the message line then shows
  // only with subtitles on).
  struct TagMessageState {
    std::string voiceOff;
    bool voicePlaying = false;
  };

  // The start menu's title page, where the intro replays after a long idle:
  // the page it opens on.
  static constexpr uint32_t kTitlePage = StartMenu::kMainPageId;

  static Result<std::unique_ptr<GameSession>> create(GameFiles const& files);
  ~GameSession() override;
  GameSession(GameSession const&) = delete;
  GameSession& operator=(GameSession const&) = delete;

  // Engine errors: one entry per message, every report counted.
  void reportError(std::string const& message) override;
  std::string startFailure() const override { return startFailure_; }
  std::vector<std::string> collectWarnings() override;
  std::vector<std::string> const& engineErrors() const { return engineErrors_.entries(); }
  RepeatedMessages const& engineErrorCounts() const { return engineErrors_; }

  // Start and step.
  void start() override;
  void step(float dt) override;
  void closeAllScreens();

  // Scenario start and area switching.
  void restartScenario(bool reseed);
  void InitializeScenario();
  void loadPlayerCharacter();
  void SwitchSceneArea(int area);
  void resetRuntimeState();

  // Settings: the option block from the save-games file and engine.ini, then
  // their values copied into the parts.
  void loadSettings();
  void applySettings();

  // Hook bodies with more than a forward.
  void CameraFromSceneEntity(ZoneEntry const& zone);
  bool speak(int slot, std::string const& morph);
  bool characterPartPosition(int slot, int part, std::array<float, 3>& position);
  void loadNavMap(std::string const& name, unsigned slot);
  void areaChanged(formats::Area const& area);
  void trafficStep(float dt);
  bool effectParentFrame(int key, EffectSystem::ParentFrame& frame);
  void updateChildVoices(Perso& perso);
  void exitSlider(Perso& perso);
  void updateCombatHud();
  void effectsStep(float dt);
  bool effectListener(std::array<float, 3>& position, float& fogDistance);
  // Starts a track at once, or through the load pacer while it paces.
  void playMusic(int track, int mode);
  // The game audio's errors of the step become engine errors.
  void takeAudioErrors();
  void clearMessageLine();
  uint32_t worldTime() const { return world.clockMs(); }

  // ViewSession.
  audio::SoundDevice* soundDevice() override { return &audio.device(); }
  void playStartupMovies(bool splash) override;
  void setViewHooks(ViewHooks hooks) override { viewHooks = std::move(hooks); }
  void setNoMovies(bool off) override { noMovies = off; }
  void setMoviePlayer(MoviePlayer* player) override { moviePlayer = player; }
  void setSavePathOverride(std::filesystem::path const& path) override { savesPathOverride = path; }
  void setEngineIniPath(std::filesystem::path const& path) override { engineIniPath = path; }
  void setWritesAllowed(bool settings, bool saveSlots) override {
    savedGames.settingsWritable = settings;
    savedGames.savesWritable = saveSlots;
  }
  void setRandomSeed(uint32_t seed) override { random.setForcedSeed(seed); }
  void setExactEnd(bool exactEnd) override { characters.exactFrameEnd = exactEnd; }
  // Loads the HUD's pictures and names the first time it is turned on.
  void setHudEnabled(bool enabled) override;
  // Reads and clears the camera's cut mark.
  bool takeCameraCut() override { return std::exchange(cameraCutPending, false); }
  int frameRate() const override { return engineSettings.frameRate; }
  int leftStickSensitivity() const override { return engineSettings.leftStickSensitivity; }
  int rightStickSensitivity() const override { return engineSettings.rightStickSensitivity; }
  bool nearestTextureFilter() const override {
    return engineSettings.textureFilter == EngineSettings::TextureFilter::nearest;
  }
  int supersampling() const override { return engineSettings.supersampling; }
  int msaa() const override { return engineSettings.msaa; }
  bool widescreen() const override { return engineSettings.widescreen; }
  std::pair<uint16_t, uint16_t> storedResolution() const override { return {options.screenWidth, options.screenHeight}; }
  bool isRightStickAiming() const override;
  CharacterInputQueues& inputQueues() override { return characterHost.queues; }
  void setInputMask(uint32_t mask) override { characters.globals.inputMask = mask; }
  void setStepFlags(bool pauseKey, bool padStart) override {
    menuKeyDown = pauseKey;
    pauseRequest = padStart;
  }
  void setGameClockMs(uint32_t ms) override { world.setClockMs(ms); }
  uint32_t worldTimeMs() const override { return world.clockMs(); }
  bool paused() const override { return characters.globals.textMenuSuspended != 0; }
  int pauseCounter() const override { return pauseCount; }
  SpeechSync speechSyncState() const override;
  void seedRandomNow(uint32_t seed) override { random.seed(seed); }
  void setDrawOverride(std::function<std::optional<int>(uint32_t key)> answer) override {
    random.drawOverride = std::move(answer);
  }
  std::filesystem::path savesFolder() const override { return savedGames.savesFolder(); }
  uint32_t randomState() const override { return random.state(); }
  uint32_t shownArea() const override;
  std::optional<PlayerView> player() const override;
  int playerCharacter() const override { return persos.controlledSlot(); }
  CameraView camera() const override;
  bool closeStartMenu() override { return screens.closeStartMenu(); }
  void requestLoad(int slot) override { loop->engine().setPendingSaveSlot(slot); }
  void startSpeech(int character, std::string const& text) override;
  void openScreen(int screen, int first, int second) override { screens.open(screen, first, second); }
  void setFadeCurtain(bool closed) override { screenFade.setCurtain(closed); }
  bool startFade(int type, uint32_t colour, int duration, int delay) override {
    return screenFade.start(type, colour, duration, delay);
  }
  int fadeType() const override { return screenFade.type; }
  bool fadeNoiseRunning() const override { return shiftGenerator.active(); }
  void startFadeNoise() override { shiftGenerator.start(static_cast<int>(world.clockMs())); }

  // Drawing: the shown areas' world entry frames and what the view reads
  // around them. The 2D frame, the poses and the characters' shadows keep
  // the view's neutral defaults.
  bool ambientOcclusion() const override { return engineSettings.ambientOcclusion; }
  int filmGrain() const override { return static_cast<int>(engineSettings.filmGrain); }
  std::pair<int, int> screenSize() const override;
  int pillarboxOffset() const override;
  bool startMenuOpen() const override { return screens.isOpen(I2dScreens::kStartMenuScreen); }
  std::vector<int> const& loadedAreas() const override { return sceneGraph.shownAreas(); }
  int slotArea(int slot) const override;
  int currentAreaSlot() const override;
  std::optional<formats::Area> loadArea(int code) override;
  formats::ThreeDoModel const* slotDecorModel(int slot) const override;
  formats::ThreeDoModel const* skyModel() const override;
  void buildWorldEntryFrame(int slot, formats::Area const& area, render::SceneView const& view,
                            render::DrawListSettings const& settings, render::EnvironmentAnimation const& environment,
                            render::MaterialsProvider const& materials, render::WorldEntryFrame& frame) override;
  bool thumbnailRequested() const override { return thumbnailRequest; }
  void takeThumbnail(render::SaveThumbnail const& thumbnail) override;
  int grayscaleMode() const override { return grayscale; }

 private:
  GameSession(GameFiles const& gameFiles, formats::ScenarioState state,
              std::shared_ptr<formats::Global const> globalTables);
  void wire();
  void fillHooks();
  void unhook();
  void replayIntro();

 public:
  // Outward links and bookkeeping.
  Hud::Host* hudObserver = nullptr;
  std::function<void(unsigned move)> cameraMoveObserver;
  std::map<uint16_t, uint64_t> hostCommandCounts;
  GameFiles const* files;
  bool menuKeyDown = false;
  bool menuKeyWasDown = true;
  // Written by the front end before each step: the pad asks for the pause menu.
  bool pauseRequest = false;

  // Audio, loading and shared data.
  audio::GameAudio audio;
  formats::LoadPacer loadPacer;
  std::shared_ptr<formats::Global const> global;
  GameSceneSource sceneSource;
  GameScxSource scxSource;
  GameDecorSource decorSource;
  GameMiscMeshSource miscMeshSource;
  GamePersoModelSource persoModelSource;
  GameObjectModelSource objectModelSource;

  // 2D frame, HUD, text and media state.
  ScreenMessage screenMessage;
  bool hudEnabled = false;
  std::optional<HudResources> hudResources;
  TagMessageState tagMessageState;
  render::Ui2dList overlayDrawList;
  render::ScreenFade screenFade;
  int worldLayerCount = 0;
  render::ShiftEffectGenerator shiftGenerator;
  std::shared_ptr<render::ShiftEffect const> shiftEffect;
  NoiseRandomStream noiseRandom;

  // The scenario world and the scene.
  World world;
  vm::TagVm tagVm;
  SceneGraphEffects sceneGraphEffects;
  SceneScripts sceneScripts;
  SceneGraph sceneGraph;
  SceneSlots sceneSlots;
  PersoSystem persos;
  SceneObjects sceneObjects;
  PasserSystem passers;
  EffectSystem effects;
  AreaTransition areaTransition;
  ScenarioZones zones;

  // Characters, dialogue and screens.
  GameCharacterHost characterHost;
  CharacterUpdater characters;
  GameTagCharacters tagCharacters;
  DialogueRuntime dialogues;
  SpeechMorph speech;
  ScreenHost screenHost;
  MenuHost menuHost;
  I2dScreens screens;

  // Settings and runtime scalars.
  formats::GameSettingsBlock options;
  EngineSettings engineSettings;
  std::filesystem::path engineIniPath;
  // The save-games file: its write flags, the running game's save record and
  // the start menu's memory overlay of the slots.
  SavedGames savedGames;
  float dt = 1.0f;
  float rawDt = 1.0f;
  bool pausedLastStep = false;
  MoviePlayer* moviePlayer = nullptr;
  bool noMovies = false;
  bool movieStopRequested = false;
  float titleIdleTimer = 0.0f;
  int objectListIndex = -1;
  CollisionTreeList collisionTrees;
  std::unique_ptr<CharacterPhysics> physics;
  RandomStream random;
  // What the debug window reads: pauses seen, the grayscale mode and a
  // pending save-thumbnail request.
  int pauseCount = 0;
  int grayscale = 0;
  bool thumbnailRequest = false;
  // What the world entry frames keep between frames: the projectiles' node
  // tree, the lights' smooth transitions and the memory frames are built in.
  render::ProjectileNodeTree projectileTree;
  render::LightCache lightCache;
  render::WorldEntryWorkspace frameWorkspace;

  // Combat.
  std::unique_ptr<Duel> duel;
  NavMap navMap;
  NavDoorHost navDoorHost;
  Shooter shooter;

  // Heap parts and tail.
  std::unique_ptr<StartHost> startHost;
  std::unique_ptr<TrafficHost> trafficHost;
  std::unique_ptr<SliderDrive> slider;
  std::unique_ptr<SessionCameraHost> cameraHost;
  std::unique_ptr<Camera> sceneCamera;
  std::unique_ptr<LoopHost> loopHost;
  std::unique_ptr<ZoneHost> zoneHost;
  std::unique_ptr<DuelHost> duelHost;
  std::unique_ptr<HudHost> hudHost;
  std::unique_ptr<Hud> hud;
  int openScreenCode = 0;
  bool shootOverlayActive = false;
  CameraModeState cameraModeState;
  // Set when the camera cut; the view reads and clears it.
  bool cameraCutPending = false;
  std::unique_ptr<GameLoop> loop;
  std::filesystem::path savesPathOverride;
  ViewHooks viewHooks;

 private:
  // A scenario's area or player did not load: logged at once, the first kept.
  void reportStartFailure(std::string const& message);

  RepeatedMessages engineErrors_;
  std::string startFailure_;
};

}  // namespace zalvern::game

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
#include <deque>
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
#include "formats/world_names.h"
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
#include "game/session/object_records.h"
#include "game/session/saved_games.h"
#include "game/session/shoot_history.h"
#include "game/session/view_session.h"
#include "game/session/world_entry_frame.h"
#include "game/traffic/passer_system.h"
#include "game/traffic/slider_drive.h"
#include "game/traffic/traffic_camera_host.h"
#include "game/ui/hud.h"
#include "game/ui/font_set.h"
#include "game/ui/hud_drawing.h"
#include "game/ui/i2d_screens.h"
#include "game/ui/radar_map.h"
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/screen_message.h"
#include "game/ui/screen_table.h"
#include "game/ui/text_bank.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_records.h"
#include "game/ui/ui_scenes.h"
#include "game/ui/ui_text_sources.h"
#include "render/character_shadows.h"
#include "render/cloud_effect.h"
#include "render/effect_quads.h"
#include "render/noise_effect.h"
#include "render/screen_fade.h"
#include "render/shift_effect.h"
#include "render/ui2d_list.h"
#include "render/weather_effect.h"
#include "vm/tag_vm.h"

namespace zalvern::game {

// What the session itself holds for one game: the message's voice-off and
// picture, the object lists and the object shown, the area switch asked
// for, the pages the open screens were tested on, the shoot screens' state,
// the camera modes of host commands 150 and 151, the fade noise, the lights'
// transitions, the screens' noise and highlight and their random stream.
// Put back whole by GameSession::resetForNewGame; the types its members are
// made of are its own.
struct SessionPlay {
  // The picture that holds the player: its index (the cache key is index +
  // 0x8000), its file name and what started it.
  struct CutsceneImage {
    int32_t index = -1;
    std::string name;
    uint8_t shown = 0;
    uint8_t freed = 0;
    uint8_t fromTagMessage = 0;
    uint8_t byCommand = 0;  // host command 94's: a new key press releases it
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
  // only with subtitles on); the cutscene picture and the counter of host
  // command 94's pictures.
  struct TagMessageState {
    std::string voiceOff;
    bool voicePlaying = false;
    CutsceneImage cutscene;
    int32_t cutsceneCounter = 0;
  };

  TagMessageState tagMessageState;
  std::string objectLabel;
  int selectedObject = -1;
  int objectListIndex = -1;
  // The object a list screen shows, the object-id slot that holds its model
  // (UI scene 256 + slot) and the state a combination needs.
  int shownObjectId = -1;
  int shownObjectSlot = -1;
  int combineState = 0;
  // An area switch asked for during the step, run once the step is over; -1 none.
  int pendingAreaSwitch = -1;
  // The page each open screen was last tested on for showing the world, by
  // instance serial.
  std::map<uint32_t, int32_t> notedPages;
  // The shoot screens' state: the open screen's code and its overlay, the
  // shot icons, the weapon panel to rebuild, the money text and the radar's
  // character table.
  int openScreenCode = 0;
  bool shootOverlayActive = false;
  ShootHistory shotHistory;
  bool weaponPanelDirty = false;
  std::string moneyText;
  std::array<RadarEntry, RadarMap::kEntries> radarEntries{};
  CameraModeState cameraModeState;
  // The fade noise (2 s of the World's time from its start) and the pattern
  // of the last step: a new game opens without the last one's.
  render::ShiftEffectGenerator shiftGenerator;
  std::shared_ptr<render::ShiftEffect const> shiftEffect;
  // The lights' smooth transitions of the world frames: a new game's lights
  // start from their own weights, not from the last game's.
  render::LightCache lightCache;
  // The screens' television noise (its scanning bands and bursts, carried
  // from step to step), the highlight's swarm of the focused screen, and the
  // stream both and the fade noise draw from: a new game's first glow and
  // noise start as a fresh session's, not where the last game's were.
  render::NoiseState noiseState;
  render::EffectQuads uiParticles;
  NoiseRandomStream noiseRandom;
};

class GameSession final : public ViewSession, public SessionPlay {
 public:
  // The adapters through which the parts reach the session. Each holds the
  // session; the operations the session does not answer keep the defaults.
  class ScreenHost : public I2dScreens::Host {
   public:
    explicit ScreenHost(GameSession& session) : session(&session) {}
    // The last screen closed under a script: the player's screen ends and
    // the script waiting for it takes the result and goes on.
    void screenClosed() override;
    // The object lists, the shop and the object view answer for the shown
    // list; places, sliders, messages and sounds (session_screen_host.cpp).
    void setObjectList(int list) override { session->setObjectList(list); }
    ui::HostResult objectCount() override { return session->objectCount(); }
    ui::HostResult showObject(int item) override { return session->showObject(item); }
    ui::HostResult objectId(int item) override { return session->objectPrice(item); }
    ui::HostResult objectCommand(int item, int command) override { return session->objectCommand(item, command); }
    ui::HostResult objectStatus(int item) override { return session->objectStatus(item); }
    int flagListCount() override { return session->flagListCount(); }
    void selectObject(int item) override { session->selectObject(item); }
    void clearSelectedObject() override { session->clearSelectedObject(); }
    void loadUiModels() override { session->loadUiModels(); }
    void unloadUiModels() override;
    ui::HostResult useObject(int item) override { return session->UseObjectFromList(item); }
    ui::HostResult buyObject(int item) override { return session->buyObject(item); }
    ui::HostResult sellObject(int item) override { return session->sellObject(item); }
    int playerStat(int stat) override { return session->playerStat(stat).value_or(0); }
    int addZoneToScene(int kind, int value) override;
    void attachObjectToPlayer(int object) override;
    bool objectAction(int first, int second) override;
    bool playerPosition(Sneak::Position& out) override;
    // Asked where a place is, the Sneak sends a slider there: the question
    // takes no one to the place's area.
    bool objectPosition(int place, Sneak::Position& out) override { return session->placeWhere(place, out); }
    std::string currentSceneName() override;
    int travelToDistrict(std::string const& name) override;
    void stopSequence(int image) override;
    bool callSlider(Sneak::Position const& position) override;
    int sliderCallObject() override { return session->passers.sliderCallObject; }
    void setSliderCallObject(int object) override { session->passers.sliderCallObject = object; }
    void closeObjectView() override { session->closeObjectView(); }
    bool boardSlider(ui::Instance& instance, int argument) override;
    void attachCameraToSlider() override;
    void setSneakReleased() override;
    void showSneakMessage(int entry) override;
    void showScreenMessage(int screenId, int entry) override;
    void playSound(int sound) override;
    int objectItemState(int item) override { return session->objectItemState(item); }
    void resumeScreenScript() override;
    void loadScreenSounds(std::array<int32_t, 12> const& ids) override;
    void releaseScreenSounds(std::array<int32_t, 12> const& ids) override;
    void playScreenSound(int32_t id) override { playSound(id); }
    bool sneakReleased() override;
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
    // The rest of the start menu, the pause menu and the options screen's
    // reach into the window (session_menu_host.cpp).
    void setTextInput(bool on) override;
    char takeTypedChar() override;
    void requestQuit() override { quitRequested = true; }
    int playerStat(int stat) override;
    void setPlayerStat(int stat, int value) override;
    int AddZoneAndGetVariable() override;
    bool spendStat5(int cost) override;
    void resetPlayerControl() override;
    void setPlayerControlEnabled(bool enabled) override;
    void setSneakReleased() override;
    int inputBindingMode() override;
    void applyInputBindings(int mode) override;
    void pauseClock() override;
    int resumeClock() override;
    void pauseAudio() override;
    void resumeAudio() override;
    void addDelay(int ms) override { pauseDelayMs += ms; }
    void clearPauseRequest() override;
    void countPause() override;
    void playVoiceSample() override;
    void setSpatialSound(bool on) override;
    std::vector<DisplayMode> displayModes() override;
    void setDisplayMode(int width, int height) override;
    std::string gpuDriverName() override;
    bool supportsMsaa(int samples) override;
    bool pollBindingInput(int device, unsigned& code) override;
    void applyInputBindings() override;
    GameSession* session;
    int pauseDelayMs = 0;
    bool quitRequested = false;
    // The pause menu's own control set, in force while the menu is up.
    std::optional<int> pauseMenuBindings;
    // While set, the front end queues each typed character; the name entry
    // takes them in the order they were typed.
    void queueTypedChar(char c);
    bool textCapture = false;
    std::deque<char> typedChars;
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
    int selectDestination(int n, std::array<float, 3>* position) override;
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
    void loadFightScript() override;
    void initializeHudGauges() override;
    void setScreenFadeMode(int mode) override;
    void callRoutine(char const* text) override;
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
    void drawStatsPanel(HudStatsPanelDraw const& panel) override;
    void drawParticle(HudParticle const& particle) override;
    // The HUD draws only while it is on and its pictures are loaded.
    bool drawing() const;
    GameSession* session;
  };

  class LoopHost : public GameLoop::Host {
   public:
    explicit LoopHost(GameSession& session) : session(&session) {}
    bool isFrozen() override;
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
    void showTimerText(std::string const& text) override;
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


  // The start menu's title page, where the intro replays after a long idle:
  // the page it opens on.
  static constexpr uint32_t kTitlePage = StartMenu::kMainPageId;
  // The scene script whose data a new game and the intro replay load.
  static inline std::string const kStartScript = "aventure.SCX";
  // The random stream's state before anything seeds it.
  static constexpr uint32_t kRandomStartState = 1;

  static Result<std::unique_ptr<GameSession>> create(GameFiles const& files);
  ~GameSession() override;
  GameSession(GameSession const&) = delete;
  GameSession& operator=(GameSession const&) = delete;

  // Engine errors: one entry per message, every report counted.
  void reportError(std::string const& message) override;
  std::string startFailure() const override { return startFailure_; }
  std::string slotLoadFailure() const override { return slotLoadFailure_; }
  std::string saveFailure() const override { return saveFailure_; }
  std::vector<std::string> collectWarnings() override;
  std::vector<std::string> loggedWarnings() override;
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
  // The session's own part of a new game: the message's picture dropped and
  // the object shown hidden, then SessionPlay a fresh session's (the
  // pictures' counter goes on: no picture index is given twice), and the
  // weather a fresh session's, with no draws of the last game's left.
  void resetForNewGame();

  // Settings: the option block from the save-games file and engine.ini, then
  // their values copied into the parts.
  void loadSettings();
  // A screen size of the option block that cannot be used (unusableScreenSize)
  // is set aside, said once: the session runs as if none were stored, and
  // its saves write the size back until the player chooses one.
  void setAsideUnusableScreenSize(std::filesystem::path const& saves);
  void applySettings();

  // Hook bodies with more than a forward.
  void CameraFromSceneEntity(ZoneEntry const& zone);
  void requestEntityCamera(formats::CameraRecord const& record, int subject, float speed, int travelKind, int eventId,
                           int sceneEntry);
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
  // The message line's messages (session_messages.cpp): an object's tag
  // message (the first value is its id) with its voice-off, jingle or
  // picture; system message 0 to 2; the name of a scene-object slot's object.
  void DisplayTagMessage(std::span<int32_t const> values);
  void displayTagMessage(std::vector<int> const& arguments) override;
  void showSystemMessage(int message);
  void showObjectName(int slot);
  // A message on the message line, shown from the World's time; clearing
  // shows an empty one.
  void showMessageLine(std::string const& text);
  void clearMessageLine();
  // The game audio's errors of the step become engine errors.
  void takeAudioErrors();

  // Text: the context every writer lays out with (HUD and overlay writers
  // pass the step's panels: their text goes into the text image), loading
  // the fonts on first use; the 2D screens' text banks, read once a name.
  TextContext const& textContext(std::vector<TextRun>* panels);
  ui::TextBank const* textBank(std::string const& name);
  // The width of the 4:3 band of the stored screen size.
  int classicWidth() const;
  std::pair<int, int> textAreaSize();
  int drawDialogueText(int left, int top, int right, int bottom, std::string const& text);

  // Scene content: script data (sprites and the global sound bank) read once
  // per name, the shooter's effects, the models of the 2D screens.
  void loadScriptData(std::string const& name);
  void installShootEffects(std::vector<uint8_t> const& sfxBytes);
  void loadUiModels();
  void loadUiPlayerModel(std::string const& ctlName);

  // Image indexes of the session's own pictures, and the bitmap id that
  // draws the picture of an image index (the index, 1 in the high half).
  static constexpr int kSnowImage = 384;
  static constexpr int kSandImage = 385;
  static constexpr int kLoadingLogoImage = 400;
  static constexpr uint64_t imageBitmapId(int index) { return uint64_t{1} << 32 | static_cast<uint32_t>(index); }

  // Pictures by image index, loaded once (an empty one included); a slot's
  // stored thumbnail; the cutscene picture of host command 94 and of a tag
  // message, drawn each step while it holds the player (UpdateCutsceneSequence).
  std::shared_ptr<formats::Bitmap const> image(int index);
  std::shared_ptr<formats::Bitmap const> loadSlotThumbnail(int slot);
  void showCutsceneImage(std::span<int32_t const> args);
  void drawCutsceneImage(Perso& character);
  // A tag message about a picture object starts its picture (true: the
  // object is one); the next message ends a picture a message started.
  bool startMessagePicture(int objectId);
  void endMessagePicture();
  // The picture of the last game goes with it, whatever started it: the next
  // game's first message then has no picture of it to end.
  void dropCutscenePicture();

  // Object records and object lists. The list, shop and combination
  // operations answer for the shown list (objectListIndex).
  ObjectLists::Header const* objectRecord(int id);
  // Reads IAM/OBJECT once, as start data: a table that cannot be read, or
  // holds no whole record, is a start failure.
  void readObjectTable();
  ui::ObjectTextSource objectTextSource();
  void hideShownObject();
  // The position and camera target (0x20000000 + address) of the n-th enabled
  // place, -1 when there is none. A place in another area switches to it once
  // the game step is over.
  int placePosition(int n, std::array<float, 3>* position);
  // Where the n-th enabled place is, asked without going there (the district
  // map's markers, the Sneak's slider places): its address in its area's
  // record, when that area is in a scene slot; false otherwise. Nothing is
  // loaded and no one moves.
  bool placeWhere(int n, std::array<float, 3>& position) const;
  // The low half of `packed` is the first index, the high half the second
  // (0xFFFF: an action on the first object alone).
  ui::HostResult combineObjects(unsigned packed);
  ui::HostResult UseObjectFromList(int index);
  void setObjectList(int list);
  ui::HostResult objectCount();
  ui::HostResult showObject(int index);
  ui::HostResult objectPrice(int index);
  ui::HostResult objectCommand(int index, int command);
  ui::HostResult objectStatus(int index);
  int flagListCount() const;
  void selectObject(int index);
  void clearSelectedObject();
  void closeObjectView();
  int objectItemState(int index);
  ui::HostResult buyObject(int index);
  ui::HostResult sellObject(int index);
  // Takes `amount` from the player's statistic 5 (16-bit values); false, with
  // nothing taken, when it holds less.
  bool spendStat5(int amount);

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
  uint32_t worldTimeMs() const override { return world.timeMs(); }
  bool paused() const override { return characters.globals.textMenuSuspended != 0; }
  float stepDt() const override { return dt; }
  int pauseCounter() const override { return pauseCount; }
  // What the menus hand the front end, and the option block's bindings of
  // the current binding set (session_menu_host.cpp).
  bool quitRequested() const override { return menuHost.quitRequested; }
  bool wantsTextInput() const override { return menuHost.textCapture; }
  void setTypedChar(int code) override;
  // The set the front end reads the keys with: the pause menu's while it is
  // up, else the game's.
  int bindingSet() const override { return menuHost.pauseMenuBindings.value_or(characterHost.inputBindingMode); }
  ControlBindings controlBindings(int set) const override;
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
  void startSpeech(int character, std::string const& text) override { dialogues.startSpeech(character, text); }
  void openScreen(int screen, int first, int second) override { screens.open(screen, first, second); }
  void setFadeCurtain(bool closed) override { screenFade.setCurtain(closed); }
  bool startFade(int type, uint32_t colour, int duration, int delay) override {
    return screenFade.start(type, colour, duration, delay);
  }
  int fadeType() const override { return screenFade.type; }
  bool fadeNoiseRunning() const override { return shiftGenerator.active(); }
  void startFadeNoise() override { shiftGenerator.start(static_cast<int>(world.timeMs())); }

  // Drawing: the frame's 2D picture (buildUiFrame; the view knows it as
  // compose2dFrame), the shown areas' world entry frames, the characters'
  // poses and shadows, and what the view reads around them.
  render::Ui2dList const* compose2dFrame() override;
  void buildUiFrame();
  render::UiRenderer::Sources uiSources() override;
  void setNoiseState(int scanline, int bandsOn, int burst) override { noiseState = {scanline, bandsOn, burst}; }
  void applyPoses() override { persos.applyPoses(); }
  void prepareShadows() override;
  UiSceneModel uiSceneModel(int sceneId) override;
  int weatherState() const override { return weather.state; }
  void startWeather(int state, uint32_t startMs, uint32_t timeLimit, int particles) override;
  // True while a wide window shows the player more than 24 units outside
  // the 4:3 view of the one camera that allows it: its model and shadow are
  // then left out.
  bool playerBeyondClassicView() const;
  // Whether a point lies more than 24 units outside the horizontal extent of
  // the view through a 640 x 480 viewport, or more than 24 units behind the eye.
  static bool outsideClassicView(Camera::View const& view, std::array<float, 3> const& position);
  // The step's parts of the frame: the screen fade's quads and the weather
  // of the shown areas.
  void updateScreenFade();
  void updateWeather();
  void addAreaWeather(int area);
  // Projects the step's weather into the list's underlay at the given screen size.
  void drawWeather(render::Ui2dList& list, int width, int height);
  void drawLoadingLogo();
  void generateNoise();
  // The animated cloud sky behind a screen's page, in a frame of that size.
  void drawCloudOverlay(int frameWidth, int frameHeight);
  // The open screens (session_open_screens.cpp): one running instance drawn
  // with the session's texts and hooks, the scene part of the hook state,
  // the text of the n-th enabled place (empty past the last).
  void drawOpenScreen(ui::Instance const& instance);
  // Sizes the text image to the text area and wipes the last frame's screen texts.
  void prepareScreenTexts();
  void fillSceneHooks(ui::UiHookState& state);
  std::string placeName(int n) const;
  // The shooting mode's screens 33 and 34 (session_shoot_screens.cpp).
  void openShootScreen(int screen);
  void drawShootScreen(int screen);
  void drawWeaponPanel(ui::UiElementView const& view, ui::PagePosition position, ui::UiDrawContext& frame);
  void drawRadar();
  void renderShootScreen() { shiftGenerator.start(static_cast<int>(world.timeMs())); }
  void updateShootOverlay();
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
  formats::Global::Destination const* enabledPlace(int n) const;
  void collectSprites(int area);
  void loadFonts();
  void markLitRoots(int slot);
  void addCutscenePicture(formats::Bitmap const& picture, int key);
  void forgetThumbnail(int slot);
  void prepareTextImage();
  void markWorldShownByScreens();
  void drawOverlayTexts();
  void showObjectModel(std::string const& file);
  std::optional<int> playerStat(int stat);
  bool setPlayerStat(int stat, int value);

 public:
  // The members below live from game to game, beside SessionPlay: the parts
  // and the weather, each of which resets its own state for a new game; the
  // settings and the save record (a restart keeps the game's name); the
  // front end's input and requests (the pause key, the HUD switch, the
  // movies); the step's and the frame's own scratch, written again every
  // step or frame (the weather's draws, which the reset also empties, the
  // frames of the open and the shoot screens, the cut mark the view takes);
  // the noise images of the last step drawn, keyed by the loop's step count,
  // which runs on across games, so that no image serves another step; the
  // caches of files, pictures, fonts, texts, script data and the screens'
  // models, and the radar's wireframe, loaded again with each area's map;
  // the cloud sky, loaded once and animated on behind whichever screen shows
  // it; the scenario's random stream, which a restart keeps or reseeds
  // itself; the title page's idle timer; the counters, tallies and messages,
  // and the debug window's marks.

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
  UiScenes uiScenes;
  bool objectIndexRead = false;
  // The game's fonts; without their files every step tries them once again.
  struct SessionFonts {
    FontSet set;
    bool loaded = false;
    uint64_t triedStep = UINT64_MAX;
  } fonts;
  ScreenMessage screenMessage;
  // The texts the step's HUD and overlay writers laid out into the text
  // image: emptied at the start of every step, blitted by every frame.
  std::vector<TextRun> hudPanelEntries;
  bool hudEnabled = false;
  render::Ui2dList uiDrawList;
  render::Ui2dList overlayDrawList;
  render::ScreenFade screenFade;
  int worldLayerCount = 0;
  std::vector<render::ScreenFade::Quad> fadeQuads;
  render::WeatherEffect weather;
  render::WeatherDrawList weatherDraws;
  // The noise images of a step's noise rectangles.
  struct NoiseCache {
    int64_t key = -1;
    std::vector<render::Ui2dRect> rects;
    std::vector<std::shared_ptr<render::NoiseEffect const>> images;
  } noiseCache;
  std::optional<HudResources> hudResources;
  // The text image, sized to the text area; `textCoverageChanged` while the
  // renderer has not taken what the last step wrote.
  ScreenImage textCoverage;
  bool textCoverageChanged = false;
  std::map<int, std::shared_ptr<formats::Bitmap const>> imageCache;
  // The cloud sky: its effect, once its picture failed for good, the layer
  // of the frame that drew it, and the picture the layers are written into,
  // kept from frame to frame while nobody else holds it, and the loop's step
  // and the extra width it was last drawn for.
  struct Cloud {
    std::unique_ptr<render::CloudEffect> effect;
    bool unavailable = false;
    std::shared_ptr<formats::Bitmap const> layer;
    std::shared_ptr<formats::Bitmap> surface;
    uint64_t animatedStep = UINT64_MAX;
    int extraWidth = -1;
  } cloud;
  std::map<std::string, ui::TextBank> textBankCache;
  // The missing element drawers of the last frame, by name.
  std::map<std::string, int> missingDrawerCounts;
  ObjectRecordCache objectRecordCache;
  // The district names of the district pictures (images 768 to 771).
  formats::WorldNames const* districtNames;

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
  std::map<std::string, std::vector<SpriteModel>> scriptDataSets;
  CollisionTreeList collisionTrees;
  std::unique_ptr<CharacterPhysics> physics;
  // Unseeded until a scenario start or a forced seed seeds it: the game's
  // draws before then follow the generator from state 1.
  RandomStream random{kRandomStartState};
  // What the debug window reads: pauses seen, the grayscale mode and a
  // pending save-thumbnail request.
  int pauseCount = 0;
  int grayscale = 0;
  bool thumbnailRequest = false;
  // What the world entry frames keep between frames: the projectiles' node
  // tree and the memory frames are built in (the lights' smooth transitions
  // are SessionPlay's).
  render::ProjectileNodeTree projectileTree;
  render::WorldEntryWorkspace frameWorkspace;
  std::vector<render::RasterSprite> frameSprites;
  std::vector<render::Ui2dRect> noiseRectsScratch;
  ui::ObjectTextSource frameObjectTexts;
  bool shadowModelTried = false;
  // The one text context the text writers refill.
  TextContext textContextState;
  std::vector<std::string> spareRunTexts;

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
  // The radar drawn on the shoot screens, and the frames that the open
  // screens and the shoot screens draw with, kept with their hooks and memory
  // from frame to frame.
  RadarMap radar;
  struct ScreenFrame {
    ui::UiDrawContext context;
    ui::UiHookState hooks;
    ui::SelectionTextSource texts;
    ui::Instance const* instance = nullptr;
    bool hooked = false;
    std::vector<TextRun> runs;  // the screens' texts of the frame, wiped from the text image by the next
    std::vector<std::string> spareTexts;
    std::string scratch;
  } screenFrame;
  struct ShootFrame {
    ui::UiDrawContext context;
    int screen = 0;
    bool hooked = false;
  } shootFrame;
  // The loop's step count when the last frame was built, and whether the
  // frame being built is the first since a step ran: the window may draw
  // several frames between two steps, and only the first moves what moves
  // at the game's pace (the highlight, the page slides).
  uint64_t framedStep = UINT64_MAX;
  bool frameAfterStep = true;
  // The characters' shadows of the frame, one mesh per scene slot.
  render::CharacterShadows::Meshes shadowRecords;
  // Set when the camera cut; the view reads and clears it.
  bool cameraCutPending = false;
  std::unique_ptr<GameLoop> loop;
  std::filesystem::path savesPathOverride;
  ViewHooks viewHooks;

 private:
  // A scenario's area or player did not load: logged at once, the first kept.
  void reportStartFailure(std::string const& message);
  // A save into a slot: its failure is kept, the first one.
  Result<bool> keepSaveFailure(Result<bool> saved);

  RepeatedMessages engineErrors_;
  std::string startFailure_;
  // The area a scenario start loads, while its slot loads; -1 otherwise. Its
  // decor and scene script are start data.
  int startArea_ = -1;
  // While a saved game loads: what the saved games report then is why it
  // did not.
  bool loadingSlot_ = false;
  std::string slotLoadFailure_;
  std::string saveFailure_;
};

}  // namespace zalvern::game

#pragma once
// ViewSession: the running game as the game view drives it. Every operation
// has a neutral default body, so the view runs before the game parts exist
// and a test can give the view a session that overrides only what it checks.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/scene_records.h"
#include "formats/three_do_model.h"
#include "game/loop/game_character_host.h"
#include "game/scene/scene_node_tree.h"
#include "game/session/speech_sync.h"
#include "render/model_materials.h"
#include "render/raster_records.h"
#include "render/save_thumbnail.h"
#include "render/ui2d_list.h"
#include "render/ui_renderer.h"
#include "render/view/scene_view.h"
#include "render/world_frame.h"

namespace zalvern::audio {
class SoundDevice;
}

namespace zalvern::game {

class MoviePlayer;

// The bindings of one control set: per action, a DirectInput key code, a mouse
// code (12 left, 13 right, 14 middle, 15 first extra button) and a joystick
// binding code.
struct ControlBindings {
  static constexpr int kActions = 14;
  std::array<int32_t, kActions> keyboard{};
  std::array<int32_t, kActions> mouse{};
  std::array<int32_t, kActions> gamepad{};
};

// What the window offers for the options screen: its display's full-screen
// modes in SDL's order and the desktop size.
struct WindowDisplayModes {
  std::vector<std::pair<int, int>> modes;
  int desktopWidth = 0;
  int desktopHeight = 0;
};

// The five hooks through which the options screen reaches the window.
struct ViewHooks {
  std::function<WindowDisplayModes()> displayModes;
  std::function<void(int width, int height)> resizeWindow;
  std::function<std::string()> gpuBackendName;
  std::function<bool(int samples)> supportsSampleCount;
  std::function<bool(int device, int& code)> captureBindingInput;
};

struct PlayerView {
  std::array<float, 3> position{};
  float yaw = 0.0f;
  int state = 0;
};

struct CameraView {
  int mode = 0;
  std::array<float, 3> eye{};
  std::array<float, 3> target{};
  float fieldOfView = 0.0f;
  float roll = 0.0f;  // degrees
};

// A 3D model shown in a 2D screen: its group of a node tree.
struct UiSceneModel {
  game::SceneNodeTree* tree = nullptr;
  int group = -1;
};

class ViewSession {
 public:
  virtual ~ViewSession() = default;

  // Lifecycle.
  virtual void start() {}
  virtual void step(float /*dt*/) {}
  virtual void playStartupMovies(bool /*interactive*/) {}
  virtual std::vector<std::string> collectWarnings() { return {}; }
  // Warnings that the log shows but collectWarnings leaves out (the scene
  // scripts' failures).
  virtual std::vector<std::string> loggedWarnings() { return {}; }
  virtual void reportError(std::string const& /*message*/) {}
  // The first failure to load the start data of a scenario (its area with
  // its decor and scene script, the player, the object table); empty while
  // they loaded.
  virtual std::string startFailure() const { return {}; }
  // Why the first saved game asked for that did not load failed; empty
  // while every load went through.
  virtual std::string slotLoadFailure() const { return {}; }
  // The first save of the game into a slot that failed; empty while every
  // save was written.
  virtual std::string saveFailure() const { return {}; }
  virtual bool quitRequested() const { return false; }

  // Set up by the view before the session starts.
  virtual void setViewHooks(ViewHooks /*hooks*/) {}
  virtual void setNoMovies(bool /*noMovies*/) {}
  // The player of the intro movies and the title image (not owned); none by default.
  virtual void setMoviePlayer(MoviePlayer* /*player*/) {}
  virtual void setSavePathOverride(std::filesystem::path const& /*path*/) {}
  virtual void setEngineIniPath(std::filesystem::path const& /*path*/) {}
  virtual void setWritesAllowed(bool /*settings*/, bool /*saveSlots*/) {}
  // Forces the random stream's seed: it wins over every seed the game sets.
  virtual void setRandomSeed(uint32_t /*seed*/) {}
  virtual void setExactEnd(bool /*exactEnd*/) {}
  virtual void setHudEnabled(bool /*enabled*/) {}

  // The engine settings that the view applies.
  virtual int frameRate() const { return 30; }
  virtual int leftStickSensitivity() const { return 50; }
  virtual int rightStickSensitivity() const { return 50; }
  virtual bool nearestTextureFilter() const { return false; }
  virtual int supersampling() const { return 1; }
  virtual int msaa() const { return 1; }
  virtual bool ambientOcclusion() const { return false; }
  // The `film_grain` level: 0 off, 1 to 3.
  virtual int filmGrain() const { return 0; }
  // The engine setting "widescreen": movies keep their aspect ratio.
  virtual bool widescreen() const { return false; }
  // The resolution stored in the game's options: (0, 0) when none.
  virtual std::pair<uint16_t, uint16_t> storedResolution() const { return {0, 0}; }

  // The sound device that the view's audio output plays; none by default.
  virtual audio::SoundDevice* soundDevice() { return nullptr; }

  // Input.
  virtual int bindingSet() const { return 0; }
  virtual ControlBindings controlBindings(int /*set*/) const { return {}; }
  virtual bool isRightStickAiming() const { return false; }
  virtual CharacterInputQueues& inputQueues() { return fallbackQueues_; }
  virtual void setInputMask(uint32_t /*mask*/) {}
  virtual void setStepFlags(bool /*pauseKey*/, bool /*padStart*/) {}
  virtual bool wantsTextInput() const { return false; }
  // A typed character: a byte of the game's text (Windows-1252), or one of
  // the keys 8, 9, 13 and 27; anything else is no character of the game's.
  virtual void setTypedChar(int /*code*/) {}

  // Time and pause.
  virtual void setGameClockMs(uint32_t /*ms*/) {}
  virtual uint32_t worldTimeMs() const { return 0; }
  virtual bool paused() const { return false; }
  // The dt the last step ran with: 0 while the pause holds the game.
  virtual float stepDt() const { return 0.0f; }
  virtual int pauseCounter() const { return 0; }
  virtual SpeechSync speechSyncState() const { return {}; }

  // The random stream while a trace is replayed: seeding it now, and the
  // answer to its draws by caller key (no value lets the stream draw).
  virtual void seedRandomNow(uint32_t /*seed*/) {}
  virtual void setDrawOverride(std::function<std::optional<int>(uint32_t key)> /*answer*/) {}

  // The save-games file that the session reads and writes (it may not exist).
  virtual std::filesystem::path savesFolder() const { return {}; }

  // The state a replay compares after every step: the random stream's state
  // and the area at the head of the shown-area list (0 when none is shown).
  virtual uint32_t randomState() const { return 0; }
  virtual uint32_t shownArea() const { return 0; }

  // The world as the debug window shows it.
  virtual std::optional<PlayerView> player() const { return std::nullopt; }
  virtual int playerCharacter() const { return -1; }
  virtual CameraView camera() const { return {}; }
  // True once after the camera cut (no continuity with the previous view).
  virtual bool takeCameraCut() { return false; }

  // Drawing. The view asks for the 2D frame first, then prepares the poses
  // and shadows, then builds the loaded areas' frames.
  virtual render::Ui2dList const* compose2dFrame() { return nullptr; }
  // The game screen's logical size; (0, 0) when unset.
  virtual std::pair<int, int> screenSize() const { return {0, 0}; }
  // Where the UI renderer finds the screen image and the bitmaps of the frame.
  virtual render::UiRenderer::Sources uiSources() { return {}; }
  // Sets the noise generator's three fields (the forced television noise).
  virtual void setNoiseState(int /*first*/, int /*second*/, int /*third*/) {}
  virtual void applyPoses() {}
  virtual void prepareShadows() {}
  // The loaded areas, oldest first.
  virtual std::vector<int> const& loadedAreas() const { return noAreas_; }
  // The area of a scene slot whose entry is loaded, -1 otherwise.
  virtual int slotArea(int /*slot*/) const { return -1; }
  // The scene slot of the current area, -1 when none.
  virtual int currentAreaSlot() const { return -1; }
  virtual std::optional<formats::Area> loadArea(int /*code*/) { return std::nullopt; }
  virtual formats::ThreeDoModel const* slotDecorModel(int /*slot*/) const { return nullptr; }
  // The sky's model: its first material is the environment texture.
  virtual formats::ThreeDoModel const* skyModel() const { return nullptr; }
  // Builds the world entry frame of a slot into `frame`, whose buckets keep
  // their memory between frames; `frame` stays invalid when the slot shows nothing.
  virtual void buildWorldEntryFrame(int /*slot*/, formats::Area const& /*area*/, render::SceneView const& /*view*/,
                                    render::DrawListSettings const& /*settings*/,
                                    render::EnvironmentAnimation const& /*environment*/,
                                    render::MaterialsProvider const& /*materials*/, render::WorldEntryFrame& frame) {
    frame = {};
  }
  // The model a 2D screen shows for a UI scene id; no tree when none.
  virtual UiSceneModel uiSceneModel(int /*sceneId*/) { return {}; }
  virtual bool thumbnailRequested() const { return false; }
  // Takes the save thumbnail of the last frame and clears the request.
  virtual void takeThumbnail(render::SaveThumbnail const& /*thumbnail*/) {}
  // 1 while the game draws in shades of grey.
  virtual int grayscaleMode() const { return 0; }
  // Positive while a wide window shows the 4:3 game screen between bars.
  virtual int pillarboxOffset() const { return 0; }
  virtual bool startMenuOpen() const { return false; }

  // Automation of unattended runs.
  // Closes the start menu when it is open and not already closing.
  virtual bool closeStartMenu() { return false; }
  virtual void requestLoad(int /*slot*/) {}
  virtual void startSpeech(int /*character*/, std::string const& /*text*/) {}
  virtual void displayTagMessage(std::vector<int> const& /*arguments*/) {}
  virtual void openScreen(int /*screen*/, int /*first*/, int /*second*/) {}
  virtual void setFadeCurtain(bool /*closed*/) {}
  // Starts a screen fade; false while another fade runs.
  virtual bool startFade(int /*type*/, uint32_t /*colour*/, int /*duration*/, int /*delay*/) { return false; }
  virtual int fadeType() const { return 0; }
  virtual bool fadeNoiseRunning() const { return false; }
  virtual void startFadeNoise() {}
  // The weather effect: its state is 0 while idle.
  virtual int weatherState() const { return 0; }
  virtual void startWeather(int /*state*/, uint32_t /*startMs*/, uint32_t /*timeLimit*/, int /*particles*/) {}

 private:
  CharacterInputQueues fallbackQueues_;
  std::vector<int> noAreas_;
};

}  // namespace zalvern::game

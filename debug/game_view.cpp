/*
 * Sets up a game session for live play or for the replay of a recording, turns SDL events into its
 * input and frame times into game steps, and takes it all down at the end. The clock mode, the
 * seed, a recording to replay and the automation settings must be in place before init, which
 * reads them while it connects the session to sound, files, window and movies. From then on
 * handleEvent gathers mouse motion and key presses in members and hands typed characters to the
 * session, while update runs the steps the clock asks for.
 */
#include "debug/game_view.h"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include "formats/game_text.h"
#include "formats/regular_file.h"
#include "game/session/game_session.h"
#include "platform/app_window.h"
#include "platform/log_setup.h"

namespace zalvern::debug {

GameView::GameView()
    : sessionFactory_([](GameFiles const& files) -> Result<std::unique_ptr<game::ViewSession>> {
        // The concrete session is moved into a pointer to the interface, so init works the same
        // with any factory; a failed creation keeps its own error.
        auto created = game::GameSession::create(files);
        if (!created.ok()) return failureOf(created);
        return std::unique_ptr<game::ViewSession>(std::move(created).value());
      }) {
  // A view whose startClock is not called runs in fixed step.
  clock_.reset(FrameClock::kFixedStep, steadyNowUs());
}

GameView::~GameView() {
  // The audio output was opened on the session's sound device, so it closes before the session
  // goes.
  audio_.close();
  session_.reset();
  finishRecording();
}

void GameView::startClock(bool fixedStep, std::optional<uint32_t> seed) {
  clock_.reset(fixedStep ? FrameClock::kFixedStep : FrameClock::kMeasured, steadyNowUs());
  seed_ = seed;
}

bool GameView::init(SDL_GPUDevice* device, SDL_Window* window, std::filesystem::path const& gameFolder, int slot,
                    std::string const& saveFile, bool noMovies, bool interactive) {
  device_ = device;
  window_ = window;
  // Without a window the view draws only offscreen, into textures of the usual swapchain format.
  swapchainFormat_ = device == nullptr   ? SDL_GPU_TEXTUREFORMAT_INVALID
                     : window != nullptr ? SDL_GetGPUSwapchainTextureFormat(device, window)
                                         : SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
  if (gameFolder.empty()) {
    error_ = "Game view: no game installation given";
    return false;
  }

  gameFiles_.emplace(gameFolder);
  auto created = sessionFactory_(*gameFiles_);
  if (!created.ok()) {
    error_ = created.error();
    return false;
  }
  // On a second init the assignment below destroys the old session, so the output playing from its
  // sound device has to close first.
  audio_.close();
  session_ = std::move(created).value();
  game::ViewSession& session = *session_;
  // A replay takes the setting stored in its recording; a live run has it on in fixed step and off
  // with a measured clock.
  session.setExactEnd(replayed_ ? replayed_->finishOnExactEnd : clock_.fixedStep());
  session.setHudEnabled(true);

  audio::SoundDevice* sound = session.soundDevice();
  if (sound == nullptr || !audio_.open(*sound)) spdlog::warn("Audio: continuing without sound");
  // The texture cache and the renderers; a failure is noted and the run goes on.
  startRenderers();

  // A replay takes its slot from the recording and its saves from the replay folder, so the slot
  // and saveFile arguments have no effect then.
  if (replayed_) {
    startMenuSlot_ = replayed_->slot;
    if (!prepareReplayFolder()) return false;
    session.setSavePathOverride(replayFolder_ / "GAMES");
  } else {
    startMenuSlot_ = slot;
    if (!saveFile.empty()) session.setSavePathOverride(std::filesystem::path(saveFile));
  }
  // A FIFO or a device as the save file would block the game's first read.
  if (std::filesystem::path const saves = session.savesFolder(); formats::isSpecialFile(saves)) {
    error_ = "IAM\\GAMES: " + formats::notRegularFileMessage(saves);
    return false;
  }

  installSessionHooks();

  std::filesystem::path const prefs = prefFolder();
  // Without a preference folder the path stays empty and the session is given none.
  engineIniPath_ = replayed_ ? replayFolder_ / "engine.ini"
                   : prefs.empty() ? std::filesystem::path{}
                                   : prefs / "engine.ini";
  if (!engineIniPath_.empty()) session.setEngineIniPath(engineIniPath_);

  session.setWritesAllowed(true, true);
  if (seed_ && !replayed_) session.setRandomSeed(*seed_);

  clockStartMs_ = clock_.gameTimeMs(0, steadyNowUs());
  if (replayed_) {
    clockStartMs_ = replayed_->startMs;
    // A run that did not force its seed seeded itself from the game time,
    // which the replay restores.
    if (replayed_->seedForced) session.setRandomSeed(replayed_->seed);
  }
  session.setGameClockMs(clockStartMs_);

  // Runs once save path, settings path, seed and start time are settled, and before start(). A
  // recording that cannot start fails init instead of letting the run go on unrecorded.
  if (!replayed_ && !automation_.recordFolder.empty() && !startRecording()) return false;

  session.start();
  clock_.setFrameRate(session.frameRate());

  // Without a forced seed the session seeds itself from the game time, so the start time is the
  // number to show.
  uint32_t const shownSeed = seed_ ? *seed_ : clockStartMs_;
  if (replayed_) {
    spdlog::info("Clock: from the recording");
  } else if (clock_.fixedStep()) {
    spdlog::info("Clock: deterministic (dt = 1, seed {})", shownSeed);
  } else {
    spdlog::info("Clock: original (measured dt, {} fps, seed {})", clock_.frameRate(), shownSeed);
  }
  spdlog::info("Engine settings: filtering {}, supersampling {}x, MSAA {}x",
               session.nearestTextureFilter() ? "nearest" : "bilinear", session.supersampling(), session.msaa());

  auto const [width, height] = session.storedResolution();
  if (width != 0 && height != 0 && window_ != nullptr) AppWindow::resize(window_, width, height);

  // The flag and the player must both be set before playStartupMovies below.
  session.setNoMovies(noMovies);
  if (device_ != nullptr && window_ != nullptr) {
    moviePlayer_ = std::make_unique<WindowMoviePlayer>(device_, window_, &*gameFiles_);
    moviePlayer_->backgroundColor = [this] {
      return std::array<float, 3>{clearColour_[0], clearColour_[1], clearColour_[2]};
    };
    // The player outlives the session after finish(), hence the check for a null session.
    moviePlayer_->isWidescreen = [this] { return session_ && session_->widescreen(); };
    // The session gets a plain pointer and the view keeps ownership; the destructor and finish()
    // both drop the session while the player still exists.
    session.setMoviePlayer(moviePlayer_.get());
  }
  session.playStartupMovies(interactive);
  return true;
}

// The hooks capture this and read the window and device when called, so the view must outlive the
// session's use of them. Without a window, displayModes answers a default value and resizeWindow
// does nothing.
void GameView::installSessionHooks() {
  game::ViewHooks hooks;
  hooks.displayModes = [this] {
    game::WindowDisplayModes modes;
    if (window_ != nullptr) modes.modes = AppWindow::displayModes(window_, modes.desktopWidth, modes.desktopHeight);
    return modes;
  };
  hooks.resizeWindow = [this](int width, int height) {
    if (window_ != nullptr) AppWindow::resize(window_, width, height);
  };
  hooks.gpuBackendName = [this] { return AppWindow::backendName(device_); };
  hooks.supportsSampleCount = [this](int samples) { return supportsSampleCount(samples); };
  hooks.captureBindingInput = [this](int device, int& code) { return captureBindingInput(device, code); };
  session_->setViewHooks(std::move(hooks));
}

bool GameView::overlayWantsKeyboard() const {
  // ImGui::GetIO needs a current context, so that is tested first.
  return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantCaptureKeyboard;
}

float GameView::lookRateFactor() const {
  // The factor is relative to 30 steps per second: 60 fps gives 60 / 30 = 2.0, and fixed step
  // gives 1.0.
  int const rate = clock_.fixedStep() ? 30 : clock_.frameRate();
  return static_cast<float>(rate) / 30.0f;
}

void GameView::update(float frameMs) {
  if (!session_) return;
  if (paused_) {
    clock_.requestResync();
    return;
  }
  if (window_ != nullptr) {
    // SDL sends text-input events only while text input is active for the window, and handleEvent
    // depends on them for typed characters. The state is switched only when it differs from what
    // the session wants.
    bool const wanted = session_->wantsTextInput();
    if (wanted != SDL_TextInputActive(window_)) {
      if (wanted) {
        SDL_StartTextInput(window_);
      } else {
        SDL_StopTextInput(window_);
      }
    }
  }
  clock_.setFrameRate(session_->frameRate());
  int const steps = clock_.advance(frameMs);
  for (int i = 0; i < steps; ++i) step(steadyNowUs());
}

void GameView::handleEvent(SDL_Event const& event) {
  // Motion, latch and Escape state are updated ahead of the overlay check below, so a release of
  // Escape is noticed even while ImGui holds the keyboard.
  if (event.type == SDL_EVENT_MOUSE_MOTION) {
    mouseAccumX_ += event.motion.xrel;
    mouseAccumY_ += event.motion.yrel * lookRateFactor();
  }
  if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat) keyLatch_.press(event.key.scancode);
  if (event.type == SDL_EVENT_KEY_DOWN && event.key.key == SDLK_ESCAPE && !event.key.repeat) escapeHeld_ = true;
  if (event.type == SDL_EVENT_KEY_UP && event.key.key == SDLK_ESCAPE) escapeHeld_ = false;

  if (!session_ || overlayWantsKeyboard()) return;

  if (event.type == SDL_EVENT_TEXT_INPUT && event.text.text != nullptr) {
    // The game's text is Windows-1252: a character the code page holds is
    // typed as its byte; any other is refused, never handed on as some other
    // byte (a low byte that would act as Enter, or land in a name).
    for (char const c : formats::utf8ToGameText(event.text.text)) {
      // Where char is signed, the byte 0xE9 (é) would compare as -23 and fail the range test; as
      // uint8_t it is 233 and passes. Control codes are left to the key events below.
      auto const code = static_cast<uint8_t>(c);
      if (code >= 32 && code != 127) keyToGame(code);
    }
  }
  if (event.type == SDL_EVENT_KEY_DOWN) {
    // Repeats are let through here, unlike in the latch above, so a held Backspace keeps deleting.
    switch (event.key.key) {
      case SDLK_BACKSPACE: keyToGame(8); break;
      case SDLK_TAB: keyToGame(9); break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER: keyToGame(13); break;
      case SDLK_ESCAPE: keyToGame(27); break;
      default: break;
    }
  }
}

void GameView::keyToGame(int code) {
  if (replayed_ || !session_) return;
  // Asked once, before the character is handed over, so that the recording queues exactly the
  // characters the session receives.
  bool const wanted = session_->wantsTextInput();
  if (traceWriter_ && wanted) pendingTypedChars_.push_back(code);
  if (wanted) session_->setTypedChar(code);
}

void GameView::finish() {
  // Warnings are read from the session, so this has to come before its reset.
  logNewWarnings();
  finishRecording();
  logClockStatistics();
  areaStats_.clear();
  releaseDrawing();
  audio_.close();
  session_.reset();
}

void GameView::logNewWarnings() {
  if (!session_) return;
  for (std::string const& warning : session_->collectWarnings()) {
    // insert reports true only for a text not yet in the set. Both loops share the set, so a text
    // logged as an error does not come again as a warning.
    if (warningsLogged_.insert(warning).second) spdlog::warn("Game view: error: {}", warning);
  }
  for (std::string const& warning : session_->loggedWarnings()) {
    if (warningsLogged_.insert(warning).second) spdlog::warn("Game view: warning: {}", warning);
  }
}

void GameView::logClockStatistics() const {
  // A rate needs two steps at different times; this also keeps the divisions below from dividing
  // by zero.
  if (clock_.fixedStep() || measured_.count <= 1 || measured_.lastUs <= measured_.firstUs) return;
  double const seconds = static_cast<double>(measured_.lastUs - measured_.firstUs) / 1e6;
  double const count = measured_.count;
  // A dt of 1 stands for 1/30 s of game time. For 600 frames in 10 s with a total dt of 300, this
  // gives 60 per second, a mean dt of 0.5 and 300 / 30 / 10 = 100 % game time.
  spdlog::info("Clock: {} frames in {:.1f} s ({:.2f} per second), mean dt {:.3f} ({:.2f} to {:.2f}), game time {:.1f} %",
               measured_.count, seconds, count / seconds, measured_.totalDt / count, measured_.minDt,
               measured_.maxDt, measured_.totalDt / 30.0 / seconds * 100.0);
}

}  // namespace zalvern::debug

#pragma once
// GameView: the application's game layer. It owns the running game session,
// the audio output and the frame clock; main feeds it events and frame times,
// asks it to draw and finishes it before the window closes.

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "debug/action_suppression.h"
#include "debug/bench_report.h"
#include "debug/frame_clock.h"
#include "debug/window_movie_player.h"
#include "formats/game_files.h"
#include "formats/recording.h"
#include "formats/result.h"
#include "formats/step_record.h"
#include "formats/trace_inputs.h"
#include "formats/trace_writer.h"
#include "game/session/view_session.h"
#include "platform/audio_output.h"
#include "platform/key_latch.h"
#include "render/film_grain.h"
#include "render/gpu_texture_cache.h"
#include "render/ssao.h"
#include "render/ui_renderer.h"
#include "render/world_frame.h"
#include "render/z3de_renderer.h"

namespace zalvern::debug {

using StepRecord = formats::StepRecord;

struct HoldEntry {
  uint32_t mask = 0;
  int frames = 0;
};

// What unattended runs ask of the game; main fills it before the frame loop.
// Every action waits for the start-menu slot to have been requested, and its
// delay counts from that step.
struct AutomationSettings {
  std::vector<HoldEntry> holds;  // in command-line order, from 60 steps after the request
  int openScreen = -1;
  int openScreenDelay = 50;
  int tagMessageId = -1;
  int tagMessageDelay = 0;
  bool speakPending = false;
  int speakCharacter = -1;  // negative: the player character
  int speakDelay = 0;
  std::string speakText;
  bool forceNoise = false;
  bool forceFade = false;
  bool forceFadeNoise = false;
  bool forceWeather = false;
  bool forceGrayscale = false;
  std::filesystem::path recordFolder;
};

class GameView {
 public:
  using SessionFactory = std::function<Result<std::unique_ptr<game::ViewSession>>(GameFiles const&)>;

  struct SceneStats {
    uint32_t area = 0;
    size_t objects = 0;
    size_t triangles = 0;
    size_t draws = 0;
    size_t lit = 0;
  };

  // Phase timings of the last drawn frame, in ms.
  struct FrameTimings {
    double prep = 0.0;
    double submit = 0.0;
    double batch = 0.0;
    double upload = 0.0;
    double encode = 0.0;
  };

  // What the last frame chose: its supersampling factor and sample count,
  // whether it was drawn offscreen and copied, its effects, and the 3D layers drawn.
  struct FrameChoices {
    int supersampling = 1;
    int samples = 1;
    bool offscreen = false;
    bool ambientOcclusion = false;
    bool filmGrain = false;
    bool thumbnailRead = false;
    size_t layersDrawn = 0;
    size_t entries = 0;
  };

  GameView();
  ~GameView();
  GameView(GameView const&) = delete;
  GameView& operator=(GameView const&) = delete;

  // The session that init creates; the game session by default.
  void setSessionFactory(SessionFactory factory) { sessionFactory_ = std::move(factory); }

  // Before init: the clock's mode and the random seed of the run.
  void startClock(bool fixedStep, std::optional<uint32_t> seed);
  // Before init: the recording folder to replay; init then runs on a copy of it.
  bool loadRecording(std::filesystem::path const& folder);
  bool init(SDL_GPUDevice* device, SDL_Window* window, std::filesystem::path const& gameFolder, int slot,
            std::string const& saveFile, bool noMovies, bool interactive);
  // After init: an input trace of the first engine to replay.
  bool loadReplay(std::string const& replay);
  // When the replayed file is damaged and the run went as far as the frame at
  // which its reading stopped: that frame. The replay then ran short of input.
  std::optional<uint32_t> replayCutAt() const;
  // What fails the replay, each as the line that says so: a damaged file
  // whose cut the run reached, a recording that is not whole by its frame
  // count (never closed, or cut), the game diverging from the recording.
  std::vector<std::string> replayFaults() const;
  // A replay that has not yet run every frame of its recording (or every
  // frame of its input trace): the line that says how far it got.
  std::optional<std::string> replayStoppedShort() const;
  // Closes the recording and logs its frames and folder, or why it is not
  // whole: a write that failed during the run, or its closing. False then;
  // true without a recording. finish() ends it too.
  bool endRecording();

  void handleEvent(SDL_Event const& event);
  // Runs the game steps that this frame's time asks for.
  void update(float frameMs);
  void drawDebugWindow();
  void render(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* target, uint32_t width, uint32_t height);
  void postFrame();
  // Runs `count` game steps; false when a quit event (a closed window, Ctrl+C,
  // a termination signal) stopped them first.
  bool runFrames(int count);
  bool saveScreenshot(std::string const& path, int width, int height);
  // False also when a quit event stopped it (see stopped()).
  bool bench(int frames, int width, int height, std::string const& csvPath);
  // A quit event arrived during a batch run: it ends at the next step.
  bool stopped() const { return stopped_; }
  // One benchmark frame: a step, the frame drawn offscreen and waited for.
  bool benchFrame(int width, int height, BenchRecord& record);
  // Releases GPU objects, the audio output and the session; before the window closes.
  void finish();

  // One game step taken at the steady-clock time `timestampUs`.
  void step(uint64_t timestampUs);
  // A slot to load from the start menu that no start menu has let the run
  // request: warns once, with the step count, and answers true. An automated
  // run asks at its end, and step 300 asks in any run.
  bool slotNotRequested();
  // The actions whose mouse binding in the active control set is down.
  uint32_t mouseButtons() const;
  // The input being pressed now, for the options screen's key binding:
  // device 1 keyboard, 2 mouse, 4 gamepad.
  bool captureBindingInput(int device, int& code);
  // Hands a typed character, a Windows-1252 byte, to the game while it
  // wants text.
  void keyToGame(int code);
  bool supportsSampleCount(int samples) const;

  // The frame's preparation, called by render.
  bool prepareEntry(int slot, render::SceneView const& view, render::DrawListSettings const& settings, uint32_t width,
                    uint32_t height, render::Z3deRenderer& renderer, std::array<float, 3>* fogColour,
                    SceneStats* stats);
  void prepareSceneLayers(uint32_t width, uint32_t height);
  bool ensureMsaaTargets(uint32_t width, uint32_t height, int samples, bool linearDepth);
  bool ensureSupersamplingTargets(uint32_t width, uint32_t height, int factor);

  FrameTimings const& frameTimings() const { return timings_; }
  FrameChoices const& frameChoices() const { return choices_; }
  std::vector<SceneStats> const& areaStats() const { return areaStats_; }
  std::array<float, 3> clearColour() const { return {clearColour_[0], clearColour_[1], clearColour_[2]}; }
  // The running values that scroll and shimmer the world's materials.
  render::EnvironmentAnimation const& environmentAnimation() const { return environmentShown_; }

  std::string const& lastError() const { return error_; }
  AutomationSettings& automation() { return automation_; }
  AutomationSettings const& automation() const { return automation_; }

  game::ViewSession* session() { return session_.get(); }
  // A quit event arrived while a movie or the title image played.
  bool movieQuitRequested() const { return moviePlayer_ && moviePlayer_->quitRequested(); }
  FrameClock const& clock() const { return clock_; }
  uint32_t stepCount() const { return stepCount_; }
  // A warning of the session that the program has already logged in its own
  // words: the view does not log it again.
  void markWarningLogged(std::string warning) { warningsLogged_.insert(std::move(warning)); }
  StepRecord const& stepRecord() const { return record_; }
  bool paused() const { return paused_; }
  void setPaused(bool paused) { paused_ = paused; }

 private:
  struct MeasuredStats {
    uint32_t count = 0;
    uint64_t firstUs = 0;
    uint64_t lastUs = 0;
    double totalDt = 0.0;
    float minDt = 0.0f;
    float maxDt = 0.0f;
  };

  bool overlayWantsKeyboard() const;
  // Takes a pending quit event, the only event a batch run reads; sticky.
  bool quitArrived();
  bool captureLiveInput(int device, int& code) const;
  // Steps of the look accumulators per second: 30 in fixed step, else the frame rate.
  float lookRateFactor() const;
  bool startRecording();
  bool prepareReplayFolder();
  // The random state, area and the bits of the player's x, y, z and yaw.
  std::array<int32_t, 6> checkValues() const;
  void recordFrameCheck();
  void checkReplayFrame();
  std::optional<int> answerDraw(uint32_t key);
  static void warnIfDamaged(std::filesystem::path const& file, formats::TraceTail const& tail);
  static void warnIfNotWhole(std::filesystem::path const& file, formats::Recording const& recording);
  void finishRecording();
  void installSessionHooks();
  bool due(int delay) const;
  void runAutomation();
  // Fills the step record and the session's inputs; the input-trace frame of the step, or null.
  formats::TraceInputs::Frame const* gatherStepInput(uint64_t timestampUs);
  void countMeasuredStep(uint64_t timestampUs);
  void logClockStatistics() const;
  // Logs each collected and logged-only warning of the session that the log
  // has not shown yet, once a run.
  void logNewWarnings();

  SessionFactory sessionFactory_;

  // Platform.
  SDL_GPUDevice* device_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_GPUTextureFormat swapchainFormat_ = SDL_GPU_TEXTUREFORMAT_INVALID;

  // Game.
  std::optional<GameFiles> gameFiles_;
  std::unique_ptr<game::ViewSession> session_;
  std::set<std::string> warningsLogged_;
  AudioOutput audio_;
  std::unique_ptr<WindowMoviePlayer> moviePlayer_;

  // Drawing.
  struct GpuTarget {
    SDL_GPUTexture* texture = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    int samples = 1;
  };
  struct PreparedEntry {
    int slot = 0;
    render::Z3deRenderer* renderer = nullptr;
  };
  struct PreparedLayer {
    render::UiRenderer::Segment const* segment = nullptr;
    std::array<render::Z3deRenderer*, 2> renderers{};  // a world view draws up to two areas
    size_t rendererCount = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
  };
  static constexpr size_t kMaxLayerRenderers = 32;

  bool startRenderers();
  void releaseDrawing();
  bool prepareFrame(uint32_t width, uint32_t height);
  render::Z3deRenderer* takePoolRenderer();
  render::DrawListSettings frameDrawSettings(float width) const;
  bool ensureTarget(GpuTarget& target, SDL_GPUTextureFormat format, SDL_GPUTextureUsageFlags usage, uint32_t width,
                    uint32_t height, int samples);
  void releaseTarget(GpuTarget& target);
  void drawScene(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* colour, SDL_GPUTexture* resolve,
                 SDL_GPUTexture* depth, bool clear, SDL_GPUTexture* viewDepth, SDL_GPUTexture* viewDepthResolve,
                 SDL_GPUTexture* environment, int passKind);
  void drawUi(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* scene, SDL_GPUTexture* target, uint32_t width,
              uint32_t height);
  bool copyForEffect(SDL_GPUCommandBuffer* commands, uint32_t width, uint32_t height);

  float clearColour_[3] = {0.1f, 0.1f, 0.15f};
  std::vector<SceneStats> areaStats_;
  FrameTimings timings_;
  FrameChoices choices_;
  bool renderersTried_ = false;
  bool renderersReady_ = false;
  std::optional<render::GpuTextureCache> textures_;
  std::array<std::unique_ptr<render::Z3deRenderer>, 2> mainRenderers_;
  std::vector<std::unique_ptr<render::Z3deRenderer>> layerPool_;
  size_t layerPoolUsed_ = 0;
  std::unique_ptr<render::UiRenderer> ui_;
  bool uiPrepared_ = false;
  render::Ssao ssao_;
  bool ssaoReady_ = false;
  render::FilmGrain filmGrain_;
  bool filmGrainReady_ = false;
  std::vector<PreparedEntry> entries_;
  std::vector<PreparedLayer> layers_;
  std::map<int, formats::Area> areaCache_;
  // Kept between frames so that a warm frame allocates nothing: the world
  // entry frame, the raster list and draw of a UI scene, the thumbnail's pixels.
  render::WorldEntryFrame entryFrame_;
  render::SceneRasterList uiSceneList_;
  render::UiSceneDraw uiSceneDraw_;
  std::vector<uint8_t> thumbnailPixels_;
  render::SsaoParams ssaoParams_;
  render::EnvironmentAnimation environmentRunning_;
  render::EnvironmentAnimation environmentShown_;
  GpuTarget windowDepth_;
  GpuTarget offscreenA_;
  GpuTarget copyB_;
  GpuTarget superColour_;
  GpuTarget superHalf_;
  GpuTarget superDepth_;
  int superFactor_ = 0;
  GpuTarget msaaColour_;
  GpuTarget msaaViewDepth_;
  GpuTarget msaaDepth_;
  GpuTarget viewDepth_;
  GpuTarget benchTarget_;
  SDL_GPUTransferBuffer* thumbnailBuffer_ = nullptr;
  uint32_t thumbnailCapacity_ = 0;
  bool thumbnailPending_ = false;
  uint32_t thumbnailWidth_ = 0;
  uint32_t thumbnailHeight_ = 0;

  // Automation.
  AutomationSettings automation_;
  size_t holdIndex_ = 0;
  uint32_t holdCounter_ = 0;
  int startMenuSlot_ = -1;
  bool slotRequested_ = false;
  bool slotWarned_ = false;
  uint32_t requestFrame_ = 0;

  // Recording and replay.
  std::filesystem::path engineIniPath_;
  std::vector<int> pendingTypedChars_;
  std::optional<formats::TraceWriter> traceWriter_;
  uint32_t writeFailedAt_ = 0;  // the frame whose write failed, once logged
  bool recordingWhole_ = true;
  std::optional<formats::Recording> replayed_;  // the recording being replayed
  std::filesystem::path recordingFolder_;
  std::filesystem::path replayFolder_;
  uint32_t identicalFrames_ = 0;
  uint32_t divergedAt_ = 0;  // the first frame that differed from its check
  StepRecord record_;

  // Input traces of the first engine.
  std::unique_ptr<formats::TraceInputs> traceInputs_;
  uint32_t traceMask_ = 0;
  formats::TraceInputs::Frame const* traceFrame_ = nullptr;  // while the session steps
  std::vector<bool> drawAnswered_;                            // per draw of traceFrame_

  // Clock.
  FrameClock clock_;
  std::optional<uint32_t> seed_;
  uint32_t clockStartMs_ = 0;
  uint32_t stepCount_ = 0;
  MeasuredStats measured_;
  bool paused_ = false;
  bool stopped_ = false;

  // Input.
  bool escapeHeld_ = false;
  // Keys pressed since the last step: a tap between two steps is seen by the next.
  KeyLatch keyLatch_;
  ActionSuppression suppression_;
  float mouseAccumX_ = 0.0f;
  float mouseAccumY_ = 0.0f;
  bool lastPaused_ = false;

  std::string error_;
};

}  // namespace zalvern::debug

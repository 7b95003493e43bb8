#include "app/program.h"

#include <SDL3/SDL.h>
#include <spdlog/spdlog.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/batch_run.h"
#include "app/folder_dialog.h"
#include "app/folder_prompt.h"
#include "app/folder_search.h"
#include "app/play_tool.h"
#include "app/run_options.h"
#include "app/stop_on_signal.h"
#include "debug/game_view.h"
#include "formats/engine_settings.h"
#include "formats/recording.h"
#include "formats/path_text.h"
#include "formats/regular_file.h"
#include "platform/app_window.h"
#include "platform/engine_version.h"
#include "platform/log_setup.h"
#include "platform/platform.h"

namespace zalvern {
namespace {

constexpr char const* kWindowTitle = "Zalvern - The Velmora";

std::filesystem::path environmentPath(char const* name) {
  char const* value = SDL_getenv(name);
  if (value == nullptr || *value == '\0') return {};
  return utf8ToPath(value);
}

// How the window's loop ended: the frames it drew, and whether a quit event
// (a closed window, Ctrl+C, a termination signal) ended it before the frames
// that --frames asks for.
struct LoopEnd {
  int framesDrawn = 0;
  bool stopped = false;
};

LoopEnd runInteractiveLoop(AppWindow& app, debug::GameView& view, RunOptions const& options) {
  Uint64 const frequency = SDL_GetPerformanceFrequency();
  Uint64 previous = SDL_GetPerformanceCounter();
  LoopEnd end;
  bool running = true;
  while (running) {
    Uint64 const now = SDL_GetPerformanceCounter();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      app.overlay.processEvent(event);
      view.handleEvent(event);
      if (event.type == SDL_EVENT_QUIT) {
        running = false;
        end.stopped = true;
      }
      if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat) {
        if (event.key.key == SDLK_F1) app.overlay.visible = !app.overlay.visible;
        if (event.key.key == SDLK_F11) {
          bool const fullscreen = (SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN) != 0;
          SDL_SetWindowFullscreen(app.window, !fullscreen);
        }
      }
    }
    if (view.session() != nullptr && view.session()->quitRequested()) running = false;
    if (view.movieQuitRequested()) running = false;
    float const frameMs = static_cast<float>(static_cast<double>(now - previous) * 1000.0 /
                                             static_cast<double>(frequency));
    previous = now;

    bool const focused = (SDL_GetWindowFlags(app.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    bool const relative = !app.overlay.visible && focused;
    if (SDL_GetWindowRelativeMouseMode(app.window) != relative) SDL_SetWindowRelativeMouseMode(app.window, relative);

    view.update(frameMs);
    app.overlay.newFrame(frameMs);
    if (app.overlay.visible) view.drawDebugWindow();
    app.drawFrame([&view](SDL_GPUCommandBuffer* commands, SDL_GPUTexture* swapchain, Uint32 width, Uint32 height) {
      view.render(commands, swapchain, width, height);
    });
    view.postFrame();

    if (options.frames >= 0 && ++end.framesDrawn >= options.frames) {
      running = false;
      end.stopped = false;
    }
  }
  return end;
}

// A run that was asked to load a save, replay, record, take a screenshot or
// benchmark fails when part of it did not happen: the start data or the saved
// game did not load, a save it made failed, its replay is not whole, or the
// replayed game diverged. Each failure is logged here.
bool runFailed(debug::GameView& view) {
  bool failed = false;
  auto fail = [&failed](std::string const& line) {
    spdlog::error("{}", line);
    failed = true;
  };
  if (game::ViewSession const* session = view.session()) {
    if (!session->startFailure().empty()) fail("Game: the start data did not load: " + session->startFailure());
    if (!session->slotLoadFailure().empty()) fail("Game: the saved game did not load: " + session->slotLoadFailure());
    if (!session->saveFailure().empty()) fail("Game: a save failed: " + session->saveFailure());
  }
  for (std::string const& fault : view.replayFaults()) fail(fault);
  return failed;
}

}  // namespace

int runProgram(int argc, char** argv) {
  bool const shiftAtLaunch = shiftHeldAtLaunch();
  logSetup("new-zalvern.log");

  RunOptions options;
  options.gameFolder = environmentPath("ZALVERN_GAME_DIR");
  std::vector<std::string> const refusals = parseCommandLine(argc, argv, options);
  spdlog::info("new-zalvern {}", engineVersion());
  if (!refusals.empty()) {
    for (std::string const& refusal : refusals) spdlog::error("{}", refusal);
    return 1;
  }
  // Outputs that are not files are refused before the run, as its writers
  // refuse them: a FIFO would hold the run in its opening.
  for (auto const& [name, output] : {std::pair{"Screenshot", &options.screenshot}, std::pair{"Bench", &options.benchCsv}}) {
    if (output->empty() || formats::isRegularOrAbsent(utf8ToPath(*output))) continue;
    spdlog::error("{}: {}", name, formats::notRegularFileMessage(utf8ToPath(*output)));
    return 1;
  }

  std::filesystem::path const folder = prefFolder();
  std::filesystem::path const engineIniPath = folder.empty() ? std::filesystem::path{} : folder / "engine.ini";
  // Every reader of the file goes on without it; said once, here.
  std::string settingsFailure;
  if (auto const settings = EngineSettings::load(engineIniPath); !settings.ok()) {
    settingsFailure = settings.error();
    spdlog::warn("{}; its settings are not used", settingsFailure);
  }

  if (options.gameFolder.empty()) {
    char const* base = SDL_GetBasePath();  // owned by SDL
    std::filesystem::path const basePath = base != nullptr && *base != '\0' ? utf8ToPath(base) : std::filesystem::path{};
    options.gameFolder = discoverGameFolder(basePath, environmentPath("APPIMAGE"), engineIniPath);
  } else {
    // A given folder goes before the file's, whose unusable name is still the
    // player's to know of.
    checkStoredGameFolder(engineIniPath);
  }

  // The audio player tool runs without a window and ends the program.
  if (!options.playName.empty()) return playFile(options.gameFolder, options.playName, options.loop);

  AppWindow app;
  if (!app.open(kWindowTitle, 1280, 960)) {
    if (options.interactive()) {
      showErrorBox(nullptr, (std::string("The game window could not be created.\n\n") + SDL_GetError()).c_str());
    }
    app.close();
    return 1;
  }

  StartupFolderFacts facts;
  facts.interactive = options.interactive();
  facts.framesGiven = options.frames >= 0;
  facts.shiftHeldAtLaunch = shiftAtLaunch;
  facts.gameFolder = options.gameFolder;
  facts.engineIniPath = engineIniPath;
  StartupFolderHooks hooks;
  hooks.shiftHeldNow = shiftHeldNow;
  hooks.chooseFolder = [&app](std::filesystem::path const& current) {
    // The question reads no events: a signal ends the program as it ends a
    // batch run, instead of waiting for the answer.
    StopOnSignal const stop("Game folder: stopped by a signal", 1);
    spdlog::info("Game folder: asking the player");
    return chooseGameFolder(app.window, current);
  };
  hooks.discardKeyEvents = [] { SDL_FlushEvents(SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP); };
  hooks.storeFolder = saveGameFolder;
  StartupFolderOutcome const settled = settleGameFolder(facts, hooks);
  if (settled.exit) {
    app.close();
    return settled.exitCode;
  }
  options.gameFolder = settled.gameFolder;

  if (options.realtime && (options.deterministic || !options.replay.empty() || !options.screenshot.empty() ||
                           options.benchFrames > 0)) {
    spdlog::warn("--realtime: no effect with --deterministic, --replay, --screenshot or --bench");
  }
  if (options.seed && !options.replay.empty()) spdlog::warn("--seed: no effect on replay, the trace's seed is used");

  debug::GameView view;
  // The session reports the same failure among its warnings: already said.
  if (!settingsFailure.empty()) view.markWarningLogged(settingsFailure);
  view.startClock(options.fixedStep(), options.replay.empty() ? options.seed : std::nullopt);
  bool const replayFolder = !options.replay.empty() && formats::isRecordingFolder(utf8ToPath(options.replay));
  if (replayFolder) {
    if (!view.loadRecording(utf8ToPath(options.replay))) {
      spdlog::error("Replay: {}", view.lastError());
      app.close();
      return 1;
    }
    if (!options.saveFile.empty() || options.slot >= 0) {
      spdlog::warn("--save, --slot: no effect, the recording's are used");
    }
  }
  if (!options.recordFolder.empty()) {
    if (!options.replay.empty()) {
      spdlog::warn("--record: no effect with --replay");
    } else {
      view.automation().recordFolder = options.recordFolder;
    }
  }

  bool const noMovies = options.noMovies || options.automated();
  // The title image belongs to the start-up movies: none when they are off.
  if (!view.init(app.device, app.window, options.gameFolder, options.slot, options.saveFile, noMovies,
                 options.interactive() && !noMovies)) {
    spdlog::error("Game: {}", view.lastError());
    if (options.interactive()) showErrorBox(app.window, ("The game could not start.\n\n" + view.lastError()).c_str());
    // What init set up before it failed (the audio stream, GPU objects) goes
    // before the device and SDL do.
    view.finish();
    app.close();
    return 1;
  }
  if (!options.replay.empty() && !replayFolder && !view.loadReplay(options.replay)) {
    spdlog::error("Replay: {}", view.lastError());
    view.finish();
    app.close();
    return 1;
  }

  debug::AutomationSettings& automation = view.automation();
  for (HoldOption const& hold : options.holds) automation.holds.push_back({hold.mask, hold.frames});
  if (options.openScreen >= 0) {
    automation.openScreen = options.openScreen;
    automation.openScreenDelay = options.openScreenAfter;
  }
  if (!options.speakText.empty()) {
    automation.speakPending = true;
    automation.speakCharacter = options.speakCharacter;
    automation.speakText = options.speakText;
    automation.speakDelay = options.speakFrame;
  }
  if (options.tagMessageId >= 0) {
    automation.tagMessageId = options.tagMessageId;
    automation.tagMessageDelay = options.tagMessageFrame;
  }
  automation.forceNoise = options.forceNoise;
  automation.forceFade = options.forceFade;
  automation.forceWeather = options.forceWeather;
  automation.forceGrayscale = options.forceGrayscale;
  automation.forceFadeNoise = options.forceFadeNoise;

  app.overlay.visible = options.debug;
  int exitCode = 0;
  bool stopped = false;
  bool const batch = !options.screenshot.empty() || options.benchFrames > 0;
  if (batch) {
    exitCode = runBatch(view, options);
    stopped = view.stopped();
  } else {
    LoopEnd const end = runInteractiveLoop(app, view, options);
    stopped = end.stopped;
    // An automated run stopped before the frames it was asked for did not do
    // what it was asked; an interactive run ends when it is told to.
    if (options.automated() && stopped && options.frames >= 0) {
      spdlog::info("Run: stopped at frame {} of {}", end.framesDrawn, options.frames);
      exitCode = 1;
    }
  }
  // Closed before the verdict, so that its closing counts too (the closing
  // logs a recording that is not whole).
  bool const recorded = view.endRecording();
  // An interactive run keeps its exit code, unless it records.
  if (options.automated() || !options.recordFolder.empty()) {
    bool const failed = runFailed(view);
    if (failed || !recorded) exitCode = 1;
  }
  // A replay is asked to run every frame of its recording; in a batch run it
  // only leads to the screenshot or the benchmark, whose steps it serves.
  if (!batch || stopped) {
    if (auto const line = view.replayStoppedShort()) {
      spdlog::info("{}", *line);
      exitCode = 1;
    }
  }
  // An automated run that never got to load its slot did not do what it was
  // asked, whatever else it did: one with a count of frames, or one stopped.
  if ((batch || options.frames >= 0 || stopped) && view.slotNotRequested()) exitCode = 1;
  view.finish();
  app.close();
  return exitCode;
}

}  // namespace zalvern

#include "app/program.h"

#include <SDL3/SDL.h>
#include <spdlog/spdlog.h>

#include <string>

#include "app/app_window.h"
#include "app/folder_dialog.h"
#include "app/game_folder.h"
#include "app/path_text.h"
#include "app/startup_folder.h"
#include "app/log_setup.h"
#include "app/platform.h"
#include "app/run_options.h"
#include "formats/game_files.h"

namespace zalvern {
namespace {

constexpr char const* kWindowTitle = "Zalvern - The Velmora";

std::filesystem::path environmentPath(char const* name) {
  char const* value = SDL_getenv(name);
  if (value == nullptr || *value == '\0') return {};
  return utf8ToPath(value);
}

// Stand-in for the game until the game view and session exist: the folder
// must hold an installation, as creating the session will require.
bool startGame(std::filesystem::path const& gameFolder, std::string& error) {
  if (gameFolder.empty()) {
    error = "no game folder";
    return false;
  }
  GameFiles const files(gameFolder);
  for (char const* required : {"IAM/START", "IAM/GLOBAL"}) {
    auto read = files.read(required);
    if (!read.ok()) {
      error = std::string(required) + ": " + read.error();
      return false;
    }
  }
  return true;
}

// One frame of the window: the (for now empty) game frame, then the overlay.
void drawFrame(AppWindow& app) {
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(app.device);
  if (commands == nullptr) {
    app.overlay.endFrame();
    return;
  }
  SDL_GPUTexture* swapchain = nullptr;
  Uint32 width = 0;
  Uint32 height = 0;
  if (SDL_WaitAndAcquireGPUSwapchainTexture(commands, app.window, &swapchain, &width, &height) &&
      swapchain != nullptr) {
    app.overlay.render(commands);
    SDL_GPUColorTargetInfo target{};
    target.texture = swapchain;
    target.clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 1.0f};
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, nullptr);
    app.overlay.draw(commands, pass);
    SDL_EndGPURenderPass(pass);
  } else {
    app.overlay.endFrame();
  }
  SDL_SubmitGPUCommandBuffer(commands);
}

int runInteractiveLoop(AppWindow& app, RunOptions const& options) {
  Uint64 const frequency = SDL_GetPerformanceFrequency();
  Uint64 previous = SDL_GetPerformanceCounter();
  int framesDrawn = 0;
  bool running = true;
  while (running) {
    Uint64 const now = SDL_GetPerformanceCounter();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      app.overlay.processEvent(event);
      if (event.type == SDL_EVENT_QUIT) running = false;
      if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat) {
        if (event.key.key == SDLK_F1) app.overlay.visible = !app.overlay.visible;
        if (event.key.key == SDLK_F11) {
          bool const fullscreen = (SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN) != 0;
          SDL_SetWindowFullscreen(app.window, !fullscreen);
        }
      }
    }
    float const frameMs = static_cast<float>(static_cast<double>(now - previous) * 1000.0 /
                                             static_cast<double>(frequency));
    previous = now;

    bool const focused = (SDL_GetWindowFlags(app.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    bool const relative = !app.overlay.visible && focused;
    if (SDL_GetWindowRelativeMouseMode(app.window) != relative) SDL_SetWindowRelativeMouseMode(app.window, relative);

    app.overlay.newFrame(frameMs);
    drawFrame(app);

    if (options.frames >= 0 && ++framesDrawn >= options.frames) running = false;
  }
  return 0;
}

}  // namespace

int runProgram(int argc, char** argv) {
  bool const shiftAtLaunch = shiftHeldAtLaunch();
  logSetup("new-zalvern.log");

  RunOptions options;
  options.gameFolder = environmentPath("ZALVERN_GAME_DIR");
  parseCommandLine(argc, argv, options);
  spdlog::info("new-zalvern {}", engineVersion());

  std::filesystem::path const folder = prefFolder();
  std::filesystem::path const engineIniPath = folder.empty() ? std::filesystem::path{} : folder / "engine.ini";

  if (options.gameFolder.empty()) {
    char const* base = SDL_GetBasePath();  // owned by SDL
    std::filesystem::path const basePath = base != nullptr && *base != '\0' ? utf8ToPath(base) : std::filesystem::path{};
    options.gameFolder = discoverGameFolder(basePath, environmentPath("APPIMAGE"), engineIniPath);
  }

  if (!options.playName.empty()) {
    // The audio player tool runs without a window.
    spdlog::error("Play: the audio player is not available yet");
    return 1;
  }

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
  hooks.chooseFolder = [&app](std::filesystem::path const& current) { return chooseGameFolder(app.window, current); };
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

  std::string error;
  if (!startGame(options.gameFolder, error)) {
    spdlog::error("Game: {}", error);
    if (options.interactive()) showErrorBox(app.window, ("The game could not start.\n\n" + error).c_str());
    app.close();
    return 1;
  }

  app.overlay.visible = options.debug;
  int exitCode = 0;
  if (!options.screenshot.empty() || options.benchFrames > 0) {
    spdlog::error("Batch runs are not available yet");
    exitCode = 1;
  } else {
    exitCode = runInteractiveLoop(app, options);
  }
  app.close();
  return exitCode;
}

}  // namespace zalvern

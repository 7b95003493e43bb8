// One game step of the session on the synthetic game with the player walking
// area 0 and the camera following it: the time of a step (in microseconds)
// and the heap allocations a step makes once the game runs. The second case
// adds the HUD and a message line on the screen.
#include <benchmark/benchmark.h>

#include <limits>

#include "game/session/game_session.h"
#include "tests/bench/allocation_counter.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

using zalvern::bench::allocations;

namespace {

using namespace zalvern;

constexpr uint32_t kWalkForward = testing::SyntheticGame::kForwardInput;
constexpr int kQueuedMasks = 16;  // the game view queues 16 copies of the step's mask
constexpr int kWarmUpSteps = 60;

// A started session over the synthetic game (a variant of it); null, with
// the benchmark skipped, when it cannot be made.
struct BenchGame {
  explicit BenchGame(testing::SyntheticGameVariant const& variant = {}) { testing::writeSyntheticGame(folder, variant); }
  game::GameSession* start(benchmark::State& state) {
    auto created = game::GameSession::create(files);
    if (!created.ok()) {
      state.SkipWithError(created.error().c_str());
      return nullptr;
    }
    session = std::move(created).value();
    session->start();
    return session.get();
  }
  testing::TempGameFolder folder;
  GameFiles files{folder.path()};
  std::unique_ptr<game::GameSession> session;
};

// Arg 0: walking; arg 1: walking with the HUD on and a message line shown.
void BM_SessionStep(benchmark::State& state) {
  bool const overlays = state.range(0) != 0;
  BenchGame game;
  if (game.start(state) == nullptr) return;
  game::GameSession& session = *game.session;
  if (session.playerCharacter() < 0) {
    state.SkipWithError("the player was not placed");
    return;
  }
  if (overlays) {
    session.setHudEnabled(true);
    session.screenMessage.show("The key of the old door.", 0, game::TextContext{});
    // The line stays on the screen however long the benchmark runs.
    session.screenMessage.expiry = std::numeric_limits<int32_t>::max();
  }
  uint32_t clock = 0;
  // The allocations of a whole step: the input queue filled as the game view
  // fills it, then the session's step.
  uint64_t stepAllocations = 0;
  auto step = [&] {
    uint64_t const before = allocations.load();
    session.setInputMask(kWalkForward);
    session.inputQueues().masks.assign(kQueuedMasks, kWalkForward);
    session.setGameClockMs(clock += 33);
    session.step(1.0f);
    stepAllocations += allocations.load() - before;
  };
  for (int i = 0; i < kWarmUpSteps; ++i) step();
  if (session.camera().mode != 0) {
    state.SkipWithError("the camera does not follow the player");
    return;
  }
  stepAllocations = 0;
  for (auto _ : state) step();
  state.counters["allocations_per_step"] =
      benchmark::Counter(static_cast<double>(stepAllocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SessionStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The frame's 2D picture (buildUiFrame) in the snow variant at 1280 x 720
// widescreen: the step's 200 snow flakes, 20 text panels and 100 overlay
// commands (quads, bitmaps and triangles), and a noise rectangle of a screen
// with its images, as frames between two steps compose it.
void BM_BuildUiFrame(benchmark::State& state) {
  BenchGame game({.weather = 2});
  if (game.start(state) == nullptr) return;
  game::GameSession& session = *game.session;
  session.options.screenWidth = 1280;
  session.options.screenHeight = 720;
  session.engineSettings.widescreen = true;
  session.setHudEnabled(true);
  uint32_t clock = 0;
  for (int i = 0; i < 10; ++i) {
    session.setGameClockMs(clock += 33);
    session.step(1.0f);
  }
  if (session.weatherDraws.empty() || session.weatherDraws[0].flakes.size() != 200) {
    state.SkipWithError("no snow");
    return;
  }
  session.hudPanelEntries.resize(20);
  for (std::size_t i = 0; i < session.hudPanelEntries.size(); ++i) {
    game::TextRun& panel = session.hudPanelEntries[i];
    panel.left = static_cast<int>(i) * 40;
    panel.top = 600;
    panel.right = panel.left + 36;
    panel.bottom = 620;
    panel.layer = 11;
    panel.visible = true;
  }
  render::Ui2dList& overlay = session.overlayDrawList;
  overlay.clear();
  for (int i = 0; i < 100; ++i) {
    switch (i % 3) {
      case 0: overlay.addQuad({}, 4); break;
      case 1: overlay.addBitmap({0, 0, 8, 8}, {i, i, i + 8, i + 8}, (uint64_t{1} << 32) | 400u, 6); break;
      default: overlay.addTriangle({}, 7); break;
    }
  }
  auto frame = [&] {
    session.buildUiFrame();
    session.uiDrawList.addNoise({100, 100, 160, 120}, 3);
    session.generateNoise();
  };
  for (int i = 0; i < 10; ++i) frame();
  uint64_t const before = allocations.load();
  for (auto _ : state) frame();
  state.counters["allocations_per_frame"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BuildUiFrame)->Unit(benchmark::kMicrosecond);

// The frame's 2D picture with a screen open, warm: arg 0 the start menu of
// the title area (its entry script opens it), arg 1 the shoot screen (34)
// over area 0, its ring, radar and weapon panel drawn by the session.
void BM_BuildUiFrameWithScreen(benchmark::State& state) {
  bool const shooting = state.range(0) != 0;
  BenchGame game({.startMenu = !shooting});
  if (game.start(state) == nullptr) return;
  game::GameSession& session = *game.session;
  uint32_t clock = 0;
  auto step = [&] {
    session.setGameClockMs(clock += 33);
    session.step(1.0f);
  };
  for (int i = 0; i < 10; ++i) step();
  if (shooting) {
    session.openShootScreen(game::I2dScreens::kShootScreen);
    step();
  }
  int const screen = shooting ? game::I2dScreens::kShootScreen : game::I2dScreens::kStartMenuScreen;
  for (int i = 0; i < 30 && session.screens.currentPageId(screen) == 0; ++i) step();
  if (!session.screens.isOpen(screen) || (shooting && !session.shootOverlayActive)) {
    state.SkipWithError("the screen did not open");
    return;
  }
  for (int i = 0; i < 10; ++i) session.buildUiFrame();
  if (session.uiDrawList.commands().empty()) {
    state.SkipWithError("the screen drew nothing");
    return;
  }
  uint64_t const before = allocations.load();
  for (auto _ : state) session.buildUiFrame();
  state.counters["allocations_per_frame"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BuildUiFrameWithScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

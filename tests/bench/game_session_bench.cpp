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

// Arg 0: walking; arg 1: walking with the HUD on and a message line shown.
void BM_SessionStep(benchmark::State& state) {
  bool const overlays = state.range(0) != 0;
  testing::TempGameFolder folder;
  testing::writeSyntheticGame(folder);
  GameFiles files(folder.path());
  auto created = game::GameSession::create(files);
  if (!created.ok()) {
    state.SkipWithError(created.error().c_str());
    return;
  }
  game::GameSession& session = *created.value();
  session.start();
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

}  // namespace

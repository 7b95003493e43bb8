// Loading the synthetic game folder's area through the nine loader steps,
// with the time spent in each step.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

#include "game/scene/scene_graph.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"
#include "game/scene/scene_sources.h"
#include "tests/support/fake_tag_host.h"
#include "tests/support/synthetic_game.h"

namespace {

using namespace zalvern;
using Clock = std::chrono::steady_clock;

// Times each of the eight load steps as the scene graph carries it out.
struct TimedGraph : game::SceneGraph {
  using SceneGraph::SceneGraph;
  // Wraps the base class's step in two clock readings and adds the difference to that step's
  // total, so the loading itself is unchanged.
  void loadStep(int step, int slot, int areaId, formats::Area const* area, formats::Scene const* scene) override {
    auto const start = Clock::now();
    SceneGraph::loadStep(step, slot, areaId, area, scene);
    // Step n goes to index n - 1; the range check keeps other step numbers from writing to the
    // wrong place. Index 8 is never written here and is filled by the benchmark at the end.
    if (step >= 1 && step <= 8) spent[static_cast<size_t>(step - 1)] += Clock::now() - start;
  }
  std::array<Clock::duration, 9> spent{};
};

void BM_LoadSyntheticArea(benchmark::State& state) {
  testing::TempFolder folder;
  testing::writeSyntheticGame(folder);
  GameFiles files(folder.path());
  game::GameSceneSource scenes(files);
  game::GameScxSource scripts(files);
  game::GameDecorSource decors(files);
  game::GameMiscMeshSource misc(files);
  game::GameObjectModelSource objectModels(files);
  formats::ScenarioState scenario = testing::syntheticScenarioState();
  testing::FakeTagHost host;
  vm::TagVm vm(host);
  // The graph comes first because the slots and the objects are built on it; the objects can only
  // be hooked back into it once they exist. Reverse destruction then removes the objects and slots
  // before the graph.
  TimedGraph graph(scripts);
  game::SceneSlots slots(scenes, scenario, vm, &graph);
  game::SceneObjects objects(graph, slots, scenario, objectModels);
  graph.setDecorSource(&decors);
  graph.setMiscMeshSource(&misc);
  graph.setObjectHooks(&objects);

  Clock::duration total{};
  for (auto _ : state) {
    // The same clock times the whole request and the single steps, so the two can be subtracted
    // later.
    auto const start = Clock::now();
    auto result = slots.requestArea(0, testing::SyntheticGame::kArea);
    total += Clock::now() - start;
    // A request that returns without an error can still leave the loader at a nonzero step, and
    // such a pass is not accepted as a load.
    if (!result.ok() || slots.loadStep() != 0) {
      state.SkipWithError(result.ok() ? "the loader did not finish" : result.error().c_str());
      break;
    }
    // Emptying the slot and the sky lets the next pass load the area again, outside the measured
    // time.
    state.PauseTiming();
    slots.unloadSlot(0);
    graph.sky().clear();
    state.ResumeTiming();
  }
  // Step 9 and the request's own work are what the eight steps leave over.
  Clock::duration steps{};
  for (int i = 0; i < 8; ++i) steps += graph.spent[static_cast<size_t>(i)];
  // With 900 microseconds in all and 700 in the eight steps, 200 are shown as step 9.
  graph.spent[8] = total - steps;
  // At least 1, so the averages below never divide by zero.
  double const n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  for (int i = 0; i < 9; ++i) {
    double const us = std::chrono::duration<double, std::micro>(graph.spent[static_cast<size_t>(i)]).count();
    state.counters["step" + std::to_string(i + 1) + "_us"] = us / n;
  }
}

BENCHMARK(BM_LoadSyntheticArea)->Unit(benchmark::kMicrosecond);

}  // namespace

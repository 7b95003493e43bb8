// One step of the move-graph walker on a synthetic graph of 200 moves, with
// input that presses and releases the children's inputs in turn.
#include <benchmark/benchmark.h>

#include "game/characters/character_control.h"
#include "tests/support/move_graph_fixture.h"

namespace {

using zalvern::formats::CtlFile;
using zalvern::formats::ThreeDoModel;
using zalvern::game::CharacterAnimator;
using zalvern::game::CharacterControl;
using zalvern::game::ControlHost;

struct ScriptedInput : ControlHost {
  unsigned nextInputMask() override { return (++polls / 40) % 2 == 0 ? 1u << ((polls / 80) % 14) : 0u; }
  unsigned polls = 0;
};

void BM_ControlStep(benchmark::State& state) {
  std::vector<uint32_t> const ids{0, 1, 2, 3, 4, 5, 6, 7};
  ThreeDoModel const model = zalvern::testing::chainModel(ids.size());
  CtlFile const graph = zalvern::testing::syntheticMoveGraph(200, ids);
  CharacterAnimator animator(&model);
  ScriptedInput host;
  CharacterControl control(graph, animator, &host);
  if (!control.start(true)) state.SkipWithError("the walk did not start");
  for (auto _ : state) {
    if (!control.step()) {
      state.SkipWithError("a step failed");
      break;
    }
    benchmark::DoNotOptimize(control.frame);
  }
}
BENCHMARK(BM_ControlStep);

}  // namespace

// The characters' blob shadows of one drawn frame: a hundred placed heroes
// standing on a floor in the two scene slots, the player at detail level 2
// and the others at level 1, each part probing the ground below it
// (microseconds per build), and the heap allocations of a build once the
// meshes are warm.
#include <benchmark/benchmark.h>

#include "tests/bench/allocation_counter.h"
#include "tests/render/shadow_fixture.h"

using zalvern::bench::allocations;

namespace {

namespace render = zalvern::render;

constexpr int kWarmUpBuilds = 3;

void BM_CharacterShadowsBuild(benchmark::State& state) {
  render::testing::ShadowScene scene;
  scene.player();
  for (int slot = 1; slot < zalvern::game::PersoSystem::kSlotCount; ++slot) {
    scene.place(slot, 500.0f + static_cast<float>(slot % 10) * 40.0f, 400.0f + static_cast<float>(slot / 10) * 40.0f,
                slot % 2);
  }
  scene.input.level = 2;
  for (int i = 0; i < kWarmUpBuilds; ++i) scene.build();
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    scene.build();
    benchmark::DoNotOptimize(scene.meshes[0].points.data());
  }
  // Read before the counters are set: adding one allocates.
  uint64_t const made = allocations.load() - before;
  state.counters["points"] = static_cast<double>(scene.meshes[0].points.size() + scene.meshes[1].points.size());
  state.counters["triangles"] =
      static_cast<double>(scene.meshes[0].triangles.size() + scene.meshes[1].triangles.size());
  state.counters["allocations_per_build"] =
      benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CharacterShadowsBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

// The per-step screen effects on a 640 x 480 screen: the fade-noise pattern
// at its first and last step (the densest and the sparsest), and the
// television noise of a 300 x 200 rectangle with its band group and a dot
// burst running, in microseconds per call.
#include <benchmark/benchmark.h>

#include "render/noise_effect.h"
#include "render/shift_effect.h"

namespace {

using namespace zalvern::render;

// The session's noise stream.
struct Lcg {
  uint32_t seed = 1;
  int operator()(uint32_t) {
    seed = seed * 214013u + 2531011u;
    return static_cast<int>((seed >> 16) & 0x7FFF);
  }
};

void BM_ShiftEffect(benchmark::State& state) {
  int const elapsedMs = static_cast<int>(state.range(0));
  Lcg random;
  std::size_t rows = 0;
  ShiftEffectGenerator generator;
  generator.start(0);
  for (auto _ : state) {
    auto const effect = generator.generate(elapsedMs, 640, 480, std::ref(random));
    rows = effect->rows.size();
    benchmark::DoNotOptimize(effect);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ShiftEffect)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_NoiseEffect(benchmark::State& state) {
  Lcg random;
  std::size_t moves = 0;
  for (auto _ : state) {
    NoiseState noise{0, 1, 8};
    auto const effect = buildNoiseEffect(noise, 100, 100, 300, 200, 640, 480, std::ref(random));
    moves = effect->moves.size();
    benchmark::DoNotOptimize(effect);
  }
  state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_NoiseEffect)->Unit(benchmark::kMicrosecond);

}  // namespace

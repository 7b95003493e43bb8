// The per-step screen effects on a 640 x 480 screen: the fade-noise pattern
// at its first and last step (the densest and the sparsest), and the
// television noise of a 300 x 200 rectangle with its band group and a dot
// burst running, in microseconds per call. The weather's update with its 200
// particles falling as rain, snow and sand, in microseconds per update, and
// its heap allocations once its record is warm.
#include <benchmark/benchmark.h>

#include "render/noise_effect.h"
#include "render/shift_effect.h"
#include "render/weather_effect.h"
#include "tests/bench/allocation_counter.h"

using zalvern::bench::allocations;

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

// The full weather of one kind seen from a camera away from the origin, each
// update into the one kept record, with the particles placed from the
// session's stream.
void BM_WeatherUpdate(benchmark::State& state) {
  auto const flags = static_cast<uint8_t>(state.range(0));
  Lcg random;
  WeatherEffect weather;
  weather.random.override = std::ref(random);
  uint32_t clock = 0;
  weather.timeMs = [&clock] { return clock; };
  weather.state = WeatherEffect::kEnding;  // places the particles, then goes full
  weather.update(flags, {1200.0f, -180.0f, -2600.0f}, {1300.0f, -160.0f, -1600.0f}, 1);
  weather.state = WeatherEffect::kFull;
  weather.duration = 0x3FFFFFFF;
  WeatherDrawData record;
  weather.update(flags, {1200.0f, -180.0f, -2600.0f}, {1300.0f, -160.0f, -1600.0f}, 1, record);
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    clock += 33;
    weather.update(flags, {1200.0f, -180.0f, -2600.0f}, {1300.0f, -160.0f, -1600.0f}, 1, record);
    benchmark::DoNotOptimize(record.streaks.data());
    benchmark::DoNotOptimize(record.flakes.data());
  }
  // Read before the counters are set: adding one allocates.
  uint64_t const made = allocations.load() - before;
  state.counters["segments"] = static_cast<double>(record.streaks.size() + record.flakes.size());
  state.counters["allocations_per_update"] =
      benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WeatherUpdate)
    ->ArgName("flags")
    ->Arg(kWeatherRain)
    ->Arg(kWeatherSnow)
    ->Arg(kWeatherSand)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

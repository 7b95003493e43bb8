// The cost of one step of the 2D screens and the heap allocations it makes:
// the pause menu open with a key held, and three screens open with the keys
// changing every step.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game/characters/character_globals.h"
#include "game/ui/i2d_screens.h"
#include "game/ui/ui_flags.h"

#include "tests/bench/allocation_counter.h"

using zalvern::bench::allocations;

namespace {

using namespace zalvern::game;

struct Screens {
  Screens() : screens(globals, host, nullptr, nullptr, nullptr) {}

  void step(uint32_t bits) {
    globals.inputMask = bits;
    globals.latchInputEdges();
    nowMs += 33;
    screens.update(nowMs);
  }

  CharacterGlobals globals;
  I2dScreens::Host host;
  I2dScreens screens;
  uint32_t nowMs = 1000;
};

void report(benchmark::State& state, uint64_t before) {
  state.counters["allocations_per_step"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_PauseMenuKeyHeld(benchmark::State& state) {
  Screens s;
  s.screens.open(I2dScreens::kPauseMenuScreen, -1, -1);
  s.step(ui::kInputDown);
  uint64_t const before = allocations.load();
  for (auto _ : state) s.step(ui::kInputDown);
  report(state, before);
}
BENCHMARK(BM_PauseMenuKeyHeld);

void BM_ThreeScreensOpen(benchmark::State& state) {
  Screens s;
  s.screens.open(I2dScreens::kPauseMenuScreen, -1, -1);
  s.screens.open(I2dScreens::kLift, -1, -1);
  s.screens.open(13, -1, -1);  // the digit wheels
  s.step(0);
  uint32_t const keys[4] = {ui::kInputUp, 0, ui::kInputRight, 0};
  uint64_t const before = allocations.load();
  uint32_t n = 0;
  for (auto _ : state) s.step(keys[n++ & 3]);
  report(state, before);
}
BENCHMARK(BM_ThreeScreensOpen);

}  // namespace

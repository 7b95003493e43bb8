// The shooting mode per game step: the projectile step with 0, 64 and 256
// projectiles in flight among 20 characters, and one AI step of 99 enemies
// whose behaviours do nothing yet; with the heap allocations they make, which
// should be none.
#include <benchmark/benchmark.h>

#include "tests/bench/allocation_counter.h"
#include "tests/game/combat/shooter_fixture.h"

namespace {

using namespace zalvern;
using game::Shooter;

// Projectiles fly over the crowd in lanes, each started again where it began.
void BM_ShooterStep(benchmark::State& state) {
  game::ShooterArena arena;
  arena.passers.randomOverride = [](int) { return 0; };
  arena.player({0, 0, -3000});
  for (int slot = 1; slot <= 20; ++slot) arena.fighter(slot, {static_cast<float>(slot * 40), 0, 0});
  int const count = static_cast<int>(state.range(0));
  auto launch = [&] {
    for (int i = 0; i < count; ++i) {
      Shooter::Projectile& p = arena.shooter.projectiles[static_cast<size_t>(i)];
      p.active = true;
      p.owner = 0;
      p.damage = 5;
      p.position = {0.0f, -30.0f - static_cast<float>(i % 8) * 0.5f, 200.0f + static_cast<float>(i)};
      p.speed = 20.0f;
      p.travelled = 0.0f;
      p.velocity = {20.0f, 0.0f, 0.0f};
    }
  };
  launch();
  int steps = 0;
  uint64_t const before = bench::allocations.load();
  for (auto _ : state) {
    arena.shooter.step();
    if (++steps == 40) {
      state.PauseTiming();
      launch();
      steps = 0;
      state.ResumeTiming();
    }
  }
  uint64_t const allocated = bench::allocations.load() - before;
  state.counters["allocations/step"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShooterStep)->Arg(0)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_AiStep(benchmark::State& state) {
  game::ShooterArena arena;
  arena.passers.randomOverride = [](int) { return 0; };
  arena.nav.load(zalvern::testing::navMap(40, {zalvern::testing::gridLayer(std::vector<std::string_view>(
                                          24, "........................"))}),
                 0);
  for (int slot = 1; slot < 100; ++slot) {
    game::Perso& p = arena.fighter(slot, {static_cast<float>(40 + (slot % 20) * 40), 0, static_cast<float>(40 + (slot / 20) * 40)});
    Shooter::CombatRecord& r = arena.shooter.records[static_cast<size_t>(slot)];
    r.behaviour = Shooter::kPatrolAndEngage;
    r.navLayer = 0;
    r.cellX = 1 + slot % 20;
    r.cellZ = 1 + slot / 20;
    arena.shooter.playAiAnimation(p, r, &arena.passers.animations->classes[0].animations[0], 0);
  }
  uint64_t const before = bench::allocations.load();
  for (auto _ : state) {
    for (int slot = 1; slot < 100; ++slot) {
      game::Perso& p = *arena.persos.perso(slot);
      Shooter::CombatRecord& r = arena.shooter.records[static_cast<size_t>(slot)];
      arena.shooter.releaseCell(r);
      arena.shooter.updateCharacter(p);
      arena.shooter.advanceAiAnimation(p, r, arena.shooter.poseOf(slot), 1.0f);
    }
  }
  uint64_t const allocated = bench::allocations.load() - before;
  state.counters["allocations/step"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AiStep)->Unit(benchmark::kMicrosecond);

}  // namespace

// The shooting mode per game step: the projectile step with 0, 64 and 256
// projectiles in flight among 20 characters, one AI step of 99 enemies
// chasing the player across two layers, and one of the two bosses; with the
// heap allocations they make after a warm-up, which should be none, and the
// scene ray casts they ask for.
#include <benchmark/benchmark.h>

#include "tests/bench/allocation_counter.h"
#include "tests/game/combat/shooter_fixture.h"

namespace {

using namespace zalvern;
using game::Shooter;

// Projectiles fly over the crowd in lanes, each started again where it began.
void BM_ShooterStep(benchmark::State& state) {
  game::ShooterArena arena;
  // A fixed random result keeps the runs repeatable.
  arena.passers.randomOverride = [](int) { return 0; };
  arena.player({0, 0, -3000});
  for (int slot = 1; slot <= 20; ++slot) arena.fighter(slot, {static_cast<float>(slot * 40), 0, 0});
  int const count = static_cast<int>(state.range(0));
  // Restores the fields of the first `count` slots, so projectiles that ended are active again and
  // the load stays near the requested number. The count must not exceed the projectile array.
  auto launch = [&] {
    for (int i = 0; i < count; ++i) {
      Shooter::Projectile& p = arena.shooter.projectiles[static_cast<size_t>(i)];
      p.active = true;
      p.owner = 0;
      p.damage = 5;
      // Each projectile has its own z, one unit apart, and one of eight heights half a unit apart:
      // number 9 starts at y = -30.5, z = 209.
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
    // Relaunching happens once in 40 steps with the clock stopped, so its cost isn't timed. The
    // allocation count keeps running meanwhile, but launch writes to existing slots and adds
    // nothing to it.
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
  std::vector<std::string_view> const rows(24, "........................");
  game::NavMapData map = zalvern::testing::navMap(
      40, {zalvern::testing::gridLayer(rows), zalvern::testing::gridLayer(rows, 0.0f, 0.0f, -200.0f)});
  // Joins a point at height 0 to one at height -200, the heights of the two layers. It has to be
  // added before the map is moved into the navigation.
  map.layers[0].passages.push_back({1, 500.0f, 0.0f, 500.0f, 540.0f, -200.0f, 500.0f});
  arena.nav.load(std::move(map), 0);
  uint64_t rayCasts = 0;
  // Reports each ray as unobstructed and counts it, so the scene geometry costs nothing here and
  // the counter shows how many casts were asked for.
  arena.shooter.segmentHitsScene = [&](math::Vec3 const&, math::Vec3 const&) {
    ++rayCasts;
    return false;
  };
  arena.player({500, -200, 700}, 100000);
  Shooter::CombatRecord& hero = arena.shooter.records[0];
  hero.navLayer = 1;
  // The cell has to match the position given above: with cells of 40 units, x = 500 falls in
  // column 12 and z = 700 in row 17.
  hero.cellX = 12;
  hero.cellZ = 17;
  for (int slot = 1; slot < 100; ++slot) {
    game::Perso& p = arena.fighter(slot, {static_cast<float>(60 + (slot % 20) * 40), 0, static_cast<float>(60 + (slot / 20) * 40)});
    Shooter::CombatRecord& r = arena.shooter.records[static_cast<size_t>(slot)];
    r.behaviour = Shooter::kPatrolAndEngage;
    r.navLayer = 0;
    // The same grid as the position: slot 45 stands at x = 260, z = 140, the middle of cell (6,
    // 3). Twenty slots to a row give each enemy a cell of its own.
    r.cellX = 1 + slot % 20;
    r.cellZ = 1 + slot / 20;
    r.target = 0;
    r.sightRange = 2000.0f;
    // The last row of enemies starts at z = 220, which is 480 short of the player's 700, so they
    // all begin outside this range and have to approach.
    r.fireRange = 400.0f;
    r.loseRange = 100000.0f;
    r.flags |= Shooter::kAlerted;
    r.state = 6;
    arena.shooter.playAiAnimation(p, r, &arena.passers.animations->classes[0].animations[0], 0);
    // Comes after the layer and cell are set, because the record passed in carries them.
    arena.shooter.occupyCell(p, r);
  }
  auto step = [&] {
    // Starts at slot 1: slot 0 is the player, whom the enemies have as their target.
    for (int slot = 1; slot < 100; ++slot) arena.shooter.updateCharacter(*arena.persos.perso(slot));
  };
  for (int i = 0; i < 20; ++i) step();  // warm-up
  // Casts made while warming up are dropped, so the counter covers the timed steps alone. The
  // allocation count gets the same effect from its starting value taken on the next line.
  rayCasts = 0;
  uint64_t const before = bench::allocations.load();
  for (auto _ : state) step();
  uint64_t const allocated = bench::allocations.load() - before;
  // kAvgIterations divides the total by the iterations, and one iteration is one step of all 99
  // enemies.
  state.counters["allocations/step"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
  state.counters["rayCasts/step"] = benchmark::Counter(static_cast<double>(rayCasts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AiStep)->Unit(benchmark::kMicrosecond);

// The weak-point boss in its shoot action and the flier in its sequence.
void BM_BossStep(benchmark::State& state) {
  game::ShooterArena arena;
  arena.passers.randomOverride = [](int) { return 0; };
  auto file = std::make_shared<formats::AniFile>();
  file->classes.push_back(game::arenaClass(7, {{11, 1}}));
  file->classes.push_back(game::arenaClass(10, {{19, 20}, {11, 21}, {17, 22}, {18, 23}, {40, 1}, {41, 9}, {42, 6}}, 0));
  file->classes.push_back(
      game::arenaClass(13, {{50, 1}, {51, 4}, {52, 5}, {53, 6}, {54, 11}, {55, 12}, {56, 13}, {9, 14}}, 0, 17));
  // The animations and the model are in place before the bosses are created, since the loop below
  // looks up classes 10 and 13 and names this model.
  arena.passers.animations = file;
  arena.models.models["BOSS.3DO"] =
      game::arenaFigure({{"Ombre"}, {"Hanche", -1, {0, -30, 0}, 4}, {"D3Tete", 1, {0, -60, 0}},
                         {"Tire1", 1, {0, -40, 10}}, {"Tire2", 1, {0, -40, -10}}});
  arena.nav.load(zalvern::testing::navMap(40, {zalvern::testing::gridLayer(std::vector<std::string_view>(
                                          24, "........................"))}),
                 0);
  uint64_t rayCasts = 0;
  arena.shooter.segmentHitsScene = [&](math::Vec3 const&, math::Vec3 const&) {
    ++rayCasts;
    return false;
  };
  arena.player({500, 0, 300}, 100000);
  // The player shares layer 0 with both bosses, so unlike the crowd benchmark this one needs no
  // passage between layers.
  arena.shooter.records[0].navLayer = 0;
  struct Boss {
    int slot;
    int kind;
    uint32_t behaviour;
  };
  for (Boss const& b : {Boss{4, 10, Shooter::kAttackSequence}, Boss{5, 13, Shooter::kWeakPoint}}) {
    game::Perso& p = arena.fighter(b.slot, {static_cast<float>(300 + b.slot * 60), 0, 600}, 150, b.kind, "BOSS.3DO");
    Shooter::CombatRecord& r = arena.shooter.records[static_cast<size_t>(b.slot)];
    r.behaviour = b.behaviour;
    r.animationClass = arena.passers.findCharacterAnimation(b.kind);
    r.navLayer = 0;
    // Repeats the x of the position above in cells of 40 units: slot 4 at 540 gives column 13,
    // slot 5 at 600 gives column 15. Row 15 is z = 600.
    r.cellX = (300 + b.slot * 60) / 40;
    r.cellZ = 15;
    r.target = 0;
    r.sightRange = 2000.0f;
    arena.stats.set(b.slot, 3, 30);
    // Both weapon numbers, 0 and 1, get their values before the boss's action is started below.
    for (int n : {0, 1}) {
      arena.stats.set(b.slot, 35, 0, n);
      arena.stats.weapons[{b.slot, n}] = {20, 40, 1};
    }
    // Starts the action that belongs to the behaviour set above: kind 10 runs the attack sequence
    // and kind 13 the shoot action. The record is filled in first because starting works on the
    // same slot.
    if (b.kind == 10) arena.shooter.startAttackSequence(b.slot, p);
    else arena.shooter.initializeShootAction(b.slot, p);
  }
  auto step = [&] {
    for (int slot : {4, 5}) arena.shooter.updateCharacter(*arena.persos.perso(slot));
  };
  for (int i = 0; i < 20; ++i) step();  // warm-up
  // Starts the ray count afresh after the warm-up, so the starts of both actions aren't averaged
  // into the result.
  rayCasts = 0;
  uint64_t const before = bench::allocations.load();
  for (auto _ : state) step();
  uint64_t const allocated = bench::allocations.load() - before;
  state.counters["allocations/step"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
  state.counters["rayCasts/step"] = benchmark::Counter(static_cast<double>(rayCasts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BossStep)->Unit(benchmark::kMicrosecond);

}  // namespace

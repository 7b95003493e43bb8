// One game step of a duel: both fighters' control steps with the AI, the
// contact test of 25 striking nodes against the opponent's body boxes, the
// scoring and the camera rig; with the heap allocations it makes, which
// should be none.
#include <benchmark/benchmark.h>

#include "tests/bench/allocation_counter.h"
#include "tests/game/combat/duel_fixture.h"

namespace {

using namespace zalvern;

void BM_DuelStep(benchmark::State& state) {
  zalvern::testing::DuelArena arena;
  arena.start();
  game::Perso& player = arena.player();
  // Every striking entry of the player is a node of its model.
  std::array<game::ObjectRef, game::Duel::kNodeCount> strikes{};
  for (size_t i = 0; i < strikes.size(); ++i) {
    size_t const part = i % 2 == 0 ? 8 : 14;
    strikes[i] = game::ObjectRef{arena.persos.treeOf(player.sceneEntry), player.bodyPartNodes[part], 0};
  }
  arena.duel.raycastScene = [](std::array<float, 3> const&, std::array<float, 3> const&, std::array<float, 3>&) {
    return false;
  };
  uint64_t const before = bench::allocations.load();
  for (auto _ : state) {
    arena.duel.fighters[0].strikeNodes = strikes;
    arena.duel.a.health = 30000;
    arena.duel.b.health = 30000;
    arena.duel.clearStepFlags();
    arena.duel.detectHits(0);
    arena.duel.updateDuelAI(player);
    arena.duel.updateDuelAI(arena.opponent());
    arena.duel.updateFighters();
    arena.duel.update();
    arena.clock += 33;
  }
  uint64_t const allocated = bench::allocations.load() - before;
  state.counters["allocations/step"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DuelStep)->Unit(benchmark::kMicrosecond);

}  // namespace

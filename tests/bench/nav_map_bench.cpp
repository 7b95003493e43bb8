// The navigation map: a whole distance search over open grids of 64 x 64,
// 128 x 128 and 255 x 255 cells with pillars, step by step as the shooting
// mode runs it (with the heap allocations it makes, which should be none),
// and reading a map of 64 layers of 255 x 255 cells (about 4 MB).
#include <benchmark/benchmark.h>

#include "game/combat/nav_map.h"
#include "tests/bench/allocation_counter.h"
#include "tests/support/mpt_writer.h"

namespace {

using namespace zalvern;

// A square grid with a wall around it and a pillar every fourth cell.
game::NavLayer pillarGrid(int size) {
  game::NavLayer layer;
  layer.width = size;
  layer.height = size;
  layer.cells.assign(static_cast<size_t>(size * size), 1);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      bool const edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
      if (edge || (x % 4 == 2 && y % 4 == 2)) layer.cells[static_cast<size_t>(x + y * size)] = 0;
    }
  }
  return layer;
}

void BM_DistanceSearch(benchmark::State& state) {
  int const size = static_cast<int>(state.range(0));
  game::NavMap map;
  map.load(testing::navMap(40, {pillarGrid(size)}), 0);
  uint64_t calls = 0;
  uint64_t const before = bench::allocations.load();
  for (auto _ : state) {
    map.startDistanceSearch(0, size / 2 + 1, size / 2 + 1);
    while (!map.continueDistanceSearch()) ++calls;
    ++calls;
  }
  uint64_t const allocated = bench::allocations.load() - before;
  state.counters["allocations/search"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
  state.counters["calls/search"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DistanceSearch)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMicrosecond);

void BM_ParseMpt(benchmark::State& state) {
  std::vector<game::NavLayer> layers(64, pillarGrid(255));
  for (auto& layer : layers) layer.paths.push_back({1, 0, {{1, 1, 0}, {5, 1, 0}, {5, 5, 0}}});
  auto const bytes = testing::writeMpt(testing::navMap(40, std::move(layers)));
  for (auto _ : state) {
    auto map = game::NavMap::parseMpt(bytes);
    if (!map.ok()) { state.SkipWithError(map.error().c_str()); return; }
    benchmark::DoNotOptimize(map);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseMpt)->Unit(benchmark::kMillisecond);

}  // namespace

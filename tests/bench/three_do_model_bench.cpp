// Parsing a large synthetic 3DO model (thousands of textured boxes).
#include <benchmark/benchmark.h>

#include "formats/three_do_model.h"
#include "tests/support/three_dt_writer.h"

namespace {

// Writes one model file in memory before the loop, with the benchmark argument as its box count,
// and then times parsing of those same bytes. The result lives inside the loop body, so freeing
// the parsed model is timed too.
void BM_ParseLargeThreeDoModel(benchmark::State& state) {
  auto const files = zalvern::testing::makeTexturedBoxes(static_cast<int>(state.range(0)),
                                                         zalvern::testing::TextureStorage::Raw);
  for (auto _ : state) {
    auto result = zalvern::formats::parseThreeDoModel(files.model);
    if (!result.ok()) state.SkipWithError(result.error().c_str());
    benchmark::DoNotOptimize(result);
  }
  // Total bytes over the whole run; the library divides them by the elapsed time to report a rate.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.model.size()));
  state.counters["file_bytes"] = static_cast<double>(files.model.size());
}

BENCHMARK(BM_ParseLargeThreeDoModel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

// Looking up records in a large IAM archive: 16,000 records over 63 pages.
#include <benchmark/benchmark.h>

#include "formats/iam_archive.h"
#include "tests/support/iam_writer.h"

namespace {

using namespace zalvern;

std::vector<uint8_t> largeArchive() {
  testing::IamRecords records;
  for (int n = 0; n < 16000; ++n) {
    // Records 13, 110, 207 and so on are left empty, so the archive has gaps among its filled
    // records.
    if (n % 97 == 13) { records.emplace_back(); continue; }
    // Sizes run from 64 to 575 bytes: record 600 gets 64 + 88 = 152 bytes, each with the value 88.
    records.emplace_back(std::vector<uint8_t>(64 + n % 512, static_cast<uint8_t>(n)));
  }
  return testing::writeIamArchive(records);
}

void BM_ParseLargeArchive(benchmark::State& state) {
  auto const bytes = largeArchive();
  for (auto _ : state) {
    auto archive = formats::parseIamArchive(bytes);
    benchmark::DoNotOptimize(archive);
  }
}
BENCHMARK(BM_ParseLargeArchive)->Unit(benchmark::kMicrosecond);

void BM_Lookup10000Records(benchmark::State& state) {
  auto archive = formats::parseIamArchive(largeArchive());
  if (!archive.ok()) { state.SkipWithError(archive.error().c_str()); return; }
  uint32_t seed = 12345;
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int i = 0; i < 10000; ++i) {
      // The product wraps modulo 2^32, and the index comes from the upper half because the low
      // bits of such a generator repeat quickly. The first draw gives 40352, so record 8352. The
      // seed carries over between passes, which therefore look up different records.
      seed = seed * 214013u + 2531011u;
      auto entry = archive.value().entry((seed >> 16) % 16000);
      if (entry.ok()) sum += entry.value().size();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_Lookup10000Records)->Unit(benchmark::kMicrosecond);

}  // namespace

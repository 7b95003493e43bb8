// LZSS decompression throughput of texture-like data, with a memcpy of the
// same output size as the ceiling.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "formats/lzss.h"
#include "tests/support/lzss_writer.h"
#include "tests/support/three_dt_writer.h"

namespace {

constexpr uint16_t kSide = 256;

// A 256 x 256 checker texture (long copies and runs).
std::vector<uint8_t> const& checker() {
  static std::vector<uint8_t> const pixels = zalvern::testing::checkerPixels(kSide, kSide, 8);
  return pixels;
}

// A 256 x 256 texture of short runs of few colours (many short items).
std::vector<uint8_t> const& speckled() {
  static std::vector<uint8_t> const pixels = [] {
    std::mt19937 random(3);
    std::vector<uint8_t> p(std::size_t{kSide} * kSide);
    for (std::size_t i = 0; i < p.size();) {
      uint8_t const colour = static_cast<uint8_t>(random() % 12);
      std::size_t const run = 1 + random() % 5;
      for (std::size_t k = 0; k < run && i < p.size(); ++k) p[i++] = colour;
    }
    return p;
  }();
  return pixels;
}

void decompress(benchmark::State& state, std::vector<uint8_t> const& pixels) {
  std::vector<uint8_t> const stream = zalvern::testing::lzssCompress(pixels);
  std::vector<uint8_t> out(pixels.size());
  for (auto _ : state) {
    auto result = zalvern::formats::lzssDecompress(stream, out);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
  state.counters["ratio_in_out"] = static_cast<double>(stream.size()) / static_cast<double>(out.size());
}

void BM_LzssCheckerTexture(benchmark::State& state) { decompress(state, checker()); }
void BM_LzssSpeckledTexture(benchmark::State& state) { decompress(state, speckled()); }

void BM_MemcpyCeiling(benchmark::State& state) {
  std::vector<uint8_t> const& source = checker();
  std::vector<uint8_t> out(source.size());
  for (auto _ : state) {
    std::memcpy(out.data(), source.data(), source.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

BENCHMARK(BM_MemcpyCeiling);
BENCHMARK(BM_LzssCheckerTexture);
BENCHMARK(BM_LzssSpeckledTexture);

}  // namespace

// LZSS decompression throughput of texture-like data, with a memcpy of the
// same output size as the ceiling and, where it is installed, lz4's decoder
// on the same pixels as the yardstick. Run the three side by side, e.g.
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "formats/lzss.h"
#include "tests/support/lzss_writer.h"
#include "tests/support/three_dt_writer.h"

#if ZALVERN_BENCH_LZ4
#include <lz4.h>
#endif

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

// A 256 x 256 texture of stripes and dithering: each row repeats a motif of
// 2 to 15 pixels (copies that overlap the bytes they write).
std::vector<uint8_t> const& striped() {
  static std::vector<uint8_t> const pixels = [] {
    std::mt19937 random(5);
    std::vector<uint8_t> p(std::size_t{kSide} * kSide);
    for (std::size_t y = 0; y < kSide; ++y) {
      std::size_t const period = 2 + random() % 14;
      std::array<uint8_t, 16> motif{};
      for (auto& m : motif) m = static_cast<uint8_t>(random() % 16);
      for (std::size_t x = 0; x < kSide; ++x) p[y * kSide + x] = motif[x % period];
    }
    return p;
  }();
  return pixels;
}

using Decoder = zalvern::Result<std::size_t> (*)(zalvern::formats::Bytes, std::span<uint8_t>);

void decompress(benchmark::State& state, std::vector<uint8_t> const& pixels,
                Decoder decode = zalvern::formats::lzssDecompress) {
  std::vector<uint8_t> const stream = zalvern::testing::lzssCompress(pixels);
  std::vector<uint8_t> out(pixels.size());
  for (auto _ : state) {
    auto result = decode(stream, out);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
  state.counters["ratio_in_out"] = static_cast<double>(stream.size()) / static_cast<double>(out.size());
}

void BM_LzssCheckerTexture(benchmark::State& state) { decompress(state, checker()); }
void BM_LzssSpeckledTexture(benchmark::State& state) { decompress(state, speckled()); }
void BM_LzssStripedTexture(benchmark::State& state) { decompress(state, striped()); }
// The checker on the decoder of machines without wider moves (no AVX2 on x86-64).
void BM_LzssCheckerTexturePortable(benchmark::State& state) {
  decompress(state, checker(), zalvern::formats::detail::lzssDecompressPortable);
}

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

#if ZALVERN_BENCH_LZ4
void lz4Decompress(benchmark::State& state, std::vector<uint8_t> const& pixels) {
  std::vector<char> stream(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(pixels.size()))));
  int const packed = LZ4_compress_default(reinterpret_cast<char const*>(pixels.data()), stream.data(),
                                          static_cast<int>(pixels.size()), static_cast<int>(stream.size()));
  std::vector<char> out(pixels.size());
  for (auto _ : state) {
    int const n = LZ4_decompress_safe(stream.data(), out.data(), packed, static_cast<int>(out.size()));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
  state.counters["ratio_in_out"] = static_cast<double>(packed) / static_cast<double>(out.size());
}

void BM_Lz4CheckerTexture(benchmark::State& state) { lz4Decompress(state, checker()); }
void BM_Lz4SpeckledTexture(benchmark::State& state) { lz4Decompress(state, speckled()); }
void BM_Lz4StripedTexture(benchmark::State& state) { lz4Decompress(state, striped()); }
BENCHMARK(BM_Lz4CheckerTexture);
BENCHMARK(BM_Lz4SpeckledTexture);
BENCHMARK(BM_Lz4StripedTexture);
#endif

BENCHMARK(BM_MemcpyCeiling);
BENCHMARK(BM_LzssCheckerTexture);
BENCHMARK(BM_LzssSpeckledTexture);
BENCHMARK(BM_LzssStripedTexture);
BENCHMARK(BM_LzssCheckerTexturePortable);

}  // namespace

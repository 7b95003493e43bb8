#pragma once
// The benchmark's records and reports: one record of phase timings and sums
// per drawn frame, the percentile of a list of timings, the CSV file of the
// records and the table of medians, tails, slowest frames and areas printed
// on standard output.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zalvern::debug {

// The most frames one benchmark keeps records of (about 100 MB of them, some
// hours of frames); a larger count is refused before the run.
inline constexpr int kMaxBenchFrames = 1'000'000;

struct BenchRecord {
  uint32_t frame = 0;
  uint32_t area = 0;
  double sim = 0.0;
  double render = 0.0;
  double gpuWait = 0.0;
  double total = 0.0;
  double prep = 0.0;
  double submit = 0.0;
  double batch = 0.0;
  double upload = 0.0;
  double encode = 0.0;
  uint64_t objects = 0;
  uint64_t triangles = 0;
  uint64_t draws = 0;

  // The part of the render time no phase accounts for; never negative.
  double loads() const;
};

// The element at (count - 1) x p + 0.5 of the sorted list; 0 when empty.
double percentile(std::vector<double> values, double p);

// The header and one line per record; false when a write fails.
bool writeBenchCsv(std::FILE* file, std::vector<BenchRecord> const& records);
// The table of phases, the frame rate, the slowest frames, the areas and the CSV path (when not empty).
void printBenchTable(std::FILE* out, std::vector<BenchRecord> const& records, uint32_t width, uint32_t height,
                     std::string const& csvPath);

}  // namespace zalvern::debug

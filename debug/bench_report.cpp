/*
 * Turns a benchmark's frame records into a CSV file and a readable table. For the table, column
 * pulls one timing out of the records into a list, which percentile and meanOf then reduce to
 * single figures. The records are not changed, as sorting works on copies. Both writers leave the
 * stream open for the caller, but only the CSV writer reports a failed write.
 */
#include "debug/bench_report.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zalvern::debug {

// A render time of 10 ms with phases adding up to 7.5 leaves 2.5. The floor of 0 covers phases
// that add up to slightly more than the whole.
double BenchRecord::loads() const { return std::max(0.0, render - (prep + submit + batch + upload + encode)); }

// Takes the list by value because sorting reorders it.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  // Picks an existing element without interpolating. Ten values at p = 0.95 give 9 x 0.95 + 0.5 =
  // 9.05, index 9, the largest; p = 0.5 gives index 5, the upper of the two middle ones.
  double const position = static_cast<double>(values.size() - 1) * p + 0.5;
  std::size_t index = position <= 0.0 ? 0 : static_cast<std::size_t>(position);
  index = std::min(index, values.size() - 1);
  return values[index];
}

bool writeBenchCsv(std::FILE* file, std::vector<BenchRecord> const& records) {
  // The column names must stay in the order of the fprintf arguments below; load_ms is computed by
  // loads() rather than stored.
  if (std::fputs("frame,area,sim_ms,prep_ms,submit_ms,batch_ms,upload_ms,encode_ms,load_ms,gpu_wait_ms,total_ms,"
                 "objects,triangles,draws\n",
                 file) < 0) {
    return false;
  }
  for (BenchRecord const& r : records) {
    if (std::fprintf(file, "%u,%u,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%zu,%zu,%zu\n", r.frame, r.area, r.sim,
                     r.prep, r.submit, r.batch, r.upload, r.encode, r.loads(), r.gpuWait, r.total,
                     static_cast<std::size_t>(r.objects), static_cast<std::size_t>(r.triangles),
                     static_cast<std::size_t>(r.draws)) < 0) {
      return false;
    }
  }
  // Buffered output may fail only when it is flushed, for instance on a full disk, so success is
  // reported after the flush.
  return std::fflush(file) == 0 && std::ferror(file) == 0;
}

namespace {

template <typename Field>
std::vector<double> column(std::vector<BenchRecord> const& records, Field field) {
  std::vector<double> out;
  out.reserve(records.size());
  for (BenchRecord const& r : records) out.push_back(field(r));
  return out;
}

double meanOf(std::vector<double> const& values) {
  if (values.empty()) return 0.0;
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

void printBenchTable(std::FILE* out, std::vector<BenchRecord> const& records, uint32_t width, uint32_t height,
                     std::string const& csvPath) {
  // Taken from the ends of the list, so the printed range is right only for records in frame
  // order.
  uint32_t const first = records.empty() ? 0 : records.front().frame;
  uint32_t const last = records.empty() ? 0 : records.back().frame;
  std::fprintf(out, "\nBench: %zu frames at %ux%u (%u to %u)\n", records.size(), width, height, first, last);
  std::fprintf(out, "%-32s %9s %9s %9s %9s\n", "phase (ms)", "median", "p95", "max", "mean");
  struct Phase {
    char const* name;
    double (*value)(BenchRecord const&);
  };
  // The lambdas capture nothing, so they convert to plain function pointers and the table can be
  // constexpr.
  static constexpr Phase kPhases[] = {
      {"engine (simulation)", [](BenchRecord const& r) { return r.sim; }},
      {"preparation", [](BenchRecord const& r) { return r.prep; }},
      {"queueing (submitScene)", [](BenchRecord const& r) { return r.submit; }},
      {"bucket sort", [](BenchRecord const& r) { return r.batch; }},
      {"vertex upload", [](BenchRecord const& r) { return r.upload; }},
      {"render pass (CPU)", [](BenchRecord const& r) { return r.encode; }},
      {"loads (areas, textures)", [](BenchRecord const& r) { return r.loads(); }},
      {"GPU wait", [](BenchRecord const& r) { return r.gpuWait; }},
      {"TOTAL", [](BenchRecord const& r) { return r.total; }},
  };
  for (Phase const& phase : kPhases) {
    std::vector<double> const values = column(records, phase.value);
    std::fprintf(out, "%-32s %9.2f %9.2f %9.2f %9.2f\n", phase.name, percentile(values, 0.5),
                 percentile(values, 0.95), percentile(values, 1.0), meanOf(values));
  }
  std::vector<double> const totals = column(records, [](BenchRecord const& r) { return r.total; });
  double const median = percentile(totals, 0.5);
  double const p95 = percentile(totals, 0.95);
  // A p95 frame time belongs to the slow tail, so its rate is the lower one: 16 ms at the median
  // prints 62.5 and 25 ms at p95 prints 40.0. A time of 0 prints 0 instead of dividing by it.
  std::fprintf(out,
               "frames per second: %.1f at median, %.1f at p95 (one engine step per drawn frame; the window does one "
               "every other frame at 60 Hz)\n",
               median > 0.0 ? 1000.0 / median : 0.0, p95 > 0.0 ? 1000.0 / p95 : 0.0);

  std::vector<BenchRecord> slowest = records;
  // The stable sort keeps frames with equal totals in record order.
  std::stable_sort(slowest.begin(), slowest.end(),
                   [](BenchRecord const& a, BenchRecord const& b) { return a.total > b.total; });
  std::fprintf(out, "\nslowest frames:\n  %8s %6s %9s %9s %9s %9s %9s %9s\n", "frame", "area", "total", "engine",
               "queueing", "upload", "gpu", "triangles");
  for (std::size_t i = 0; i < slowest.size() && i < 8; ++i) {
    BenchRecord const& r = slowest[i];
    std::fprintf(out, "  %8u %6u %9.2f %9.2f %9.2f %9.2f %9.2f %9zu\n", r.frame, r.area, r.total, r.sim, r.submit,
                 r.upload, r.gpuWait, static_cast<std::size_t>(r.triangles));
  }

  // The map prints areas in ascending number. Records with area 0 are left out, and the section is
  // skipped when no others exist.
  std::map<uint32_t, std::vector<double>> areas;
  for (BenchRecord const& r : records) {
    if (r.area != 0) areas[r.area].push_back(r.total);
  }
  if (!areas.empty()) {
    std::fprintf(out, "\nper area:\n  %6s %8s %9s %9s %9s\n", "area", "frames", "median", "p95", "max");
    for (auto const& [area, values] : areas) {
      std::fprintf(out, "  %6u %8zu %9.2f %9.2f %9.2f\n", area, values.size(), percentile(values, 0.5),
                   percentile(values, 0.95), percentile(values, 1.0));
    }
  }
  if (!csvPath.empty()) std::fprintf(out, "\nCSV : %s\n", csvPath.c_str());
}

}  // namespace zalvern::debug

// The benchmark's percentile, CSV lines and table on fixed records.

#include "debug/bench_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zalvern::debug {
namespace {

// Runs a printer on a temporary file and returns what it wrote as a string. The printer is a plain
// function pointer, so the callers pass lambdas without captures, and the records have to travel
// as an argument.
std::string printedBy(void (*print)(std::FILE*, std::vector<BenchRecord> const&), std::vector<BenchRecord> const& r) {
  std::FILE* file = std::tmpfile();
  print(file, r);
  // The write position after printing is the text's length, so it is taken before the rewind
  // resets it.
  std::string text(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  size_t const read = std::fread(text.data(), 1, text.size(), file);
  text.resize(read);
  std::fclose(file);
  return text;
}

std::string benchTableOf(std::vector<BenchRecord> const& records) {
  return printedBy(
      [](std::FILE* f, std::vector<BenchRecord> const& r) { printBenchTable(f, r, 1280, 720, "bench.csv"); },
      records);
}

std::string benchCsvOf(std::vector<BenchRecord> const& records) {
  return printedBy([](std::FILE* f, std::vector<BenchRecord> const& r) { EXPECT_TRUE(writeBenchCsv(f, r)); },
                   records);
}

// Sim and render add up to 5.0, so the wait takes the rest of the total: 9.0 gives 4.0. Prep,
// submit, upload and encode sum to 3.0, which leaves 1.0 of the 4.0 render for loads.
BenchRecord benchRecord(uint32_t frame, uint32_t area, double total) {
  BenchRecord r;
  r.frame = frame;
  r.area = area;
  r.sim = 1.0;
  r.render = 4.0;
  r.prep = 0.5;
  r.submit = 1.0;
  r.upload = 0.5;
  r.encode = 1.0;
  r.gpuWait = total - 5.0;
  r.total = total;
  r.triangles = 100;
  return r;
}

TEST(BenchReport, Percentile) {
  std::vector<double> const values{4, 1, 3, 2};
  EXPECT_DOUBLE_EQ(percentile(values, 0.95), 4.0);
  // No interpolation: of the sorted 1, 2, 3, 4 the middle gives the upper neighbour 3, not 2.5. An
  // empty list gives 0.
  EXPECT_DOUBLE_EQ(percentile(values, 0.5), 3.0);
  EXPECT_DOUBLE_EQ(percentile(values, 1.0), 4.0);
  EXPECT_DOUBLE_EQ(percentile(values, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(percentile({}, 0.5), 0.0);
  EXPECT_DOUBLE_EQ(percentile({7}, 0.95), 7.0);
}

TEST(BenchReport, OneFrameHasEqualStatistics) {
  std::string const table = benchTableOf({benchRecord(31, 5, 8.0)});
  EXPECT_NE(table.find("Bench: 1 frames at 1280x720 (31 to 31)"), std::string::npos) << table;
  char total[128];
  std::snprintf(total, sizeof total, "%-32s %9.2f %9.2f %9.2f %9.2f\n", "TOTAL", 8.0, 8.0, 8.0, 8.0);
  EXPECT_NE(table.find(total), std::string::npos) << table;
  // 1000 ms / 8.0 ms = 125 frames per second.
  EXPECT_NE(table.find("frames per second: 125.0 at median, 125.0 at p95"), std::string::npos);
  EXPECT_NE(table.find("CSV : bench.csv"), std::string::npos);
}

TEST(BenchReport, LoadsNeverNegativeAndBatchAlwaysZero) {
  BenchRecord over = benchRecord(1, 0, 9.0);
  // 2.0 less the 3.0 of parts would be -1.0, so the load is held at 0.
  over.render = 2.0;  // less than its measured parts
  EXPECT_DOUBLE_EQ(over.loads(), 0.0);
  std::string const csv = benchCsvOf({over, benchRecord(2, 3, 6.0)});
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "frame,area,sim_ms,prep_ms,submit_ms,batch_ms,upload_ms,encode_ms,load_ms,gpu_wait_ms,total_ms,objects,"
            "triangles,draws");
  EXPECT_NE(csv.find("\n1,0,1.000,0.500,1.000,0.000,0.500,1.000,0.000,4.000,9.000,0,100,0\n"), std::string::npos)
      << csv;
  // The load column is 4.0 - 3.0 = 1.000, and the wait is 6.0 - 5.0 = 1.000.
  EXPECT_NE(csv.find("\n2,3,1.000,0.500,1.000,0.000,0.500,1.000,1.000,1.000,6.000,0,100,0\n"), std::string::npos)
      << csv;
}

TEST(BenchReport, AreaZeroIsSlowButNotPerArea) {
  std::string const table = benchTableOf({benchRecord(1, 0, 50.0), benchRecord(2, 4, 6.0), benchRecord(3, 4, 7.0)});
  size_t const slowest = table.find("slowest frames:");
  size_t const perArea = table.find("per area:");
  ASSERT_NE(slowest, std::string::npos);
  ASSERT_NE(perArea, std::string::npos);
  std::string const slow = table.substr(slowest, perArea - slowest);
  EXPECT_NE(slow.find("         1      0     50.00"), std::string::npos) << slow;
  std::string const areas = table.substr(perArea);
  EXPECT_EQ(areas.find("     0 "), std::string::npos) << areas;
  // Area 4 has two frames, 6.0 and 7.0; the upper neighbour rule makes even the median 7.00.
  EXPECT_NE(areas.find("       4        2      7.00      7.00      7.00"), std::string::npos) << areas;
  // With records of area 0 alone the whole section is left out.
  EXPECT_EQ(benchTableOf({benchRecord(1, 0, 5.0)}).find("per area:"), std::string::npos);
}

}  // namespace
}  // namespace zalvern::debug

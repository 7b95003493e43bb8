/*
 * Writes graphs to bytes, parses them back and checks the tables, then checks the errors for
 * damaged files. The file has a 76-byte header, which from byte 20 holds a count and an offset for
 * each of seven tables, and then the rows those offsets point to. Tables are bounds-checked one by
 * one and may overlap. The cases in the failure table are altered copies of one valid file.
 */
#include "formats/opt_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/opt_writer.h"

namespace zalvern::formats {
namespace {

using testing::writeOpt;

OptGraph sampleGraph() { return testing::sampleOptGraph(); }

TEST(OptGraph, CopiesEveryTable) {
  // The written bytes are gone after this statement, so the checks below depend on the graph
  // holding copies in its own vectors.
  auto result = parseOptGraph(writeOpt(sampleGraph()).span());
  ASSERT_TRUE(result.ok()) << result.error();
  OptGraph const& g = result.value();
  EXPECT_EQ(g.firstPasserPath, 1u);
  EXPECT_EQ(g.firstSliderPath, 2u);
  EXPECT_EQ(g.passerSpacing, 30u);
  EXPECT_EQ(g.sliderSpacing, 40u);
  ASSERT_EQ(g.paths.size(), 3u);
  EXPECT_EQ(g.paths[0].startPoint, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(g.paths[0].firstPoint, 4);
  EXPECT_EQ(g.paths[0].firstLink, 5);
  EXPECT_EQ(g.paths[0].linkCount, 6);
  // Negative counts here and below show that these fields are read as signed, while byte19 = 200
  // and the member 0xFFFF must stay positive.
  EXPECT_EQ(g.paths[0].pointCount, -7);
  ASSERT_EQ(g.points.size(), 1u);
  EXPECT_EQ(g.points[0].segment[2], 2.5f);
  EXPECT_EQ(g.points[0].spot, -1);
  ASSERT_EQ(g.spots.size(), 1u);
  EXPECT_EQ(g.spots[0].angle, 90.0f);
  EXPECT_EQ(g.spots[0].animationId, 12);
  EXPECT_EQ(g.spots[0].waitCount, -3);
  EXPECT_EQ(g.spots[0].byte19, 200);
  ASSERT_EQ(g.links.size(), 2u);
  EXPECT_EQ(g.links[1].joinedPath, 6);
  EXPECT_EQ(g.links[1].junctionGroup, 8);
  EXPECT_EQ(g.links[1].branchPointCount, -9);
  EXPECT_EQ(g.links[1].byte11, 10);
  ASSERT_EQ(g.branchPoints.size(), 1u);
  EXPECT_EQ(g.branchPoints[0].junctionGroup, -1);
  EXPECT_EQ(g.branchPoints[0].value14, 77);
  ASSERT_EQ(g.junctions.size(), 1u);
  EXPECT_EQ(g.junctions[0].memberCount, 2);
  EXPECT_EQ(g.junctions[0].lockCount, -1);
  EXPECT_EQ(g.junctionMembers, (std::vector<uint16_t>{0xFFFF, 2, 3}));
}

TEST(OptGraph, EmptyGraphOfJustTheHeader) {
  auto bytes = writeOpt(OptGraph{}).take();
  // 20 bytes and seven 8-byte table entries: 20 + 7 x 8 = 76.
  ASSERT_EQ(bytes.size(), 76u);
  auto result = parseOptGraph(bytes);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result.value().paths.empty());
}

TEST(OptGraph, OverlappingTablesAreEachCopied) {
  OptGraph g;
  g.junctions = {{0x0201, 3, 4}};
  auto w = writeOpt(g);
  // The junction row lies at byte 76 as 01 02 03 04. Read again as two little-endian 16-bit
  // members it gives 0x0201 and 0x0403.
  w.patchU32(20 + 8 * 6, 2).patchU32(24 + 8 * 6, 76);  // T6 reads T5's row
  auto result = parseOptGraph(w.span());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().junctionMembers, (std::vector<uint16_t>{0x0201, 0x0403}));
}

TEST(OptGraph, NodeBounds) {
  struct Case {
    uint32_t low, high;
    bool ok;
  };
  // The rule is firstPasserPath <= firstSliderPath <= number of paths. Both may equal the count,
  // so 3 and 3 are valid with 3 paths.
  for (auto const& c : std::vector<Case>{{3, 3, true}, {0, 3, true}, {3, 4, false}, {2, 1, false}}) {
    OptGraph g;
    g.paths.resize(3);
    g.firstPasserPath = c.low;
    g.firstSliderPath = c.high;
    auto result = parseOptGraph(writeOpt(g).span());
    EXPECT_EQ(result.ok(), c.ok) << c.low << " " << c.high;
    if (!c.ok) {
      EXPECT_EQ(result.error(), "OPT: inconsistent node bounds");
    }
  }
}

TEST(OptGraph, Failures) {
  auto const good = writeOpt(sampleGraph());
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  auto patch = [&](std::size_t at, uint32_t value) {
    auto w = good;
    w.patchU32(at, value);
    return std::move(w).take();
  };
  std::vector<uint8_t> shortFile(good.data().begin(), good.data().begin() + 75);
  std::vector<uint8_t> lastRowCut(good.data().begin(), good.data().end() - 1);
  // Offset 75 points at the header's last byte and gets the same message as one past the end.
  // 0x40000000 rows times a row size divisible by 4 is 0 in 32 bits, so the size check must not
  // wrap. The file's last byte belongs to T6, so cutting it names that table.
  std::vector<Case> const cases{
      {"Short", shortFile, "OPT: truncated header"},
      {"Magic", patch(0, 0x302E3256), "OPT: missing \"V1.0\" magic"},
      {"OffsetInsideHeader", patch(24, 75), "OPT: table T0 past end of file"},
      {"EmptyTableAtZero", patch(24 + 8 * 2, 0), "OPT: table T2 past end of file"},
      {"HugeCount", patch(20 + 8 * 3, 0x40000000), "OPT: table T3 past end of file"},
      {"LastRowCut", lastRowCut, "OPT: table T6 past end of file"},
  };
  for (auto const& c : cases) {
    auto result = parseOptGraph(c.bytes);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace zalvern::formats

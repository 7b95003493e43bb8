/*
 * Builds small WRE files with a writer, parses them and compares the points, the packed segments
 * or the exact error text. The failure cases are damaged or inconsistent files, each of which must
 * be refused with its own message.
 */
#include "formats/wireframe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/wre_writer.h"

namespace zalvern::formats {
namespace {

using testing::writeWre;

TEST(WreWireframe, PointsAndSegments) {
  auto result = parseWreWireframe(writeWre({{1, 2, 3}, {-4, 5.5f, 6}, {7, 8, 9}}, {{0, 1}, {2, 0}}).span());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().points.size(), 3u);
  EXPECT_EQ(result.value().points[1], (std::array<float, 3>{-4, 5.5f, 6}));
  // Each segment packs its first point index in the low 16 bits and its second in the high 16, so
  // {0, 1} becomes 0x00010000 and {2, 0} becomes 0x00000002.
  EXPECT_EQ(result.value().segments, (std::vector<uint32_t>{0x00010000, 0x00000002}));
}

TEST(WreWireframe, EmptyWireframe) {
  auto result = parseWreWireframe(writeWre({}, {}).span());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result.value().points.empty());
  EXPECT_TRUE(result.value().segments.empty());
}

TEST(WreWireframe, Failures) {
  auto truncated = writeWre({{0, 0, 0}}, {{0, 0}}).take();
  truncated.pop_back();
  auto hugeWriter = writeWre({}, {});
  // The counts promise far more data than follows. Sizes worked out in 32 bits could wrap, as 12 *
  // 0x40000000 does to 0, and let the file through.
  hugeWriter.patchU32(0, 0x40000000).patchU32(4, 0xFFFFFFFF);
  auto huge = std::move(hugeWriter).take();
  struct Case {
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // An index must be below the point count: with two points 2 is refused in either place, and with
  // no points even 0 is.
  std::vector<Case> const cases{
      {std::vector<uint8_t>(7, 0), "WRE: truncated header"},
      {truncated, "WRE: truncated file"},
      {huge, "WRE: truncated file"},
      {writeWre({}, {{0, 0}}).take(), "WRE: segment index out of range"},
      {writeWre({{0, 0, 0}, {1, 1, 1}}, {{0, 1}, {2, 1}}).take(), "WRE: segment index out of range"},
      {writeWre({{0, 0, 0}, {1, 1, 1}}, {{1, 2}}).take(), "WRE: segment index out of range"},
  };
  for (auto const& c : cases) {
    auto result = parseWreWireframe(c.bytes);
    ASSERT_FALSE(result.ok()) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
}

}  // namespace
}  // namespace zalvern::formats

#include "formats/table_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zalvern::formats {
namespace {

TEST(TableReader, ExtentAtTheEdges) {
  std::vector<uint8_t> const data(32, 0);
  struct Case {
    uint64_t offset;
    uint64_t count;
    uint64_t rowSize;
    bool fits;
  } const cases[] = {
      {0, 4, 8, true},                    // ends on the last byte
      {8, 3, 8, true},
      {8, 4, 8, false},                   // one row past the end
      {32, 0, 8, true},                   // empty table at the end
      {33, 0, 8, false},                  // empty table past the end
      {0, UINT64_MAX / 2 + 1, 2, false},  // count x size wraps to 0 in 64 bits
      {16, UINT32_MAX, UINT32_MAX, false},
  };
  for (auto const& c : cases) {
    auto const table = tableAt(data, c.offset, c.count, c.rowSize, "T: out");
    EXPECT_EQ(table.ok(), c.fits) << c.offset << " " << c.count << " " << c.rowSize;
    if (!table.ok()) {
      EXPECT_EQ(table.error(), "T: out");
    }
  }
  auto const failed = tableAt(data, 40, 1, 1, [] { return Failure{"T: built on failure"}; });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "T: built on failure");
}

TEST(TableReader, RowsAndCursor) {
  // A u32 count of 2, two rows of 3 bytes, then one byte more.
  std::vector<uint8_t> const data{2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 9};
  ByteCursor cursor(data);
  auto const table = takeCountedRows(cursor, 3, [] { return Failure{"T: out"}; });
  ASSERT_TRUE(table.ok()) << table.error();
  EXPECT_EQ(table.value().count(), 2u);
  EXPECT_EQ(cursor.position(), 10u);
  std::vector<int> firsts;
  table.value().readInto(firsts, [](uint8_t const* row) { return int{row[0]}; });
  EXPECT_EQ(firsts, (std::vector<int>{1, 4}));

  // Rows past the end fail and leave the cursor where it was.
  auto const more = takeRows(cursor, 2, 1, "T: out");
  ASSERT_FALSE(more.ok());
  EXPECT_EQ(cursor.position(), 10u);
  ByteCursor shortCount(std::span<uint8_t const>(data).first(3));
  EXPECT_FALSE(takeCountedRows(shortCount, 1, [] { return Failure{"T: out"}; }).ok());
}

TEST(TableReader, DirectoryChecksEveryCountBeforeAnyExtent) {
  // Offsets at 0 (two u32), counts at 8 (two s16): table 0 passes the end and
  // table 1 has a negative count; the count is reported.
  std::vector<uint8_t> data(16, 0);
  data[0] = 200;  // table 0 at 200
  data[8] = 1;    // one row
  data[10] = 0xFF;
  data[11] = 0xFF;  // -1 rows
  auto const negative = readTableDirectory<2>(data, 0, 8, {4, 4}, "T: negative", "T: out");
  ASSERT_FALSE(negative.ok());
  EXPECT_EQ(negative.error(), "T: negative");
  data[10] = 0;
  data[11] = 0;
  auto const out = readTableDirectory<2>(data, 0, 8, {4, 4}, "T: negative", "T: out");
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "T: out");
  data[0] = 12;  // one row of 4 bytes at 12: the last bytes
  auto const fits = readTableDirectory<2>(data, 0, 8, {4, 4}, "T: negative", "T: out");
  ASSERT_TRUE(fits.ok()) << fits.error();
  EXPECT_EQ(fits.value()[0].row(0), data.data() + 12);
  EXPECT_EQ(fits.value()[1].count(), 0u);
}

}  // namespace
}  // namespace zalvern::formats

/*
 * Checks the parser of a record archive that opens with a directory of 8-byte rows, offset then
 * size, read in 2048-byte pages until the directory reaches the lowest record offset. Test bytes
 * go through parseIamArchive first, and records are then looked up by number in the result. A bad
 * directory makes the parse itself fail, while an empty or absent number fails just its own
 * lookup. fixedRecord is tested apart, as it finds a record by arithmetic and needs no directory.
 */
#include "formats/iam_archive.h"

#include <gtest/gtest.h>

#include "tests/support/byte_writer.h"
#include "tests/support/iam_writer.h"

namespace zalvern::formats {
namespace {

using testing::ByteWriter;
using testing::writeIamArchive;

std::vector<uint8_t> record(std::initializer_list<uint8_t> bytes) { return bytes; }

TEST(IamArchiveTest, ReadsRecordsByNumber) {
  auto archive = parseIamArchive(writeIamArchive({record({1, 2, 3}), std::nullopt, record({9})}));
  ASSERT_TRUE(archive.ok()) << archive.error();
  ASSERT_EQ(archive.value().entries.size(), 3u);
  auto first = archive.value().entry(0);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(std::vector<uint8_t>(first.value().begin(), first.value().end()), record({1, 2, 3}));
  EXPECT_EQ(archive.value().entry(2).value()[0], 9);
  EXPECT_EQ(archive.value().entry(1).error(), "IAM: entry 1 is empty");
  EXPECT_EQ(archive.value().entry(3).error(), "IAM: entry 3 does not exist");
}

TEST(IamArchiveTest, OnePageWithOneEmptyRecordAtItsEnd) {
  ByteWriter file;
  // Row 0 has size 0 but a non-zero offset, so it counts as present and gives an empty record. A
  // row with both words zero counts as missing.
  file.zeros(2048).patchU32(0, 2048).patchU32(4, 0);
  auto archive = parseIamArchive(file.data());
  ASSERT_TRUE(archive.ok()) << archive.error();
  EXPECT_EQ(archive.value().entries.size(), 1u);
  auto entry = archive.value().entry(0);
  ASSERT_TRUE(entry.ok());
  EXPECT_TRUE(entry.value().empty());
  EXPECT_EQ(archive.value().entry(1).error(), "IAM: entry 1 does not exist");
}

TEST(IamArchiveTest, RecordAtOffsetZeroIsValid) {
  ByteWriter file;
  file.zeros(2048).patchU32(0, 0).patchU32(4, 16);
  auto archive = parseIamArchive(file.data());
  ASSERT_TRUE(archive.ok()) << archive.error();
  EXPECT_EQ(archive.value().entry(0).value().size(), 16u);
}

TEST(IamArchiveTest, ReadsPagesUntilTheLowestRecord) {
  // Lowest offset 6144: three pages; rows in the middle stay empty.
  ByteWriter file;
  // Row 700 starts at byte 5600, inside the third page, and lowers the minimum from row 3's 6146
  // to 6144. Three pages then suffice; a minimum of 6146 would need a fourth, which this 6148-byte
  // file cannot hold.
  file.zeros(6144 + 4).patchU32(8 * 700, 6144).patchU32(8 * 700 + 4, 4).patchU32(8 * 3, 6146).patchU32(8 * 3 + 4, 2);
  auto archive = parseIamArchive(file.data());
  ASSERT_TRUE(archive.ok()) << archive.error();
  EXPECT_EQ(archive.value().entries.size(), 701u);
  EXPECT_EQ(archive.value().entry(700).value().size(), 4u);
  EXPECT_EQ(archive.value().entry(500).error(), "IAM: entry 500 is empty");
}

TEST(IamArchiveTest, DirectoryFailures) {
  struct Case { char const* name; std::vector<uint8_t> bytes; std::string message; };
  auto page = [](size_t size, std::initializer_list<std::pair<size_t, uint32_t>> words) {
    ByteWriter w;
    w.zeros(size);
    for (auto [at, v] : words) w.patchU32(at, v);
    return std::move(w).take();
  };
  // With sixty-four pages the lowest record lies 4 bytes beyond the 131072 directory bytes, and
  // the page limit is reported rather than the short page after it. In the last two cases 2050 +
  // 11 = 2061 is one more than 2060, and 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so the sum
  // must not wrap.
  Case const cases[] = {
      {"shorter than a page", std::vector<uint8_t>(2047), "IAM: truncated page directory"},
      {"first page empty", page(8192, {{2048, 4096}, {2052, 4}}), "IAM: unterminated page directory"},
      {"second page missing", page(3000, {{0, 4096}, {4, 1}}), "IAM: truncated page directory"},
      {"sixty-four pages", page(64 * 2048 + 8, {{0, 64 * 2048 + 4}, {4, 4}}), "IAM: unterminated page directory"},
      {"row one byte past the end", page(2060, {{0, 2048}, {4, 12}, {8, 2050}, {12, 11}}),
       "IAM: entry 1 outside the file"},
      {"wrapping row", page(2060, {{0, 2048}, {4, 4}, {8, 0xFFFFFFF0u}, {12, 0x20}}),
       "IAM: entry 1 outside the file"},
  };
  for (auto const& c : cases) {
    auto archive = parseIamArchive(c.bytes);
    ASSERT_FALSE(archive.ok()) << c.name;
    EXPECT_EQ(archive.error(), c.message) << c.name;
  }
}

TEST(IamArchiveTest, FixedRecords) {
  std::vector<uint8_t> data(3 * 2048);
  data[2 * 2048] = 7;
  auto last = fixedRecord(data, 2048, 2, 2048);  // ends exactly at the end
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last.value()[0], 7);
  EXPECT_EQ(fixedRecord(data, 2048, 3, 1).error(), "IAM: entry 3 outside the file");
  EXPECT_EQ(fixedRecord(data, 2048, 2, 2049).error(), "IAM: entry 2 outside the file");
  // In 32 bits this product wraps to 1 and would seem to lie inside the file.
  EXPECT_EQ(fixedRecord(data, 0xFFFFFFFFu, 0xFFFFFFFFu, 1).error(), "IAM: entry 4294967295 outside the file");
}

}  // namespace
}  // namespace zalvern::formats

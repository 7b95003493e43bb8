#include "formats/game_text.h"

#include <gtest/gtest.h>

#include "formats/byte_reader.h"

namespace zalvern::formats {
namespace {

TEST(GameTextTest, ConvertsWindows1252) {
  struct Case { std::string in; std::string out; };
  Case const cases[] = {
      {"\x80", "\xE2\x82\xAC"},
      {"\x81", "\xEF\xBF\xBD"},
      {"\x9F", "\xC5\xB8"},
      {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (auto const& c : cases) EXPECT_EQ(gameTextToUtf8(c.in), c.out);
}

TEST(GameTextTest, FixedFieldsStopAtNulOrLength) {
  uint8_t const padded[8] = {'A', 'B', 'C', 0, 'X', 0, 0, 0};
  EXPECT_EQ(gameTextToUtf8(padded, 8), "ABC");
  uint8_t const full[3] = {'A', 'B', 'C'};
  EXPECT_EQ(gameTextToUtf8(full, 3), "ABC");
  uint8_t const latin[2] = {0xE9, 0x80};
  EXPECT_EQ(rawField(latin, 2), "\xE9\x80");
}

TEST(ByteCursorTest, OverrunYieldsZerosAndIsReported) {
  uint8_t const data[6] = {1, 0, 0, 0, 0xFF, 0xFF};
  ByteCursor cursor(data);
  EXPECT_EQ(cursor.u32(), 1u);
  EXPECT_EQ(cursor.i16(), -1);
  EXPECT_FALSE(cursor.overrun());
  EXPECT_EQ(cursor.u32(), 0u);
  EXPECT_TRUE(cursor.overrun());
  EXPECT_TRUE(cursor.bytes(1).empty());
}

TEST(ByteCursorTest, ExtentsDoNotWrap) {
  EXPECT_TRUE(extentFits(10, 10, 0));
  EXPECT_FALSE(extentFits(10, 11, 0));
  EXPECT_FALSE(extentFits(10, 4, UINT64_MAX - 2));
  EXPECT_EQ(extentOf(14, UINT64_MAX / 2, 4), UINT64_MAX);
  EXPECT_EQ(extentOf(14, 3, 4), 26u);
}

}  // namespace
}  // namespace zalvern::formats

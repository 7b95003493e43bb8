/*
 * Checks the conversion between the game's Windows-1252 text and UTF-8, and the bounds handling of
 * the byte reader. Fixed-length fields end at the first NUL or at their full length, and reads or
 * extents beyond the data are reported instead of wrapping round.
 */
#include "formats/game_text.h"

#include <gtest/gtest.h>

#include "formats/byte_reader.h"

namespace zalvern::formats {
namespace {

TEST(GameTextTest, ConvertsWindows1252) {
  struct Case { std::string in; std::string out; };
  // 0x81 has no character in Windows-1252 and becomes U+FFFD, the replacement character. The last
  // row builds its strings with a length, since an embedded NUL must not end the text.
  Case const cases[] = {
      {"\x80", "\xE2\x82\xAC"},
      {"\x81", "\xEF\xBF\xBD"},
      {"\x9F", "\xC5\xB8"},
      {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (auto const& c : cases) EXPECT_EQ(gameTextToUtf8(c.in), c.out);
}

// Typed UTF-8 text as game text: each character the code page holds
// becomes its byte, and comes back the same through the other conversion;
// the others are left out, whatever their code point's low byte.
TEST(GameTextTest, Utf8BecomesWindows1252WithoutTheCharactersItLacks) {
  struct Case {
    char const* what;
    std::string in;
    std::string out;
    bool whole;  // every character kept: the bytes convert back to the text
  };
  // The literal ending in "\xD0\xB0" is closed before "b" because b is a hex digit and would be
  // taken into the escape.
  Case const cases[] = {
      {"ASCII", "Name 12", "Name 12", true},
      {"Latin-1", "\xC3\xA9\xC3\xBC\xC3\xBF", "\xE9\xFC\xFF", true},
      {"the code page's 0x80-0x9F", "\xE2\x82\xAC\xC5\xA0\xE2\x80\x93\xC5\xB8", "\x80\x8A\x96\x9F", true},
      {"letters it lacks (c caron, l stroke, Cyrillic a)", "a\xC4\x8D\xC5\x82\xD0\xB0" "b", "ab", false},
      {"a C1 control, which is no character of the code page", "\xC2\x81", "", false},
      {"the replacement character", "\xEF\xBF\xBD", "", false},
      {"four bytes", "\xF0\x9F\x98\x80x", "x", false},
      {"a cut sequence, then a letter", "\xE2\x82y", "y", false},
      {"stray continuation bytes", "\x82\xACz", "z", false},
      {"an overlong form", "\xC1\x81q", "q", false},
      {"a surrogate", "\xED\xA0\x80r", "r", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::string const bytes = utf8ToGameText(c.in);
    EXPECT_EQ(bytes, c.out);
    if (c.whole) EXPECT_EQ(gameTextToUtf8(bytes), c.in) << "back the same";
  }
  EXPECT_EQ(gameTextByte(0x20AC), uint8_t{0x80});
  EXPECT_EQ(gameTextByte(0x0178), uint8_t{0x9F});
  EXPECT_FALSE(gameTextByte(0x10D).has_value());
  // 0x9D is a position the code page leaves unassigned, so a code point of the same number has no
  // byte either.
  EXPECT_FALSE(gameTextByte(0x9D).has_value());
}

TEST(GameTextTest, FixedFieldsStopAtNulOrLength) {
  // The X after the NUL is leftover and must not show up in the text.
  uint8_t const padded[8] = {'A', 'B', 'C', 0, 'X', 0, 0, 0};
  EXPECT_EQ(gameTextToUtf8(padded, 8), "ABC");
  uint8_t const full[3] = {'A', 'B', 'C'};
  EXPECT_EQ(gameTextToUtf8(full, 3), "ABC");
  uint8_t const latin[2] = {0xE9, 0x80};
  // rawField applies no conversion: the two bytes come back as stored.
  EXPECT_EQ(rawField(latin, 2), "\xE9\x80");
}

TEST(ByteCursorTest, OverrunYieldsZerosAndIsReported) {
  uint8_t const data[6] = {1, 0, 0, 0, 0xFF, 0xFF};
  ByteCursor cursor(data);
  EXPECT_EQ(cursor.u32(), 1u);
  // Four bytes and then two use up all six; reaching the end exactly is not yet an overrun.
  EXPECT_EQ(cursor.i16(), -1);
  EXPECT_FALSE(cursor.overrun());
  EXPECT_EQ(cursor.u32(), 0u);
  EXPECT_TRUE(cursor.overrun());
  EXPECT_TRUE(cursor.bytes(1).empty());
}

TEST(ByteCursorTest, ExtentsDoNotWrap) {
  EXPECT_TRUE(extentFits(10, 10, 0));
  EXPECT_FALSE(extentFits(10, 11, 0));
  // Added in 64 bits, 4 and UINT64_MAX - 2 wrap round to 1, which would seem to fit into 10.
  EXPECT_FALSE(extentFits(10, 4, UINT64_MAX - 2));
  // A product too large for 64 bits sticks at the maximum, which no real size can reach; the
  // normal case below is 14 + 3 * 4 = 26.
  EXPECT_EQ(extentOf(14, UINT64_MAX / 2, 4), UINT64_MAX);
  EXPECT_EQ(extentOf(14, 3, 4), 26u);
}

}  // namespace
}  // namespace zalvern::formats

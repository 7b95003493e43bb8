/*
 * Checks parseFntFont on fonts built in memory with writeFnt: a table of 256 rows of 8 bytes,
 * followed by the pixels. Broken fonts are made by patching single fields of a row, and the exact
 * error text is compared. A row with a pixel offset of zero stands for a glyph without pixels, and
 * its size is not checked.
 */
#include "formats/fnt_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fnt_writer.h"

namespace zalvern::formats {
namespace {

using testing::FntGlyphFixture;
using testing::writeFnt;

TEST(FntFont, GlyphsAndTheirPixels) {
  std::vector<FntGlyphFixture> const glyphs{{'A', -2, 3, 2, {1, 2, 3, 4, 5, 6}}, {0xE9, 1, 1, 1, {31}}};
  auto result = parseFntFont(writeFnt(glyphs).span());
  ASSERT_TRUE(result.ok()) << result.error();
  FntFont const& font = result.value();
  EXPECT_EQ(font.glyphs['A'].pixelOffset, 2048u);
  EXPECT_EQ(font.glyphs['A'].second, -2);
  EXPECT_EQ(font.glyphs['A'].width, 3);
  EXPECT_EQ(font.glyphs['A'].height, 2);
  auto const a = font.glyphPixels('A');
  EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.end()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  // The six pixels of 'A' end at 2054. Rows store offsets in units of 8 bytes, so the next glyph
  // starts at 2056.
  EXPECT_EQ(font.glyphs[0xE9].pixelOffset, 2056u);
  ASSERT_EQ(font.glyphPixels(0xE9).size(), 1u);
  EXPECT_EQ(font.glyphPixels(0xE9)[0], 31);
  EXPECT_TRUE(font.glyphPixels('B').empty());
}

TEST(FntFont, TableOnlyFontHasNoPixels) {
  auto result = parseFntFont(std::vector<uint8_t>(2048, 0));
  ASSERT_TRUE(result.ok()) << result.error();
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(result.value().glyphPixels(static_cast<uint8_t>(i)).empty());
}

TEST(FntFont, GlyphWithoutPixelsIsNotChecked) {
  auto w = writeFnt({});
  // Sets only the width, at byte 4 of the row for 'x'; the offset stays zero, so the negative
  // width is kept and not refused.
  w.patchU16(8 * 'x' + 4, static_cast<uint16_t>(-5));
  auto result = parseFntFont(w.span());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().glyphs['x'].width, -5);
  EXPECT_TRUE(result.value().glyphPixels('x').empty());
}

TEST(FntFont, PixelsEndingAtTheFileEnd) {
  auto w = writeFnt({{7, 0, 2, 2, {1, 2, 3, 4}}});
  // 2048 + 2 * 2 bytes: the last glyph is not padded, and its pixels may end exactly at the file's
  // end.
  ASSERT_EQ(w.size(), 2052u);
  EXPECT_TRUE(parseFntFont(w.span()).ok());
}

TEST(FntFont, Failures) {
  // Builds a font of size bytes with a single filled row. The size must be at least 2048, since
  // the table's length is subtracted from it unsigned.
  auto withRow = [](uint8_t glyph, uint16_t offset, int16_t width, int16_t height, std::size_t size) {
    auto w = writeFnt({});
    w.zeros(size - 2048);
    w.patchU16(8 * std::size_t{glyph}, offset)
        .patchU16(8 * std::size_t{glyph} + 4, static_cast<uint16_t>(width))
        .patchU16(8 * std::size_t{glyph} + 6, static_cast<uint16_t>(height));
    return std::move(w).take();
  };
  struct Case {
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // Offset 255 means byte 2040, still inside the table, and 256 is the first one behind it. Six
  // pixels from 2048 need 2054 bytes, so 2053 is one short. The last row asks for 32767 * 32767 =
  // 1073676289 pixels.
  std::vector<Case> const cases{
      {std::vector<uint8_t>(2047, 0), "FNT: file shorter than the glyph table"},
      {withRow(3, 256, 0, 2, 2100), "FNT: glyph 3: non-positive size"},
      {withRow(3, 256, 2, -1, 2100), "FNT: glyph 3: non-positive size"},
      {withRow(200, 255, 2, 2, 2100), "FNT: glyph 200: pixels inside the table"},
      {withRow(9, 256, 2, 3, 2053), "FNT: glyph 9: pixels outside the file"},
      {withRow(9, 0xFFFF, 32767, 32767, 2100), "FNT: glyph 9: pixels outside the file"},
  };
  for (auto const& c : cases) {
    auto result = parseFntFont(c.bytes);
    ASSERT_FALSE(result.ok()) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
  // The same row with the one missing byte added is accepted.
  EXPECT_TRUE(parseFntFont(withRow(9, 256, 2, 3, 2054)).ok());
}

}  // namespace
}  // namespace zalvern::formats

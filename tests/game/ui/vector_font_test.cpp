#include "game/ui/vector_font.h"

#include <gtest/gtest.h>

#include "tests/support/ttf_writer.h"

namespace zalvern::game {
namespace {

std::vector<uint8_t> sampleFont() {
  return testing::writeTtf({
      {'I', {testing::ttfSquare(0, 0, 400, 400)}},
      {' ', {}},
      {0x20AC, {testing::ttfTriangle(0, 0, 600, 800)}},
      {0xE9, {testing::ttfSquare(100, -200, 500, 700)}},
      {'W', {testing::ttfSquare(0, 0, 1000, 1000)}},
  });
}

TEST(VectorFontTest, AnswersByteByByte) {
  auto font = VectorFont::create(sampleFont());
  ASSERT_NE(font, nullptr);
  struct Case {
    unsigned char byte;
    bool glyph;
    std::array<int, 4> box;
  };
  for (Case c : {Case{0, false, {}}, Case{0x81, false, {}}, Case{' ', false, {}}, Case{'J', false, {}},
                 Case{'I', true, {0, 0, 400, 400}}, Case{0x80, true, {0, 0, 600, 800}},
                 Case{0xE9, true, {100, -200, 500, 700}}}) {
    EXPECT_EQ(font->hasGlyph(c.byte), c.glyph) << int(c.byte);
    std::array<int, 4> box{};
    EXPECT_EQ(font->glyphBox(c.byte, &box[0], &box[1], &box[2], &box[3]), c.glyph) << int(c.byte);
    if (c.glyph) {
      EXPECT_EQ(box, c.box) << int(c.byte);
    }
  }
  EXPECT_EQ(VectorFont::codePointOf(0x80), 0x20ACu);
  EXPECT_EQ(VectorFont::codePointOf(0x9F), 0x0178u);
  EXPECT_EQ(VectorFont::codePointOf(0x8D), 0u);
  EXPECT_EQ(VectorFont::codePointOf(0xE9), 0xE9u);
  EXPECT_TRUE(font->glyphBox('I', nullptr, nullptr, nullptr, nullptr));
}

TEST(VectorFontTest, RasterisesCentredInTheCell) {
  auto font = VectorFont::create(sampleFont());
  ASSERT_NE(font, nullptr);
  std::vector<uint8_t> cell;
  // A 4 x 4 square in an 8 x 8 cell: rows and columns 2 to 5.
  ASSERT_TRUE(font->rasterize('I', 0.01, 8, 8, cell));
  ASSERT_EQ(cell.size(), 64u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      EXPECT_EQ(cell[std::size_t(y * 8 + x)], inside ? 31 : 0) << x << ", " << y;
    }
  }
  // Larger than its cell: cut to the cell, which it covers whole.
  ASSERT_TRUE(font->rasterize('W', 0.01, 6, 4, cell));
  EXPECT_EQ(cell, std::vector<uint8_t>(24, 31));
  // The triangle: full at the bottom centre, empty in the top corners.
  ASSERT_TRUE(font->rasterize(0x80, 0.01, 6, 8, cell));
  EXPECT_EQ(cell[7 * 6 + 2], 31);
  EXPECT_EQ(cell[0], 0);
  EXPECT_EQ(cell[5], 0);

  EXPECT_FALSE(font->rasterize(' ', 0.01, 8, 8, cell));
  EXPECT_FALSE(font->rasterize('I', 0.0, 8, 8, cell));
  EXPECT_FALSE(font->rasterize('I', 0.01, 0, 8, cell));
  EXPECT_FALSE(font->rasterize('I', 1e30, 8, 8, cell));
}

TEST(VectorFontTest, RefusesShortAndHostileData) {
  auto good = sampleFont();
  EXPECT_EQ(VectorFont::create(std::vector<uint8_t>(good.begin(), good.begin() + 11)), nullptr);
  EXPECT_EQ(VectorFont::create(std::vector<uint8_t>(64, 0)), nullptr);
  EXPECT_EQ(VectorFont::create(std::vector<uint8_t>{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}), nullptr);

  struct Case {
    char const* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    bool font;
  };
  auto record = [](std::vector<uint8_t> const& f, char const* tag) { return testing::ttfTableRecord(f, tag); };
  std::vector<Case> cases = {
      {"a table past the end",
       [&](std::vector<uint8_t>& f) { testing::writeBigEndian32(f, record(f, "glyf") + 12, uint32_t(f.size())); },
       false},
      {"a directory past the end", [](std::vector<uint8_t>& f) { f[4] = 0x40; }, false},
      {"no character map", [&](std::vector<uint8_t>& f) { f[record(f, "cmap")] = 'x'; }, false},
      {"a character map search field that does not fit",
       [&](std::vector<uint8_t>& f) {
         std::size_t map = testing::readBigEndian32(f, record(f, "cmap") + 8) + 12;
         f[map + 8] = 0x40;
       },
       false},
      {"a loca range past glyf",
       [&](std::vector<uint8_t>& f) {
         std::size_t loca = testing::readBigEndian32(f, record(f, "loca") + 8);
         std::size_t glyfLength = testing::readBigEndian32(f, record(f, "glyf") + 12);
         testing::writeBigEndian32(f, loca + 8, uint32_t(glyfLength + 400));  // end of glyph 1 ('I')
       },
       true},
  };
  for (auto const& c : cases) {
    auto bytes = good;
    c.spoil(bytes);
    auto font = VectorFont::create(bytes);
    EXPECT_EQ(font != nullptr, c.font) << c.name;
    if (font) {
      EXPECT_FALSE(font->hasGlyph('I')) << c.name;
      EXPECT_TRUE(font->hasGlyph(0xE9)) << c.name;
    }
  }
}

}  // namespace
}  // namespace zalvern::game

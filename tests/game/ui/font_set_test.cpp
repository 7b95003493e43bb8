/*
 * Builds font sets from FNT data in memory or in a temporary folder and checks the fonts derived
 * from it. The set keeps its parsed sources beside the fonts it hands out; a new scale, or the
 * rune switch with its vector overrides, derives those fonts again. The tests therefore compare
 * glyph levels and metrics after each change, and addresses where nothing may be rebuilt.
 */
#include "game/ui/font_set.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/game_files.h"
#include "game/ui/vector_font.h"
#include "tests/support/fnt_writer.h"
#include "tests/support/font_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ttf_writer.h"

namespace zalvern::game {
namespace {

using testing::FntGlyphFixture;

// The files must be ones that load, because the value is taken whatever the check says. It is an
// EXPECT since gtest's ASSERT macros cannot be used in a function that returns a value.
FontSet sampleSet(std::vector<std::vector<uint8_t>> files = testing::writeSampleFonts()) {
  auto set = FontSet::fromFiles(files);
  EXPECT_TRUE(set.ok()) << (set.ok() ? "" : set.error());
  return std::move(set.value());
}

// Copies one glyph's width x height levels out of the pixel array the whole font shares, so the
// result stays valid when the set is rebuilt.
std::vector<uint8_t> glyphLevels(FontSet::Font const& font, unsigned char c) {
  auto const& glyph = font.glyphs[c];
  auto begin = font.pixels.begin() + glyph.pixelOffset;
  return {begin, begin + glyph.width * glyph.height};
}

TEST(FontSetTest, LoadPassesReadFailuresOnAndNamesTheFontOfAParseFailure) {
  testing::TempFolder folder;
  GameFiles files(folder.path());
  auto missing = FontSet::load(files);
  ASSERT_FALSE(missing.ok());
  auto read = files.read("FONTS/MENUINTR.FNT");
  ASSERT_FALSE(read.ok());
  // A read failure comes through word for word, without the "Fonts:" prefix that a parse failure
  // gets below.
  EXPECT_EQ(missing.error(), read.error());

  auto fonts = testing::writeSampleFonts();
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    std::string name = std::string(testing::kSampleFontNames[i]);
    // Entry 2 is DIALOGUE. Ten bytes are too few for the glyph table, so the file reads well but
    // fails to parse.
    folder.write("FONTS/" + name + ".FNT", i == 2 ? std::vector<uint8_t>(10) : fonts[i]);
  }
  auto broken = FontSet::load(files);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "Fonts: FONTS/DIALOGUE.FNT: FNT: file shorter than the glyph table");

  folder.write("FONTS/DIALOGUE.FNT", fonts[2]);
  // The same GameFiles object now sees the mended file, so load reads the folder afresh on every
  // call.
  auto loaded = FontSet::load(files);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value().sources().size(), 13u);
  EXPECT_EQ(loaded.value().fonts().size(), 13u);
  EXPECT_EQ(loaded.value().scale(), 1.0);
  EXPECT_FALSE(loaded.value().vectorRuneFont());
  EXPECT_EQ(loaded.value().font('S').height, 20);
  EXPECT_TRUE(loaded.value().warnings().empty());

  // A zero-filled file reads as a font without glyphs: it loads, named once.
  folder.write("FONTS/SNEAK.FNT", std::vector<uint8_t>(fonts[6].size(), 0));
  auto blank = FontSet::load(files);
  ASSERT_TRUE(blank.ok()) << blank.error();
  EXPECT_EQ(blank.value().warnings(), std::vector<std::string>{"Fonts: FONTS/SNEAK.FNT: no glyphs"});
  EXPECT_EQ(blank.value().font('S').height, 20);
}

TEST(FontSetTest, ScaleForTheLogicalScreen) {
  struct Case {
    int width, height;
    double scale;
  };
  // The smaller of width / 640 and height / 480 decides: 1920 x 1080 gives 3.0 and 2.25, so 2.25.
  // Results below 1.0 and sizes of zero or less give 1.0. 1000 x 750 comes to 1.5625 and goes up
  // to 1.625, a whole number of eighths.
  for (Case c : {Case{1280, 960, 2.0}, Case{800, 600, 1.25}, Case{1920, 1080, 2.25}, Case{640, 400, 1.0},
                 Case{640, 480, 1.0}, Case{1000, 750, 1.625}, Case{0, 480, 1.0}, Case{640, -1, 1.0}}) {
    EXPECT_EQ(fontScaleFor(c.width, c.height), c.scale) << c.width << " x " << c.height;
  }
}

TEST(FontSetTest, AdvancesAndWidthsUseTheTableMetrics) {
  auto files = testing::writeSampleFonts();
  files[0] = std::move(testing::writeFnt({FntGlyphFixture{'a', 0, 9, 3, std::vector<uint8_t>(27, 31)}})).take();
  FontSet set = sampleSet(files);
  EXPECT_EQ(set.advance(' ', 'R'), 5);   // no glyph: space advance 6, spacing -1
  EXPECT_EQ(set.advance('a', 'I'), 11);  // a 9-pixel glyph and spacing 2
  EXPECT_EQ(set.advance('a', 'J'), 9);
  // An unknown id is MENUINTR.
  EXPECT_EQ(set.advance('a', 0), 11);
  EXPECT_EQ(set.advance('a', 'Z'), 11);
  EXPECT_EQ(set.font('Z').id, 'I');
  // The explicit length keeps the zero byte inside the view. The width still stops there: 'a' and
  // 'b' at 9 each make 18, and 'c' adds nothing.
  EXPECT_EQ(set.textWidth(std::string_view("ab\0c", 4), 'J'), 18);
  // 9 + 7 + 9: the space advance in this font is 7.
  EXPECT_EQ(set.textWidth("a b", 'J'), 25);
  EXPECT_EQ(set.textWidth("", 'J'), 0);
}

TEST(FontSetTest, ResamplesGlyphsBilinearlyWithLevelsCapped) {
  std::vector<uint8_t> glyph = {0, 40, 10, 20};
  // Levels are capped at 31 before they are mixed, so 40 counts as 31 and the top middle pixel is
  // 15.5, rounded to 16. Sampling is from pixel centres: in the 5 x 5 case the second column reads
  // at 1.5 x 2 / 5 - 0.5 = 0.1, and 0.1 x 31 gives 3.
  EXPECT_EQ(resampleGlyph(glyph, 2, 2, 3, 3), (std::vector<uint8_t>{0, 16, 31, 5, 15, 26, 10, 15, 20}));
  EXPECT_EQ(resampleGlyph(glyph, 2, 2, 5, 5),
            (std::vector<uint8_t>{0, 3, 16, 28, 31, 1, 4, 15, 27, 30, 5, 7, 15, 23, 26, 9, 10, 15, 20, 21, 10, 11, 15,
                                  19, 20}));

  auto files = testing::writeSampleFonts();
  files[0] = std::move(testing::writeFnt({FntGlyphFixture{'a', -2, 2, 2, glyph},
                                          FntGlyphFixture{'b', 0, 1, 1, {31}},
                                          FntGlyphFixture{'c', 0, 1, 3, {1, 2, 3}}}))
                 .take();
  FontSet set = sampleSet(files);
  // Sizes and metrics are rounded, halves away from zero: the 2 x 2 glyph becomes 3 x 3, spacing 2
  // becomes 3 and baseline -2 becomes -3.
  set.setScale(1.25);
  auto const& intro = set.font('I');
  EXPECT_EQ(intro.letterSpacing, 3);
  EXPECT_EQ(intro.spaceAdvance, 19);
  EXPECT_EQ(intro.height, 45);
  EXPECT_EQ(glyphLevels(intro, 'a'), (std::vector<uint8_t>{0, 16, 31, 5, 15, 26, 10, 15, 20}));
  EXPECT_EQ(intro.glyphs['a'].baseline, -3);
  // The first glyph's levels start at 2048, so offset 0 is free for characters without a glyph,
  // such as 'd'.
  EXPECT_EQ(intro.glyphs['a'].pixelOffset, 2048);
  EXPECT_EQ(intro.glyphs['b'].width, 1);
  EXPECT_EQ(intro.glyphs['b'].height, 1);
  EXPECT_EQ(intro.glyphs['c'].height, 4);
  EXPECT_EQ(intro.glyphs['d'].pixelOffset, 0);
  set.setScale(2.25);
  // 2 x 2.25 = 4.5 rounds to 5, hence 25 levels.
  EXPECT_EQ(glyphLevels(set.font('I'), 'a').size(), 25u);
}

TEST(FontSetTest, RebuildsOnlyOnAChange) {
  FontSet set = sampleSet();
  FontSet::Font const* before = &set.font('J');
  set.setScale(0.5);  // raised to 1.0: unchanged
  EXPECT_EQ(set.scale(), 1.0);
  // An equal address shows that the fonts were left in place. After a real change the old pointer
  // must not be read.
  EXPECT_EQ(&set.font('J'), before);
  set.setScale(2.0);
  FontSet::Font const* scaled = &set.font('J');
  set.setScale(2.0);
  EXPECT_EQ(&set.font('J'), scaled);
  EXPECT_EQ(set.font('J').height, 34);

  // The rune switch without overrides rebuilds to the plain scaled fonts.
  std::vector<uint8_t> plain = set.font('I').pixels;
  set.setVectorRuneFont(true);
  EXPECT_EQ(set.font('I').pixels, plain);
}

// Font units to bitmap pixels: 100 units a pixel on both glyphs.
std::shared_ptr<VectorFont> runeFont() {
  return VectorFont::create(testing::writeTtf({
      {'A', {testing::ttfSquare(0, 0, 800, 1000)}},
      {'B', {testing::ttfSquare(0, 0, 400, 600)}},
  }));
}

TEST(FontSetTest, RuneFontReplacesTheGlyphsItHasInTheFontsItOverrides) {
  auto files = testing::writeSampleFonts();
  // Checkered bitmap glyphs, so that the solid rune squares differ from them.
  std::vector<uint8_t> checkered(80);
  // i / 8 is the row of the 8-pixel-wide glyph; adding it shifts the pattern by one pixel a row,
  // which makes a checkerboard and not stripes.
  for (std::size_t i = 0; i < checkered.size(); ++i) checkered[i] = (i + i / 8) % 2 ? 31 : 0;
  std::vector<uint8_t> small(24, 31);
  auto bitmap = std::move(testing::writeFnt({FntGlyphFixture{'A', 0, 8, 10, checkered},
                                             FntGlyphFixture{'B', 0, 4, 6, small},
                                             FntGlyphFixture{'C', 0, 8, 10, checkered}}))
                    .take();
  // Every font gets the same bitmaps, so a difference between fonts can come only from the
  // overrides.
  for (auto& file : files) file = bitmap;
  FontSet set = sampleSet(files);
  auto rune = runeFont();
  ASSERT_NE(rune, nullptr);
  set.setVectorFont('I', rune);
  set.setVectorFont('S', rune);
  ASSERT_EQ(set.overrides().size(), 2u);
  EXPECT_NEAR(set.overrides()[0].pixelsPerUnit, 0.01, 1e-12);
  EXPECT_EQ(set.font('I').pixels, set.sources()[0].pixels);  // switch off: no change

  set.setVectorRuneFont(true);
  for (auto const& font : set.fonts()) {
    bool overridden = font.id == 'I' || font.id == 'S';
    EXPECT_EQ(glyphLevels(font, 'A') == std::vector<uint8_t>(80, 31), overridden) << font.name;
    EXPECT_EQ(glyphLevels(font, 'C'), checkered) << font.name;  // the rune font lacks 'C'
  }
  // A null font removes the override, and the bitmap glyph returns at once, with the rune switch
  // still on.
  set.setVectorFont('S', nullptr);
  EXPECT_EQ(set.overrides().size(), 1u);
  EXPECT_EQ(glyphLevels(set.font('S'), 'A'), checkered);
}

TEST(FontSetTest, RuneFontThatFitsNoGlyphIsNotRegistered) {
  FontSet set = sampleSet();
  // One glyph gives two samples of one size each: no slope.
  auto rune = VectorFont::create(testing::writeTtf({{'A', {testing::ttfSquare(0, 0, 500, 500)}}}));
  ASSERT_NE(rune, nullptr);
  // The scale needs glyphs of different sizes, as 'A' and 'B' are in runeFont(). Without them the
  // call leaves no override behind.
  set.setVectorFont('I', rune);
  EXPECT_TRUE(set.overrides().empty());
}

}  // namespace
}  // namespace zalvern::game

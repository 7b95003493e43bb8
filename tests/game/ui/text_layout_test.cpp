/*
 * Checks text layout at two levels: drawTextBox, which breaks, aligns and colours a text into
 * runs, and drawGlyphRun, which puts the glyphs of one run into an image. The fixture's
 * TextContext points at its own fonts, image and run list, so a test calls the layout and then
 * reads the runs it appended or the pixels it wrote. Runs pile up in that list until a test clears
 * it. The last test covers textSection, which picks a bracketed part of a text.
 */
#include "game/ui/text_layout.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/fnt_writer.h"
#include "tests/support/font_files.h"

namespace zalvern::game {
namespace {

// Sample glyphs are 8 x 10; in font 'J' a letter advances 9, a space 7, and a
// line is 17 x 120 / 100 = 20 pixels.
FontSet sampleFonts() {
  auto files = testing::writeSampleFonts();
  return std::move(FontSet::fromFiles(files).value());
}

// The part of a TextRun the layout cases compare. The defaults are what a text without style or
// commands gets, white in font 'J', so a case spells out just what differs.
struct RunView {
  int x = 0;
  int y = 0;
  std::string text;
  std::array<int, 3> colour{255, 255, 255};
  int font = 'J';
  bool operator==(RunView const&) const = default;
};

std::ostream& operator<<(std::ostream& out, RunView const& r) {
  return out << "{" << r.x << ", " << r.y << ", \"" << r.text << "\", (" << r.colour[0] << "," << r.colour[1] << ","
             << r.colour[2] << "), " << r.font << "}";
}

class TextLayoutTest : public ::testing::Test {
 protected:
  TextLayoutTest() : fonts(sampleFonts()) {
    image.width = 640;
    image.height = 480;
    image.pixels.assign(640 * 480, 0);
    // The context holds plain pointers into this fixture, so these members must stay in place for
    // as long as a test draws.
    ctx.fonts = &fonts;
    ctx.image = &image;
    ctx.runs = &runs;
  }

  std::vector<RunView> views() const {
    std::vector<RunView> out;
    for (auto const& r : runs) out.push_back({r.x, r.y, r.text, {r.red, r.green, r.blue}, r.font});
    return out;
  }

  FontSet fonts;
  ScreenImage image;
  std::vector<TextRun> runs;
  TextContext ctx;
};

TEST_F(TextLayoutTest, LaysOutBreaksAlignsAndColours) {
  struct Case {
    char const* name;
    std::string text;
    std::array<int, 4> box;
    std::optional<TextStyle> style;
    // The value drawTextBox returns. For the bottom-aligned text it counts from the box top: the
    // line starts at 33 and is 20 high, which gives 53.
    int height;
    std::vector<RunView> runs;
    bool highlight = false;
  };
  TextStyle selected;
  selected.flags = kTextAlternate;
  // Bracketed sections count from 0, so 1 picks the second.
  selected.selected = 1;
  selected.altGreen = 255;
  selected.altFont = 'C';
  TextStyle firstSelected = selected;
  firstSelected.selected = 0;
  // Scroll is subtracted from the box position: 20 - 3 = 17 and 30 - 5 = 25. The colour flag
  // replaces the whole colour, so red alone gives (10, 0, 0).
  TextStyle scrolled;
  scrolled.flags = kTextScroll | kTextColour | kTextFont;
  scrolled.scrollX = 3;
  scrolled.scrollY = 5;
  scrolled.red = 10;
  scrolled.font = 'D';
  TextStyle bottom;
  bottom.flags = kTextBottom | kTextRight;
  // "ab cd" measures 9 + 9 + 7 + 9 + 9 = 43, and a box of exactly 43 still breaks it. Centring
  // "ab", 18 wide, in 100 gives (100 - 18) / 2 = 41, and right alignment gives 100 - 18 = 82. A
  // line feed at the end adds a line to the height but no run. A command cut off by the end of the
  // text makes the height 0, even where a run was already recorded.
  std::vector<Case> cases = {
      {"two words wrap", "ab cd", {0, 0, 30, 100}, {}, 40, {{0, 0, "ab"}, {0, 20, "cd"}}},
      {"an exact fit still wraps", "ab cd", {0, 0, 43, 100}, {}, 40, {{0, 0, "ab"}, {0, 20, "cd"}}},
      {"room for the end", "ab cd", {0, 0, 50, 100}, {}, 20, {{0, 0, "ab cd"}}},
      {"a trailing line feed", "ab\n", {0, 0, 100, 100}, {}, 40, {{0, 0, "ab"}}},
      {"no trailing line feed", "ab", {0, 0, 100, 100}, {}, 20, {{0, 0, "ab"}}},
      {"centred", "{C}ab", {0, 0, 100, 50}, {}, 20, {{41, 0, "ab"}}},
      {"right alignment mid-line", "ab {D}cd", {0, 0, 100, 50}, {}, 20, {{0, 0, "ab "}, {82, 0, "cd"}}},
      {"two words then right alignment", "ab cd {D}ef", {0, 0, 100, 50}, {}, 20,
       {{0, 0, "ab cd "}, {82, 0, "ef"}}},
      {"two colours", "{I255255255}ab {I255000000}cd", {0, 0, 100, 50}, {}, 20,
       {{0, 0, "ab "}, {25, 0, "cd", {255, 0, 0}}}},
      {"a word wider than the box", "ab abcdef", {0, 0, 30, 100}, {}, 40, {{0, 0, "ab"}, {0, 20, "abcdef"}}},
      {"the selected section", "[ab]\n[cd]", {0, 0, 100, 100}, selected, 40,
       {{0, 0, "ab"}, {0, 20, "cd", {0, 255, 0}, 'C'}}},
      {"an unfinished colour command", "ab{I25", {0, 0, 100, 50}, {}, 0, {}},
      {"an open brace that changed the alignment", "ab{C", {0, 0, 100, 50}, {}, 0, {{0, 0, "ab"}}},
      {"a highlight after the break is toggled once", "ab {B}cd", {0, 0, 30, 100}, {}, 40,
       {{0, 0, "ab"}, {0, 20, "cd", {255, 0, 0}}}, true},
      {"a section after the break is counted once", "ab [cd]", {0, 0, 30, 100}, firstSelected, 40,
       {{0, 0, "ab"}, {0, 20, "cd", {0, 255, 0}, 'C'}}},
      {"scroll, colour and font from the style", "ab", {20, 30, 100, 100}, scrolled, 20,
       {{17, 25, "ab", {10, 0, 0}, 'D'}}},
      {"bottom and right", "ab", {0, 0, 100, 50}, bottom, 53, {{82, 33, "ab"}}},
      {"carriage returns are skipped", "a\rb", {0, 0, 100, 50}, {}, 20, {{0, 0, "ab"}}},
      {"raw text", "{C}[a]", {0, 0, 100, 50}, TextStyle{kTextRaw}, 20, {{0, 0, "{C}[a]"}}},
      {"an empty text", "", {0, 0, 100, 50}, {}, 0, {}},
  };
  for (auto const& c : cases) {
    runs.clear();
    // With this set, {B} turns "cd" red while "ab" before it stays white. Toggling again when the
    // word moves to the next line would undo the red.
    ctx.highlight = c.highlight ? 1 : 0;
    TextBox box;
    int height = drawTextBox(box, ctx, c.box[0], c.box[1], c.box[2], c.box[3], c.text, c.style ? &*c.style : nullptr);
    EXPECT_EQ(height, c.height) << c.name;
    EXPECT_EQ(views(), c.runs) << c.name;
  }
}

// The style and the {fD} command both ask for another font, yet at 512 x 384 the run comes out in
// 'L'. The line height is cut from 14.4 to 14.
TEST_F(TextLayoutTest, SmallScreensUseTheSmallFontWhateverTheTextSays) {
  ctx.width = 512;
  ctx.height = 384;
  TextBox box;
  TextStyle style;
  style.flags = kTextFont;
  style.font = 'I';
  EXPECT_EQ(drawTextBox(box, ctx, 0, 0, 200, 100, "{fD}ab", &style), 14);  // 12 x 120 / 100
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].font, 'L');
  EXPECT_EQ(runs[0].text, "ab");
  // SMALL has no letter spacing; its baseline sits 2 pixels higher: 12 - 2.
  EXPECT_EQ(runs[0].right, 16);
  EXPECT_EQ(runs[0].top, 0);
  EXPECT_EQ(runs[0].bottom, 10);
}

TEST_F(TextLayoutTest, MeasuringDrawsAndRecordsNothing) {
  std::string text = "{C}ab cd {I255000000}ef gh ij";
  TextBox box;
  int drawn = drawTextBox(box, ctx, 10, 10, 50, 200, text, nullptr);
  EXPECT_FALSE(runs.empty());
  runs.clear();
  // A marker value in the whole image shows up any write, even one that clears a pixel to 0.
  image.pixels.assign(image.pixels.size(), 0x12345678);
  TextStyle measure;
  measure.flags = kTextMeasure;
  EXPECT_EQ(drawTextBox(box, ctx, 10, 10, 50, 200, text, &measure), drawn);
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0x12345678u), long(image.pixels.size()));
  ctx.fonts = nullptr;
  EXPECT_EQ(drawTextBox(box, ctx, 10, 10, 50, 200, text, nullptr), 0);
}

// A caller that drops its runs step after step hands their texts back: the
// next runs take those strings, last first, with the memory they hold.
TEST_F(TextLayoutTest, RunsTakeTheSpareTextsTheCallerRecycled) {
  // Both strings are too long for the usual small-string buffer, so their text lives on the heap
  // and the data pointer identifies the memory.
  std::vector<std::string> spare{std::string(40, 'x'), std::string(64, 'y')};
  char const* const last = spare.back().data();
  ctx.spareTexts = &spare;
  TextBox box;
  drawTextBox(box, ctx, 10, 10, 600, 200, "{C}a long first run of text {I255000000}and a second", nullptr);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(spare.empty());
  // The 25 characters of the first run fit into the 64 the last spare held, so the buffer is kept.
  // An equal pointer shows that the memory was reused and not just the text copied.
  EXPECT_EQ(runs[0].text.data(), last);
  EXPECT_EQ(runs[0].text, "a long first run of text ");
  EXPECT_EQ(runs[1].text, "and a second");
  drawTextBox(box, ctx, 10, 10, 600, 200, "a third", nullptr);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[2].text, "a third") << "without spares the text is its own";
}

TEST_F(TextLayoutTest, RunsClearTheirAreaAndWriteTheirGlyphs) {
  image.pixels.assign(image.pixels.size(), 0xABCDEFu);
  TextBox box;
  TextStyle style;
  style.flags = kTextColour;
  style.red = 255;
  // "a b" spans 9 + 7 + 8 = 24 columns: the last glyph counts its own 8, without the letter
  // spacing after it.
  drawTextBox(box, ctx, 100, 50, 300, 200, "a b", &style);
  ASSERT_EQ(runs.size(), 1u);
  TextRun const& run = runs[0];
  EXPECT_TRUE(run.visible);
  EXPECT_EQ(run.layer, 11);
  // Baseline at 50 + 17: the glyphs span rows 57 to 66, columns 100 to 124.
  EXPECT_EQ(run.left, 100);
  EXPECT_EQ(run.right, 124);
  EXPECT_EQ(run.top, 57);
  EXPECT_EQ(run.bottom, 67);
  auto pixel = [&](int x, int y) { return image.pixels[std::size_t(y) * 640 + std::size_t(x)]; };
  EXPECT_EQ(pixel(100, 57), 0xFF0000FFu);  // opaque red, red in the low byte
  EXPECT_EQ(pixel(110, 60), 0u);           // the space between the glyphs is cleared
  EXPECT_EQ(pixel(116, 66), 0xFF0000FFu);
  EXPECT_EQ(pixel(124, 60), 0xABCDEFu);    // outside the run
  EXPECT_EQ(pixel(100, 56), 0xABCDEFu);
}

TEST(GlyphRunTest, ClipsToTheWindowAndRampsTheLevels) {
  auto files = testing::writeSampleFonts();
  // Gives font 'J' a single glyph, 5 x 2, whose first row steps through levels 0, 1, 15, 31 and
  // 40, so the whole ramp and its upper limit show in one row.
  files[7] = std::move(testing::writeFnt({testing::FntGlyphFixture{'a', 0, 5, 2, {0, 1, 15, 31, 40, 31, 31, 31, 31, 31}}}))
                 .take();
  FontSet fonts = std::move(FontSet::fromFiles(files).value());
  ScreenImage image{640, 480, std::vector<uint32_t>(640 * 480, 7)};
  TextContext ctx;
  ctx.fonts = &fonts;
  auto pixel = [&](int x, int y) { return image.pixels[std::size_t(y) * 640 + std::size_t(x)]; };

  // Line top 0: baseline 17, the glyph covers rows 15 and 16.
  RunResult whole = drawGlyphRun(fonts, ctx, &image, 10, 0, "aa", 255, 62, 0, 'J', std::nullopt);
  EXPECT_TRUE(whole.visible);
  // A glyph is 5 wide and advances 6, so the pen goes 10, 16, 22 while the area ends with the
  // second glyph at 21.
  EXPECT_EQ(whole.penX, 22);
  EXPECT_EQ((std::array<int, 4>{whole.left, whole.top, whole.right, whole.bottom}), (std::array<int, 4>{10, 15, 21, 17}));
  EXPECT_EQ(pixel(10, 15), 0u);
  EXPECT_EQ(pixel(11, 15), 0xFF000000u | (62u * 1 / 31) << 8 | 255u * 1 / 31);
  // A channel is its colour times the level over 31, in whole numbers: 62 x 15 / 31 = 30 for green
  // and 255 x 15 / 31 = 123 for red.
  EXPECT_EQ(pixel(12, 15), 0xFF000000u | (62u * 15 / 31) << 8 | 255u * 15 / 31);
  EXPECT_EQ(pixel(13, 15), 0xFF003EFFu);
  EXPECT_EQ(pixel(14, 15), 0xFF003EFFu);  // a level above 31 counts as 31
  EXPECT_EQ(pixel(15, 15), 0u);            // between the glyphs: cleared

  // A clip window cuts the area; without slack the row below is outside.
  RunResult clipped = drawGlyphRun(fonts, ctx, &image, 100, 0, "a", 255, 255, 255, 'J', ClipRect{102, 0, 200, 16});
  EXPECT_TRUE(clipped.visible);
  EXPECT_EQ((std::array<int, 4>{clipped.left, clipped.top, clipped.right, clipped.bottom}),
            (std::array<int, 4>{102, 15, 105, 16}));
  EXPECT_EQ(pixel(101, 15), 7u);
  EXPECT_FALSE(drawGlyphRun(fonts, ctx, &image, 100, 0, "a", 255, 255, 255, 'J', ClipRect{0, 0, 200, 14}).visible);
  // Slack moves the bottom of the same window from 14 to 16, so row 15 is now drawn and row 16 is
  // not.
  ctx.clipSlack = true;
  RunResult slack = drawGlyphRun(fonts, ctx, &image, 100, 0, "a", 255, 255, 255, 'J', ClipRect{0, 0, 200, 14});
  EXPECT_TRUE(slack.visible);
  EXPECT_EQ(slack.top, 15);
  EXPECT_EQ(slack.bottom, 16);
  EXPECT_EQ(pixel(104, 15), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(104, 16), 7u);  // outside the window: untouched

  // Wholly outside the window or the screen: the pen does not move.
  RunResult outside = drawGlyphRun(fonts, ctx, &image, 100, 0, "a", 255, 255, 255, 'J', ClipRect{700, 0, 800, 50});
  EXPECT_FALSE(outside.visible);
  EXPECT_EQ(outside.penX, 100);
  // The explicit length keeps the 'a' behind the zero byte in the text, where a plain literal
  // would end before it. The pen still stays at 5.
  EXPECT_EQ(drawGlyphRun(fonts, ctx, &image, 5, 0, std::string_view("\0a", 2), 1, 1, 1, 'J', std::nullopt).penX, 5);
  // Without an image the area is still measured.
  RunResult blind = drawGlyphRun(fonts, ctx, nullptr, 10, 0, "a", 1, 1, 1, 'J', std::nullopt);
  EXPECT_TRUE(blind.visible);
  EXPECT_EQ(blind.penX, 16);
}

TEST(TextSectionTest, PicksBracketedSections) {
  struct Case {
    int n;
    char const* text;
    std::string result;
  };
  // Text outside the brackets is skipped. A section ends at the first closing bracket, so the
  // nested one is cut to "ab[c" and marked as an error. A text without the wanted section comes
  // back behind the marker, whole or in part.
  for (Case c : {Case{0, "[ab][cd]", "ab"}, Case{1, "[ab][cd]", "cd"}, Case{2, "[ab][cd]", "{TEXT ERROR!}[ab]"},
                 Case{0, "[ab[c]d]", "{TEXT ERROR!}ab[c"}, Case{0, "plain", "{TEXT ERROR!}plain"},
                 Case{1, "x[ab]y[cd]z", "cd"}, Case{0, nullptr, "{TEXT ERROR !}"}}) {
    // Streaming a null char pointer is undefined, so the message names it instead.
    EXPECT_EQ(textSection(c.n, c.text), c.result) << c.n << " " << (c.text ? c.text : "null");
  }
}

}  // namespace
}  // namespace zalvern::game

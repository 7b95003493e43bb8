/*
 * Tests the text laid over the game: timed screen messages, the game timer box and the dialogue
 * menu. Text drawing appends TextRun records to a vector reached through the context, while frames
 * and arrows go to a separate draw list, so positions, fonts and colours can be compared without
 * rendering. Times are passed in as plain numbers, which lets a test jump to the exact moment of
 * an expiry or a pulse.
 */
#include "game/ui/screen_message.h"

#include <gtest/gtest.h>

#include "game/ui/text_menu.h"
#include "tests/support/font_files.h"

namespace zalvern::game {
namespace {

// The context points at the fonts and runs of this same fixture. Runs pile up over a test, so a
// test must clear them or count them as a running total.
class OverlayTextTest : public ::testing::Test {
 protected:
  OverlayTextTest() : fonts(std::move(FontSet::fromFiles(testing::writeSampleFonts()).value())) {
    ctx.fonts = &fonts;
    ctx.runs = &runs;
  }

  FontSet fonts;
  std::vector<TextRun> runs;
  TextContext ctx;
};

TEST_F(OverlayTextTest, MessageDurationGrowsWithItsLength) {
  struct Case {
    std::size_t length;
    int expiry;
  };
  // The expiries fit 80 ms per character with a minimum of 2000, added to the start at 1000. 25
  // characters just reach the minimum (25 x 80 = 2000), and 30 give 1000 + 2400 = 3400.
  for (Case c : {Case{0, 3000}, Case{24, 3000}, Case{25, 3000}, Case{30, 3400}}) {
    ScreenMessage message;
    message.show(std::string(c.length, 'a'), 1000, ctx);
    EXPECT_EQ(message.expiry, c.expiry) << c.length;
    EXPECT_EQ(message.visible, 1);
  }
  EXPECT_TRUE(runs.empty());  // showing only measures
}

TEST_F(OverlayTextTest, LongMessageWrapsUpwardAboveTheBottomMargin) {
  ScreenMessage message;
  // VOIXOFF: a line is 23 x 120 / 100 = 27 pixels.
  EXPECT_EQ(message.show("ab", 0, ctx), 27);
  // The bottom edge stays at 480 - 16 = 464 and the top moves up with the height, so one line
  // starts at 437.
  EXPECT_EQ(message.top, 480 - 27 - 16);
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "word ";
  int height = message.show(longText, 0, ctx);
  ASSERT_GT(height, 27);
  EXPECT_EQ(height % 27, 0);
  EXPECT_EQ(message.top + height, 480 - 16);
  EXPECT_TRUE(message.draw(10, false, ctx, true));
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.front().y, message.top);
  // The last line starts one line height above the fixed bottom edge.
  EXPECT_EQ(runs.back().y, message.top + height - 27);
  EXPECT_EQ(runs.front().x, 16);
  EXPECT_EQ(runs.front().font, 'V');
}

TEST_F(OverlayTextTest, MessageExpiresOnlyInStepsThatAreNotSuppressed) {
  ScreenMessage message;
  message.show("hello", 0, ctx);
  // A suppressed step neither draws nor expires the message, even at 5000, well past its expiry at
  // 2000.
  EXPECT_FALSE(message.draw(5000, true, ctx, true));
  EXPECT_EQ(message.visible, 1);
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(message.draw(1999, false, ctx, true));
  EXPECT_EQ(message.visible, 1);
  EXPECT_TRUE(message.draw(2000, false, ctx, true));  // drawn once more as it expires
  EXPECT_EQ(message.visible, 0);
  EXPECT_FALSE(message.draw(2001, false, ctx, true));
  EXPECT_EQ(runs.size(), 2u);

  message.show("hello", 0, ctx);
  // With the last argument false nothing is drawn and the result is false, but the time still
  // counts: the message ends at 2000 as before.
  EXPECT_FALSE(message.draw(100, false, ctx, false));
  EXPECT_EQ(message.visible, 1);
  EXPECT_FALSE(message.draw(2000, false, ctx, false));
  EXPECT_EQ(message.visible, 0);
  EXPECT_EQ(runs.size(), 2u);
}

TEST_F(OverlayTextTest, TimerBoxGrowsWithTheFontScale) {
  fonts.setScale(1.5);
  // COMPUTER at 1.5: lines of 21 x 120 / 100 = 25; glyphs 12 x 15. The
  // second line's glyphs end at row 45 + 21 = 66, cut by the box at 65.
  drawGameTimerText("a\nb", ctx);
  ASSERT_EQ(runs.size(), 2u);
  // A single 12-pixel glyph is centred on the 640-pixel width, at 314. The second line follows one
  // line height lower, at 20 + 25 = 45.
  EXPECT_EQ(runs[0].x, (640 - 12) / 2);
  EXPECT_EQ(runs[0].y, 20);
  EXPECT_EQ(runs[1].y, 45);
  EXPECT_EQ(runs[1].bottom, 65);
  EXPECT_EQ(runs[0].font, 'C');
}

struct MenuCommands {
  std::vector<std::pair<int, render::Ui2dQuad>> quads;
  std::vector<std::pair<int, render::Ui2dTriangle>> triangles;
};

MenuCommands commandsOf(render::Ui2dList const& list) {
  MenuCommands out;
  for (auto const& command : list.commands()) {
    if (auto const* quad = std::get_if<render::Ui2dQuad>(&command.payload)) out.quads.push_back({command.layer, *quad});
    if (auto const* tri = std::get_if<render::Ui2dTriangle>(&command.payload)) {
      out.triangles.push_back({command.layer, *tri});
    }
  }
  return out;
}

TEST_F(OverlayTextTest, DialogueMenuFramesEntriesAndArrows) {
  struct Case {
    char const* name;
    uint32_t frameStyle;
    TextMenu::Options options;
    int firstY;
    uint32_t frameColour;
    uint32_t frameFlags;
  };
  // A style with its top bit set moves the first entry from 100 up to 68, and grey moves it to 96.
  // The first option decides whether grey keeps its colour and flag 2, the second whether the
  // choices frame gets flag 4. Neither changes the position.
  for (Case c : {Case{"plain", 0x102030, {1, 1, 1}, 100, 0x102030, 0},
                 Case{"grey", 0x808080, {1, 1, 1}, 96, 0x808080, 2},
                 Case{"grey not kept", 0x808080, {0, 1, 1}, 96, 0, 0},
                 Case{"choices", 0x80002040, {1, 1, 1}, 68, 0x80002040, 4},
                 Case{"choices without flag 4", 0x80002040, {1, 0, 1}, 68, 0x80002040, 0}}) {
    runs.clear();
    DialogueTextMenu menu;
    menu.frameStyle = c.frameStyle;
    menu.menuLines = {{0, 0xFF8000, "ab", 32, 0, 200, 60}, {0, 0x0000FF, "", 32, 0, 200, 60},
                      {0, 0x00FF00, "cd", 32, 5, 200, 60}};
    render::Ui2dList list;
    TextMenu::draw(menu, 10, 100, 0, 400, 3, 999, ctx, list, c.options);
    MenuCommands commands = commandsOf(list);
    ASSERT_EQ(commands.quads.size(), 1u) << c.name;
    auto const& [layer, frame] = commands.quads[0];
    EXPECT_EQ(layer, 10) << c.name;
    EXPECT_EQ(frame.flags, c.frameFlags) << c.name;
    EXPECT_EQ(frame.points[0].x, 18);
    // The frame's top edge follows the first entry, 8 pixels above it, while its sides and bottom
    // keep 18 pixels from the screen edges.
    EXPECT_EQ(frame.points[0].y, c.firstY - 8) << c.name;
    EXPECT_EQ(frame.points[2].x, 640 - 18);
    EXPECT_EQ(frame.points[2].y, 480 - 18);
    EXPECT_EQ(frame.points[1].colour, c.frameColour) << c.name;
    // The empty entry adds nothing: the third starts one line (20) lower, plus its own 5.
    ASSERT_EQ(runs.size(), 2u) << c.name;
    // The entry's own 32 is added to the 10 passed to draw.
    EXPECT_EQ(runs[0].x, 42);
    EXPECT_EQ(runs[0].y, c.firstY) << c.name;
    EXPECT_EQ((std::array<int, 3>{runs[0].red, runs[0].green, runs[0].blue}), (std::array<int, 3>{255, 128, 0}));
    EXPECT_EQ(runs[0].font, 'D');
    EXPECT_EQ(runs[1].y, c.firstY + 20 + 5) << c.name;
    ASSERT_EQ(commands.triangles.size(), 2u);
    // The upper arrow points up: its tip is level with the first entry and its base 7 pixels
    // lower.
    EXPECT_EQ(commands.triangles[0].second.points[0].y, c.firstY + 7) << c.name;
    EXPECT_EQ(commands.triangles[0].second.points[2].y, c.firstY) << c.name;
  }
}

TEST_F(OverlayTextTest, DialogueMenuArrowsPulseOnceASecond) {
  DialogueTextMenu menu;  // no entries: frame and arrows still drawn
  struct Case {
    unsigned arrows;
    unsigned timeMs;
    std::size_t count;
    uint32_t colour;
  };
  // The arrows value is a bit mask: 1 is the upper arrow, 2 the lower, 3 both. The top colour byte
  // climbs through each second and starts again: 0xFF at 999, 0 at 1000 and about half, 0x7F, at
  // 1500.
  for (Case c : {Case{1, 999, 1, 0xFFFF0000}, Case{2, 1000, 1, 0x00FF0000}, Case{3, 1500, 2, 0x7FFF0000},
                 Case{0, 0, 0, 0}}) {
    render::Ui2dList list;
    TextMenu::draw(menu, 0, 100, 0, 400, c.arrows, c.timeMs, ctx, list);
    MenuCommands commands = commandsOf(list);
    EXPECT_EQ(commands.quads.size(), 1u);
    ASSERT_EQ(commands.triangles.size(), c.count) << c.arrows;
    for (auto const& [layer, triangle] : commands.triangles) {
      EXPECT_EQ(layer, 11);
      EXPECT_EQ(triangle.flags, 4u);
      EXPECT_EQ(triangle.points[0].colour, c.colour) << c.timeMs;
      EXPECT_EQ(triangle.points[0].x, 640 - 32);
      EXPECT_EQ(triangle.points[1].x, 640 - 25);
      EXPECT_EQ(triangle.points[2].x, 640 - 29);
    }
    // The lower arrow is the mirror image: its tip rests on the 400 passed to draw and its base is
    // 7 pixels above.
    if (c.arrows == 2) {
      EXPECT_EQ(commands.triangles[0].second.points[0].y, 393);
      EXPECT_EQ(commands.triangles[0].second.points[2].y, 400);
    }
  }
}

}  // namespace
}  // namespace zalvern::game

// Text in a running session over the synthetic game: the text context with
// the game's fonts and its scale, the text banks, the text image that the
// step's overlay texts are drawn into and its panels, the dialogue's text
// hooks and the screens that bring the world back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/font_files.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/ttf_writer.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

struct SessionTextTest : testing::SessionFixture {
  void removeFonts() {
    for (std::string_view name : testing::kSampleFontNames) {
      ASSERT_TRUE(std::filesystem::remove(folder.path() / "FONTS" / (std::string(name) + ".FNT")));
    }
  }
  void restoreFonts() {
    auto const fonts = testing::writeSampleFonts();
    for (std::size_t i = 0; i < fonts.size(); ++i) {
      folder.write("FONTS/" + std::string(testing::kSampleFontNames[i]) + ".FNT", fonts[i]);
    }
  }
  // The pixels of the text image that are not zero.
  std::size_t written() const {
    auto const& pixels = session->textCoverage.pixels;
    return static_cast<std::size_t>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; }));
  }
};

TEST_F(SessionTextTest, TheContextScalesTheFontsToTheStoredSize) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  struct Case {
    char const* name;
    uint16_t width, height;
    bool fontScaling, widescreen;
    int contextWidth, contextHeight;
    double scale;
  };
  Case const cases[] = {
      {"scaled, 1280 x 960", 1280, 960, true, false, 1280, 960, 2.0},
      {"scaled, 800 x 600", 800, 600, true, false, 800, 600, 1.25},
      {"not scaled", 1280, 960, false, false, 1280, 960, 1.0},
      {"wide, the 4:3 band", 1280, 720, false, true, 960, 720, 1.0},
      {"unset", 0, 0, true, true, 640, 480, 1.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    s.options.screenWidth = c.width;
    s.options.screenHeight = c.height;
    s.engineSettings.fontScaling = c.fontScaling;
    s.engineSettings.widescreen = c.widescreen;
    TextContext const& context = s.textContext(nullptr);
    ASSERT_NE(context.fonts, nullptr);
    EXPECT_EQ(context.width, c.contextWidth);
    EXPECT_EQ(context.height, c.contextHeight);
    EXPECT_DOUBLE_EQ(s.fonts.set.scale(), c.scale);
    EXPECT_EQ(s.textAreaSize(), std::make_pair(c.contextWidth, c.contextHeight));
  }
}

TEST_F(SessionTextTest, TheImageIsHandedOnlyToPanelWritersWhileTheHudIsOn) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  std::vector<TextRun> panels;
  EXPECT_EQ(s.textContext(&panels).image, nullptr);
  s.setHudEnabled(true);
  EXPECT_EQ(s.textContext(&panels).image, &s.textCoverage);
  EXPECT_EQ(s.textContext(&panels).runs, &panels);
  EXPECT_EQ(s.textContext(nullptr).image, nullptr);
  EXPECT_FALSE(s.textContext(nullptr).clipSlack);
  s.options.rendererChoice2 = 1;
  EXPECT_TRUE(s.textContext(nullptr).clipSlack);
  s.engineSettings.vectorRuneFont = true;
  s.textContext(nullptr);
  EXPECT_TRUE(s.fonts.set.vectorRuneFont());
}

TEST_F(SessionTextTest, MissingFontsAreTriedOnceAStepAndTheRuneFontIsOptional) {
  removeFonts();
  ASSERT_TRUE(make());
  GameSession& s = *session;
  EXPECT_EQ(s.textContext(nullptr).fonts, nullptr);
  EXPECT_EQ(s.drawDialogueText(0, 0, 200, 100, "Hello"), 0);
  restoreFonts();
  EXPECT_EQ(s.textContext(nullptr).fonts, nullptr) << "not again in the same step";
  s.step(1.0f);
  ASSERT_NE(s.textContext(nullptr).fonts, nullptr);
  // The synthetic game has no rune font: the bitmap fonts stand alone.
  EXPECT_TRUE(s.fonts.set.overrides().empty());
  EXPECT_GT(s.drawDialogueText(0, 0, 200, 100, "Hello"), 0);
  EXPECT_EQ(s.dialogues.drawDialogueText(0, 0, 200, 100, "Hello"), s.drawDialogueText(0, 0, 200, 100, "Hello"));
  EXPECT_EQ(s.dialogues.textAreaSize(), s.textAreaSize());
  // The missing font was said, once, by its file; nothing else went wrong.
  EXPECT_EQ(s.engineErrors(), std::vector<std::string>{"Game files: not found: FONTS/MENUINTR.FNT"});
}

TEST_F(SessionTextTest, TheRuneFontReplacesItsTwoFontsWithOneObject) {
  folder.write("FONTS/ZALVERN.TTF", testing::writeTtf({{'A', {testing::ttfSquare(0, 0, 500, 500)}},
                                                       {'B', {testing::ttfSquare(0, 0, 300, 600)}}}));
  ASSERT_TRUE(make());
  GameSession& s = *session;
  ASSERT_NE(s.textContext(nullptr).fonts, nullptr);
  auto const& overrides = s.fonts.set.overrides();
  ASSERT_EQ(overrides.size(), 2u);
  EXPECT_EQ(overrides[0].fontId, 73);
  EXPECT_EQ(overrides[1].fontId, 83);
  EXPECT_NE(overrides[0].font, nullptr);
  EXPECT_EQ(overrides[0].font, overrides[1].font);
}

TEST_F(SessionTextTest, TextBanksAreReadOnceAName) {
  folder.write("IAM/ITEMS", std::vector<uint8_t>{'o', 'n', 'e', 0, 't', 'w', 'o', 0});
  ASSERT_TRUE(make());
  GameSession& s = *session;
  ui::TextBank const* bank = s.textBank("ITEMS");
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->entry(1), "two");
  ASSERT_TRUE(std::filesystem::remove(folder.path() / "IAM" / "ITEMS"));
  EXPECT_EQ(s.textBank("ITEMS"), bank);
  EXPECT_EQ(s.textBank("ITEMS")->entry(0), "one");
  ui::TextBank const* missing = s.textBank("NONE");
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->empty());
  folder.write("IAM/NONE", std::vector<uint8_t>{'x', 0});
  EXPECT_TRUE(s.textBank("NONE")->empty());
}

// The message line of a step is drawn into the text image as panels; the
// next step clears what they wrote, and only that.
TEST_F(SessionTextTest, TheMessageLineGoesIntoTheTextImageUntilTheNextStep) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.setHudEnabled(true);
  // The entry script's tag message goes away first.
  s.step(1.0f);
  s.clearMessageLine();
  s.step(1.0f);
  auto const [width, height] = s.textAreaSize();
  ASSERT_EQ(s.textCoverage.width, width);
  ASSERT_EQ(s.textCoverage.height, height);
  EXPECT_EQ(written(), 0u);
  s.textCoverageChanged = false;

  s.screenMessage.show("Hello, world", static_cast<int>(s.worldTimeMs()), s.textContext(nullptr));
  s.step(1.0f);
  ASSERT_FALSE(s.hudPanelEntries.empty());
  EXPECT_TRUE(std::all_of(s.hudPanelEntries.begin(), s.hudPanelEntries.end(),
                          [](TextRun const& run) { return run.visible; }));
  EXPECT_GT(written(), 0u);
  EXPECT_TRUE(s.textCoverageChanged);
  // Outside every panel: the clearing leaves it alone.
  s.textCoverage.pixels[0] = 0x12345678;

  s.clearMessageLine();
  s.step(1.0f);
  EXPECT_TRUE(s.hudPanelEntries.empty());
  EXPECT_EQ(written(), 1u);
  EXPECT_EQ(s.textCoverage.pixels[0], 0x12345678u);
}

TEST_F(SessionTextTest, TheGameTimerWritesAPanel) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.setHudEnabled(true);
  s.step(1.0f);
  s.loopHost->showTimerText("01:30");
  EXPECT_FALSE(s.hudPanelEntries.empty());
  EXPECT_GT(written(), 0u);
}

// A script's game timer shown on the HUD, as the step's panels hold it:
// the panel texts that read like the timer (minutes, seconds, hundredths).
std::vector<std::string> timerTexts(GameSession const& s) {
  std::vector<std::string> out;
  for (TextRun const& run : s.hudPanelEntries) {
    if (std::count(run.text.begin(), run.text.end(), ':') == 2) out.push_back(run.text);
  }
  return out;
}

// A countdown shown on the HUD counts the player's time down to nothing and
// stays at nothing once it has run out, whatever the in-game clock's jumps
// (166 units every five ticks) overshoot by in its last step; a timer that
// counts up shows its limit once it has run out.
TEST_F(SessionTextTest, AShownGameTimerStopsAtTheEndOfItsRange) {
  using vm::TagOpcode;
  struct Case {
    int16_t flags;
    std::string end;
  };
  constexpr int16_t kSeconds = 2;
  for (Case const& c : {Case{0x0C, " 0:00:00"}, Case{0x08, " 0:02:00"}}) {
    SCOPED_TRACE(c.flags);
    testing::SessionWorld world;
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    s.setHudEnabled(true);
    world.step();
    testing::TagAssembler script;
    script.op(TagOpcode::ResetTagGameTimer).op(TagOpcode::SetTagTimerLimitSeconds).v(kSeconds);
    script.op(TagOpcode::SetTagGameTimerFlags).v(c.flags).op(TagOpcode::ReactivateTagGameTimer);
    world.runScript(script);
    world.step();
    auto const expired = [&s] { return (s.world.timer().flags() & GameTimer::kExpired) != 0; };
    ASSERT_EQ(s.world.timer().flags(), c.flags) << "the script's timer runs";
    std::vector<std::string> shown = timerTexts(s);
    ASSERT_TRUE(world.stepUntil(
        [&] {
          for (std::string const& text : timerTexts(s)) shown.push_back(text);
          return expired();
        },
        kSeconds * 30 + 30));
    // The steps after: the script leaves the timer shown.
    for (int i = 0; i < 10; ++i) {
      world.step();
      for (std::string const& text : timerTexts(s)) shown.push_back(text);
    }
    ASSERT_FALSE(shown.empty());
    for (std::string const& text : shown) EXPECT_EQ(text.find('-'), std::string::npos) << text;
    EXPECT_EQ(shown.back(), c.end);
    if (c.flags == 0x0C) EXPECT_EQ(shown.front(), " 0:02:00") << "it starts from its whole time";
  }
}

TEST_F(SessionTextTest, AnOpenShootScreenPageBringsTheWorldBack) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.step(1.0f);
  s.characters.globals.worldShown = 0;
  s.step(1.0f);
  EXPECT_EQ(s.characters.globals.worldShown, 0);
  ASSERT_TRUE(s.screens.open(34, -1, -1));
  for (int i = 0; i < 5 && s.characters.globals.worldShown == 0; ++i) s.step(1.0f);
  EXPECT_EQ(s.characters.globals.worldShown, 1);
}

}  // namespace
}  // namespace zalvern::game

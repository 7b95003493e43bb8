// The pause menu over other screens, played through the program on the
// synthetic game and checked in the screenshot by region: over the shooting
// sequence's screen the world stays under the menu's dimming, and over a
// terminal the menu's entries stand in a place of their own, away from the
// terminal's keys, and take their keys while the terminal's own still wait.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/app/screenshot_pixels.h"
#include "tests/support/game_run.h"
#include "tests/support/input_script.h"

namespace zalvern::screens_over_screens {
namespace {

using testing::GameRun;
using testing::InputScript;
using testing::SyntheticGame;

// The pause menu's entries: the chosen one in the entries' colour, the
// others at half of it.
constexpr uint32_t kChosenEntry = 0xE6D2A0;
constexpr uint32_t kOtherEntry = 0x736950;
// The player presses the menu key once the saved game is loaded.
constexpr uint32_t kPauseFrame = 10;
constexpr uint32_t kPausedFrames = 100;

// The share of the region's pixels that are wholly black.
double blackShare(ScreenshotPixels const& picture, PictureRegion const& r) {
  std::size_t black = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) black += picture.at(x, y) == 0 ? 1 : 0;
  }
  return static_cast<double>(black) / static_cast<double>((r.x1 - r.x0) * (r.y1 - r.y0));
}

// The variant's saved game played with the menu key pressed once; the
// screenshot of the paused game.
ScreenshotPixels pausedPicture(GameRun const& game, std::string const& name) {
  InputScript input;
  input.menuKey(kPauseFrame);
  std::string const shot = game.path(name);
  testing::ProgramRun const run = game.playSlot(0, input, kPausedFrames, {"--screenshot", shot});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(testing::printed(run, "game suspended (pause)")) << run.output;
  EXPECT_TRUE(testing::engineProblems(run).empty()) << run.output;
  return ScreenshotPixels(shot);
}

// The floor of area 0 right of the player, in the shooting mode's view.
constexpr PictureRegion kFloorBesidePlayer{700, 520, 1260, 700};

TEST(ScreensOverScreensProgramTest, PausingTheShootingSequenceKeepsTheWorldUnderTheMenu) {
  GameRun const game{{.startMenu = true, .savedGame = true, .shooting = true}};
  ScreenshotPixels const picture = pausedPicture(game, "paused.bmp");
  ASSERT_EQ(picture.width, 1280);
  EXPECT_LT(blackShare(picture, kFloorBesidePlayer), 0.05) << "the dimmed floor, not a black frame";
}

// The terminal's keys down the left of the frame; the pause menu in the
// middle.
constexpr PictureRegion kTerminalKeys{60, 80, 380, 620};
constexpr PictureRegion kPauseEntries{400, 240, 900, 400};

TEST(ScreensOverScreensProgramTest, ThePauseMenuOverATerminalStandsApartFromItsKeys) {
  GameRun const game{{.startMenu = true, .savedGame = true, .terminal = true}};
  ScreenshotPixels const picture = pausedPicture(game, "paused.bmp");
  ASSERT_EQ(picture.width, 1280);
  EXPECT_GT(colourShare(picture, kPauseEntries, {kChosenEntry}), 0.02) << "the pause menu's resume";
  EXPECT_LT(colourShare(picture, kTerminalKeys, {kChosenEntry, kOtherEntry}), 0.001)
      << "no entry of the pause menu among the terminal's keys";
}

// The screens' input bits.
constexpr uint32_t kUp = 0x4;
constexpr uint32_t kDown = 0x8;
constexpr uint32_t kValidate = 0x10;

// The menu key at once over the terminal, whose keys wait 7 s after it
// opens: the pause menu takes its own at once. Down goes to the confirm
// entry, Up back to resume, and Return there resumes the game in the frame
// it is pressed; the terminal is left up, the menu gone.
TEST(ScreensOverScreensProgramTest, ThePauseMenuOverATerminalResumesByItsKeys) {
  GameRun const game{{.startMenu = true, .savedGame = true, .terminal = true}};
  constexpr uint32_t kKeysApart = 10;
  InputScript input;
  input.menuKey(kPauseFrame);
  input.press(kDown, kPauseFrame + kKeysApart);
  input.press(kUp, kPauseFrame + 2 * kKeysApart);
  input.press(kValidate, kPauseFrame + 3 * kKeysApart);
  std::string const shot = game.path("resumed.bmp");
  testing::ProgramRun const run = game.playSlot(0, input, kPausedFrames + 3 * kKeysApart, {"--screenshot", shot});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(testing::engineProblems(run).empty()) << run.output;
  std::optional<uint32_t> const paused = testing::loggedFrame(run, "game suspended (pause)");
  std::optional<uint32_t> const resumed = testing::loggedFrame(run, "game resumed");
  ASSERT_TRUE(paused.has_value()) << run.output;
  ASSERT_TRUE(resumed.has_value()) << "the pause menu took its keys\n" << run.output;
  EXPECT_EQ(*resumed - *paused, 3 * kKeysApart) << "resumed by Return, the frame it was pressed";
  EXPECT_EQ(testing::timesPrinted(run, "game suspended (pause)"), 1u) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  EXPECT_LT(colourShare(picture, kPauseEntries, {kChosenEntry}), 0.001) << "no resume entry: the pause menu is gone";
  EXPECT_GT(colourShare(picture, {0, 0, 1280, 720}, {SyntheticGame::kTerminalColour}), 0.5) << "the terminal is up";
}

}  // namespace
}  // namespace zalvern::screens_over_screens

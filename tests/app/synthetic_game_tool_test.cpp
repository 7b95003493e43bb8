// The folder that `make_synthetic_game --whole` writes, for a player to play
// the whole synthetic game: it holds the intro movies and a save file, and
// the program started on it loads the saved game into the game's first area,
// whose script opens its terminal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/screenshot_pixels.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/game_run.h"
#include "tests/support/program_runner.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern::synthetic_game_tool {
namespace {

using testing::SyntheticGame;

std::filesystem::path syntheticGameToolPath() { return testing::programPath().parent_path() / "tests" / "make_synthetic_game"; }

TEST(SyntheticGameToolTest, TheWholeGameFolderStartsIntoTheFirstArea) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  testing::TempFolder home;
  testing::TempFolder temporary;
  std::filesystem::path const folder = home.path() / "game";
  std::string const command = "'" + syntheticGameToolPath().string() + "' --whole '" + folder.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (char const* file : {"FLIS/KORVA.mpg", "FLIS/BRENTIX.mpg", "FLIS/GAME.mpg", "IMAGES/zalvern.BMP", "IAM/GAMES",
                           "IAM/START"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / file)) << file;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "long.mpg")) << "only the game's files";

  std::string const shot = (home.path() / "first.bmp").string();
  testing::ProgramRun const run =
      testing::runProgram({"--game-dir", folder.string(), "--slot", "0", "--run-frames", "200", "--screenshot", shot},
                          home.path(), testing::programRunEnvironment(temporary));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(testing::printed(run, "Game: area 0 loaded")) << run.output;
  EXPECT_TRUE(testing::engineProblems(run).empty()) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  EXPECT_GT(colourShare(picture, {0, 0, 1280, 720}, {SyntheticGame::kTerminalColour}), 0.3) << "the terminal";
}

}  // namespace
}  // namespace zalvern::synthetic_game_tool

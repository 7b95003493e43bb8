// Unattended runs of the program on the synthetic game: the status lines of a
// long run, the screenshot of its area and the benchmark's table and CSV.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/app/screenshot_pixels.h"
#include "tests/support/program_runner.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

struct BatchGame {
  explicit BatchGame(testing::SyntheticGameVariant const& variant = {}) {
    testing::writeSyntheticGame(game, variant);
    game.writeInstallationMarkers();
  }
  testing::ProgramRun run(std::vector<std::string> args, std::string const& ini = "") const {
    if (!ini.empty()) home.write("data/Zalvern/new-zalvern/engine.ini", ini);
    args.insert(args.begin(), {"--game-dir", game.path().string(), "--nofmv"});
    return testing::runProgram(args, home.path(), {"SDL_AUDIO_DRIVER=dummy"});
  }
  testing::TempFolder home;
  testing::TempGameFolder game;
};

size_t occurrencesOf(std::string const& text, std::string const& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(BatchFramesTest, LongRunLogsItsStatusEveryHundredSteps) {
  BatchGame batch;
  std::string const shot = (batch.home.path() / "status.bmp").string();
  auto const run = batch.run({"--run-frames", "250", "--screenshot", shot});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(occurrencesOf(run.output, "Game view: frame 100: start menu "), 1u) << run.output;
  EXPECT_EQ(occurrencesOf(run.output, "Game view: frame 200: start menu "), 1u) << run.output;
  EXPECT_EQ(occurrencesOf(run.output, ": start menu "), 2u) << run.output;
}

TEST(BatchFramesTest, BenchmarkPrintsItsTableAndWritesTheCsv) {
  BatchGame batch;
  std::string const csv = (batch.home.path() / "bench.csv").string();
  auto const run = batch.run({"--run-frames", "3", "--bench", "4", "--bench-csv", csv});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Bench: 4 frames at 1280x720 (4 to 7)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("TOTAL"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("CSV : " + csv), std::string::npos) << run.output;
  std::ifstream in(csv);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(occurrencesOf(text.str(), "\n"), 5u) << text.str();

  std::string const unwritable = (batch.home.path() / "missing" / "bench.csv").string();
  auto const failed = batch.run({"--bench", "1", "--bench-csv", unwritable});
  EXPECT_EQ(failed.exitCode, 1) << failed.output;
  EXPECT_NE(failed.output.find("Bench: cannot open " + unwritable + " for writing"), std::string::npos)
      << failed.output;
}

// After 30 steps area 0's fixed camera looks from 118 units along +z at the
// origin, 30 units above the floor of area 0: the wall fills the upper middle
// of the picture, the floor its lower part, the area's clear colour the top
// corners, and the player, on the floor at x 38 (+x shows to the left), stands
// in the left half.
TEST(BatchFramesTest, ScreenshotShowsTheArea) {
  using testing::SyntheticGame;
  BatchGame batch({.fixedCamera = true});
  PictureRegion const wall{500, 150, 1100, 380};
  PictureRegion const floor{500, 450, 1200, 700};
  PictureRegion const corner{1180, 0, 1280, 90};
  PictureRegion const player{0, 0, 640, 720};
  std::vector<uint32_t> const body{SyntheticGame::kLegsColour, SyntheticGame::kTorsoColour,
                                   SyntheticGame::kHeadColour};
  struct Setting {
    char const* name;
    std::string ini;
    char const* log;
  };
  Setting const settings[] = {
      {"defaults", "", "Engine settings: filtering bilinear, supersampling 1x, MSAA 1x"},
      {"ambient occlusion, 4x MSAA and film grain", "ambient_occlusion = on\nmsaa = 4\nfilm_grain = high\n",
       "MSAA: 4x requested, 4x used (1280 x 720)"},
  };
  std::vector<ScreenshotPixels> pictures;
  pictures.reserve(std::size(settings));
  for (Setting const& setting : settings) {
    SCOPED_TRACE(setting.name);
    std::string const shot = (batch.home.path() / "area.bmp").string();
    auto const run = batch.run({"--run-frames", "30", "--screenshot", shot}, setting.ini);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(setting.log), std::string::npos) << run.output;
    ScreenshotPixels const& picture = pictures.emplace_back(shot);
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    EXPECT_GT(colourShare(picture, wall, {SyntheticGame::kWallColour}), 0.95);
    EXPECT_GT(colourShare(picture, floor, {SyntheticGame::kFloorColour}), 0.95);
    EXPECT_GT(colourShare(picture, corner, {SyntheticGame::kAmbientColour}), 0.95);
    // Only the player shows the body's colours: its legs, torso and head in
    // the left half, nothing in the right half.
    EXPECT_LT(colourShare(picture, {640, 0, 1280, 720}, body), 0.001);
    EXPECT_GT(colourShare(picture, player, body), 0.03);
    EXPECT_GT(colourShare(picture, player, {SyntheticGame::kLegsColour}), 0.01);
    EXPECT_GT(colourShare(picture, player, {SyntheticGame::kTorsoColour}), 0.01);
    EXPECT_GT(colourShare(picture, player, {SyntheticGame::kHeadColour}), 0.001);
  }
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_GT(changedShare(pictures[0], pictures[1], floor), 0.5) << "the film grain";
}

// In the duel variant the entry script starts a duel with a second
// character: after 60 steps the duel's camera rig frames the two fighters
// side by side, one in each half of the picture, in front of the wall.
TEST(BatchFramesTest, ADuelScreenshotShowsBothFighters) {
  using testing::SyntheticGame;
  BatchGame batch({.duel = true});
  std::string const shot = (batch.home.path() / "duel.bmp").string();
  auto const run = batch.run({"--run-frames", "60", "--screenshot", shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  ASSERT_EQ(picture.height, 720);
  for (PictureRegion const half : {PictureRegion{0, 0, 640, 720}, PictureRegion{640, 0, 1280, 720}}) {
    SCOPED_TRACE(half.x0);
    EXPECT_GT(colourShare(picture, half, {SyntheticGame::kLegsColour}), 0.01);
    EXPECT_GT(colourShare(picture, half, {SyntheticGame::kTorsoColour}), 0.005);
  }
  EXPECT_GT(colourShare(picture, {0, 0, 1280, 360}, {SyntheticGame::kWallColour}), 0.3) << "the wall behind them";
}

// The command-94 variant: area 0's entry script shows picture 001a2b, which
// fills the 4:3 screen stretched over the whole window and holds the player.
TEST(BatchFramesTest, ACutscenePictureCoversTheFrame) {
  BatchGame batch({.cutsceneCommand = true});
  std::string const shot = (batch.home.path() / "picture.bmp").string();
  auto const run = batch.run({"--run-frames", "60", "--screenshot", shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  ASSERT_EQ(picture.height, 720);
  EXPECT_GT(colourShare(picture, {0, 0, 1280, 720}, {testing::SyntheticGame::kCutsceneColour}), 0.98);
}

// The snow variant: the flakes of area 0's snow fall in front of the camera
// (snow needs no clock), wherever the decor stands.
TEST(BatchFramesTest, SnowFallsInFrontOfTheCamera) {
  BatchGame batch({.weather = 2});
  std::string const shot = (batch.home.path() / "snow.bmp").string();
  auto const run = batch.run({"--run-frames", "60", "--screenshot", shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  // Nothing else in the picture is near the flakes' white; a few dozen flakes
  // of some 20 pixels across are a few thousand pixels.
  EXPECT_GT(colourShare(picture, {0, 0, 1280, 720}, {testing::SyntheticGame::kSnowColour}), 0.002);
}

}  // namespace
}  // namespace zalvern

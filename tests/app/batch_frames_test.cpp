// Unattended runs of the program on the synthetic game: the status lines of a
// long run, the screenshot of its area and the benchmark's table and CSV.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/program_runner.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

struct BatchGame {
  BatchGame() {
    testing::writeSyntheticGame(game);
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

// The share of pixels in a region that differ from the picture's corner (the background).
double coveredShare(SDL_Surface* picture, int x0, int y0, int x1, int y1) {
  SDL_Surface* rgba = SDL_ConvertSurface(picture, SDL_PIXELFORMAT_RGBA32);
  auto const* pixels = static_cast<uint8_t const*>(rgba->pixels);
  auto at = [&](int x, int y) { return pixels + static_cast<size_t>(y) * rgba->pitch + static_cast<size_t>(x) * 4; };
  uint8_t const* background = at(0, 0);
  size_t covered = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      uint8_t const* p = at(x, y);
      covered += std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) > 24;
    }
  }
  SDL_DestroySurface(rgba);
  return static_cast<double>(covered) / ((x1 - x0) * (y1 - y0));
}

TEST(BatchFramesTest, ScreenshotShowsTheArea) {
  GTEST_SKIP() << "the synthetic game has no visible floor or player body yet";
  BatchGame batch;
  struct Setting {
    char const* name;
    std::string ini;
  };
  Setting const settings[] = {
      {"defaults", ""},
      {"ambient occlusion, 4x MSAA and film grain", "ambient_occlusion = 1\nmsaa = 4\nfilm_grain = 2\n"},
  };
  for (Setting const& setting : settings) {
    SCOPED_TRACE(setting.name);
    std::string const shot = (batch.home.path() / "area.bmp").string();
    auto const run = batch.run({"--run-frames", "30", "--screenshot", shot}, setting.ini);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    SDL_Surface* picture = SDL_LoadBMP(shot.c_str());
    ASSERT_NE(picture, nullptr) << SDL_GetError();
    EXPECT_EQ(picture->w, 1280);
    EXPECT_EQ(picture->h, 720);
    // The decor fills the middle of the picture; the player stands in its lower centre.
    EXPECT_GT(coveredShare(picture, 320, 180, 960, 540), 0.25);
    EXPECT_GT(coveredShare(picture, 560, 360, 720, 620), 0.05);
    SDL_DestroySurface(picture);
  }
}

}  // namespace
}  // namespace zalvern

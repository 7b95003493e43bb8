// A screen size that the option block stores and that cannot be used, met as
// a new user meets it with a damaged copy of the game's save file: too large
// for the GPU or the screen, of no display mode's shape, or smaller than the
// smallest display mode, where a window of a few pixels opened and the start
// menu, laid out over it, showed none of its entries. The program runs
// as with no size stored: the window keeps its first size, the start menu
// lays out over it, the saved game loads, and the run ends with exit code 0
// and no message of the GPU's validation. Each run is held to a few
// gigabytes and a single allocation to two, so that a program that would
// ask for far more ends at once instead of taking the machine.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game_run.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/x_display.h"

namespace zalvern {
namespace {

using namespace std::chrono_literals;

struct StoredSizeCase {
  char const* name;
  uint16_t width;
  uint16_t height;
  bool widescreen;
  bool slot;  // --slot 0: the saved game loaded from the start menu, for a number of frames
  char const* reason;
};

std::vector<StoredSizeCase> const& storedSizeCases() {
  static char const* const gpu = "a side past the 16384 pixels the GPU takes";
  static char const* const small = "smaller than the smallest display mode, 640 x 480";
  static std::vector<StoredSizeCase> const cases = {
      {"wide and flat", 65535, 1, false, false, gpu},
      {"wide and flat, widescreen", 65535, 1, true, false, gpu},
      {"narrow and tall, the saved game", 1, 65535, false, true, gpu},
      {"largest", 65535, 65535, false, false, gpu},
      {"largest, the saved game", 65535, 65535, false, true, gpu},
      {"a sliver within the limits, widescreen", 640, 1, true, false,
       "no display mode has its shape (one side more than 8 times the other)"},
      {"a pixel", 1, 1, false, false, small},
      {"a pixel, widescreen", 1, 1, true, false, small},
      {"eight pixels in a row", 8, 1, false, false, small},
      {"eight pixels in a row, widescreen", 8, 1, true, false, small},
      {"sixteen by two", 16, 2, false, false, small},
      {"sixteen by two, widescreen", 16, 2, true, false, small},
  };
  return cases;
}

bool sameRegion(PictureRegion const& a, PictureRegion const& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

std::string shownRegion(PictureRegion const& r) {
  return std::to_string(r.x1 - r.x0) + " x " + std::to_string(r.y1 - r.y0) + " at " + std::to_string(r.x0) + ", " +
         std::to_string(r.y0);
}

class StoredScreenSizeTest : public ::testing::TestWithParam<size_t> {};

TEST_P(StoredScreenSizeTest, RunsAsWithNoSizeStored) {
  StoredSizeCase const& c = storedSizeCases()[GetParam()];
  testing::XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  testing::GameRun const game(testing::wholeGameVariant());
  std::vector<uint8_t> saves = testing::syntheticSavesFile(testing::SyntheticGame::kSavedSlot, testing::wholeGameVariant());
  saves[12] = static_cast<uint8_t>(c.width);
  saves[13] = static_cast<uint8_t>(c.width >> 8);
  saves[14] = static_cast<uint8_t>(c.height);
  saves[15] = static_cast<uint8_t>(c.height >> 8);
  game.game.write("IAM/GAMES", saves);
  if (c.widescreen) game.home.write("data/Zalvern/new-zalvern/engine.ini", std::string("widescreen = on\n"));

  std::vector<std::string> environment = testing::programRunEnvironment(game.temporary);
  environment.push_back(display.environment());
  environment.push_back("ASAN_OPTIONS=detect_leaks=0:max_allocation_size_mb=2048:hard_rss_limit_mb=4096");
  std::vector<std::string> args = {"--game-dir", game.game.path().string(), "--nofmv"};
  if (c.slot) {
    args.insert(args.end(), {"--slot", "0", "--frames", "150"});
  } else {
    args.insert(args.end(), {"--frames", "3000"});
  }
  testing::RunningProgram program(args, game.home.path(), environment);
  ASSERT_TRUE(program.started());

  // The window throughout: on the 1280 x 1024 screen, 1280 x 960 from y 32.
  std::vector<std::string> otherWindows;
  bool menuShown = false;
  testing::waitUntil(
      [&] {
        std::vector<PictureRegion> const shown = display.windows();
        if (shown.size() > 1 || (shown.size() == 1 && !sameRegion(shown.front(), testing::kGameWindow))) {
          otherWindows.push_back(shown.size() == 1 ? shownRegion(shown.front()) : "several windows");
          return true;
        }
        if (!program.running()) return true;
        menuShown = menuShown || (!shown.empty() && testing::startMenuShown(display.screen(), 0));
        return menuShown && !c.slot;
      },
      180s);
  // A window of another size ends the run at once: what it draws then may
  // take minutes a frame.
  if (!otherWindows.empty()) program.signal(SIGKILL);
  if (!c.slot) program.signal(SIGINT);
  testing::ProgramRun const run = program.finish(c.slot ? 180s : 60s);

  EXPECT_TRUE(otherWindows.empty()) << ::testing::PrintToString(otherWindows) << "\n" << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::string const said = "Game: the screen size " + std::to_string(c.width) + " x " + std::to_string(c.height) + " of " +
                           (game.game.path() / "IAM" / "GAMES").string() + " is not used, as if none were stored: " +
                           c.reason;
  EXPECT_EQ(testing::timesPrinted(run, said), 1u) << said << "\n" << run.output;
  EXPECT_FALSE(testing::printed(run, "Window: ")) << "the window keeps its first size\n" << run.output;
  if (c.slot) {
    EXPECT_TRUE(testing::loggedFrame(run, "save 0 requested from the start menu").has_value()) << run.output;
    EXPECT_TRUE(testing::engineProblems(run).empty()) << run.output;
  } else {
    EXPECT_TRUE(menuShown) << "the start menu over the whole window\n" << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredScreenSizeTest, ::testing::Range<size_t>(0, storedSizeCases().size()),
                         [](::testing::TestParamInfo<size_t> const& info) {
                           std::string name;
                           for (char ch : std::string(storedSizeCases()[info.param].name)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace zalvern

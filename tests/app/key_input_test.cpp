// The player's keys and the window on a real X display: taps shorter than a
// frame at a low frame rate, a name typed fast, and the window on a laptop's
// screen. The program runs on an X server of the test's own; each key's
// effect is seen on the screen before the next key.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/game_run.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/x_display.h"

namespace zalvern {
namespace {

using namespace std::chrono_literals;

// The frames a second of a run on the measured clock, as its last log line
// of the clock says; negative without one.
double framesPerSecond(std::string const& output) {
  std::smatch match;
  static std::regex const line(R"(Clock: \d+ frames in [0-9.]+ s \(([0-9.]+) per second\))");
  return std::regex_search(output, match, line) ? std::stod(match[1].str()) : -1.0;
}

// The whole game's start menu drawn four times supersampled: the program
// runs at a few frames a second on the software rasteriser, so that a 12 ms
// tap falls between two frames' reads of the keyboard.
TEST(KeyInputProgramTest, TapsAtALowFrameRateAllMoveTheSelectionAndAFastTypedNameArrivesWhole) {
  testing::XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  testing::GameRun const game(testing::wholeGameVariant());
  game.home.write("data/Zalvern/new-zalvern/engine.ini", std::string("supersampling = 4\nmsaa = 8\n"));
  std::vector<std::string> environment = testing::programRunEnvironment(game.temporary);
  environment.push_back(display.environment());
  testing::RunningProgram program({"--game-dir", game.game.path().string(), "--nofmv", "--frames", "100000"},
                                  game.home.path(), environment);
  ASSERT_TRUE(program.started());
  if (!testing::waitForStartMenu(display, 0, 120s) ||
      !testing::waitForStill(display, testing::kMenuArea, 60s)) {
    program.signal(SIGINT);
    FAIL() << "no start menu\n" << program.finish(60s).output;
  }
  display.pointAt(600, 400);

  // Down to the last entry and back up, a 12 ms tap each, each seen on the
  // screen and the menu at rest before the next.
  std::vector<std::string> moved;
  testing::MenuWatch menu(display, testing::kMenuArea);
  auto tapTo = [&](char const* key, int row) {
    if (!testing::moveOnStartMenu(menu, key, row, 12ms)) {
      moved.push_back(std::string(key) + " to " + std::to_string(row) + " not seen");
    }
  };
  for (int row : {1, 2, 3}) tapTo("Down", row);
  for (int row : {2, 1, 0}) tapTo("Up", row);
  EXPECT_TRUE(moved.empty()) << ::testing::PrintToString(moved);

  // A new game's name typed at 30 ms a key: each letter one more block on
  // the name's row.
  bool const namePage = moved.empty() && testing::tapAndSettle(display, "Return", testing::kNameButtons, 60s);
  EXPECT_TRUE(namePage) << "the name page";
  int const before = testing::typedBlocks(display);
  std::string const name = "Carlaz";
  if (namePage) display.type(name, 30ms);
  // What arrives arrives within a few frames: the wait ends at six blocks,
  // or after its ceiling with fewer.
  testing::waitUntil([&] { return testing::typedBlocks(display) - before >= static_cast<int>(name.size()); }, 60s);
  int const typed = testing::typedBlocks(display) - before;
  program.signal(SIGINT);
  testing::ProgramRun const run = program.finish(60s);
  EXPECT_EQ(typed, static_cast<int>(name.size())) << "a block a letter\n" << run.output;

  double const fps = framesPerSecond(run.output);
  EXPECT_GT(fps, 0.0) << run.output;
  // At 25 frames a second a step reads the keys every 40 ms: a 12 ms tap
  // falls between two reads more often than not, and six of them all seen
  // without the latch would be a chance of one in a thousand.
  EXPECT_LT(fps, 25.0) << "the taps were not shorter than a frame\n" << run.output;
  EXPECT_TRUE(testing::engineProblems(run).empty()) << run.output;
}

// On a 1366 x 768 screen the window asked for (1280 x 960) is too tall: it
// opens as large as the screen holds, 4:3, centred, wholly on the screen.
TEST(KeyInputProgramTest, TheWindowLiesWithinALaptopsScreen) {
  testing::XDisplay display("1366x768x24");
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  testing::GameRun const game(testing::wholeGameVariant());
  std::vector<std::string> environment = testing::programRunEnvironment(game.temporary);
  environment.push_back(display.environment());
  testing::RunningProgram program({"--game-dir", game.game.path().string(), "--nofmv", "--frames", "100000"},
                                  game.home.path(), environment);
  ASSERT_TRUE(program.started());
  bool const opened = testing::waitUntil([&] { return !display.windows().empty(); }, 120s);
  bool const drawn = opened && program.waitForOutput("Engine settings:", 120s);
  std::vector<PictureRegion> const shown = display.windows();
  program.signal(SIGINT);
  testing::ProgramRun const run = program.finish(60s);
  ASSERT_TRUE(drawn) << run.output;
  ASSERT_EQ(shown.size(), 1u) << run.output;
  PictureRegion const window = shown.front();
  EXPECT_GE(window.x0, 0);
  EXPECT_GE(window.y0, 0);
  EXPECT_LE(window.x1, 1366);
  EXPECT_LE(window.y1, 768);
  EXPECT_EQ(window.x1 - window.x0, 1024);
  EXPECT_EQ(window.y1 - window.y0, 768);
  EXPECT_EQ(window.x0, (1366 - 1024) / 2) << "centred";
  EXPECT_TRUE(testing::printed(run, "Window: 1024 x 768")) << run.output;
}

}  // namespace
}  // namespace zalvern

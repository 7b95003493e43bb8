// The synthetic game's fights played by keys on an X display of the test's
// own, as a player plays them: no held input masks, only the keys the option
// block binds. Each run waits for what the screen shows.
//
// The shooting sequence: area 0's entry script arms the player and brings the
// enemy in; the fire key's shots bring it down and the script shows its
// picture. The duel: the punch key's punches knock the opponent out and the
// script, resumed, shows the same picture.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_run.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/x_display.h"

namespace zalvern::modes_by_keys {
namespace {

using namespace std::chrono_literals;
using testing::SyntheticGame;
using testing::XDisplay;

// The shoot screen's centre cross, on the X screen.
constexpr PictureRegion kCross{620, 372, 660, 412};
constexpr uint32_t kCrossColour = 0xFFFFFF;

// A saved game of the variant loaded from the start menu, played by keys on
// the display until the program is finished.
struct KeyedRun {
  explicit KeyedRun(testing::SyntheticGameVariant const& variant) : game(variant) {}

  testing::RunningProgram start(XDisplay const& display) const {
    std::vector<std::string> environment = testing::programRunEnvironment(game.temporary);
    environment.push_back(display.environment());
    return testing::RunningProgram(
        {"--game-dir", game.game.path().string(), "--nofmv", "--slot", "0", "--frames", "100000"}, game.home.path(),
        environment);
  }

  testing::GameRun game;
};

// Taps `key` until the game's picture shows `colour` over most of it; false
// when it never did within `timeout`.
bool tapUntil(XDisplay& display, std::string const& key, uint32_t colour, std::chrono::seconds timeout) {
  auto const end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (display.share(testing::kGamePicture, colour) > 0.9) return true;
    display.press(key, 300ms);
    std::this_thread::sleep_for(300ms);
  }
  return display.share(testing::kGamePicture, colour) > 0.9;
}

TEST(ModesByKeysTest, TheShootingSequenceIsWonByTheFireKey) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  KeyedRun const run({.startMenu = true, .savedGame = true, .shooting = true});
  testing::RunningProgram program = run.start(display);
  ASSERT_TRUE(program.started());
  display.pointAt(600, 400);
  bool const aimed = display.waitForColour(kCross, kCrossColour, 0.05, 120s);
  bool const won = aimed && tapUntil(display, "space", SyntheticGame::kCutsceneColour, 180s);
  program.signal(SIGTERM);
  testing::ProgramRun const ended = program.finish(60s);
  ASSERT_TRUE(aimed) << "the shoot screen never showed\n" << ended.output;
  EXPECT_TRUE(won) << "the fire key never brought the enemy down\n" << ended.output;
}

TEST(ModesByKeysTest, TheDuelIsWonByThePunchKey) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  KeyedRun const run({.duel = true, .startMenu = true, .savedGame = true, .duelFight = true});
  testing::RunningProgram program = run.start(display);
  ASSERT_TRUE(program.started());
  display.pointAt(600, 400);
  bool const fighting = program.waitForOutput("camera mode 14", 120s);
  bool const won = tapUntil(display, "q", SyntheticGame::kCutsceneColour, 180s);
  program.signal(SIGTERM);
  testing::ProgramRun const ended = program.finish(60s);
  EXPECT_TRUE(won) << "the punch key never knocked the opponent out\n" << fighting << ended.output;
}

}  // namespace
}  // namespace zalvern::modes_by_keys

// The synthetic game's fights played by keys on an X display of the test's
// own, as a player plays them: no held input masks, only the keys the option
// block binds. Each run waits for what the screen shows.
//
// The shooting sequence: area 0's entry script arms the player and brings the
// enemy in; the enemy's shots floor the player once, whose script shows its
// picture; up again, the player is turned by the arrows, and the fire key's
// shots bring the enemy down and the script shows its picture. A sequence
// that starts while the player has the Sneak up puts the Sneak away, and Tab
// closes the Sneak it opened. The duel: the punch key's punches knock the
// opponent out and the script, resumed, shows the same picture. And a
// load's fade from white, which none of the screens' marks that the keyed
// runs wait for takes for its screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/screenshot_pixels.h"
#include "tests/support/game_run.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/x_display.h"

namespace zalvern::modes_by_keys {
namespace {

using namespace std::chrono_literals;
using testing::ScreenPicture;
using testing::SyntheticGame;
using testing::XDisplay;

// A saved game of the variant loaded from the start menu and played by keys
// on the display, recorded as it goes.
struct KeyedRun {
  explicit KeyedRun(testing::SyntheticGameVariant const& variant) : game(variant) {}

  testing::RunningProgram start(XDisplay const& display) const {
    std::vector<std::string> environment = testing::programRunEnvironment(game.temporary);
    environment.push_back(display.environment());
    return testing::RunningProgram({"--game-dir", game.game.path().string(), "--nofmv", "--slot", "0", "--record",
                                    record.string(), "--frames", "100000"},
                                   game.home.path(), environment);
  }

  // The last frame recorded so far; none before the first.
  std::optional<testing::RecordedFrame> frame() const { return testing::lastRecordedFrame(record); }
  // Whether the saved game has loaded: the recording shows area 0.
  bool loaded() const {
    std::optional<testing::RecordedFrame> const last = frame();
    return last && last->area == SyntheticGame::kArea;
  }

  testing::GameRun game;
  std::filesystem::path record = game.home.path() / "keyed";
};

// A load's fade from white (15 steps) is over within this much game time.
constexpr uint32_t kLoadsFadeMs = 1000;

// A tap's outcome has played out within this much of the run's game time:
// the shot or the punch, the fall of the one it brings down and the
// script's picture.
constexpr uint32_t kTapOutcomeMs = 2500;

// Taps `key` until the game's picture shows `colour` over most of it; false
// when it never did after `taps` taps. A picture a script shows stays until
// a key that was not held when it came is pressed, so a tap sent while the
// picture is coming takes it away unseen: each tap waits for its outcome,
// the picture or kTapOutcomeMs of game time, before the next.
bool tapUntil(XDisplay& display, KeyedRun const& run, std::string const& key, uint32_t colour, int taps) {
  auto const shown = [&] { return display.share(testing::kGamePicture, colour) > 0.9; };
  for (int tap = 0; tap < taps && !shown(); ++tap) {
    display.press(key, 300ms);
    std::optional<testing::RecordedFrame> const pressed = run.frame();
    bool const outcome = testing::waitUntil(
        [&] {
          std::optional<testing::RecordedFrame> const now = run.frame();
          return shown() || (pressed && now && now->gameTime - pressed->gameTime >= kTapOutcomeMs);
        },
        60s);
    if (!outcome) return false;
  }
  return shown();
}

// The player turned by the arrow keys: Left turns it away from `heading`,
// then Right and Left bring it back onto it, each key pressed again until
// the recorded yaw shows its turn (a press shorter than a step of a loaded
// machine goes unseen). False when the keys never turned it.
bool turnAwayAndBack(XDisplay& display, KeyedRun const& run, float heading) {
  auto const yawNow = [&run] {
    std::optional<testing::RecordedFrame> const frame = run.frame();
    return frame ? frame->yaw : 0.0f;
  };
  bool away = false;
  for (int presses = 0; presses < 10 && !away; ++presses) {
    display.press("Left", 300ms);
    away = testing::waitUntil([&] { return yawNow() > heading + 5.0f; }, 5s);
  }
  if (!away) return false;
  for (int presses = 0; presses < 30; ++presses) {
    float const before = yawNow();
    if (std::abs(before - heading) < 0.01f) return true;
    display.press(before > heading ? "Right" : "Left", 300ms);
    (void)testing::waitUntil([&] { return std::abs(yawNow() - before) > 1.0f; }, 5s);
  }
  return false;
}

// The fire key is Space, the turns the Left and Right arrows: the arrows turn
// the player away from the enemy and back; the player then stands under the
// enemy's fire until it falls and the picture of the player down covers the
// screen, which Space takes away. Up again, the player is turned by the
// arrows as before, then Space's shots bring the enemy down and the script's
// picture covers the screen.
TEST(ModesByKeysTest, TheShootingSequenceIsAimedByTheArrowsAndWonByTheFireKeyAfterAFall) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  KeyedRun const run({.startMenu = true, .savedGame = true, .shooting = true});
  testing::RunningProgram program = run.start(display);
  ASSERT_TRUE(program.started());
  display.pointAt(600, 400);
  float const heading = static_cast<float>(SyntheticGame::kSavedHeading) * 360.0f / 4096.0f;
  auto const down = [&display] { return display.share(testing::kGamePicture, SyntheticGame::kPlayerDownColour); };
  // The shoot screen, which area 0's script opens as the game loads, waited
  // for once the load's fade is over: what shows it then is the screen's own
  // mark.
  bool const aiming = testing::waitUntil([&run] { return run.loaded(); }, 120s) &&
                      testing::waitForGameTime(run.record, kLoadsFadeMs, 60s) &&
                      display.waitForMark(testing::shootScreenShown, 120s);
  bool const turned = aiming && turnAwayAndBack(display, run, heading);
  // The enemy's shots, about one a second of game time, floor the player in
  // twenty hits or so.
  bool const fell = turned && testing::waitUntil([&] { return down() > 0.9; }, 240s);
  bool const released = fell && testing::tapUntil(
                                    display, "space",
                                    [&] { return testing::waitUntil([&] { return down() < 0.1; }, 5s); }, 60s);
  bool const turnedAgain = released && turnAwayAndBack(display, run, heading);
  bool const won = turnedAgain && tapUntil(display, run, "space", SyntheticGame::kCutsceneColour, 12);
  program.signal(SIGTERM);
  testing::ProgramRun const ended = program.finish(60s);
  ASSERT_TRUE(aiming) << "the shoot screen never showed\n" << ended.output;
  ASSERT_TRUE(turned) << "the arrows did not turn the player\n" << ended.output;
  ASSERT_TRUE(fell) << "the enemy's shots never floored the player\n" << ended.output;
  ASSERT_TRUE(released) << "the picture of the player down stayed\n" << ended.output;
  ASSERT_TRUE(turnedAgain) << "the arrows did not turn the player after its fall\n" << ended.output;
  EXPECT_TRUE(won) << "the fire key never brought the enemy down\n" << ended.output;
  EXPECT_TRUE(testing::engineProblems(ended).empty()) << ended.output;
  // The recording: the player stood in area 0 all along.
  std::vector<testing::RecordedFrame> const frames = testing::recordedFrames(run.record);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().area, SyntheticGame::kArea);
}

// The whole game's order, where a script's pause ends in the shooting
// sequence; the pause lasts long enough for the Sneak key to be pressed
// again and again, each press waited for.
constexpr int16_t kLongPauseTicks = 900;

// Area 0's script pauses, then starts the shooting sequence; in the pause
// the Sneak key (Tab) opens the Sneak over the game. As the sequence starts
// the Sneak goes: the shoot screen shows with nothing of the Sneak left over
// the game's picture, and the arrows turn the player.
TEST(ModesByKeysTest, TheSneakOpenAsTheSequenceStartsGivesWayToTheFight) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  KeyedRun const run({.startMenu = true,
                      .savedGame = true,
                      .sneak = true,
                      .shooting = true,
                      .chained = true,
                      .chainedPauseTicks = kLongPauseTicks});
  testing::RunningProgram program = run.start(display);
  ASSERT_TRUE(program.started());
  display.pointAt(600, 400);
  float const heading = static_cast<float>(SyntheticGame::kSavedHeading) * 360.0f / 4096.0f;
  auto const sneakShare = [&display] { return display.share(testing::kGamePicture, SyntheticGame::kSneakColour); };
  bool const loaded = testing::waitUntil([&run] { return run.loaded(); }, 120s);
  // Tab again only when the Sneak did not show: a second press closes it.
  bool const opened =
      loaded &&
      testing::tapUntil(display, "Tab", [&] { return testing::waitUntil([&] { return sneakShare() > 0.5; }, 5s); },
                        60s);
  bool const fighting = opened && display.waitForMark(testing::shootScreenShown, 120s);
  double const sneakLeft = fighting ? sneakShare() : 1.0;
  bool const turned = fighting && turnAwayAndBack(display, run, heading);
  program.signal(SIGTERM);
  testing::ProgramRun const ended = program.finish(60s);
  ASSERT_TRUE(loaded) << "the saved game never loaded\n" << ended.output;
  ASSERT_TRUE(opened) << "the Sneak never showed\n" << ended.output;
  ASSERT_TRUE(fighting) << "the shoot screen never showed\n" << ended.output;
  EXPECT_LT(sneakLeft, 0.05) << "the Sneak's colour over the game's picture";
  EXPECT_TRUE(turned) << "the arrows did not turn the player\n" << ended.output;
  EXPECT_TRUE(testing::engineProblems(ended).empty()) << ended.output;
}

// Tab opens the Sneak over the saved game, and Tab on the open Sneak closes
// it, held as long as a player holds a key and longer: several steps of the
// game see it down, and once it is let go and the game has run on, the
// game's picture shows with nothing of the Sneak over it.
TEST(ModesByKeysTest, TabClosesTheSneakItOpened) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  KeyedRun const run({.startMenu = true, .savedGame = true, .sneak = true});
  testing::RunningProgram program = run.start(display);
  ASSERT_TRUE(program.started());
  display.pointAt(600, 400);
  auto const sneakShare = [&display] { return display.share(testing::kGamePicture, SyntheticGame::kSneakColour); };
  bool const loaded = testing::waitUntil([&run] { return run.loaded(); }, 120s);
  bool const opened =
      loaded &&
      testing::tapUntil(display, "Tab", [&] { return testing::waitUntil([&] { return sneakShare() > 0.5; }, 5s); },
                        60s) &&
      testing::waitForStill(display, testing::kGamePicture, 60s);
  bool held = false;
  bool settled = false;
  if (opened) {
    display.hold("Tab");
    held = testing::waitForGameTime(run.record, 300, 60s);
    display.release("Tab");
    settled = held && testing::waitForGameTime(run.record, 3000, 120s);
  }
  double const sneakLeft = settled ? sneakShare() : 1.0;
  program.signal(SIGTERM);
  testing::ProgramRun const ended = program.finish(60s);
  ASSERT_TRUE(loaded) << "the saved game never loaded\n" << ended.output;
  ASSERT_TRUE(opened) << "the Sneak never showed\n" << ended.output;
  ASSERT_TRUE(held && settled) << "the game did not run on\n" << ended.output;
  EXPECT_LT(sneakLeft, 0.05) << "the Sneak's colour over the game's picture after Tab";
  EXPECT_TRUE(testing::engineProblems(ended).empty()) << ended.output;
}

// The punch key is Q: its punches knock the opponent out, and the script,
// resumed, shows its picture.
TEST(ModesByKeysTest, TheDuelIsWonByThePunchKey) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  KeyedRun const run({.duel = true, .startMenu = true, .savedGame = true, .duelFight = true});
  testing::RunningProgram program = run.start(display);
  ASSERT_TRUE(program.started());
  display.pointAt(600, 400);
  bool const fighting = display.waitForMark(testing::duelGaugesShown, 120s);
  bool const won = fighting && tapUntil(display, run, "q", SyntheticGame::kCutsceneColour, 12);
  program.signal(SIGTERM);
  testing::ProgramRun const ended = program.finish(60s);
  ASSERT_TRUE(fighting) << "the duel's gauges never showed\n" << ended.output;
  EXPECT_TRUE(won) << "the punch key never knocked the opponent out\n" << ended.output;
  EXPECT_TRUE(testing::engineProblems(ended).empty()) << ended.output;
}

// The screens that the keyed runs wait for, each by its mark.
struct Mark {
  char const* screen;
  bool (*shown)(ScreenPicture const&);
};
constexpr std::array<Mark, 6> kMarks{{{"the shoot screen", testing::shootScreenShown},
                                      {"the duel's gauges", testing::duelGaugesShown},
                                      {"the save menu", testing::saveMenuOpen},
                                      {"the save menu's slot page", testing::slotPageShown},
                                      {"the pause menu", testing::pauseMenuShown},
                                      {"a terminal", testing::terminalShown}}};

// How long the display is watched after the load: the fade and the first
// seconds of the game after it.
constexpr auto kWatchedAfterTheLoad = 10s;
// The load's frames replayed: the fade from white lasts 15 steps.
constexpr uint32_t kLoadFrames = 16;

// A saved game without a fight or a screen of its own, loaded from the start
// menu: it fades from white as every load does, then area 0 stands around the
// player. None of the screens that the keyed runs wait for opens, and no
// wait for one sees it: not on the display, watched from the program's start
// until some seconds after the load, nor in any of the load's frames
// replayed from the run's recording, among them the white ones; nor does the
// start menu, closed by the load, show in those.
TEST(ModesByKeysTest, NoScreenIsSeenInALoadsFade) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  KeyedRun const run({.startMenu = true, .savedGame = true});
  testing::RunningProgram program = run.start(display);
  ASSERT_TRUE(program.started());
  display.pointAt(600, 400);
  std::vector<std::string> seen;
  auto const look = [&] {
    ScreenPicture const screen = display.screen();
    for (Mark const& mark : kMarks) {
      if (std::find(seen.begin(), seen.end(), mark.screen) == seen.end() && mark.shown(screen)) {
        seen.push_back(mark.screen);
      }
    }
  };
  bool const load = testing::waitUntil(
      [&] {
        look();
        return run.loaded();
      },
      120s);
  if (load) {
    testing::waitUntil(
        [&] {
          look();
          return false;
        },
        kWatchedAfterTheLoad);
  }
  program.signal(SIGTERM);
  testing::ProgramRun const ended = program.finish(60s);
  ASSERT_TRUE(load) << "the saved game never loaded\n" << ended.output;
  EXPECT_TRUE(seen.empty()) << "seen where none opened: " << ::testing::PrintToString(seen);

  std::optional<uint32_t> const requested = testing::loggedFrame(ended, "save 0 requested from the start menu");
  ASSERT_TRUE(requested.has_value()) << ended.output;
  uint32_t const last = *requested + kLoadFrames;
  testing::ProgramRun const replayed =
      run.game.run({"--replay", run.record.string(), "--screenshot", run.game.path("load.bmp"), "--run-frames",
                    std::to_string(last), "--screenshot-sequence", std::to_string(kLoadFrames)});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
  int white = 0;
  for (uint32_t frame = *requested + 1; frame <= last; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    std::string const name = frame == last ? "load" : "load_" + std::to_string(frame);
    ScreenshotPixels const picture(run.game.path(name + ".bmp"));
    ASSERT_GT(picture.width, 0) << name;
    white += colourShare(picture, {0, 0, picture.width, picture.height}, {0xFFFFFF}) > 0.9 ? 1 : 0;
    ScreenPicture const shown = testing::laidOnTheWindow(picture.pixels, picture.width, picture.height);
    for (Mark const& mark : kMarks) EXPECT_FALSE(mark.shown(shown)) << mark.screen;
    EXPECT_FALSE(testing::startMenuShown(shown, 0)) << "the start menu";
  }
  EXPECT_GT(white, 0) << "the load fades from white";
}

}  // namespace
}  // namespace zalvern::modes_by_keys

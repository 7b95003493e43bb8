// The whole synthetic game as one recorded run of the program: a saved game
// loaded from the start menu, then the stages that the game holds, one after
// the other on one input script, recorded by the program itself and replayed
// identically. Each stage gives its inputs from its first frame and checks,
// from outside, what the run left: the recording's frame checks (the shown
// area, the player's place), the log's lines and the saved file. A stage of
// the game that is still to come is one more entry of `wholeGameStages`.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/games_file.h"
#include "formats/scenario_state.h"
#include "tests/app/screenshot_pixels.h"
#include "tests/support/game_run.h"
#include "tests/support/input_script.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern::whole_run {

using testing::RecordedFrame;
using testing::SyntheticGame;

// The inputs the run holds: the menu key is bit 31 of a held mask.
constexpr uint32_t kMenuKey = 0x80000000;
constexpr uint32_t kForward = SyntheticGame::kForwardInput;
constexpr uint32_t kTerminalCloseKey = 0x2000;
constexpr uint32_t kValidate = 0x10;
// The program's held inputs start this many steps after the start menu asked
// for the slot; so does the time of an automated screen's opening.
constexpr uint32_t kHoldDelay = 60;
// The run lasts at least this many steps of its script.
constexpr uint32_t kWholeRunSteps = 3000;

// The synthetic game that the whole run plays: a start menu over a saved
// game, whose area 0 opens a terminal when it loads.
testing::SyntheticGameVariant wholeGameVariant() {
  return {.startMenu = true, .savedGame = true, .terminal = true};
}

// What the stages ask of the run: the held inputs of the script (frames count
// from 1, the first held step), and automation options that the recording
// and its replay both take.
struct Plan {
  testing::InputScript script;
  std::vector<std::string> automation;
};

// A finished run seen from outside.
struct Outcome {
  testing::ProgramRun run;
  std::vector<RecordedFrame> frames;
  // The step in which the start menu asked for the slot, as the log shows it.
  uint32_t requestFrame = 0;
  std::filesystem::path saves;

  // The program's frame (the log's "frame N", the recording's frame N) in
  // which the script's frame plays.
  uint32_t programFrame(uint32_t scriptFrame) const { return requestFrame + kHoldDelay + scriptFrame; }
  RecordedFrame const& at(uint32_t scriptFrame) const { return frames.at(programFrame(scriptFrame) - 1); }
  bool logged(uint32_t scriptFrame, std::string const& what) const {
    return testing::printed(run, "Game view: frame " + std::to_string(programFrame(scriptFrame)) + ": " + what);
  }
};

struct Stage {
  char const* name;
  uint32_t frames;
  // Adds the stage's inputs from script frame `first` on.
  std::function<void(Plan&, uint32_t first)> play;
  std::function<void(Outcome const&, uint32_t first)> check;
};

// Where the room's wall stops the player walking along -z: its body's widest
// sphere, one unit short.
constexpr float kWallStop = SyntheticGame::kWallDistance + 12.0f + 1.0f;
constexpr float kStanding = SyntheticGame::kFloorHeight - SyntheticGame::kHipHeight;

// Area 0's script opens the terminal as the saved game loads; it holds the
// player (the forward action held under it moves nothing) until its close
// key, held once the terminal's opening pause is over, closes it.
Stage terminalStage() {
  return {"the terminal that area 0 opens, closed by its key", 290,
          [](Plan& plan, uint32_t first) {
            plan.script.hold(kForward, first + 100, 100);
            plan.script.hold(kTerminalCloseKey, first + 240, 30);
          },
          [](Outcome const& out, uint32_t first) {
            RecordedFrame const& loaded = out.at(first);
            EXPECT_EQ(loaded.area, SyntheticGame::kArea) << "the saved game is loaded";
            for (uint32_t f = first; f < first + 240; ++f) {
              EXPECT_EQ(out.at(f).position, loaded.position) << "script frame " << f << ": the terminal holds the player";
            }
            // Let go, the player settles on the floor, a unit below where the
            // saved game put it.
            RecordedFrame const& free = out.at(first + 289);
            EXPECT_EQ(free.position[0], loaded.position[0]);
            EXPECT_NEAR(free.position[1], kStanding, 1e-3);
            EXPECT_NEAR(loaded.position[1], kStanding + 1.0f, 1e-3);
            EXPECT_EQ(free.position[2], loaded.position[2]);
          }};
}

// The player walks along the turned room's floor; the menu key brings up the
// pause menu on the way, which holds the player though the forward action
// stays held, and takes it down again; the walk goes on until the wall stops
// it.
Stage walkStage() {
  constexpr uint32_t kPause = 40;
  constexpr uint32_t kResume = 100;
  constexpr uint32_t kLength = 360;
  return {"a walk to the room's wall, paused on the way", kLength,
          [](Plan& plan, uint32_t first) {
            plan.script.hold(kForward, first, kLength - 20);
            plan.script.press(kMenuKey, first + kPause);
            plan.script.press(kMenuKey, first + kResume);
          },
          [](Outcome const& out, uint32_t first) {
            float const x = testing::worldPlace(SyntheticGame::kSavedPosition)[0];
            EXPECT_TRUE(out.logged(first + kPause, "game suspended (pause)")) << out.run.output;
            EXPECT_TRUE(out.logged(first + kResume, "game resumed")) << out.run.output;
            int walked = 0;
            for (uint32_t f = first; f < first + kLength; ++f) {
              SCOPED_TRACE(::testing::Message() << "script frame " << f);
              RecordedFrame const& before = out.at(f - 1);
              RecordedFrame const& now = out.at(f);
              EXPECT_EQ(now.area, SyntheticGame::kArea);
              EXPECT_NEAR(now.position[0], x, 1e-3) << "straight along the room";
              EXPECT_NEAR(now.position[1], kStanding, 1e-3) << "on the room's floor";
              float const step = before.position[2] - now.position[2];
              if (f > first + kPause && f <= first + kResume) {
                EXPECT_EQ(step, 0.0f) << "paused";
              } else if (step != 0.0f) {
                ++walked;
                if (now.position[2] > kWallStop + 2.0f) {
                  EXPECT_NEAR(step, 2.0f, 1e-3);
                }
              }
            }
            EXPECT_GE(walked, 100) << "the walk goes on after the pause";
            EXPECT_NEAR(out.at(first + kLength - 1).position[2], kWallStop, 1e-2) << "stopped by the wall";
          }};
}

// The pause menu again, left this time by its first entry, resume.
Stage resumeEntryStage() {
  return {"the pause menu left by its resume entry", 100,
          [](Plan& plan, uint32_t first) {
            plan.script.press(kMenuKey, first + 10);
            plan.script.press(kValidate, first + 60);
          },
          [](Outcome const& out, uint32_t first) {
            EXPECT_TRUE(out.logged(first + 10, "game suspended (pause)")) << out.run.output;
            EXPECT_TRUE(out.logged(first + 60, "game resumed")) << out.run.output;
          }};
}

// The save menu, opened by the automation, saves the game through its rows
// into the first free slot of the run's save file: the player at the wall,
// in area 0.
Stage saveMenuStage() {
  constexpr uint32_t kOpen = 10;
  return {"the save menu, which saves into the first free slot", 200,
          [](Plan& plan, uint32_t first) {
            // The screen opens in the step that plays the script's frame.
            uint32_t const after = kHoldDelay - 1 + first + kOpen;
            plan.automation.insert(plan.automation.end(),
                                   {"--open-screen", "30", "--open-screen-after", std::to_string(after)});
            for (uint32_t at : {90u, 131u, 142u}) plan.script.press(kValidate, first + kOpen + at);
          },
          [](Outcome const& out, uint32_t first) {
            auto const games = formats::readGamesFile(out.saves);
            ASSERT_TRUE(games.ok()) << games.error();
            std::size_t const at = formats::saveSlotOffset(1);
            auto const slot = formats::parseSaveSlot(std::span(games.value()).subspan(at, formats::kSaveSlotSize));
            ASSERT_TRUE(slot.ok()) << slot.error();
            EXPECT_EQ(slot.value().name, SyntheticGame::kSavedName);
            auto const state = formats::parseScenarioState(slot.value().state);
            ASSERT_TRUE(state.ok()) << state.error();
            EXPECT_EQ(state.value().currentArea(), SyntheticGame::kArea);
            // The file's units: 256 to 100 world units x 0.3937.
            RecordedFrame const& now = out.at(first + 199);
            for (int axis = 0; axis < 3; ++axis) {
              float const saved = static_cast<float>(state.value().activeCharacterPosition(axis)) * 100.0f / 256.0f *
                                  0.39370078f;
              EXPECT_NEAR(saved, now.position[static_cast<std::size_t>(axis)], 0.5f)
                  << "axis " << axis << ": saved where the player stands";
            }
          }};
}

// The rest of the run: the game left to run, paused now and then by the menu
// key; the player stays where the stages before left it, in the same area.
Stage restStage(uint32_t frames) {
  return {"the game left to run, paused now and then", frames,
          [frames](Plan& plan, uint32_t first) {
            for (uint32_t f = first + 100; f + 100 < first + frames; f += 300) {
              plan.script.press(kMenuKey, f);
              plan.script.press(kMenuKey, f + 60);
            }
          },
          [frames](Outcome const& out, uint32_t first) {
            RecordedFrame const& start = out.at(first);
            for (uint32_t f = first + 100; f + 100 < first + frames; f += 300) {
              EXPECT_TRUE(out.logged(f, "game suspended (pause)")) << "script frame " << f;
              EXPECT_TRUE(out.logged(f + 60, "game resumed")) << "script frame " << f + 60;
            }
            for (uint32_t f = first; f < first + frames; ++f) {
              RecordedFrame const& now = out.at(f);
              ASSERT_EQ(now.area, start.area) << "script frame " << f;
              ASSERT_EQ(now.position, start.position) << "script frame " << f;
            }
          }};
}

// The stages in the order the run plays them; the last one fills the run up
// to kWholeRunSteps.
std::vector<Stage> wholeGameStages() {
  std::vector<Stage> stages = {terminalStage(), walkStage(), resumeEntryStage(), saveMenuStage()};
  uint32_t length = 0;
  for (Stage const& stage : stages) length += stage.frames;
  // The rest lasts 300 steps at least, whatever the stages before it take.
  stages.push_back(restStage(std::max(kWholeRunSteps, length + 300) - length));
  return stages;
}

// The number in the log's "Game view: frame N: save 0 requested from the
// start menu"; 0 when it is not there.
uint32_t requestFrame(testing::ProgramRun const& run) {
  std::string const tail = ": save 0 requested from the start menu";
  std::size_t const end = run.output.find(tail);
  if (end == std::string::npos) return 0;
  std::size_t const start = run.output.rfind("frame ", end);
  if (start == std::string::npos) return 0;
  return static_cast<uint32_t>(std::stoul(run.output.substr(start + 6, end - start - 6)));
}

TEST(WholeGameRunTest, TheWholeGameIsOneRecordedRunReplayedIdentically) {
  testing::GameRun game(wholeGameVariant());
  std::vector<Stage> const stages = wholeGameStages();
  Plan plan;
  std::vector<uint32_t> firsts;
  uint32_t next = 1;
  for (Stage const& stage : stages) {
    firsts.push_back(next);
    stage.play(plan, next);
    next += stage.frames;
  }
  uint32_t const length = next - 1;
  ASSERT_GE(length, kWholeRunSteps);
  // The slot is asked for within the first steps; a margin of steps follows
  // the script's last frame.
  std::string const runFrames = std::to_string(length + kHoldDelay + 20);

  Outcome out;
  out.saves = game.home.write("GAMES", testing::syntheticSavesFile());
  std::filesystem::path const record = game.home.path() / "runs" / "whole";
  std::vector<std::string> automation = plan.script.holdArguments(length);
  automation.insert(automation.end(), plan.automation.begin(), plan.automation.end());
  automation.insert(automation.end(), {"--screenshot", game.path("whole.bmp"), "--run-frames", runFrames});

  std::vector<std::string> recordArgs = {"--save", out.saves.string(), "--slot", "0", "--record", record.string()};
  recordArgs.insert(recordArgs.end(), automation.begin(), automation.end());
  out.run = game.run(recordArgs);
  ASSERT_EQ(out.run.exitCode, 0) << out.run.output;
  ASSERT_TRUE(testing::printed(out.run, "Record: " + runFrames + " frames in " + record.string())) << out.run.output;
  out.requestFrame = requestFrame(out.run);
  ASSERT_GT(out.requestFrame, 0u) << out.run.output;
  out.frames = testing::recordedFrames(record);
  ASSERT_GE(out.frames.size(), out.programFrame(length)) << "the recording holds every frame of the script";
  EXPECT_EQ(out.frames.front().area, SyntheticGame::kTitleArea) << "the run starts on the title area";
  // The run shows no engine error or warning: the synthetic game has every
  // file that the stages load.
  EXPECT_FALSE(testing::printed(out.run, "Game view: error: ")) << out.run.output;
  EXPECT_FALSE(testing::printed(out.run, "Game view: warning: ")) << out.run.output;

  for (std::size_t i = 0; i < stages.size(); ++i) {
    SCOPED_TRACE(stages[i].name);
    stages[i].check(out, firsts[i]);
  }

  std::vector<std::string> replayArgs = {"--replay", record.string()};
  replayArgs.insert(replayArgs.end(), automation.begin(), automation.end());
  auto const replayed = game.run(replayArgs);
  EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_TRUE(testing::printed(replayed, "Replay: end of recording at frame " + runFrames + ", all identical"))
      << replayed.output;
  EXPECT_FALSE(testing::printed(replayed, "Game view: error: ")) << replayed.output;
  EXPECT_FALSE(testing::printed(replayed, "Game view: warning: ")) << replayed.output;
}

// A few hundred steps of each kind of synthetic game show no engine error or
// warning in the log: the game has every file its areas and screens load (the
// Sneak's UI models and the player's pose among them).
TEST(WholeGameRunTest, EachVariantRunsWithoutAnEngineWarning) {
  struct Case {
    char const* name;
    testing::SyntheticGameVariant variant;
    std::vector<std::string> args;
    uint32_t screenColour;  // the open screen's background; 0 for none
  };
  std::vector<Case> const cases = {
      {"area 0 from the start data", {}, {}, 0},
      {"the outdoor area", {.outdoor = true}, {}, 0},
      {"a saved game with the Sneak open", {.startMenu = true, .savedGame = true},
       {"--slot", "0", "--open-screen", "9"}, SyntheticGame::kSneakColour},
      {"a saved game under the terminal", wholeGameVariant(), {"--slot", "0"}, SyntheticGame::kTerminalColour},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameRun game(c.variant);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--screenshot", game.path("shot.bmp"), "--run-frames", "400"});
    auto const run = game.run(args);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(testing::printed(run, "Game view: frame 400: ")) << run.output;
    EXPECT_FALSE(testing::printed(run, "Game view: error: ")) << run.output;
    EXPECT_FALSE(testing::printed(run, "Game view: warning: ")) << run.output;
    if (c.screenColour != 0) {
      ScreenshotPixels const picture(game.path("shot.bmp"));
      ASSERT_EQ(picture.width, 1280);
      EXPECT_GT(colourShare(picture, {0, 0, 1280, 720}, {c.screenColour}), 0.3) << "the screen is drawn";
    }
  }
}

}  // namespace zalvern::whole_run

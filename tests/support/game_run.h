#pragma once
// GameRun: the synthetic game played by the program, for end-to-end tests of
// the game's stages: a game folder of a variant, a home (engine.ini, the log)
// and a temporary folder of the run's own, the program's runs on them, and
// what a run leaves to check from outside (its log's lines, the player's
// recorded place of every frame).

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/input_script.h"
#include "tests/support/program_runner.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern::testing {

// One frame's check of a recording: the state of the game's random stream,
// the shown area, the player's place and yaw.
struct RecordedFrame {
  uint32_t random = 0;
  int32_t area = -1;
  std::array<float, 3> position{};
  float yaw = 0.0f;
  uint32_t gameTime = 0;  // the step's game clock, ms
};

struct GameRun {
  explicit GameRun(SyntheticGameVariant const& variant = {});

  // Runs the program on the game folder ("--game-dir" and "--nofmv" first)
  // with dummy audio and the run's own temporary folder.
  ProgramRun run(std::vector<std::string> args) const;
  // Loads save slot `slot` from the start menu and plays `keys` as held keys
  // (--hold options) for `frames` frames; `args` follow.
  ProgramRun playSlot(int slot, InputScript const& keys, uint32_t frames, std::vector<std::string> const& args) const;
  // A path in the home folder, as text (screenshots, recordings).
  std::string path(std::string const& name) const { return (home.path() / name).string(); }

  TempFolder home;
  TempFolder temporary;
  TempGameFolder game;
};

// A game of a variant loaded from its saved game (slot 0 of the start menu)
// through the start menu, with a copy of its save file in the home that the
// runs' saves write into.
struct SavedGameRun {
  explicit SavedGameRun(SyntheticGameVariant variant);
  // Loads the saved game and plays the script's keys; the run ends at
  // `frames` with a screenshot named `shot` in the home.
  ProgramRun play(InputScript const& keys, uint32_t frames, std::string const& shot,
                  std::vector<std::string> const& extra = {}) const;

  GameRun run;
  std::filesystem::path saves;
};

// The environment of a program run: dummy audio, `temporary` as its
// temporary folder, and the validation layer's shader cache off so that the
// folder shows only the program's files.
std::vector<std::string> programRunEnvironment(TempFolder const& temporary);

bool printed(ProgramRun const& run, std::string const& text);
// The log's engine error and warning lines ("Game view: error:", "Game view:
// warning:", "engine error", "[error]").
std::vector<std::string> engineProblems(ProgramRun const& run);
// How many times the output holds `text`.
size_t timesPrinted(ProgramRun const& run, std::string const& text);
// The frame N of the first log line "Game view: frame N: " + what; none when
// the output holds no such line.
std::optional<uint32_t> loggedFrame(ProgramRun const& run, std::string const& what);

// The frame checks of a recording folder, frame 1 first.
std::vector<RecordedFrame> recordedFrames(std::filesystem::path const& record);
// The last frame a running program has recorded so far (the recording is
// written frame by frame); none before the first.
std::optional<RecordedFrame> lastRecordedFrame(std::filesystem::path const& record);
// Waits until the game time of a running program's recording has gone `ms`
// past the one its last frame showed when the wait began; false when
// `timeout` passed first, or the recording showed no frame.
bool waitForGameTime(std::filesystem::path const& record, uint32_t ms, std::chrono::seconds timeout);

// A mask as the program's options take it ("0x..." hexadecimal).
std::string hexMask(uint32_t mask);

}  // namespace zalvern::testing

#pragma once
// The options of one run of the program, filled from the environment and the
// command line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zalvern {

struct HoldOption {
  uint32_t mask = 0;
  int frames = 0;
};

struct RunOptions {
  std::filesystem::path gameFolder;
  std::string playName;
  bool loop = false;
  bool noMovies = false;
  bool debug = false;
  bool deterministic = false;
  bool realtime = false;
  std::optional<uint32_t> seed;
  int slot = -1;
  std::string saveFile;
  int frames = -1;
  int runFrames = 0;
  std::vector<HoldOption> holds;
  int tagMessageId = -1;
  int tagMessageFrame = 0;
  int speakCharacter = -1;
  std::string speakText;
  int speakFrame = 0;
  int openScreen = -1;
  int openScreenAfter = 50;
  bool forceNoise = false;
  bool forceFade = false;
  bool forceWeather = false;
  bool forceGrayscale = false;
  bool forceFadeNoise = false;
  std::string screenshot;
  int screenshotSequence = 0;
  std::string recordFolder;
  std::string replay;
  int benchFrames = 0;
  std::string benchCsv;

  // Runs that nobody watches: no folder dialog, no movies, no message boxes.
  bool automated() const { return slot >= 0 || !replay.empty() || !screenshot.empty() || benchFrames > 0; }
  bool interactive() const { return !automated(); }
  // The fixed-step clock: reproducible runs, and slot loads unless --realtime.
  bool fixedStep() const {
    return deterministic || !replay.empty() || !screenshot.empty() || benchFrames > 0 ||
           (slot >= 0 && !realtime);
  }
};

// Reads positions 1 .. argc - 1 into `options`. Every position is examined as
// an option in its own turn, values included; nothing is reported as unknown.
// Returns the refusals, one line for each count given outside its range (a
// negative count, a benchmark of no frames or above its maximum), naming the
// text given; the field keeps its value. A run with refusals does not start.
std::vector<std::string> parseCommandLine(int argc, char const* const* argv, RunOptions& options);

}  // namespace zalvern

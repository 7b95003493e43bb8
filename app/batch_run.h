#pragma once
// The unattended run: a benchmark, or a screenshot (with an optional sequence
// of screenshots before it), after a number of frames. No window events are
// read; the window stays open while it runs.

#include <algorithm>
#include <string>

#include <spdlog/spdlog.h>

#include "app/run_options.h"

namespace zalvern {

// The base of sequence names: the screenshot name without a final ".bmp".
inline std::string screenshotBase(std::string const& name) {
  bool const bmp = name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0;
  return bmp ? name.substr(0, name.size() - 4) : name;
}

inline std::string sequenceShotName(std::string const& base, int framesRun) {
  return base + "_" + std::to_string(framesRun) + ".bmp";
}

// `View` provides runFrames(int), saveScreenshot(std::string, int, int) -> bool,
// bench(int, int, int, std::string) -> bool and lastError() -> std::string.
// Returns the exit code.
template <typename View>
int runBatch(View& view, RunOptions const& options) {
  int const runFrames = std::max(options.runFrames, 0);
  if (options.benchFrames > 0) {
    view.runFrames(runFrames);
    bool const done = view.bench(options.benchFrames, 1280, 720, options.benchCsv);
    spdlog::info("Bench: {}", done ? "done" : "failed");
    return done ? 0 : 1;
  }
  int const sequence = std::clamp(options.screenshotSequence, 0, runFrames);
  view.runFrames(runFrames - sequence);
  int framesRun = runFrames - sequence;
  std::string const base = screenshotBase(options.screenshot);
  bool sequenceWritten = true;
  for (int i = 0; i + 1 < sequence; ++i) {
    view.runFrames(1);
    ++framesRun;
    std::string const name = sequenceShotName(base, framesRun);
    if (!view.saveScreenshot(name, 1280, 720)) {
      spdlog::error("Screenshot {}: {}", name, view.lastError());
      sequenceWritten = false;
    }
  }
  if (sequence > 0) view.runFrames(1);
  bool const written = view.saveScreenshot(options.screenshot, 1280, 720);
  spdlog::info("Screenshot {}: {}", options.screenshot, written ? std::string("written") : view.lastError());
  return written && sequenceWritten ? 0 : 1;
}

}  // namespace zalvern

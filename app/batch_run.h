#pragma once
// The unattended run: a benchmark, or a screenshot (with an optional sequence
// of screenshots before it), after a number of frames. Of the window's events
// only a quit (a closed window, Ctrl+C, a termination signal) is read: it stops
// the run between two steps. The window stays open while it runs.

#include <algorithm>
#include <string>

#include <spdlog/spdlog.h>

#include "app/run_options.h"
#include "debug/bench_report.h"

namespace zalvern {

// The base of sequence names: the screenshot name without a final ".bmp".
inline std::string screenshotBase(std::string const& name) {
  bool const bmp = name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0;
  return bmp ? name.substr(0, name.size() - 4) : name;
}

inline std::string sequenceShotName(std::string const& base, int framesRun) {
  return base + "_" + std::to_string(framesRun) + ".bmp";
}

// `View` provides runFrames(int) -> bool (false when stopped by a quit event),
// saveScreenshot(std::string, int, int) -> bool, bench(int, int, int,
// std::string) -> bool, stopped() -> bool and lastError() -> std::string.
// Returns the exit code.
template <typename View>
int runBatch(View& view, RunOptions const& options) {
  int const runFrames = std::max(options.runFrames, 0);
  if (options.benchFrames > 0) {
    if (options.benchFrames > debug::kMaxBenchFrames) {
      spdlog::error("Bench: {} frames asked, at most {}", options.benchFrames, debug::kMaxBenchFrames);
      return 1;
    }
    bool const done = view.runFrames(runFrames) && view.bench(options.benchFrames, 1280, 720, options.benchCsv);
    spdlog::info("Bench: {}", done ? "done" : view.stopped() ? "stopped" : "failed");
    return done ? 0 : 1;
  }
  auto stopped = [] {
    spdlog::info("Screenshot: stopped");
    return 1;
  };
  int const sequence = std::clamp(options.screenshotSequence, 0, runFrames);
  if (!view.runFrames(runFrames - sequence)) return stopped();
  int framesRun = runFrames - sequence;
  std::string const base = screenshotBase(options.screenshot);
  bool sequenceWritten = true;
  for (int i = 0; i + 1 < sequence; ++i) {
    if (!view.runFrames(1)) return stopped();
    ++framesRun;
    std::string const name = sequenceShotName(base, framesRun);
    if (!view.saveScreenshot(name, 1280, 720)) {
      spdlog::error("Screenshot {}: {}", name, view.lastError());
      sequenceWritten = false;
    }
  }
  if (sequence > 0 && !view.runFrames(1)) return stopped();
  bool const written = view.saveScreenshot(options.screenshot, 1280, 720);
  spdlog::info("Screenshot {}: {}", options.screenshot, written ? std::string("written") : view.lastError());
  return written && sequenceWritten ? 0 : 1;
}

}  // namespace zalvern

#include "app/batch_run.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/log_capture.h"

namespace zalvern {
namespace {

// Has the members runBatch calls on a view. The fields from benchResult down set its failures and
// are filled in before the run.
struct FakeView {
  int frames = 0;
  std::vector<std::pair<std::string, int>> shots;  // name, frames run before it
  int benchFrames = -1;
  bool benchResult = true;
  bool shotResult = true;
  std::string failingShot;  // this name is not written
  // The default -1 never equals a frame count, so no quit arrives.
  int stopAt = -1;              // a quit event arrives before this frame

  bool runFrames(int n) {
    for (int i = 0; i < n; ++i) {
      if (frames == stopAt) return false;
      ++frames;
    }
    return true;
  }
  bool stopped() const { return frames == stopAt; }
  bool saveScreenshot(std::string const& name, int w, int h) {
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // Noted before the result is decided, so a failed screenshot counts in shots too.
    shots.emplace_back(name, frames);
    return shotResult && name != failingShot;
  }
  bool bench(int n, int, int, std::string const&) {
    benchFrames = n;
    // The range is half open: with 100 frames run and n = 30, a quit at 100 to 129 falls inside
    // the benchmark, one at 130 does not.
    if (stopAt >= frames && stopAt < frames + n) {
      frames = stopAt;
      return false;
    }
    frames += n;
    return benchResult;
  }
  std::string lastError() const { return "no frame"; }
};

TEST(BatchRunTest, ScreenshotSequenceTakesTheLastFrames) {
  RunOptions options;
  options.screenshot = "shot.bmp";
  options.runFrames = 100;
  options.screenshotSequence = 3;
  FakeView view;
  EXPECT_EQ(runBatch(view, options), 0);
  // 100 - 3 + 1 = 98 is the first frame taken; the last picture keeps the plain name.
  std::vector<std::pair<std::string, int>> const expected = {{"shot_98.bmp", 98}, {"shot_99.bmp", 99},
                                                             {"shot.bmp", 100}};
  EXPECT_EQ(view.shots, expected);
}

TEST(BatchRunTest, SequenceIsCutToTheRunFramesAndKeepsOtherExtensions) {
  RunOptions options;
  options.screenshot = "shot.png";
  options.runFrames = 2;
  options.screenshotSequence = 5;
  FakeView view;
  EXPECT_EQ(runBatch(view, options), 0);
  // Five pictures do not fit in two frames, so the sequence starts at frame 1. Only a .bmp ending
  // is replaced; .png stays inside the numbered name.
  std::vector<std::pair<std::string, int>> const expected = {{"shot.png_1.bmp", 1}, {"shot.png", 2}};
  EXPECT_EQ(view.shots, expected);
}

TEST(BatchRunTest, BenchmarkWinsOverScreenshotAndSetsTheExitCode) {
  RunOptions options;
  options.screenshot = "shot.bmp";
  options.benchFrames = 30;
  options.runFrames = 10;
  FakeView view;
  EXPECT_EQ(runBatch(view, options), 0);
  EXPECT_TRUE(view.shots.empty());
  // 10 frames of run-up and 30 measured.
  EXPECT_EQ(view.frames, 40);
  EXPECT_EQ(view.benchFrames, 30);
  view.benchResult = false;
  EXPECT_EQ(runBatch(view, options), 1);
}

TEST(BatchRunTest, UnwrittenScreenshotExitsOne) {
  RunOptions options;
  options.screenshot = "x.bmp";
  options.runFrames = -5;
  FakeView view;
  view.shotResult = false;
  EXPECT_EQ(runBatch(view, options), 1);
  EXPECT_EQ(view.frames, 0);
}

TEST(BatchRunTest, UnwrittenSequenceScreenshotExitsOneAfterTheRun) {
  RunOptions options;
  options.screenshot = "seq.bmp";
  options.runFrames = 10;
  options.screenshotSequence = 3;
  FakeView view;
  // The first of the three pictures, frames 8, 9 and 10.
  view.failingShot = "seq_8.bmp";
  EXPECT_EQ(runBatch(view, options), 1);
  ASSERT_EQ(view.shots.size(), 3u) << "the run goes on to its last screenshot";
  EXPECT_EQ(view.shots.back().first, "seq.bmp");
}

// A quit event ends the run where it arrives: no screenshot, no benchmark
// table, exit code 1 and the kind of run that stopped.
TEST(BatchRunTest, AQuitEventStopsTheRun) {
  struct Case {
    char const* name;
    int benchFrames;
    int sequence;
    int stopAt;
    int framesRun;
    size_t shots;
    char const* line;
  };
  // In the sequence case the quit comes after frame 98 is run, so its picture is still taken and
  // the next frame is refused.
  Case const cases[] = {
      {"in the frames before a screenshot", 0, 0, 40, 40, 0, "Screenshot: stopped"},
      {"in a screenshot sequence", 0, 3, 98, 98, 1, "Screenshot: stopped"},
      {"in the frames before a benchmark", 30, 0, 50, 50, 0, "Bench: stopped"},
      {"in the benchmark", 30, 0, 110, 110, 0, "Bench: stopped"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    RunOptions options;
    options.screenshot = "shot.bmp";
    options.runFrames = 100;
    options.screenshotSequence = c.sequence;
    options.benchFrames = c.benchFrames;
    FakeView view;
    view.stopAt = c.stopAt;
    EXPECT_EQ(runBatch(view, options), 1);
    EXPECT_EQ(view.frames, c.framesRun);
    EXPECT_EQ(view.shots.size(), c.shots);
    EXPECT_TRUE(log.has(spdlog::level::info, c.line));
  }
}

TEST(BatchRunTest, ABenchmarkAboveItsMaximumIsRefusedBeforeItRuns) {
  testing::LogCapture log;
  RunOptions options;
  options.benchFrames = 2147483647;
  options.runFrames = 10;
  FakeView view;
  EXPECT_EQ(runBatch(view, options), 1);
  EXPECT_EQ(view.frames, 0);
  // Still the initial value: bench was not called, nor were the 10 run-up frames run.
  EXPECT_EQ(view.benchFrames, -1);
  EXPECT_TRUE(log.has(spdlog::level::err, "Bench: 2147483647 frames asked, at most 1000000"));
  // The maximum itself is accepted.
  options.benchFrames = debug::kMaxBenchFrames;
  EXPECT_EQ(runBatch(view, options), 0);
  EXPECT_EQ(view.benchFrames, debug::kMaxBenchFrames);
}

}  // namespace
}  // namespace zalvern

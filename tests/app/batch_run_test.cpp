#include "app/batch_run.h"

#include <gtest/gtest.h>

#include <vector>

namespace zalvern {
namespace {

struct FakeView {
  int frames = 0;
  std::vector<std::pair<std::string, int>> shots;  // name, frames run before it
  int benchFrames = -1;
  bool benchResult = true;
  bool shotResult = true;
  std::string failingShot;  // this name is not written

  void runFrames(int n) { frames += n; }
  bool saveScreenshot(std::string const& name, int w, int h) {
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    shots.emplace_back(name, frames);
    return shotResult && name != failingShot;
  }
  bool bench(int n, int, int, std::string const&) {
    benchFrames = n;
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
  EXPECT_EQ(view.frames, 10);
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
  view.failingShot = "seq_8.bmp";
  EXPECT_EQ(runBatch(view, options), 1);
  ASSERT_EQ(view.shots.size(), 3u) << "the run goes on to its last screenshot";
  EXPECT_EQ(view.shots.back().first, "seq.bmp");
}

}  // namespace
}  // namespace zalvern

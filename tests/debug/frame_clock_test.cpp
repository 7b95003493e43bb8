/*
 * Checks how the frame clock turns frame times into game steps and a step length, in its two
 * modes. With a fixed step, advance() banks frame time and returns how many thirtieths of a second
 * to run, while dt stays 1. In measured mode advance() allows at most one step per frame, and
 * afterStep() derives dt from the time between step timestamps. Each test calls reset() first,
 * then sets the rate if needed, then feeds frames or steps. Frame times are in milliseconds,
 * timestamps in microseconds, and dt in thirtieths of a second.
 */
#include "debug/frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace zalvern::debug {
namespace {

// Does not fit in 32 bits and is not a whole millisecond, so a narrowed timestamp or a different
// rounding would show.
constexpr uint64_t kStartUs = 5'000'000'123;
game::SpeechSync const kSilent{};

// Entry i of steps is the answer expected for frame i; the accumulator is counted in steps, not
// milliseconds.
struct FixedStepCase {
  char const* name;
  std::vector<float> frameMs;
  std::vector<int> steps;
  float accumulatorAfter;
};

TEST(FrameClockTest, FixedStepRunsThirtyStepsPerSecondAtMostFourPerFrame) {
  // A 16.7 ms frame is 0.501 of a step, so every second one completes a step and six leave 3.006 -
  // 3 = 0.006. A 260 ms frame is 7.8 steps: 4 run, 3.8 stay, then 3 run and 0.8 stays. Of the 30
  // steps in 1000 ms, 4 run and the other 26 are dropped instead of being caught up.
  std::vector<FixedStepCase> const cases = {
      {"16.7 ms frames alternate", {16.7f, 16.7f, 16.7f, 16.7f, 16.7f, 16.7f}, {0, 1, 0, 1, 0, 1}, 0.006f},
      {"a 1000 ms frame runs 4 and drops 26", {1000.0f, 0.0f}, {4, 0}, 0.0f},
      {"a 200 ms frame keeps 2 for the next", {200.0f, 0.0f, 0.0f}, {4, 2, 0}, 0.0f},
      {"several seconds run 4 and keep nothing", {5000.0f, 10.0f}, {4, 0}, 0.3f},
      {"a 260 ms frame keeps 3.8", {260.0f, 0.0f}, {4, 3}, 0.8f},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    FrameClock clock;
    clock.reset(FrameClock::kFixedStep, kStartUs);
    std::vector<int> steps;
    for (float ms : c.frameMs) steps.push_back(clock.advance(ms));
    EXPECT_EQ(steps, c.steps);
    EXPECT_NEAR(clock.accumulator(), c.accumulatorAfter, 1e-3f);
  }
}

TEST(FrameClockTest, FixedStepOverOneSecondOfSixtyHertzFrames) {
  FrameClock clock;
  clock.reset(FrameClock::kFixedStep, kStartUs);
  int total = 0;
  // Each frame is half a step, so the rounding of 1000/60 must not cost the last step.
  for (int frame = 0; frame < 60; ++frame) total += clock.advance(1000.0f / 60.0f);
  EXPECT_EQ(total, 30);
}

TEST(FrameClockTest, GameTime) {
  FrameClock fixed;
  fixed.reset(FrameClock::kFixedStep, kStartUs);
  // Fixed time comes from the step count alone: 300 x 1000 / 30 = 10000, whatever the timestamp.
  // One step gives 33, the fraction being cut.
  EXPECT_EQ(fixed.gameTimeMs(300, 0), 10000u);
  EXPECT_EQ(fixed.gameTimeMs(1, kStartUs + 99'000'000), 33u);
  // The product needs 64 bits; the result 143165576500 is then cut to its low 32 bits, 1431655732.
  EXPECT_EQ(fixed.gameTimeMs(0xFFFFFFFFu, 0), static_cast<uint32_t>(0xFFFFFFFFull * 1000 / 30));

  FrameClock measured;
  measured.reset(FrameClock::kMeasured, kStartUs);
  // The start, 5000000 ms, is below the 24-bit mask and passes unchanged.
  uint32_t const base = (kStartUs / 1000) & 0xFFFFFF;
  EXPECT_EQ(measured.gameTimeMs(7, kStartUs), base);
  // The elapsed time is cut to 2500 ms by itself. Dividing the whole timestamp would give 2501,
  // because the start's odd 123 us carry over.
  EXPECT_EQ(measured.gameTimeMs(7, kStartUs + 2'500'999), base + 2500);
}

struct MeasuredAdvanceCase {
  char const* name;
  int rate;
  float frameMs;
  std::vector<int> steps;
};

TEST(FrameClockTest, MeasuredRunsAtMostOneStepPerFrame) {
  // At 60 fps a step is due every 16.67 ms. Two 8.3 ms frames make only 16.6 and still run one, so
  // the clock has to allow a little slack. A 100 ms frame is three steps long at 30 fps but runs
  // one, with no catching up.
  std::vector<MeasuredAdvanceCase> const cases = {
      {"60 fps, 16.7 ms frames: every frame", 60, 16.7f, {1, 1, 1, 1}},
      {"60 fps, 8.3 ms frames: every second frame", 60, 8.3f, {0, 1, 0, 1, 0, 1}},
      {"30 fps, 33.4 ms frames: every frame", 30, 33.4f, {1, 1, 1}},
      {"30 fps, 100 ms frames: still one", 30, 100.0f, {1, 1}},
      {"60 fps, 4.2 ms frames: every fourth frame", 60, 4.2f, {0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    FrameClock clock;
    clock.reset(FrameClock::kMeasured, kStartUs);
    clock.setFrameRate(c.rate);
    std::vector<int> steps;
    // The length of the expected list also sets how many frames are fed.
    for (size_t i = 0; i < c.steps.size(); ++i) steps.push_back(clock.advance(c.frameMs));
    EXPECT_EQ(steps, c.steps);
  }
}

// Runs `count` steps `intervalUs` apart after the first (resynchronising) one;
// returns the timestamp of the last.
uint64_t runSteps(FrameClock& clock, uint64_t from, uint64_t intervalUs, int count) {
  uint64_t t = from;
  for (int i = 0; i < count; ++i) {
    // The first step lies one interval after the start, so 40 steps of 50 ms end two seconds after
    // it.
    t += intervalUs;
    clock.afterStep(t, kSilent, false);
  }
  return t;
}

struct MeasuredDtCase {
  char const* name;
  int rate;
  uint64_t intervalUs;
  float dt;
};

TEST(FrameClockTest, MeasuredDtFollowsTheStepIntervalAndIsCapped) {
  // 50 ms is 1.5 thirtieths of a second at either rate, and 200 ms would be 6 but stops at 3. At
  // 30 fps the average is in whole milliseconds, which is why 33 ms gives 30/31 and not 0.99.
  std::vector<MeasuredDtCase> const cases = {
      {"30 fps, 50 ms", 30, 50'000, 1.5f},
      {"30 fps, 33 ms (whole-ms average 32)", 30, 33'000, 30.0f / 31.0f},
      {"30 fps, 200 ms is capped", 30, 200'000, 3.0f},
      {"60 fps, 16.7 ms", 60, 16'700, 0.501f},
      {"60 fps, 50 ms", 60, 50'000, 1.5f},
      {"60 fps, 200 ms is capped", 60, 200'000, 3.0f},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    FrameClock clock;
    clock.reset(FrameClock::kMeasured, kStartUs);
    clock.setFrameRate(c.rate);
    // Forty steps give the smoothed interval time to settle.
    runSteps(clock, kStartUs, c.intervalUs, 40);
    EXPECT_NEAR(clock.currentDt(), c.dt, 2e-3f);
  }
}

TEST(FrameClockTest, FrameRateChangeSetsDtAndInterval) {
  FrameClock clock;
  clock.reset(FrameClock::kMeasured, kStartUs);
  EXPECT_EQ(clock.frameRate(), 30);
  EXPECT_FLOAT_EQ(clock.currentDt(), 1.0f);
  // Banks 20 ms, so that the empty accumulator below shows the rate change clearing it.
  clock.advance(20.0f);
  clock.setFrameRate(60);
  EXPECT_FLOAT_EQ(clock.currentDt(), 0.5f);
  EXPECT_NEAR(clock.smoothedIntervalMs(), 1000.0 / 60.0, 1e-9);
  EXPECT_EQ(clock.accumulator(), 0.0f);
  clock.setFrameRate(0);  // not a rate: ignored
  EXPECT_EQ(clock.frameRate(), 60);

  FrameClock fixed;
  fixed.reset(FrameClock::kFixedStep, kStartUs);
  fixed.setFrameRate(60);
  // In fixed mode neither a new rate nor slow steps change dt.
  EXPECT_FLOAT_EQ(fixed.currentDt(), 1.0f);
  runSteps(fixed, kStartUs, 200'000, 5);
  EXPECT_FLOAT_EQ(fixed.currentDt(), 1.0f);
}

TEST(FrameClockTest, ResyncAfterPauseLeavesThePausedTimeOut) {
  FrameClock clock;
  clock.reset(FrameClock::kMeasured, kStartUs);
  uint64_t t = runSteps(clock, kStartUs, 50'000, 40);
  ASSERT_NEAR(clock.currentDt(), 1.5f, 1e-6f);
  double const interval = clock.smoothedIntervalMs();

  clock.requestResync();
  t += 10'000'000;  // ten seconds paused
  // The first step after the request only sets a new reference time; dt and the average stay
  // exactly as they were.
  clock.afterStep(t, kSilent, false);
  EXPECT_NEAR(clock.currentDt(), 1.5f, 1e-6f);
  EXPECT_EQ(clock.smoothedIntervalMs(), interval);

  t += 50'000;
  clock.afterStep(t, kSilent, false);
  EXPECT_NEAR(clock.currentDt(), 1.5f, 1e-6f);

  // Without the resync the pause would enter dt.
  FrameClock unsynced;
  unsynced.reset(FrameClock::kMeasured, kStartUs);
  uint64_t u = runSteps(unsynced, kStartUs, 50'000, 40);
  unsynced.afterStep(u + 10'000'000, kSilent, false);
  EXPECT_FLOAT_EQ(unsynced.currentDt(), 3.0f);
}

TEST(FrameClockTest, PausedStepKeepsTheLastDtForTheNextStep) {
  FrameClock clock;
  clock.reset(FrameClock::kMeasured, kStartUs);
  uint64_t t = runSteps(clock, kStartUs, 50'000, 40);
  clock.afterStep(t + 50'000, kSilent, true);
  // The paused step itself gets a dt of 0 in the timer, while currentDt() keeps 1.5 for the step
  // after it.
  EXPECT_EQ(clock.timer().dt, 0.0f);
  EXPECT_NEAR(clock.currentDt(), 1.5f, 1e-6f);
}

TEST(FrameClockTest, SpeechPullsDtTowardsTheVoice) {
  FrameClock clock;
  clock.reset(FrameClock::kMeasured, kStartUs);
  // Settles dt at 1.0, so each later change comes from the speech alone.
  uint64_t t = runSteps(clock, kStartUs, 33'334, 40);
  ASSERT_FLOAT_EQ(clock.currentDt(), 1.0f);

  t += 33'334;
  clock.afterStep(t, {true, 10.0f}, false);  // the speech starts: clock = position
  EXPECT_FLOAT_EQ(clock.timer().speechClock, 10.0f);
  EXPECT_FLOAT_EQ(clock.currentDt(), 1.0f);

  t += 33'334;
  // The speech clock moves on by one step, 10 to 11, and the voice's lead of 0.5 is added to dt:
  // 1.0 + 0.5 = 1.5.
  clock.afterStep(t, {true, 11.5f}, false);  // clock 11, voice 11.5: dt + 0.5
  EXPECT_FLOAT_EQ(clock.timer().speechClock, 11.0f);
  EXPECT_FLOAT_EQ(clock.currentDt(), 1.5f);

  t += 33'334;
  clock.afterStep(t, {true, 20.0f}, false);  // far behind: capped
  EXPECT_FLOAT_EQ(clock.currentDt(), 3.0f);

  t += 33'334;
  clock.afterStep(t, {true, 0.0f}, false);  // far ahead: never below 0
  EXPECT_FLOAT_EQ(clock.currentDt(), 0.0f);
}

TEST(FrameClockTest, FixedStepIgnoresSpeech) {
  FrameClock clock;
  clock.reset(FrameClock::kFixedStep, kStartUs);
  uint64_t t = runSteps(clock, kStartUs, 33'334, 3);
  // Steps 1 us apart and a voice jumping from 0 to 50 would both move a measured dt.
  clock.afterStep(t + 1, {true, 0.0f}, false);
  clock.afterStep(t + 2, {true, 50.0f}, false);
  EXPECT_FLOAT_EQ(clock.currentDt(), 1.0f);
}

}  // namespace
}  // namespace zalvern::debug

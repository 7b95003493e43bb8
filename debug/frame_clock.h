#pragma once
// FrameClock turns the time of drawn frames into game steps. The game counts
// time in ticks of 1/30 s. Fixed-step mode runs 30 steps per second of real
// time with dt = 1 and derives the game time from the step number, so that runs
// repeat exactly; measured mode runs at most one step per drawn frame, paced at
// the frame rate (30 or 60), with dt taken from the measured step interval.

#include <cstdint>

#include "game/session/speech_sync.h"

namespace zalvern::debug {

// The dt of each step, from the game time between steps, with the correction
// that keeps a speaking character's lips on the voice.
struct FrameTimer {
  static constexpr float kMaxDt = 3.0f;

  uint16_t mode = 1;             // 1: every dt is 1; 0: measured
  float forcedDt = 1.0f;         // -1: none; otherwise every dt is this value
  double measuredDt = -1.0;      // proposed by the clock; negative: none
  bool capSpeechDt = true;       // clamp a speech-corrected dt to kMaxDt
  double syncThreshold = 0.0;    // drift above which speech corrects dt (0: always)
  bool paused = false;
  float dt = 1.0f;               // dt of the current step (0 while paused)
  float lastDt = 1.0f;           // dt of the last update, used by the next step
  uint32_t frameDelta = 0;       // ms since the previous update
  uint32_t averageDelta = 0;
  float rate = 0.0f;
  float averageRate = 0.0f;
  int32_t lastMs = 0;            // game time of the previous update
  bool speechActive = false;
  bool speechActiveBefore = false;
  float speechClock = 0.0f;      // ticks counted since the speech started

  void reset(bool fixedStep);
  // Takes the game time `nowMs` of this update; returns the step's dt.
  float update(uint32_t nowMs, game::SpeechSync const& speech);
};

class FrameClock {
 public:
  static constexpr int kFixedStep = 1;
  static constexpr int kMeasured = 0;
  static constexpr int kMaxStepsPerFrame = 4;

  // Starts over in `mode` at the steady-clock time `nowUs`. The frame rate and
  // the smoothed interval keep their values.
  void reset(int mode, uint64_t nowUs);
  // Follows the frame_rate setting; rates that are not positive are ignored.
  void setFrameRate(int framesPerSecond);
  // How many steps to run for a drawn frame of `frameMs` milliseconds.
  int advance(float frameMs);
  // The world's game clock for step `step` taken at `timestampUs`.
  uint32_t gameTimeMs(uint32_t step, uint64_t timestampUs) const;
  // Called after every game step.
  void afterStep(uint64_t timestampUs, game::SpeechSync const& speech, bool paused);
  // The next afterStep only resynchronises: time spent paused is not counted.
  void requestResync() { resync_ = true; }

  bool fixedStep() const { return mode_ == kFixedStep; }
  int mode() const { return mode_; }
  int frameRate() const { return frameRate_; }
  float currentDt() const { return timer_.lastDt; }
  double smoothedIntervalMs() const { return smoothedInterval_; }
  float accumulator() const { return accumulator_; }
  FrameTimer const& timer() const { return timer_; }

 private:
  uint32_t measuredMs(uint64_t timestampUs) const;

  int mode_ = kFixedStep;
  FrameTimer timer_;
  int frameRate_ = 30;
  uint64_t start_ = 0;
  uint64_t lastStep_ = 0;
  double smoothedInterval_ = 0.0;
  uint32_t baseMs_ = 0;
  float accumulator_ = 0.0f;
  bool resync_ = true;
};

// The steady clock in microseconds: the timestamps of game steps.
uint64_t steadyNowUs();
// The performance counter in milliseconds: the stopwatch of drawing and benchmarks.
double perfNowMs();

}  // namespace zalvern::debug

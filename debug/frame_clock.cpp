/*
 * Paces game steps against drawn frames and works out the dt of each step. advance says how many
 * steps a frame runs; afterStep then measures the interval since the previous step, smooths it and
 * passes it to FrameTimer::update, which chooses the next dt. The accumulator carries fractions of
 * a step between frames.
 */
#include "debug/frame_clock.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zalvern::debug {

void FrameTimer::reset(bool fixedStep) {
  *this = FrameTimer{};
  mode = fixedStep ? 1 : 0;
  forcedDt = fixedStep ? 1.0f : -1.0f;
}

float FrameTimer::update(uint32_t nowMs, game::SpeechSync const& speech) {
  speechActiveBefore = speechActive;
  speechActive = speech.active;
  // Starts at the voice's own position, then adds the previous dt on each update, which is 0 while
  // paused.
  if (speechActive) speechClock = speechActiveBefore ? speechClock + dt : speech.position;

  // Unsigned subtraction stays right when the millisecond clock wraps. Fixed-step mode passes 0
  // each time, so the delta is raised to 1 to keep the divisions below valid.
  uint32_t delta = nowMs - static_cast<uint32_t>(lastMs);
  if (delta == 0) delta = 1;
  uint32_t const sum = delta + averageDelta;
  frameDelta = delta;
  averageDelta = sum < 2 ? 1 : sum >> 1;
  rate = static_cast<float>(1000u / delta);
  uint32_t const wholeRate = 1000u / averageDelta;
  averageRate = static_cast<float>(wholeRate == 0 ? 1u : wholeRate);

  float next = 1.0f;
  if (mode == 0) {
    double const proposed = measuredDt >= 0.0 ? measuredDt : 30.0 / averageRate;
    next = static_cast<float>(std::min(proposed, static_cast<double>(kMaxDt)));
  }
  lastMs = static_cast<int32_t>(nowMs);

  if (speechActive && speechActiveBefore) {
    float const drift = speech.position - speechClock;
    if (syncThreshold == 0.0 || std::fabs(drift) > syncThreshold) {
      // A voice 2 ticks ahead of the speech clock turns a dt of 1 into 3; a voice behind shortens
      // the step, down to 0 at the least.
      next = std::max(drift + next, 0.0f);
      if (capSpeechDt) next = std::min(next, kMaxDt);
    }
  }
  // Applied after the speech correction so that fixed-step mode keeps its dt of 1.
  if (forcedDt != -1.0f) next = forcedDt;
  dt = next;
  lastDt = next;
  if (paused) dt = 0.0f;
  return dt;
}

void FrameClock::reset(int mode, uint64_t nowUs) {
  mode_ = mode;
  timer_.reset(mode == kFixedStep);
  start_ = nowUs;
  lastStep_ = 0;
  baseMs_ = static_cast<uint32_t>((start_ / 1000) & 0xFFFFFF);
  accumulator_ = 0.0f;
  resync_ = true;
}

void FrameClock::setFrameRate(int framesPerSecond) {
  if (framesPerSecond <= 0 || framesPerSecond == frameRate_) return;
  frameRate_ = framesPerSecond;
  smoothedInterval_ = 1000.0 / framesPerSecond;
  if (mode_ == kMeasured) {
    timer_.dt = 30.0f / static_cast<float>(framesPerSecond);
    timer_.lastDt = timer_.dt;
  }
  accumulator_ = 0.0f;
}

int FrameClock::advance(float frameMs) {
  float const seconds = frameMs * 0.001f;
  if (mode_ == kFixedStep) {
    float owed = accumulator_ + 30.0f * seconds;
    int steps = 0;
    while (owed >= 1.0f && steps < kMaxStepsPerFrame) {
      owed -= 1.0f;
      ++steps;
    }
    // A long stall is not caught up: what is still owed beyond a frame's
    // worth of steps is dropped.
    accumulator_ = owed > static_cast<float>(kMaxStepsPerFrame) ? 0.0f : owed;
    return steps;
  }
  float const periods = seconds * static_cast<float>(frameRate_);
  accumulator_ += periods;
  if (periods > 0.9f) {
    accumulator_ = 0.0f;
    return 1;
  }
  // The threshold drops by half a frame, at most 0.25, so slightly short frames do not delay a
  // step. The accumulator may then go below zero, which carries the early start forward.
  if (accumulator_ < 1.0f - std::min(periods / 2.0f, 0.25f)) return 0;
  accumulator_ -= 1.0f;
  if (accumulator_ >= 1.0f) accumulator_ = 0.0f;
  return 1;
}

uint32_t FrameClock::measuredMs(uint64_t timestampUs) const {
  return static_cast<uint32_t>((timestampUs - start_) / 1000 + baseMs_);
}

uint32_t FrameClock::gameTimeMs(uint32_t step, uint64_t timestampUs) const {
  if (mode_ == kFixedStep) return static_cast<uint32_t>(static_cast<uint64_t>(step) * 1000 / 30);
  return measuredMs(timestampUs);
}

void FrameClock::afterStep(uint64_t timestampUs, game::SpeechSync const& speech, bool paused) {
  uint32_t const nowMs = mode_ == kFixedStep ? 0 : measuredMs(timestampUs);
  uint64_t const previous = lastStep_;
  lastStep_ = timestampUs;
  timer_.paused = paused;
  // Without a previous step to measure from, only the reference times are set and dt stays as it
  // was.
  if (resync_) {
    resync_ = false;
    timer_.lastMs = static_cast<int32_t>(nowMs);
    timer_.speechActive = false;
    return;
  }
  double const intervalMs = static_cast<double>(static_cast<int64_t>(timestampUs - previous)) / 1000.0;
  smoothedInterval_ = (intervalMs + smoothedInterval_) * 0.5;
  if (mode_ == kFixedStep || frameRate_ == 30) {
    timer_.measuredDt = -1.0;
    timer_.syncThreshold = 0.0;
  } else {
    // Converts milliseconds to ticks of 1/30 s: 16.67 ms x 0.03 is about 0.5.
    timer_.measuredDt = smoothedInterval_ * 0.03;
    timer_.syncThreshold = 1.0;
  }
  timer_.update(nowMs, speech);
}

uint64_t steadyNowUs() {
  auto const now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

double perfNowMs() {
  return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace zalvern::debug

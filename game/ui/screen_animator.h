#pragma once
// ScreenAnimator: four looping value channels that the drawing of the 2D
// screens reads (text blink phase, pulse alpha, particle style, UI scene
// yaw). The screen manager advances it each step and restarts it on every
// page enter.

#include <array>
#include <cstdint>

namespace zalvern::game {

struct AnimatorChannel {
  static constexpr uint32_t kRunning = 1;
  static constexpr uint32_t kLooping = 2;

  uint32_t elapsedMs = 0;
  uint32_t periodMs = 0;
  uint32_t flags = 0;
  int32_t from = 0;
  int32_t to = 0;
  int32_t value = 0;
  int32_t mode = 0;  // 0 blink 0/1 each period, 1 triangle from..to, 2 angle 0..360
};

class ScreenAnimator {
 public:
  ScreenAnimator();
  void advance(uint32_t dtMs);
  // Every looping channel starts again at 0 and runs.
  void restart();

  std::array<AnimatorChannel, 4> channels;
};

}  // namespace zalvern::game

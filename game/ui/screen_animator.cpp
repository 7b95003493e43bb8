/*
 * Steps four timed channels and turns elapsed time into a value according to each channel's mode.
 * Only channel 0 runs from construction; the others wait until restart sets their running flag.
 */
#include "game/ui/screen_animator.h"

namespace zalvern::game {

ScreenAnimator::ScreenAnimator() {
  using C = AnimatorChannel;
  channels[0] = {0, 500, C::kRunning | C::kLooping, -1, -1, 1, 0};
  channels[1] = {0, 1000, C::kLooping, 45, 200, 0, 1};
  channels[2] = {0, 500, C::kLooping, 230, 235, 0, 1};
  channels[3] = {0, 5000, C::kLooping, -1, -1, 0, 2};
}

void ScreenAnimator::advance(uint32_t dtMs) {
  for (AnimatorChannel& c : channels) {
    if ((c.flags & AnimatorChannel::kRunning) == 0) continue;
    c.elapsedMs += dtMs;
    if (c.elapsedMs >= c.periodMs) {
      if ((c.flags & AnimatorChannel::kLooping) != 0) {
        // The overshoot is dropped: 490 ms plus a 20 ms step in a 500 ms period restarts at 0, not
        // 10. A long step flips a blink only once.
        c.elapsedMs = 0;
        if (c.mode == 0) c.value = c.value != 0 ? 0 : 1;
      } else {
        c.flags &= ~AnimatorChannel::kRunning;
      }
    }
    int64_t const e = c.elapsedMs;
    int64_t const period = c.periodMs;
    if (c.mode == 1) {
      int64_t const half = period / 2;
      if (half <= 0) continue;
      int64_t const span = int64_t{c.to} - c.from;
      // For 45 to 200 over 1000 ms, 250 ms gives 45 + 77 = 122 and 750 ms gives 200 - 77 = 123.
      int64_t const v = e < half ? c.from + e * span / half : c.to - span * (e - half) / half;
      c.value = static_cast<int32_t>(v & 0xFF);
    } else if (c.mode == 2 && period > 0) {
      c.value = static_cast<int32_t>(e * 360 / period);
    }
  }
}

void ScreenAnimator::restart() {
  for (AnimatorChannel& c : channels) {
    if ((c.flags & AnimatorChannel::kLooping) == 0) continue;
    c.elapsedMs = 0;
    c.flags |= AnimatorChannel::kRunning;
  }
}

}  // namespace zalvern::game

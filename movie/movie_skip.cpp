/*
 * Turns key states and focus changes into changes of a SkipState and computes the picture's
 * rectangle. The codes 0, 1 and 2 from classifySkipInput are what applySkipInput acts on.
 * stopFollowing must point to a flag, since both intro input and a full-screen focus loss go
 * through it.
 */
#include "movie/movie_skip.h"

namespace zalvern::game {
namespace {

constexpr int kTab = 15;
constexpr int kLeftCtrl = 29;
constexpr int kLeftShift = 42;
constexpr int kRightShift = 54;
constexpr int kLeftAlt = 56;
constexpr int kRightCtrl = 157;

}  // namespace

int classifySkipInput(std::array<uint8_t, 256>& keys, bool anyPadButton) {
  if (keys[kLeftShift]) keys[kRightShift] = 1;
  if (keys[kRightShift]) keys[kLeftShift] = 1;
  if (keys[kLeftCtrl]) keys[kRightCtrl] = 1;
  if (keys[kLeftAlt]) keys[kTab] = 0;
  int input = 0;
  for (int code = 0; code < 256; ++code) {
    // Later codes overwrite earlier ones, so left Alt gives 2 only when nothing above 56 is held;
    // with left Ctrl, which marks code 157, the result is 1.
    if (keys[code]) input = code == kLeftAlt ? 2 : 1;
  }
  if (anyPadButton) input = 1;
  return input;
}

void applySkipInput(SkipState& state, int input) {
  if (!state.armed) {
    if (input == 0) state.armed = true;
    return;
  }
  if (state.skipMode == 0) {
    if (*state.stopFollowing || input == 0) return;
    state.running = false;
    if (input == 2) *state.stopFollowing = true;
    return;
  }
  if (input != 0) state.running = false;
}

void applyFocusChange(SkipState& state, bool gained) {
  if (gained) {
    state.paused = false;
  } else if (state.notFullscreen) {
    state.paused = true;
  } else {
    state.running = false;
    *state.stopFollowing = true;
  }
}

LetterboxRect letterboxRect(int frameW, int frameH, int screenW, int screenH, bool keepAspect) {
  if (keepAspect && frameW > 0 && frameH > 0 &&
      static_cast<int64_t>(screenH) * frameW < static_cast<int64_t>(screenW) * frameH) {
    // A 640 x 480 picture on a 1920 x 1080 screen gets w = 1080 * 640 / 480 = 1440 and x = 240.
    // The products are formed in 64 bits to avoid overflow.
    int const w = static_cast<int>(static_cast<int64_t>(screenH) * frameW / frameH);
    return {(screenW - w) / 2, 0, w, screenH};
  }
  return {0, 0, screenW, screenH};
}

}  // namespace zalvern::game

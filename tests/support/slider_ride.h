// The checks of a slider ride that a program run recorded: the player stands
// still until its action key puts it at the called slider's door, boards the
// slider, rides it along the slider lane off the ground, parks, is set down
// on the floor turned away from the slider, and walks again. The slider
// stage's own run and the whole game's run check their recordings with it.
#pragma once

#include <cstdint>
#include <functional>

#include "tests/support/game_run.h"

namespace zalvern::testing {

// The frames of the ride, counted as the caller's frame lookup counts them.
struct SliderRide {
  // The player stands still from here until the action key.
  uint32_t still = 0;
  uint32_t action = 0;
  // The slider-call screen's boarding keys.
  uint32_t board = 0;
  // The forward drive, then the park and the way out.
  uint32_t ride = 0;
  uint32_t park = 0;
  // The walk after the ride, and the least ground it covers.
  uint32_t walk = 0;
  uint32_t walkFrames = 0;
  float walkDistance = 0.0f;
};

void expectSliderRide(std::function<RecordedFrame(uint32_t)> const& frameAt, SliderRide const& ride);

}  // namespace zalvern::testing

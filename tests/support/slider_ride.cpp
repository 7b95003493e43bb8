#include "tests/support/slider_ride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "tests/support/synthetic_game.h"

namespace zalvern::testing {

void expectSliderRide(std::function<RecordedFrame(uint32_t)> const& frameAt, SliderRide const& ride) {
  auto at = [&frameAt](uint32_t f) { return frameAt(f).position; };
  auto distance = [](std::array<float, 3> const& a, std::array<float, 3> const& b) {
    return std::hypot(a[0] - b[0], a[2] - b[2]);
  };

  // Until the action key, the player stands where it stood; then at the
  // called slider's door, until the board.
  std::array<float, 3> const standing = at(ride.still);
  for (uint32_t f = ride.still; f < ride.action; ++f) ASSERT_EQ(at(f), standing) << "frame " << f;
  std::array<float, 3> const door = at(ride.action + 2);
  EXPECT_GT(distance(door, standing), 1.0f) << "the action key puts the player at the door";
  EXPECT_LT(distance(door, standing), 160.0f) << "a slider within reach of the action key";
  for (uint32_t f = ride.action + 2; f < ride.board; ++f) ASSERT_EQ(at(f), door) << "frame " << f;
  // Boarded: the player rides at the slider's height, on the slider, which
  // stopped by it.
  std::array<float, 3> const boarded = at(ride.board + 20);
  EXPECT_GT(std::fabs(boarded[1] - standing[1]), 5.0f) << "at the slider's height, not the ground's";
  EXPECT_LT(distance(boarded, standing), 250.0f) << "the slider stopped by the player";
  // Ridden forwards (towards -z) along the slider lane, never at the
  // ground's height.
  EXPECT_GT(at(ride.ride)[2] - at(ride.park)[2], 50.0f) << "the slider carries the player along its lane";
  int offLane = 0;
  int onGround = 0;
  for (uint32_t f = ride.ride; f < ride.park; ++f) {
    offLane += std::fabs(at(f)[0] - SyntheticGame::kSliderLaneX) > 140.0f ? 1 : 0;
    onGround += std::fabs(at(f)[1] - standing[1]) < 5.0f ? 1 : 0;
  }
  EXPECT_EQ(offLane, 0) << "frames off the lane";
  EXPECT_EQ(onGround, 0) << "frames at the ground's height";
  // Parked and left: its way out of the slider ends in the stand on the
  // floor itself, turned away from the slider it rode.
  std::array<float, 3> const left = at(ride.walk - 1);
  EXPECT_NEAR(left[1], standing[1], 0.01f) << "stands on the floor";
  EXPECT_EQ(at(ride.walk - 20), left);
  float const turned = std::fmod(std::fabs(frameAt(ride.walk - 1).yaw - frameAt(ride.park - 1).yaw), 360.0f);
  EXPECT_GT(std::min(turned, 360.0f - turned), 45.0f) << "turned on leaving the slider";
  // And walks again.
  std::array<float, 3> const walked = at(ride.walk + ride.walkFrames - 1);
  EXPECT_GT(distance(walked, left), ride.walkDistance) << "walks again";
  EXPECT_NEAR(walked[1], left[1], 1.0f);
}

}  // namespace zalvern::testing

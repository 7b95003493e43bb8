#pragma once
// Checks of the camera requests that the characters hand to their host.

#include <gtest/gtest.h>

#include <string>

#include "game/scene/camera.h"

namespace zalvern::game {

// A request that puts the camera on the character in `slot` (its target and
// its eye) with a travel of `travelTime` ticks along the smooth curve, the
// camera it leaves following on, no scene entry kept shown.
inline void expectSmoothRequestOn(CameraRequest const& r, int slot, float travelTime, std::string const& what) {
  EXPECT_EQ(r.targetSlot, slot) << what;
  EXPECT_EQ(r.eyeSlot, slot) << what;
  EXPECT_EQ(r.targetSlot2, -1) << what;
  EXPECT_EQ(r.travelTime, travelTime) << what;
  EXPECT_EQ(r.travelKind, 1) << what;
  EXPECT_EQ(r.freezePrevious, 0) << what;
  EXPECT_EQ(r.eventId, -1) << what;
  EXPECT_EQ(r.sceneEntry, -1) << what;
}

}  // namespace zalvern::game

#pragma once
// A control file for walking the synthetic game's character (root track
// "Hanche" id 1, head track "Tete" id 3) through a small but complete move
// graph: an input-driven stand offering a walk (a chained move with a mode
// command that fades back through a transition), an instant turn, and a hop
// that passes through a transit move into a landing entered mid-animation.

#include <cstdint>
#include <vector>

namespace zalvern::testing {

struct WalkGraph {
  // Move indices of the one group, "Moves".
  static constexpr int kStand = 0;
  static constexpr int kWalk = 1;
  static constexpr int kTurn = 2;
  static constexpr int kBack = 3;
  static constexpr int kHop = 4;
  static constexpr int kLand = 5;
  // Logical inputs.
  static constexpr uint32_t kWalkInput = 0x1;
  static constexpr uint32_t kTurnInput = 0x2;
  static constexpr uint32_t kHopInput = 0x4;
  // Frames of the banks and the transition.
  static constexpr uint32_t kStandFrames = 4;
  static constexpr uint32_t kWalkFrames = 6;
  static constexpr uint32_t kLandFrames = 5;
  static constexpr uint16_t kBackFrames = 3;
  // The walk's root moves this far along z per frame; the stand and the
  // landing do not move it.
  static constexpr float kStride = 3.0f;
  // Degrees about y the turn adds per step of its input.
  static constexpr float kTurnDegrees = 5.0f;
  // The landing starts at this frame of its bank.
  static constexpr float kLandFrame = 3.0f;
  static constexpr char const* kWalkCommand = "walk";
};

std::vector<uint8_t> writeWalkGraph();

}  // namespace zalvern::testing

#pragma once
// The game camera as the character side reaches it: a camera request, and the
// current rig's mode, eye binding, target offset and flags. Every operation
// has a default body, so the characters run before a camera exists.

#include <array>
#include <cstdint>

namespace zalvern::game {

struct CameraEntity;

// What callers fill to change the camera.
struct CameraRequest {
  CameraEntity const* entity = nullptr;
  int16_t mode = 0;
  int32_t targetSlot = -1;
  int32_t eyeSlot = -1;
  int32_t targetSlot2 = -1;
  int32_t eyeSlot2 = -1;
  float travelTime = 0.0f;
  int32_t travelKind = -1;
  int32_t freezePrevious = 0;
  int32_t eventId = -1;
  int32_t sceneEntry = -1;
};

class Camera {
 public:
  virtual ~Camera() = default;
  virtual void SetCameraMode(CameraRequest const& /*request*/) {}
  // The current rig's mode and eye binding kind.
  virtual int currentMode() const { return 0; }
  virtual int currentEyeKind() const { return 0; }
  virtual std::array<float, 3> targetOffset() const { return {}; }
  virtual void setTargetOffset(std::array<float, 3> const& /*offset*/) {}
  // Sets (on) or clears the bits in the current rig's flags.
  virtual void setFlags(uint32_t /*bits*/, bool /*on*/) {}
};

}  // namespace zalvern::game

#pragma once
// The state shared by all characters for one game step: timing, the scripted
// track, the 2D screen handshake, the in-game clock and the camera request.

#include <cstdint>

#include "game/scene/camera.h"

namespace zalvern::game {

class CharacterHost;

struct CharacterGlobals {
  // Screen states of the 2D screen handshake.
  enum ScreenState : int32_t {
    kScreenNone = 0,
    kScreenOpening = 1,
    kScreenOpen = 2,
    kScreenClosing = 3,
    kScreenClosingWithoutResult = 4,
  };
  // Input-block mask while a 2D screen is open.
  static constexpr uint32_t kScreenInputBlock = 8255;
  // In-game clock units in one day (the clock counts milliseconds).
  static constexpr int32_t kDayLength = 86'400'000;

  float dt = 0.0f;
  uint32_t stepFlags = 0;
  int32_t trackValue = 0;    // move group index + 1 of a scripted track, 0 none
  int32_t waitingSlot = -1;  // Tag context slot waiting for a track or a screen
  int32_t screenResult = 0;
  int32_t screenState = kScreenNone;
  uint8_t voicesPaused = 0;
  uint32_t inputBlockMask = 0;
  bool fireRequest = false;
  int32_t clock = 0;
  float clockAccumulator = 0.0f;
  int32_t clockDivisor = kDayLength;
  int32_t dayCounter = 0;
  CameraRequest cameraRequest;
  CharacterHost* host = nullptr;
};

}  // namespace zalvern::game

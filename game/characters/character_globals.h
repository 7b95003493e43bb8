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
  int32_t scriptedScreenState = kScreenNone;
  uint8_t voicesPaused = 0;
  uint32_t inputBlockMask = 0;
  bool fireRequest = false;
  int32_t clock = 0;
  float clockAccumulator = 0.0f;
  int32_t clockDivisor = kDayLength;
  int32_t dayCounter = 0;
  CameraRequest cameraRequest;
  CharacterHost* host = nullptr;

  // Input of the step and its edge latch for the 2D screens.
  uint32_t inputMask = 0;          // this step's input bits
  uint32_t previousInputMask = 0;  // last step's
  uint32_t edgeKeyMask = 0;        // bits that count only on the step they go down
  uint32_t uiInput = 0;            // the latched input the screens read
  // Screen bookkeeping of the 2D screens.
  uint8_t screenFinished = 0;      // the Sneak main screen finished its close
  int32_t screensClosedCount = 0;  // grows each time the last open screen closes
  uint8_t paused = 0;              // 1 while the pause menu is open

  // uiInput = inputMask without the edge keys that were already down last
  // step; then the mask becomes last step's. Answers uiInput.
  uint32_t latchInputEdges() {
    uiInput = inputMask & ~(edgeKeyMask & previousInputMask);
    previousInputMask = inputMask;
    return uiInput;
  }
};

}  // namespace zalvern::game

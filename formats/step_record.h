#pragma once
// The inputs of one game step: what the step consumed, as a recording stores
// it and a replay hands it back.

#include <cstdint>
#include <utility>
#include <vector>

namespace zalvern::formats {

struct StepRecord {
  float dt = 1.0f;               // ticks of 1/30 s
  uint32_t gameTime = 0;         // the world's game clock, ms
  uint32_t inputMask = 0;        // bit 31 clear
  uint32_t firstQueuedMask = 0;  // first entry of the characters' input queue after the fill
  bool pauseKey = false;
  bool padStart = false;
  int32_t mouseDx = 0;
  int32_t mouseDy = 0;
  std::vector<uint8_t> typedChars;
  std::vector<std::pair<int32_t, int32_t>> bindingCaptures;  // (device, code)
};

}  // namespace zalvern::formats

#pragma once
// RIFF WAV files holding plain PCM: the game's short sounds.

#include <cstdint>
#include <span>

#include "formats/result.h"

namespace zalvern::audio {

// A checked WAV file. `samples` points into the bytes given to parseWav and
// owns nothing.
struct WavData {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t byteRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  std::span<uint8_t const> samples;
};

// Checks the RIFF and format headers and finds the "data" chunk, skipping any
// other chunk before it. Channels, bits and rate are left for the sound device
// to judge.
Result<WavData> parseWav(std::span<uint8_t const> bytes);

}  // namespace zalvern::audio

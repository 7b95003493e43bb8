#pragma once
// RIFF WAV files for tests: a format block, optional chunks before "data",
// and the sample bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zalvern::testing {

struct WavChunk {
  std::string id;  // four characters
  std::vector<uint8_t> body;
};

struct WavSpec {
  uint16_t formatTag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  // Set: the format block is 18 bytes and ends with this extension size.
  std::optional<uint16_t> extensionSize;
  std::vector<WavChunk> chunksBeforeData;
};

std::vector<uint8_t> wavFile(WavSpec const& spec, std::span<uint8_t const> samples);

// Signed 16-bit samples as little-endian bytes.
std::vector<uint8_t> pcm16Bytes(std::span<int16_t const> samples);

}  // namespace zalvern::testing

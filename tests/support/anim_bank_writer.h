#pragma once
// Writers of animation banks (.3DA) and ANI files for tests.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zalvern::testing {

struct AnimTrackSpec {
  uint32_t id = 0;
  std::string name;  // raw Windows-1252 bytes
  std::vector<std::array<float, 3>> translations;
  std::vector<std::array<float, 4>> rotations;
};

struct AnimBankSpec {
  uint32_t frameCount = 0;
  std::vector<AnimTrackSpec> tracks;
};

// The track table, then each track's translation keys and rotation keys in
// track order. A track without keys of a kind gets count 0 and offset 0.
std::vector<uint8_t> writeAnimBank(AnimBankSpec const& spec);

// Offset of track `index`'s row in a bank.
constexpr size_t animTrackRowOffset(size_t index) { return 8 + 40 * index; }

}  // namespace zalvern::testing

#pragma once
// Writer of ANI files (animation classes) for tests.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/anim_bank_writer.h"

namespace zalvern::testing {

struct AniAnimationSpec {
  uint32_t kind = 0;
  uint32_t id = 0;
  std::optional<AnimBankSpec> bank;
  std::array<float, 2> cueTimes{};
  std::array<int16_t, 2> cueSounds{-1, -1};
  std::string name;
};

struct AniClassSpec {
  uint32_t id = 0;
  uint32_t value = 0;
  std::array<uint16_t, 3> values{};
  std::vector<AniAnimationSpec> animations;
};

struct AniLayout {
  std::vector<uint8_t> bytes;
  // File offset of each class's animation records, in list order.
  std::vector<std::vector<uint32_t>> recordOffsets;
};

// Magic, class table, each class's records (linked in order), then the banks.
AniLayout writeAniFile(std::vector<AniClassSpec> const& classes);

// Field offsets inside an animation record.
constexpr size_t kAniRecordBankOffset = 8;
constexpr size_t kAniRecordNextOffset = 24;

}  // namespace zalvern::testing

#pragma once
// ANI files: animation classes, each a linked list of animation records with
// an optional embedded animation bank, two sound cues and a name.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

struct AniAnimation {
  uint32_t kind = 0;
  uint32_t id = 0;
  bool hasBank = false;
  // Null without a bank; the animations that name the same bank share it.
  std::shared_ptr<AnimBank const> bank;
  // Sound cues: a negative time marks a loud cue; sound id -1 is none.
  std::array<float, 2> cueTimes{};
  std::array<int16_t, 2> cueSounds{};
  std::string name;
};

struct AniClass {
  uint32_t id = 0;
  uint32_t value = 0;
  std::array<uint16_t, 3> values{};
  std::vector<AniAnimation> animations;  // in list order

  // Null for id 0, else the first animation with that id.
  AniAnimation const* findAnimation(uint32_t animationId) const;
  std::vector<AniAnimation const*> animationsOfKind(uint32_t kind) const;
};

struct AniFile {
  std::vector<AniClass> classes;

  AniClass const* findClass(uint32_t classId) const;
};

// Classes may walk the same records: what the walks copy out, and the banks'
// keys, are bounded by the file's size (DecodeBudget).
Result<AniFile> parseAniFile(Bytes bytes);

}  // namespace zalvern::formats

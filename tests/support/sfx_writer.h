#pragma once
// Scene-effect (SFX) files for tests.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/scene_effects.h"
#include "tests/support/byte_writer.h"

namespace zalvern::testing {

struct SfxFileFixture {
  std::vector<std::array<uint32_t, 10>> descriptors;
  std::vector<formats::SceneEffects::AnimationRecord> records;
  std::vector<formats::SceneEffects::EmitterSlot> slots;
  std::vector<formats::SceneEffects::EmitterEntry> entries;
  // Without a tail the file ends right after the emitter entries.
  bool hasTail = true;
  std::vector<formats::SceneEffects::Path> paths;
  std::vector<formats::SceneEffects::NodeGroup> nodeGroups;
};

void writeSoundEmitter(ByteWriter& w, formats::SceneEffects::EmitterSlot const& slot);
ByteWriter writeSfx(SfxFileFixture const& fixture);

// An emitter slot whose words count up from `seed`.
formats::SceneEffects::EmitterSlot sampleEmitterSlot(uint32_t seed, std::string name);
// A file with every table filled: descriptors, two animation records, two
// emitter slots, an entry, a path and two node groups (one empty).
SfxFileFixture sampleSfxFixture();

}  // namespace zalvern::testing

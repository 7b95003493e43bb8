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

// An effect definition by its fields, as an emitter slot row.
struct EffectFields {
  int32_t id = 1;
  int32_t soundId = -1;
  int32_t spriteId = -1;
  uint32_t flags = 0;
  std::array<float, 3> direction{};
  float acceleration = 0.0f;
  float lifetime = 10.0f;
  float soundDelay = 0.0f;
  float particleDelay = 0.0f;
  uint32_t startColour = 0xFFFFFF;
  uint32_t endColour = 0xFFFFFF;
  float size = 1.0f;
  float spread = 0.0f;
  float spin = 0.0f;
  uint16_t count = 1;
  uint8_t mode = 0;
};
formats::SceneEffects::EmitterSlot effectSlot(EffectFields const& fields);
formats::SceneEffects::EmitterEntry emitterEntry(int32_t effectId, int32_t nodeKey, float lifetime, int32_t period);

// A travelling effect by its fields, as a path record.
struct MoverFields {
  uint32_t id = 1;
  std::string name;
  uint32_t triggerKind = 0;
  int32_t triggerObject = -1;
  int32_t routeId = -1;
  int32_t referenceType = 0;
  int32_t referenceKey = -1;
  int32_t effectId = 0;
  float startDelay = 0.0f;
  float time = 0.0f;
  int32_t loopCount = 1;
  int32_t loopsDone = 0;
  uint32_t flags = 0;
};
formats::SceneEffects::Path moverPath(MoverFields const& fields);
// A route point as a node group row.
std::array<uint32_t, 8> routeNode(formats::SceneEffects::NodeGroup::Point const& point);

// An emitter slot whose words count up from `seed`.
formats::SceneEffects::EmitterSlot sampleEmitterSlot(uint32_t seed, std::string name);
// A file with every table filled: descriptors, two animation records, two
// emitter slots, an entry, a path and two node groups (one empty).
SfxFileFixture sampleSfxFixture();

}  // namespace zalvern::testing

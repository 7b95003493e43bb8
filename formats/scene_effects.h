#pragma once
// Scene-effect (SFX) files: animation descriptors, animation records, emitter
// slots, emitter entries, paths and node groups. Apart from cutting names,
// no field is interpreted: each table is checked against the file and copied.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

struct SceneEffects {
  // Words 0-3 and 5-9 of a 40-byte descriptor row.
  struct AnimationDescriptor {
    std::array<uint32_t, 9> words{};
  };

  struct AnimationRecord {
    int32_t first = 0;
    int16_t second = 0;
    std::array<uint32_t, 9> words{};
  };

  struct EmitterSlot {
    std::array<uint32_t, 17> words{};
    uint16_t value = 0;
    std::string name;  // up to 8 raw bytes
    uint8_t byte = 0;
  };

  struct EmitterEntry {
    std::array<uint32_t, 4> words{};
  };

  struct Path {
    uint32_t id = 0;
    std::string name;                // up to 4 raw bytes
    std::array<uint32_t, 6> words{};  // at 8, 12, 16, 40, 44, 52
    std::array<float, 2> values{};    // at 56, 60
    std::array<uint32_t, 3> tail{};   // at 64, 68, 72
  };

  struct NodeGroup {
    uint32_t id = 0;
    std::string name;  // up to 4 raw bytes
    uint32_t value = 0;
    std::vector<std::array<uint32_t, 8>> nodes;
  };

  std::vector<AnimationRecord> records;
  std::vector<EmitterSlot> slots;
  // The 80 bytes from the emitter entry count on, read as one more slot row
  // (zero past the end of the file).
  EmitterSlot tableRecord;
  std::array<uint8_t, 80> tableBytes{};
  uint64_t tableByteCount = 0;  // how many of those bytes the file held
  std::vector<EmitterEntry> entries;
  std::vector<Path> paths;
  std::vector<NodeGroup> nodeGroups;
  uint8_t descriptorCount = 0;
  uint8_t recordCount = 0;
};

Result<SceneEffects> parseSceneEffects(Bytes bytes);
Result<std::vector<SceneEffects::AnimationDescriptor>> parseSfxDescriptors(Bytes bytes);
SceneEffects::EmitterSlot readSoundEmitter(std::span<uint8_t const, 80> row);

}  // namespace zalvern::formats

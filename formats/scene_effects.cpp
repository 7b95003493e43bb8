#include "formats/scene_effects.h"

#include <algorithm>

#include "formats/game_text.h"

namespace zalvern::formats {

namespace {

constexpr uint32_t kMagic = 0x56302E35;  // "5.0V"
constexpr uint64_t kDescriptorSize = 40;
constexpr uint64_t kRecordSize = 44;
constexpr uint64_t kSlotSize = 80;
constexpr uint64_t kEntrySize = 16;
constexpr uint64_t kPathSize = 76;
constexpr uint64_t kGroupHeaderSize = 16;
constexpr uint64_t kNodeSize = 36;

bool hasMagic(Bytes bytes) { return bytes.size() >= 8 && loadU32(bytes.data()) == kMagic; }

SceneEffects::AnimationDescriptor readDescriptor(uint8_t const* p) {
  SceneEffects::AnimationDescriptor d;
  for (std::size_t i = 0, word = 0; word < 10; ++word) {
    if (word != 4) d.words[i++] = loadU32(p + 4 * word);
  }
  return d;
}

SceneEffects::AnimationRecord readRecord(uint8_t const* p) {
  SceneEffects::AnimationRecord r;
  r.first = loadI32(p);
  r.second = loadI16(p + 4);
  for (std::size_t i = 0; i < r.words.size(); ++i) r.words[i] = loadU32(p + 8 + 4 * i);
  return r;
}

SceneEffects::Path readPath(uint8_t const* p) {
  SceneEffects::Path path;
  path.id = loadU32(p);
  path.name = rawField(p + 4, 4);
  constexpr std::array<std::size_t, 6> kWordOffsets{8, 12, 16, 40, 44, 52};
  for (std::size_t i = 0; i < kWordOffsets.size(); ++i) path.words[i] = loadU32(p + kWordOffsets[i]);
  path.values = {loadF32(p + 56), loadF32(p + 60)};
  path.tail = {loadU32(p + 64), loadU32(p + 68), loadU32(p + 72)};
  return path;
}

}  // namespace

SceneEffects::EmitterSlot readSoundEmitter(std::span<uint8_t const, 80> row) {
  SceneEffects::EmitterSlot slot;
  uint8_t const* p = row.data();
  for (std::size_t i = 0; i < slot.words.size(); ++i) slot.words[i] = loadU32(p + 4 * i);
  slot.value = loadU16(p + 68);
  slot.name = rawField(p + 70, 8);
  slot.byte = p[78];
  return slot;
}

Result<SceneEffects> parseSceneEffects(Bytes bytes) {
  uint64_t const size = bytes.size();
  uint8_t const* base = bytes.data();
  if (!hasMagic(bytes)) return Failure{"SFX: unexpected magic"};

  SceneEffects effects;
  uint64_t const descriptors = base[4];
  effects.descriptorCount = base[4];
  uint64_t const recordsAt = 12 + kDescriptorSize * descriptors;
  if (size < recordsAt) return Failure{"SFX: animation descriptors out of file"};
  uint64_t const records = base[recordsAt - 4];
  effects.recordCount = base[recordsAt - 4];
  uint64_t const slotCountAt = recordsAt + kRecordSize * records;
  if (size < slotCountAt) return Failure{"SFX: animation records out of file"};
  effects.records.reserve(records);
  for (uint64_t i = 0; i < records; ++i) effects.records.push_back(readRecord(base + recordsAt + kRecordSize * i));
  if (size < slotCountAt + 4) return Failure{"SFX: animation records out of file"};

  uint64_t const slotCount = base[slotCountAt];
  uint64_t const tableAt = slotCountAt + 4 + kSlotSize * slotCount;
  if (size < tableAt) return Failure{"SFX: slots out of file"};
  effects.slots.reserve(slotCount);
  for (uint64_t i = 0; i < slotCount; ++i) {
    effects.slots.push_back(readSoundEmitter(std::span<uint8_t const, 80>(base + slotCountAt + 4 + kSlotSize * i, 80)));
  }
  effects.tableByteCount = std::min<uint64_t>(kSlotSize, size - tableAt);
  std::copy_n(base + tableAt, effects.tableByteCount, effects.tableBytes.begin());
  effects.tableRecord = readSoundEmitter(effects.tableBytes);

  if (size < tableAt + 4) return Failure{"SFX: sound emitter table out of file"};
  uint64_t const entryCount = base[tableAt];
  uint64_t const pathCountAt = tableAt + 4 + kEntrySize * entryCount;
  if (size < pathCountAt) return Failure{"SFX: sound emitters out of file"};
  effects.entries.reserve(entryCount);
  for (uint64_t i = 0; i < entryCount; ++i) {
    uint8_t const* p = base + tableAt + 4 + kEntrySize * i;
    effects.entries.push_back({{loadU32(p), loadU32(p + 4), loadU32(p + 8), loadU32(p + 12)}});
  }
  if (size == pathCountAt) return effects;

  uint64_t const pathCount = base[pathCountAt];
  uint64_t const groupCountAt = pathCountAt + 4 + kPathSize * pathCount;
  if (size < groupCountAt) return Failure{"SFX: paths out of file"};
  effects.paths.reserve(pathCount);
  for (uint64_t i = 0; i < pathCount; ++i) effects.paths.push_back(readPath(base + pathCountAt + 4 + kPathSize * i));

  if (size < groupCountAt + 4) return Failure{"SFX: node group table out of file"};
  uint64_t const groupCount = base[groupCountAt];
  uint64_t p = groupCountAt + 4;
  effects.nodeGroups.reserve(groupCount);
  for (uint64_t g = 0; g < groupCount; ++g) {
    if (!extentFits(size, p, kGroupHeaderSize)) return Failure{"SFX: node group out of file"};
    SceneEffects::NodeGroup group;
    group.id = loadU32(base + p);
    group.name = rawField(base + p + 4, 4);
    int32_t const nodeCount = loadI32(base + p + 8);
    group.value = loadU32(base + p + 12);
    p += kGroupHeaderSize;
    if (nodeCount < 0 || !extentFits(size, p, extentOf(0, static_cast<uint64_t>(nodeCount), kNodeSize))) {
      return Failure{"SFX: nodes out of file"};
    }
    group.nodes.resize(static_cast<std::size_t>(nodeCount));
    for (auto& node : group.nodes) {
      for (std::size_t k = 0; k < node.size(); ++k) node[k] = loadU32(base + p + 4 * k);
      p += kNodeSize;
    }
    effects.nodeGroups.push_back(std::move(group));
  }
  return effects;
}

Result<std::vector<SceneEffects::AnimationDescriptor>> parseSfxDescriptors(Bytes bytes) {
  if (bytes.size() < 8) return Failure{"SFX: file too short"};
  if (!hasMagic(bytes)) return Failure{"SFX: unexpected magic"};
  uint64_t const count = bytes[4];
  if (bytes.size() < 8 + kDescriptorSize * count) return Failure{"SFX: descriptors outside the file"};
  std::vector<SceneEffects::AnimationDescriptor> descriptors;
  descriptors.reserve(count);
  for (uint64_t i = 0; i < count; ++i) descriptors.push_back(readDescriptor(bytes.data() + 8 + kDescriptorSize * i));
  return descriptors;
}

}  // namespace zalvern::formats

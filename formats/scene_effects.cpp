/*
 * Decodes an effects file into a SceneEffects by walking its tables from front to back:
 * descriptors, records, slots, sound emitters, paths and node groups. No table's position is
 * stored; each starts where the one before it ends, so parseSceneEffects has to take them in this
 * order and check an extent before reading the next count. The row readers turn one fixed-size row
 * into a struct without checking bounds, which is left to tableAt and the size tests.
 * parseSfxDescriptors stops after the first table.
 */
#include "formats/scene_effects.h"

#include <algorithm>

#include "formats/game_text.h"
#include "formats/table_reader.h"

namespace zalvern::formats {

namespace {

constexpr uint32_t kEffectsMagic = 0x56302E35;  // "5.0V"
constexpr uint64_t kDescriptorSize = 40;
constexpr uint64_t kEffectsRecordSize = 44;
constexpr uint64_t kSlotSize = 80;
constexpr uint64_t kEntrySize = 16;
constexpr uint64_t kPathSize = 76;
constexpr uint64_t kGroupHeaderSize = 16;
constexpr uint64_t kNodeSize = 36;

// Asks for 8 bytes rather than the magic's 4, so that after a success callers may also read the
// descriptor count at byte 4.
bool hasEffectsMagic(Bytes bytes) { return bytes.size() >= 8 && loadU32(bytes.data()) == kEffectsMagic; }

SceneEffects::AnimationDescriptor readDescriptor(uint8_t const* p) {
  SceneEffects::AnimationDescriptor d;
  // Word 4 is left out and the later ones close up: word 5 goes to d.words[4], word 9 to
  // d.words[8].
  for (std::size_t i = 0, word = 0; word < 10; ++word) {
    if (word != 4) d.words[i++] = loadU32(p + 4 * word);
  }
  return d;
}

// Bytes 6 and 7, between the i16 and the words, are not kept.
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
  // The offsets are not evenly spaced: bytes 20..39 and 48..51 of the row are not kept.
  constexpr std::array<std::size_t, 6> kWordOffsets{8, 12, 16, 40, 44, 52};
  for (std::size_t i = 0; i < kWordOffsets.size(); ++i) path.words[i] = loadU32(p + kWordOffsets[i]);
  path.values = {loadF32(p + 56), loadF32(p + 60)};
  path.tail = {loadU32(p + 64), loadU32(p + 68), loadU32(p + 72)};
  return path;
}

}  // namespace

// The fixed extent makes callers supply a full 80-byte row, so the reads here need no check. Byte
// 79 is not kept.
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
  if (!hasEffectsMagic(bytes)) return Failure{"SFX: unexpected magic"};

  SceneEffects effects;
  uint64_t const descriptors = base[4];
  effects.descriptorCount = base[4];
  // The 12 is the 8-byte header plus the 4-byte field behind the descriptors, whose first byte
  // counts the records. With 2 descriptors the records start at 12 + 80 = 92 and their count is at
  // 88, so one size test covers both.
  uint64_t const recordsAt = 12 + kDescriptorSize * descriptors;
  if (size < recordsAt) return Failure{"SFX: animation descriptors out of file"};
  uint64_t const records = base[recordsAt - 4];
  effects.recordCount = base[recordsAt - 4];
  auto recordRows = tableAt(bytes, recordsAt, records, kEffectsRecordSize, "SFX: animation records out of file");
  if (!recordRows.ok()) return failureOf(recordRows);
  recordRows.value().readInto(effects.records, readRecord);
  uint64_t const slotCountAt = recordsAt + kEffectsRecordSize * records;
  if (size < slotCountAt + 4) return Failure{"SFX: animation records out of file"};

  uint64_t const slotCount = base[slotCountAt];
  auto slotRows = tableAt(bytes, slotCountAt + 4, slotCount, kSlotSize, "SFX: slots out of file");
  if (!slotRows.ok()) return failureOf(slotRows);
  slotRows.value().readInto(effects.slots, [](uint8_t const* row) {
    return readSoundEmitter(std::span<uint8_t const, kSlotSize>(row, kSlotSize));
  });
  uint64_t const emittersAt = slotCountAt + 4 + kSlotSize * slotCount;
  // Up to 80 bytes from the emitter table's count onwards are kept raw and also decoded as a slot,
  // though the same bytes are parsed as entries below. Near the end of the file fewer are copied.
  // The slot table must have been checked first, or the subtraction could wrap.
  effects.tableByteCount = std::min<uint64_t>(kSlotSize, size - emittersAt);
  std::copy_n(base + emittersAt, effects.tableByteCount, effects.tableBytes.begin());
  effects.tableRecord = readSoundEmitter(effects.tableBytes);

  if (size < emittersAt + 4) return Failure{"SFX: sound emitter table out of file"};
  uint64_t const entryCount = base[emittersAt];
  auto entryRows = tableAt(bytes, emittersAt + 4, entryCount, kEntrySize, "SFX: sound emitters out of file");
  if (!entryRows.ok()) return failureOf(entryRows);
  entryRows.value().readInto(effects.entries, [](uint8_t const* p) {
    return SceneEffects::EmitterEntry{{loadU32(p), loadU32(p + 4), loadU32(p + 8), loadU32(p + 12)}};
  });
  uint64_t const pathCountAt = emittersAt + 4 + kEntrySize * entryCount;
  // A file may end right after the sound emitters: that is a success with no paths or node groups.
  // If anything follows, both tables are required.
  if (size == pathCountAt) return effects;

  uint64_t const pathCount = base[pathCountAt];
  auto pathRows = tableAt(bytes, pathCountAt + 4, pathCount, kPathSize, "SFX: paths out of file");
  if (!pathRows.ok()) return failureOf(pathRows);
  pathRows.value().readInto(effects.paths, readPath);
  uint64_t const groupCountAt = pathCountAt + 4 + kPathSize * pathCount;

  if (size < groupCountAt + 4) return Failure{"SFX: node group table out of file"};
  uint64_t const groupCount = base[groupCountAt];
  uint64_t p = groupCountAt + 4;
  effects.nodeGroups.reserve(groupCount);
  // Groups differ in length, so p moves along with them: a group of 3 nodes takes 16 + 3 x 36 =
  // 124 bytes.
  for (uint64_t g = 0; g < groupCount; ++g) {
    if (!extentFits(size, p, kGroupHeaderSize)) return Failure{"SFX: node group out of file"};
    SceneEffects::NodeGroup group;
    group.id = loadU32(base + p);
    group.name = rawField(base + p + 4, 4);
    int32_t const nodeCount = loadI32(base + p + 8);
    group.value = loadU32(base + p + 12);
    p += kGroupHeaderSize;
    // Has to come before the cast to unsigned, which would turn -1 into 2^64 - 1 rows.
    if (nodeCount < 0) return Failure{"SFX: nodes out of file"};
    auto nodeRows = tableAt(bytes, p, static_cast<uint64_t>(nodeCount), kNodeSize, "SFX: nodes out of file");
    if (!nodeRows.ok()) return failureOf(nodeRows);
    // Eight words take 32 of the row's 36 bytes; the last 4 are not kept.
    nodeRows.value().readInto(group.nodes, [](uint8_t const* row) {
      std::array<uint32_t, 8> node{};
      for (std::size_t k = 0; k < node.size(); ++k) node[k] = loadU32(row + 4 * k);
      return node;
    });
    p += kNodeSize * static_cast<uint64_t>(nodeCount);
    effects.nodeGroups.push_back(std::move(group));
  }
  return effects;
}

// Later tables are not looked at, so a file that parseSceneEffects refuses for its paths can still
// yield its descriptors.
Result<std::vector<SceneEffects::AnimationDescriptor>> parseSfxDescriptors(Bytes bytes) {
  if (bytes.size() < 8) return Failure{"SFX: file too short"};
  if (!hasEffectsMagic(bytes)) return Failure{"SFX: unexpected magic"};
  auto rows = tableAt(bytes, 8, bytes[4], kDescriptorSize, "SFX: descriptors outside the file");
  if (!rows.ok()) return failureOf(rows);
  std::vector<SceneEffects::AnimationDescriptor> descriptors;
  rows.value().readInto(descriptors, readDescriptor);
  return descriptors;
}

}  // namespace zalvern::formats

/*
 * Turns the bytes of a camera block into states, keys, takes and editings whose id references have
 * become array indices. The parser goes through the data once, in file order: header, states,
 * keys, take records, take references, editing records, editing references. Each kind is
 * registered by id before the next one looks it up, so this order can't be changed. An unknown id
 * or a list that passes the end fails the whole parse, and no partial result is returned.
 */
#include "formats/scx_camera.h"

#include <string>

#include "formats/first_index.h"

namespace zalvern::formats {
namespace {

// Full sizes in bytes, used as strides. They include bytes the parser does not read: only the
// first 20 bytes of the header are used, for example.
constexpr uint64_t kCameraHeaderSize = 36;
constexpr uint64_t kStateSize = 52;
constexpr uint64_t kKeySize = 28;
constexpr uint64_t kTakeSize = 24;
constexpr uint64_t kEditingSize = 32;

}  // namespace

// With duplicate ids the first editing wins; null when none matches. The pointer is into
// `editings`, so changing that vector can invalidate it.
ScxCameraFile::Editing const* ScxCameraFile::findEditing(uint8_t id) const {
  for (auto const& editing : editings) {
    if (editing.id == id) return &editing;
  }
  return nullptr;
}

Result<ScxCameraFile> parseScxCamera(Bytes bytes) {
  if (bytes.size() < kCameraHeaderSize) return Failure{"SCX: camera file too short"};
  uint8_t const* base = bytes.data();
  uint32_t const version = loadU32(base);
  if (version != 3) {
    return Failure{"SCX: camera file version " + std::to_string(version) + " (expected 3)"};
  }
  uint32_t const stateCount = loadU32(base + 4);
  uint32_t const keyCount = loadU32(base + 8);
  uint32_t const takeCount = loadU32(base + 12);
  uint32_t const editingCount = loadU32(base + 16);
  // A lower bound, checked before the counts size any array. One record of each kind needs 36 + 52
  // + 28 + 24 + 32 = 172 bytes. The reference lists are not included, as their lengths are known
  // only from the records.
  uint64_t needed = extentOf(kCameraHeaderSize, stateCount, kStateSize);
  needed = extentOf(needed, keyCount, kKeySize);
  needed = extentOf(needed, takeCount, kTakeSize);
  needed = extentOf(needed, editingCount, kEditingSize);
  if (needed > bytes.size()) return Failure{"SCX: truncated camera file"};

  ScxCameraFile out;
  uint64_t position = kCameraHeaderSize;

  // Each record id stands for the first record that carries it.
  FirstIndex<uint32_t> stateIds;
  stateIds.reset(stateCount);
  out.states.resize(stateCount);
  for (uint32_t i = 0; i < stateCount; ++i, position += kStateSize) {
    uint8_t const* p = base + position;
    stateIds.add(loadU32(p), i);
    for (size_t v = 0; v < 8; ++v) out.states[i].values[v] = loadF32(p + 16 + 4 * v);
  }

  FirstIndex<uint32_t> keyIds;
  keyIds.reset(keyCount);
  out.keys.resize(keyCount);
  for (uint32_t i = 0; i < keyCount; ++i, position += kKeySize) {
    uint8_t const* p = base + position;
    keyIds.add(loadU32(p), i);
    std::optional<uint32_t> const state = stateIds.find(loadU32(p + 4));
    if (!state) return Failure{"SCX: camera key refers to a missing state"};
    out.keys[i].state = *state;
    out.keys[i].time = loadF32(p + 8);
  }

  // The resolved references of the takes, then of the editings, in one array;
  // the spans into it are made once it is full.
  auto indices = std::make_shared<std::vector<uint32_t>>();
  // An upper bound, since each reference takes 4 bytes of what remains after the keys. The check
  // on `needed` keeps the subtraction from wrapping.
  indices->reserve((bytes.size() - position) / 4);
  std::vector<std::pair<size_t, size_t>> takeRanges(takeCount);
  FirstIndex<uint32_t> takeIds;
  takeIds.reset(takeCount);
  uint64_t const takeRecords = position;
  // The lists of all takes lie end to end after the last take record: with 2 takes they start 48
  // bytes past `takeRecords`.
  uint64_t references = takeRecords + kTakeSize * takeCount;
  for (uint32_t i = 0; i < takeCount; ++i) {
    uint8_t const* p = base + takeRecords + kTakeSize * i;
    takeIds.add(loadU32(p), i);
    uint16_t const count = loadU16(p + 14);
    if (!extentFits(bytes.size(), references, 4ull * count)) {
      return Failure{"SCX: truncated camera take"};
    }
    // Start and length within `indices`. Takes with 3 and 2 references give {0, 3} and {3, 2}, and
    // the first editing then starts at 5.
    takeRanges[i] = {indices->size(), count};
    for (uint16_t r = 0; r < count; ++r) {
      std::optional<uint32_t> const key = keyIds.find(loadU32(base + references + 4ull * r));
      if (!key) return Failure{"SCX: camera take refers to a missing key"};
      indices->push_back(*key);
    }
    references += 4ull * count;
  }

  // The editing records follow the take references; their own references
  // follow all the editing records.
  uint64_t const editingRecords = references;
  // Checked again because the take references, which `needed` left out, have moved these records
  // further on.
  if (!extentFits(bytes.size(), editingRecords, kEditingSize * editingCount)) {
    return Failure{"SCX: truncated camera editing"};
  }
  references = editingRecords + kEditingSize * editingCount;
  out.editings.resize(editingCount);
  std::vector<std::pair<size_t, size_t>> editingRanges(editingCount);
  for (uint32_t i = 0; i < editingCount; ++i) {
    uint8_t const* p = base + editingRecords + kEditingSize * i;
    auto& editing = out.editings[i];
    editing.id = p[0];
    uint16_t const count = loadU16(p + 12);
    editing.totalDuration = loadF32(p + 24);
    editing.objectId = loadI16(p + 28);
    if (!extentFits(bytes.size(), references, 4ull * count)) {
      return Failure{"SCX: truncated camera editing"};
    }
    editingRanges[i] = {indices->size(), count};
    for (uint16_t r = 0; r < count; ++r) {
      std::optional<uint32_t> const take = takeIds.find(loadU32(base + references + 4ull * r));
      if (!take) return Failure{"SCX: camera editing refers to a missing take"};
      indices->push_back(*take);
    }
    references += 4ull * count;
  }

  std::span<uint32_t const> const all(*indices);
  out.takes.reserve(takeCount);
  for (auto const& [first, count] : takeRanges) out.takes.push_back(all.subspan(first, count));
  for (uint32_t i = 0; i < editingCount; ++i) {
    out.editings[i].takes = all.subspan(editingRanges[i].first, editingRanges[i].second);
  }
  // Moving the pointer leaves the array where it is, so the spans made above stay valid. Copies of
  // the result share the array and keep it alive.
  out.references = std::move(indices);
  return out;
}

}  // namespace zalvern::formats

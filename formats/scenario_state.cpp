/*
 * Reads and edits a game state in place inside one 8,192-byte image, without a decoded copy:
 * getters and setters work out a byte offset, then load or store there. Six u32 offsets from byte
 * 8 and six u16 counts from byte 32 describe six sections of 32-, 16-, 2- and 1-bit elements, and
 * sectionElement turns an index into a byte for reads and writes alike. Fields at fixed offsets
 * bypass that table. parseScenarioState copies bytes in and then runs validate; snapshotForSave
 * updates the image before it copies it out.
 */
#include "formats/scenario_state.h"

#include <algorithm>
#include <cstring>

#include "formats/byte_reader.h"
#include "math/units.h"

namespace zalvern::formats {

namespace {

constexpr std::size_t kPositionOffset = 44;
constexpr std::size_t kAngleOffset = 56;
constexpr std::size_t kRecordOffset = 60;
// Lies inside the active character's record, at its byte 272 (332 - 60), so storeActiveCharacter
// replaces the id together with the record.
constexpr std::size_t kActiveIdOffset = 332;
constexpr std::size_t kFirstTextOffset = 336;
constexpr std::size_t kSecondTextOffset = 592;
constexpr std::size_t kCurrentAreaOffset = 1414;
constexpr std::size_t kCurrentLinkedSceneOffset = 1416;
constexpr uint64_t kSectionsStart = 1420;
constexpr int kSectionCount = 6;

// Sizes count u16 entries, not bytes: the first list takes 18 x 2 = 36 bytes from 848 and ends at
// 884, where the second begins; the third ends at 1414, where the current area is kept.
struct ObjectList {
  std::size_t offset;
  std::size_t size;
};
constexpr ObjectList kObjectLists[] = {{848, 18}, {884, 256}, {1396, 9}};

// Rounds up to a multiple of 4: 10 becomes 12, and 12 stays 12.
constexpr uint64_t pad4(uint64_t x) { return (x + 3) & ~uint64_t{3}; }
// Rounds up to whole bytes: 9 elements of 2 bits are 18 bits, so 3 bytes.
constexpr uint64_t bitBytes(uint64_t count, uint64_t bits) { return (count * bits + 7) / 8; }

// Low byte first, whatever the host's byte order: 0x1234 is stored as 0x34, 0x12.
void storeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void storeU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

Failure indexFailure(int index) {
  return Failure{"Scenario state: index " + std::to_string(index) + " outside the section"};
}

}  // namespace

// Neither this nor sectionCount checks its argument: section 6 would read the counts as an offset.
// Callers keep it within 0..5.
uint32_t ScenarioState::sectionOffset(int section) const { return loadU32(&image_[8 + 4 * section]); }
uint16_t ScenarioState::sectionCount(int section) const { return loadU16(&image_[32 + 2 * section]); }

// The counts alone fix where each section must start, so the stored offsets are recomputed and
// compared. With counts 3, 5 and 9, section 1 starts at 1420 + 12 = 1432, section 2 at 1432 + 12
// (10 padded) = 1444 and section 3 at 1444 + 4 (3 padded) = 1448.
Result<bool> ScenarioState::validate() const {
  auto misplaced = [](int section) {
    return Failure{"Scenario state: section " + std::to_string(section) + " misplaced"};
  };
  if (sectionOffset(0) != kSectionsStart) return misplaced(0);
  // Where each section must start: right after the previous one, padded to 4.
  uint64_t const sizes[5] = {
      uint64_t{4} * sectionCount(0),
      pad4(uint64_t{2} * sectionCount(1)),
      pad4(bitBytes(sectionCount(2), 2)),
      pad4(bitBytes(sectionCount(3), 1)),
      pad4(bitBytes(sectionCount(4), 1)),
  };
  for (int i = 1; i < kSectionCount; ++i) {
    if (sectionOffset(i) != uint64_t{sectionOffset(i - 1)} + sizes[i - 1]) return misplaced(i);
  }
  // The last section needs no padding. Its end cannot lie before kSectionsStart, because the
  // checks above built every offset up from there, so the unsigned subtraction below does not
  // wrap.
  uint64_t const end = uint64_t{sectionOffset(5)} + bitBytes(sectionCount(5), 1);
  if (end - kSectionsStart > kSize - kSectionsStart) {
    return Failure{"Scenario state: sections past the end of the buffer"};
  }
  // Read as signed, so 0xFFFF becomes -1 and is refused. When section 1 is empty, no area passes.
  int const area = static_cast<int16_t>(currentArea());
  if (area < 0 || area >= sectionCount(1)) return Failure{"Scenario state: current area out of the table"};
  return true;
}

// Gives the byte in which the element starts; for elements narrower than a byte the caller still
// has to shift. Element 5 of 2 bits starts at bit 10, so in byte 1 of its section, and
// placementState then shifts by (5 & 3) x 2 = 2.
Result<std::size_t> ScenarioState::sectionElement(int section, int index, int bits) const {
  if (section < 0 || section >= kSectionCount || index < 0 || index >= sectionCount(section) || bits <= 0) {
    return indexFailure(index);
  }
  uint64_t const offset = sectionOffset(section) + static_cast<uint64_t>(index) * static_cast<uint64_t>(bits) / 8;
  // A validated state keeps every element inside the image; this guards a
  // state that was never validated.
  if (!extentFits(kSize, offset, (static_cast<uint64_t>(bits) + 7) / 8)) return indexFailure(index);
  return static_cast<std::size_t>(offset);
}

Result<int32_t> ScenarioState::variable(int n) const {
  auto offset = sectionElement(0, n, 32);
  if (!offset.ok()) return Failure{"Scenario state: variable " + std::to_string(n) + " out of the table"};
  return loadI32(&image_[offset.value()]);
}

Result<int16_t> ScenarioState::linkedScene(int area) const {
  auto offset = sectionElement(1, area, 16);
  if (!offset.ok()) return Failure{"Scenario state: area " + std::to_string(area) + " out of the table"};
  return loadI16(&image_[offset.value()]);
}

Result<int> ScenarioState::placementState(unsigned n) const {
  // An n above the int range turns negative here, which sectionElement refuses.
  int const index = static_cast<int>(n);
  auto offset = sectionElement(2, index, 2);
  if (!offset.ok()) return failureOf(offset);
  return (image_[offset.value()] >> ((index & 3) * 2)) & 3;
}

// Bits count from the low end of each byte: index 10 is bit 2 of the section's byte 1. writeBit
// must use the same order.
Result<int> ScenarioState::readBit(int section, int index) const {
  auto offset = sectionElement(section, index, 1);
  if (!offset.ok()) return failureOf(offset);
  return (image_[offset.value()] >> (index & 7)) & 1;
}

bool ScenarioState::writeBit(int section, int index, bool on) {
  auto offset = sectionElement(section, index, 1);
  if (!offset.ok()) return false;
  uint8_t const mask = static_cast<uint8_t>(1u << (index & 7));
  uint8_t& byte = image_[offset.value()];
  byte = on ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
  return true;
}

Result<int> ScenarioState::characterPlaced(int n) const { return readBit(3, n); }
Result<int> ScenarioState::addressEnabled(int n) const { return readBit(4, n); }
// Bits 15 and up are dropped before the lookup, so 0x8003 and 3 reach the same flag;
// setZoneEnabled masks alike, or a write and a later read could disagree.
Result<int> ScenarioState::zoneEnabled(unsigned n) const { return readBit(5, static_cast<int>(n & 0x7FFF)); }

int ScenarioState::objectListEntry(int list, std::size_t index) const {
  // The -1 cannot be mistaken for an entry: a stored 0xFFFF comes back as 65535.
  if (list < 0 || list > 2 || index >= kObjectLists[list].size) return -1;
  return loadU16(&image_[kObjectLists[list].offset + 2 * index]);
}

uint16_t ScenarioState::currentArea() const { return loadU16(&image_[kCurrentAreaOffset]); }
uint16_t ScenarioState::currentLinkedScene() const { return loadU16(&image_[kCurrentLinkedSceneOffset]); }
uint16_t ScenarioState::activeCharacterId() const { return loadU16(&image_[kActiveIdOffset]); }

std::span<uint8_t const> ScenarioState::activeCharacterRecord() const {
  return std::span<uint8_t const>(image_).subspan(kRecordOffset, kCharacterRecordSize);
}
// A view into this object's own image: writes change the state at once and unchecked, the active
// id included, and the span must not outlive the state.
std::span<uint8_t> ScenarioState::activeCharacterRecord() {
  return std::span<uint8_t>(image_).subspan(kRecordOffset, kCharacterRecordSize);
}
std::span<uint8_t const> ScenarioState::activeCharacterFirstText() const {
  return std::span<uint8_t const>(image_).subspan(kFirstTextOffset, kTextSize);
}
std::span<uint8_t const> ScenarioState::activeCharacterSecondText() const {
  return std::span<uint8_t const>(image_).subspan(kSecondTextOffset, kTextSize);
}

int32_t ScenarioState::activeCharacterPosition(int axis) const {
  if (axis < 0 || axis > 2) return 0;
  return loadI32(&image_[kPositionOffset + 4 * static_cast<std::size_t>(axis)]);
}

int32_t ScenarioState::activeCharacterAngle() const { return loadI32(&image_[kAngleOffset]); }

uint16_t ScenarioState::activeCharacterKindCount(int kind) const {
  if (kind < 0 || kind > 9) return 0;
  return loadU16(&image_[kRecordOffset + 256 + 2 * static_cast<std::size_t>(kind)]);
}

bool ScenarioState::setVariable(int n, int32_t value) {
  auto offset = sectionElement(0, n, 32);
  if (!offset.ok()) return false;
  storeU32(&image_[offset.value()], static_cast<uint32_t>(value));
  return true;
}

bool ScenarioState::setLinkedScene(int area, int16_t scene) {
  auto offset = sectionElement(1, area, 16);
  if (!offset.ok()) return false;
  storeU16(&image_[offset.value()], static_cast<uint16_t>(scene));
  return true;
}

bool ScenarioState::setPlacementState(unsigned n, int value) {
  int const index = static_cast<int>(n);
  auto offset = sectionElement(2, index, 2);
  if (!offset.ok()) return false;
  int const shift = (index & 3) * 2;
  uint8_t& byte = image_[offset.value()];
  // The old two bits are cleared before the new ones go in, and the three neighbours stay. Index 1
  // and value 2 on byte 11100100 give shift 2: clearing leaves 11100000, and the result is
  // 11101000.
  byte = static_cast<uint8_t>((byte & ~(3u << shift)) | ((static_cast<unsigned>(value) & 3u) << shift));
  return true;
}

bool ScenarioState::setCharacterPlaced(int n, int value) { return writeBit(3, n, (value & 1) != 0); }
bool ScenarioState::setAddressEnabled(int n, bool on) { return writeBit(4, n, on); }
bool ScenarioState::setZoneEnabled(unsigned n, bool on) { return writeBit(5, static_cast<int>(n & 0x7FFF), on); }

void ScenarioState::setObjectListEntry(int list, std::size_t index, int value) {
  if (list < 0 || list > 2 || index >= kObjectLists[list].size) return;
  storeU16(&image_[kObjectLists[list].offset + 2 * index], static_cast<uint16_t>(value));
}

// Every refusal comes before the first write, so a failure leaves the previous character whole. A
// text whose flag is off keeps its present bytes beside the new record.
bool ScenarioState::storeActiveCharacter(std::span<uint8_t const> record, std::string const& first,
                                         bool setFirst, std::string const& second, bool setSecond) {
  if (record.size() < kCharacterRecordSize) return false;
  // The limit leaves room for the closing zero: a 255-byte first text puts it at 336 + 255 = 591,
  // the field's last byte. Bytes after the zero keep their earlier contents.
  if ((setFirst && first.size() >= kTextSize) || (setSecond && second.size() >= kTextSize)) return false;
  if (setFirst) {
    std::memcpy(&image_[kFirstTextOffset], first.data(), first.size());
    image_[kFirstTextOffset + first.size()] = 0;
  }
  if (setSecond) {
    std::memcpy(&image_[kSecondTextOffset], second.data(), second.size());
    image_[kSecondTextOffset + second.size()] = 0;
  }
  // The record's first 8 bytes (its two text offsets into a SCENE entry) mean
  // nothing here and stay as they are.
  std::copy(record.begin() + 8, record.begin() + kCharacterRecordSize, image_.begin() + kRecordOffset + 8);
  return true;
}

// The area is stored unchecked and must be an index of section 1, or parseScenarioState will
// refuse the image when it is loaded again. Without a pose, the position and angle already in the
// image are what gets saved.
ScenarioState::Image ScenarioState::snapshotForSave(int16_t area, int16_t linkedScene, SavePose const& pose) {
  storeU16(&image_[kCurrentAreaOffset], static_cast<uint16_t>(area));
  storeU16(&image_[kCurrentLinkedSceneOffset], static_cast<uint16_t>(linkedScene));
  if (pose.present) {
    storeU32(&image_[kPositionOffset], static_cast<uint32_t>(math::toFileDistance(pose.x)));
    storeU32(&image_[kPositionOffset + 4], static_cast<uint32_t>(math::toFileDistance(pose.y)));
    storeU32(&image_[kPositionOffset + 8], static_cast<uint32_t>(math::toFileDistance(pose.z)));
    storeU32(&image_[kAngleOffset], static_cast<uint32_t>(math::degreesToFileAngle(pose.heading)));
  }
  return image_;
}

Result<ScenarioState> parseScenarioState(std::span<uint8_t const> bytes) {
  // The exact size matters to the copy below, which fills the fixed array and would overrun it
  // with longer input.
  if (bytes.size() != ScenarioState::kSize) return Failure{"Scenario state: expected size 0x2000"};
  ScenarioState state;
  std::copy(bytes.begin(), bytes.end(), state.image_.begin());
  auto valid = state.validate();
  if (!valid.ok()) return failureOf(valid);
  return state;
}

// The 2,506 bytes after the file's own stay zero. Validation then measures the sections against
// the full 8,192 bytes, not against the file's length.
Result<ScenarioState> parseStartFile(std::span<uint8_t const> bytes) {
  if (bytes.size() != ScenarioState::kStartFileSize) return Failure{"IAM\\START: expected size 0x1636"};
  ScenarioState::Image image{};
  std::copy(bytes.begin(), bytes.end(), image.begin());
  return parseScenarioState(image);
}

}  // namespace zalvern::formats

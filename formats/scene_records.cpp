/*
 * Decodes the bytes of one scene or area entry into a Scene or an Area. Both public parsers go
 * through parseSceneRecord, which locates eight tables from a directory in the header and then
 * converts them row by row, so that positions and angles mostly come out in world units and
 * degrees. Offsets stored in the rows count from the start of the entry and are checked against
 * its size while the row is read. The first bad offset, text or camera ends the parse with a
 * Failure, and no partial scene is returned.
 */
#include "formats/scene_records.h"

#include <algorithm>
#include <string>

#include "formats/byte_reader.h"
#include "formats/decode_budget.h"
#include "formats/game_text.h"
#include "formats/table_reader.h"
#include "math/units.h"

namespace zalvern::formats {

namespace {

using math::fileAngleToDegrees;
using math::fileDistanceToWorld;
using math::fileDistanceToWorldLowered;

// Bytes per row, in directory order. The position here is also the table number that
// parseSceneRecord passes to row() and count(), so 4 is the characters and 6 the cameras.
constexpr std::array<uint64_t, 8> kRecordRowSizes = {20, 24, 68, 24, CharacterRecord::kSize, 16, CameraRecord::kSize, 8};

std::array<int32_t, 3> worldPoint(uint8_t const* p) {
  return {fileDistanceToWorld(loadI32(p)), fileDistanceToWorld(loadI32(p + 4)), fileDistanceToWorld(loadI32(p + 8))};
}

int16_t degrees16(int16_t angle) { return static_cast<int16_t>(fileAngleToDegrees(angle)); }

// The bytes from `offset` up to the first NUL or the end of the entry.
std::string rawText(std::span<uint8_t const> entry, uint32_t offset) {
  // A negative s32 offset arrives here as a huge unsigned value, so the size test rejects it too.
  if (offset == 0 || offset >= entry.size()) return {};
  auto const begin = entry.begin() + offset;
  return std::string(begin, std::find(begin, entry.end(), uint8_t{0}));
}

}  // namespace

// Comparing the space left, not offset + 4, keeps a huge offset from wrapping. The last offset
// that fits is 272.
int32_t CharacterRecord::rawInt(std::size_t offset) const {
  if (offset > kSize || kSize - offset < 4) return 0;
  return loadI32(row.data() + offset);
}

std::string const& CharacterRecord::controlFileName(int index) const {
  // The result is a reference, so the empty answer needs an object that outlives the call.
  static std::string const none;
  switch (index) {
    case 0: return animationSet;
    case 1: return text81;
    case 2: return text90;
    default: return none;
  }
}

CharacterRecord toCharacterRecord(std::span<uint8_t const> row) {
  CharacterRecord record;
  // A short row leaves the rest of the zeroed array at 0. The fields are then read from this full
  // 276-byte copy and not from the input, so they stay in bounds for a row of any length.
  std::copy_n(row.begin(), std::min(row.size(), CharacterRecord::kSize), record.row.begin());
  uint8_t const* p = record.row.data();
  record.textOffset1 = loadI32(p);
  record.textOffset2 = loadI32(p + 4);
  record.text8 = gameTextToUtf8(p + 8, 32);
  record.text40 = gameTextToUtf8(p + 40, 32);
  record.animationSet = gameTextToUtf8(p + 72, 9);
  record.text81 = gameTextToUtf8(p + 81, 9);
  record.text90 = gameTextToUtf8(p + 90, 9);
  record.text108 = gameTextToUtf8(p + 108, 8);
  record.text116 = gameTextToUtf8(p + 116, 8);
  record.text124 = gameTextToUtf8(p + 124, 4);
  record.text128 = gameTextToUtf8(p + 128, 8);
  record.text136 = gameTextToUtf8(p + 136, 8);
  record.modelName = gameTextToUtf8(p + 144, 8);
  record.value270 = loadI16(p + 270);
  record.characterId = loadU16(p + 272);
  return record;
}

// Stricter than rawText: a nonzero offset past the entry, or a text with no NUL before its end, is
// a failure instead of a shortened string.
Result<std::string> readRecordText(std::span<uint8_t const> entry, unsigned offset) {
  if (offset == 0) return std::string();
  if (offset >= entry.size()) return Failure{"SCENE: unterminated text"};
  auto const begin = entry.begin() + offset;
  auto const nul = std::find(begin, entry.end(), uint8_t{0});
  if (nul == entry.end()) return Failure{"SCENE: unterminated text"};
  return gameTextToUtf8(std::string(begin, nul));
}

// The base shifts only the directory: it takes bytes 8 to 55 with base 0, and 40 to 87 with base
// 32, just ahead of the area's first name at 88.
Result<Scene> parseSceneRecord(std::span<uint8_t const> entry, unsigned base, unsigned minimumSize,
                               bool convertPoints) {
  uint64_t const size = entry.size();
  // The header must lie inside the entry whatever minimum a caller passes.
  if (size < minimumSize || size < uint64_t{base} + 56) return Failure{"SCENE: record too short"};
  uint8_t const* p = entry.data();
  auto directory = readTableDirectory(entry, uint64_t{base} + 8, uint64_t{base} + 40, kRecordRowSizes,
                                      "SCENE: negative count", "SCENE: table out of record");
  if (!directory.ok()) return failureOf(directory);
  std::array<TableRows, 8> const& tables = directory.value();
  Scene scene;
  // Read at offset 4 whatever the base is. Only the offset is checked here; the script itself is
  // not decoded.
  scene.entryScript = loadU32(p + 4);
  if (scene.entryScript != 0 && scene.entryScript >= size) return Failure{"SCENE: entry script out of record"};

  auto row = [&](int table, int i) { return tables[static_cast<size_t>(table)].row(static_cast<uint64_t>(i)); };
  auto count = [&](int table) { return static_cast<int>(tables[static_cast<size_t>(table)].count()); };

  for (int i = 0; i < count(0); ++i) {
    uint8_t const* r = row(0, i);
    scene.characterPlacements.push_back(
        {loadI16(r), loadI16(r + 2), worldPoint(r + 4), degrees16(loadI16(r + 16)), loadI16(r + 18)});
  }
  for (int i = 0; i < count(1); ++i) {
    uint8_t const* r = row(1, i);
    scene.objectPlacements.push_back({loadI16(r), loadI16(r + 2), worldPoint(r + 4),
                                      {degrees16(loadI16(r + 16)), degrees16(loadI16(r + 18)), degrees16(loadI16(r + 20))},
                                      loadI16(r + 22)});
  }
  for (int i = 0; i < count(2); ++i) {
    uint8_t const* r = row(2, i);
    SceneZone zone;
    for (int s = 0; s < 3; ++s) {
      zone.scripts[s] = loadU32(r + 4 * s);
      if (zone.scripts[s] != 0 && zone.scripts[s] >= size) {
        return Failure{"SCENE: zone " + std::to_string(i) + ": script out of record"};
      }
    }
    // The corners fill bytes 12 to 59 of the row, 12 bytes each. Height goes through the lowered
    // conversion, unlike the other two axes.
    for (int c = 0; c < 4; ++c) {
      uint8_t const* point = r + 12 + 12 * c;
      zone.corners[c] = {fileDistanceToWorld(loadI32(point)), fileDistanceToWorldLowered(loadI32(point + 4)),
                         fileDistanceToWorld(loadI32(point + 8))};
    }
    zone.facingCentre = static_cast<uint16_t>(fileAngleToDegrees(loadU16(r + 60)));
    zone.facingWidth = static_cast<uint16_t>(fileAngleToDegrees(loadU16(r + 62)));
    zone.tag = loadI16(r + 64);
    zone.value = loadI16(r + 66);
    scene.zones.push_back(zone);
  }
  for (int i = 0; i < count(3); ++i) {
    uint8_t const* r = row(3, i);
    SceneObjectDefinition definition;
    for (int v = 0; v < 7; ++v) definition.values[v] = loadI16(r + 2 * v);
    definition.modelName = gameTextToUtf8(r + 14, 10);
    scene.objectDefinitions.push_back(std::move(definition));
  }
  // Character rows may share their texts; what they copy out is bounded by the entry.
  DecodeBudget budget(size);
  for (int i = 0; i < count(4); ++i) {
    CharacterRecord record = toCharacterRecord({row(4, i), CharacterRecord::kSize});
    // The pairs hold pointers into the record, so the loop fills text1 and text2 in place. An
    // offset of 0 gives an empty text and no failure.
    for (auto [offset, text] : {std::pair{record.textOffset1, &record.text1}, std::pair{record.textOffset2, &record.text2}}) {
      auto read = readRecordText(entry, static_cast<uint32_t>(offset));
      if (!read.ok()) return Failure{"SCENE: character " + std::to_string(i) + ": " + read.error()};
      *text = std::move(read.value());
    }
    record.rawText1 = rawText(entry, static_cast<uint32_t>(record.textOffset1));
    record.rawText2 = rawText(entry, static_cast<uint32_t>(record.textOffset2));
    // The 2 extra bytes charge each row even when both its texts are empty.
    if (!budget.take(uint64_t{record.rawText1.size()} + record.rawText2.size() + 2)) {
      return Failure{"SCENE: character " + std::to_string(i) + " decodes to more than " +
                     std::to_string(budget.limit()) + " bytes"};
    }
    scene.characters.push_back(std::move(record));
  }
  for (int i = 0; i < count(5); ++i) {
    uint8_t const* r = row(5, i);
    ScenePoint point{{loadI32(r), loadI32(r + 4), loadI32(r + 8)}, loadI16(r + 12), loadI16(r + 14)};
    // Areas convert their points and scenes keep the stored numbers, so code that uses a
    // ScenePoint has to know which parser it came from.
    if (convertPoints) {
      point.position = worldPoint(r);
      point.angle = degrees16(point.angle);
    }
    scene.points.push_back(point);
  }
  for (int i = 0; i < count(6); ++i) {
    auto camera = readCameraRecord({row(6, i), CameraRecord::kSize});
    if (!camera.ok()) return failureOf(camera);
    scene.cameras.push_back(camera.value());
  }
  for (int i = 0; i < count(7); ++i) {
    uint8_t const* r = row(7, i);
    SceneAddress address{loadU32(r), loadI16(r + 4), loadI16(r + 6)};
    if (address.offset != 0 && address.offset >= size) {
      return Failure{"SCENE: address " + std::to_string(i) + " out of record"};
    }
    scene.addresses.push_back(address);
  }
  // The copy starts at the entry's first byte, so the script offsets stored above index it
  // directly.
  scene.bytes.assign(entry.begin(), entry.end());
  return scene;
}

Result<Scene> parseScene(std::span<uint8_t const> entry) { return parseSceneRecord(entry, 0, 68, false); }

Result<Area> parseArea(std::span<uint8_t const> entry) {
  // The minimum of 180 covers the fixed reads below, the last of which takes bytes 178 and 179.
  auto scene = parseSceneRecord(entry, 32, 180, true);
  if (!scene.ok()) return failureOf(scene);
  uint8_t const* p = entry.data();
  Area area;
  area.scene = std::move(scene.value());
  // These 32 bytes are the gap that pushes the area's directory back by the same amount.
  std::copy_n(p + 8, area.raw8.size(), area.raw8.begin());
  area.decorName = gameTextToUtf8(p + 88, 9);
  area.scriptName = gameTextToUtf8(p + 97, 9);
  area.navMapName = gameTextToUtf8(p + 106, 9);
  area.pathGraphName = gameTextToUtf8(p + 115, 9);
  area.animationSetName = gameTextToUtf8(p + 124, 9);
  area.skyName = gameTextToUtf8(p + 133, 9);
  area.musicTrack = loadU16(p + 142);
  for (int i = 0; i < 4; ++i) area.ambientColours[i] = loadU32(p + 144 + 4 * i);
  area.fogDistance = loadU32(p + 160);
  area.pedestrianSkins = {loadU32(p + 164), loadU32(p + 168)};
  area.vehicleSkins = {loadU16(p + 172), loadU16(p + 174)};
  area.weather = loadU16(p + 176);
  area.ambientMode = loadU16(p + 178);
  return area;
}

}  // namespace zalvern::formats

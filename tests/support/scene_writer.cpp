/*
 * Builds scene and area records in memory. The row functions each give the bytes of one table row;
 * the caller collects them in a layout, and one shared writer puts header, tables and tail
 * together for both kinds. Offsets count from the start of the record, and the header's table
 * offsets hold only if each row has exactly its table's size.
 */
#include "tests/support/scene_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

namespace {

constexpr uint32_t kRowSizes[8] = {20, 24, 68, 24, 276, 16, 44, 8};
constexpr uint32_t kAreaObjectIdsOffset = 224;
constexpr std::size_t kAreaObjectIds = 16;

// Object ids lengthen the header from 180 to 256 bytes, which moves all tables and the tail.
uint32_t areaHeaderSize(AreaHeaderLayout const& header) {
  return header.objectIds.empty() ? 180 : kAreaObjectIdsOffset + 2 * kAreaObjectIds;
}

std::vector<uint8_t> write(SceneRecordLayout const& layout, bool area, AreaHeaderLayout const& header) {
  // An area keeps the same directory 32 bytes further on: offsets from 40 and counts from 72,
  // where a scene has them at 8 and 40.
  uint32_t const base = area ? 32 : 0;
  uint32_t const headerSize = area ? areaHeaderSize(header) : 68;
  ByteWriter out;
  // The whole header is laid down as zeros first, so that the patches below fill bytes already
  // there and unset fields read as zero.
  out.zeros(headerSize);
  out.patchU32(4, layout.entryScript);
  uint32_t offset = headerSize;
  for (int t = 0; t < 8; ++t) {
    // An empty table still gets an offset, the same as the next table's. A scene with two rows in
    // table 1 and one in table 2 gets 68, 108, then 132 for all the rest.
    out.patchU32(base + 8 + 4 * t, offset);
    out.patchU16(base + 40 + 2 * t, static_cast<uint16_t>(layout.tables[t].size()));
    offset += kRowSizes[t] * static_cast<uint32_t>(layout.tables[t].size());
  }
  if (area) {
    out.patchBytes(8, header.raw8);
    ByteWriter names;
    // Six names of 9 bytes fill 88 to 141, right up to the music track at 142.
    for (auto const* name : {&header.decor, &header.script, &header.navMap, &header.pathGraph,
                             &header.animationSet, &header.sky}) {
      names.fixedString(*name, 9);
    }
    out.patchBytes(88, names.data());
    out.patchU16(142, header.musicTrack);
    for (int i = 0; i < 4; ++i) out.patchU32(144 + 4 * i, header.ambientColours[i]);
    out.patchU32(160, header.fogDistance);
    out.patchU32(164, header.pedestrianSkins[0]).patchU32(168, header.pedestrianSkins[1]);
    out.patchU16(172, header.vehicleSkins[0]).patchU16(174, header.vehicleSkins[1]);
    out.patchU16(176, header.weather).patchU16(178, header.ambientMode);
    if (!header.objectIds.empty()) {
      for (std::size_t i = 0; i < kAreaObjectIds; ++i) {
        // All 16 places are written: unused ones hold 0xFFFF, and ids past the sixteenth are
        // dropped.
        out.patchU16(kAreaObjectIdsOffset + 2 * i,
                     static_cast<uint16_t>(i < header.objectIds.size() ? header.objectIds[i] : -1));
      }
    }
  }
  for (auto const& table : layout.tables) {
    for (auto const& row : table) out.bytes(row);
  }
  out.bytes(layout.tail);
  return std::move(out).take();
}

}  // namespace

// Depends on row counts, not row contents, so a caller can learn where the tail begins before
// filling in rows or an entry script that point into it. `area` and whether the header has object
// ids must match the later write.
uint32_t sceneTailOffset(SceneRecordLayout const& layout, bool area, AreaHeaderLayout const& header) {
  uint32_t offset = area ? areaHeaderSize(header) : 68;
  for (int t = 0; t < 8; ++t) offset += kRowSizes[t] * static_cast<uint32_t>(layout.tables[t].size());
  return offset;
}

std::vector<uint8_t> writeScene(SceneRecordLayout const& layout) { return write(layout, false, {}); }
std::vector<uint8_t> writeArea(SceneRecordLayout const& layout, AreaHeaderLayout const& header) {
  return write(layout, true, header);
}

std::vector<uint8_t> characterPlacementRow(int16_t slot, int16_t id, std::array<int32_t, 3> position,
                                           int16_t heading, int16_t placedBit) {
  ByteWriter out;
  out.i16(slot).i16(id).i32(position[0]).i32(position[1]).i32(position[2]).i16(heading).i16(placedBit);
  return std::move(out).take();
}

std::vector<uint8_t> objectPlacementRow(int16_t slot, int16_t id, std::array<int32_t, 3> position,
                                        std::array<int16_t, 3> angles, int16_t placementIndex) {
  ByteWriter out;
  out.i16(slot).i16(id).i32(position[0]).i32(position[1]).i32(position[2]);
  out.i16(angles[0]).i16(angles[1]).i16(angles[2]).i16(placementIndex);
  return std::move(out).take();
}

std::vector<uint8_t> zoneRow(std::array<uint32_t, 3> scripts, std::array<int32_t, 12> corners,
                             uint16_t facingCentre, uint16_t facingWidth, int16_t tag, int16_t value) {
  ByteWriter out;
  for (uint32_t s : scripts) out.u32(s);
  for (int32_t c : corners) out.i32(c);
  out.u16(facingCentre).u16(facingWidth).i16(tag).i16(value);
  return std::move(out).take();
}

// Seven 16-bit values and a 10-byte name make the 24 bytes of a table 4 row.
std::vector<uint8_t> objectDefinitionRow(std::array<int16_t, 7> values, std::string const& model) {
  ByteWriter out;
  for (int16_t v : values) out.i16(v);
  out.fixedString(model, 10);
  return std::move(out).take();
}

std::vector<uint8_t> pointRow(std::array<int32_t, 3> position, int16_t angle, int16_t value) {
  ByteWriter out;
  out.i32(position[0]).i32(position[1]).i32(position[2]).i16(angle).i16(value);
  return std::move(out).take();
}

std::vector<uint8_t> addressRow(uint32_t offset, int16_t number, int16_t value) {
  ByteWriter out;
  out.u32(offset).i16(number).i16(value);
  return std::move(out).take();
}

// Fields go out in offset order, with zeros for the gaps, up to the row's 276 bytes.
std::vector<uint8_t> characterRow(CharacterRowLayout const& layout) {
  ByteWriter out;
  out.u32(layout.text1).u32(layout.text2).fixedString(layout.text8, 32).fixedString(layout.text40, 32);
  out.fixedString(layout.animationSet, 9).fixedString(layout.controlFile1, 9).fixedString(layout.controlFile2, 9);
  out.zeros(9).fixedString(layout.text108, 8).zeros(28);
  out.fixedString(layout.modelName, 8).zeros(118);
  out.i16(layout.value270).u16(layout.characterId).zeros(2);
  // Patched last, over the zeros from 152 to 269; offsets count from the row's start, and one
  // outside that range would overwrite a named field.
  for (auto [offset, value] : layout.ints) out.patchI32(offset, value);
  return std::move(out).take();
}

}  // namespace zalvern::testing

#include "tests/support/sfx_writer.h"

namespace zalvern::testing {

void writeSoundEmitter(ByteWriter& w, formats::SceneEffects::EmitterSlot const& slot) {
  for (uint32_t word : slot.words) w.u32(word);
  w.u16(slot.value).fixedString(slot.name, 8).u8(slot.byte).u8(0);
}

ByteWriter writeSfx(SfxFileFixture const& fixture) {
  ByteWriter w;
  w.bytes("5.0V").u8(static_cast<uint8_t>(fixture.descriptors.size())).zeros(3);
  for (auto const& d : fixture.descriptors) {
    for (uint32_t word : d) w.u32(word);
  }
  w.u8(static_cast<uint8_t>(fixture.records.size())).zeros(3);
  for (auto const& r : fixture.records) {
    w.i32(r.first).i16(r.second).zeros(2);
    for (uint32_t word : r.words) w.u32(word);
  }
  w.u8(static_cast<uint8_t>(fixture.slots.size())).zeros(3);
  for (auto const& s : fixture.slots) writeSoundEmitter(w, s);
  w.u8(static_cast<uint8_t>(fixture.entries.size())).zeros(3);
  for (auto const& e : fixture.entries) {
    for (uint32_t word : e.words) w.u32(word);
  }
  if (!fixture.hasTail) return w;

  w.u8(static_cast<uint8_t>(fixture.paths.size())).zeros(3);
  for (auto const& p : fixture.paths) {
    w.u32(p.id).fixedString(p.name, 4).u32(p.words[0]).u32(p.words[1]).u32(p.words[2]).zeros(20);
    w.u32(p.words[3]).u32(p.words[4]).zeros(4).u32(p.words[5]).f32(p.values[0]).f32(p.values[1]);
    for (uint32_t word : p.tail) w.u32(word);
  }
  w.u8(static_cast<uint8_t>(fixture.nodeGroups.size())).zeros(3);
  for (auto const& g : fixture.nodeGroups) {
    w.u32(g.id).fixedString(g.name, 4).i32(static_cast<int32_t>(g.nodes.size())).u32(g.value);
    for (auto const& node : g.nodes) {
      for (uint32_t word : node) w.u32(word);
      w.u32(0);
    }
  }
  return w;
}

formats::SceneEffects::EmitterSlot sampleEmitterSlot(uint32_t seed, std::string name) {
  formats::SceneEffects::EmitterSlot s;
  for (std::size_t i = 0; i < s.words.size(); ++i) s.words[i] = seed + static_cast<uint32_t>(i);
  s.value = static_cast<uint16_t>(seed + 100);
  s.name = std::move(name);
  s.byte = static_cast<uint8_t>(seed);
  return s;
}

SfxFileFixture sampleSfxFixture() {
  using formats::SceneEffects;
  SfxFileFixture fixture;
  fixture.descriptors = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  SceneEffects::AnimationRecord record;
  record.first = -5;
  record.second = -2;
  for (std::size_t i = 0; i < record.words.size(); ++i) record.words[i] = 50 + static_cast<uint32_t>(i);
  fixture.records = {record, record};
  fixture.slots = {sampleEmitterSlot(1, "boom"), sampleEmitterSlot(2, "EIGHTCHR")};
  fixture.entries = {{{1, 2, 3, 4}}};
  SceneEffects::Path path;
  path.id = 7;
  path.name = "pth";
  path.words = {8, 12, 16, 40, 44, 52};
  path.values = {0.5f, 1.5f};
  path.tail = {64, 68, 72};
  fixture.paths = {path};
  SceneEffects::NodeGroup group;
  group.id = 3;
  group.name = "grp1";
  group.value = 99;
  group.nodes = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};
  SceneEffects::NodeGroup empty;
  empty.id = 4;
  fixture.nodeGroups = {group, empty};
  return fixture;
}

}  // namespace zalvern::testing

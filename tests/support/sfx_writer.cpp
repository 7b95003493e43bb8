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

}  // namespace zalvern::testing

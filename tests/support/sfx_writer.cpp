/*
 * Turns a fixture into the bytes of a scene-effect file, and builds rows for such a fixture from
 * named fields. effectSlot, emitterEntry, moverPath and routeNode pack typed values into raw
 * words, writeSfx lays the tables out one after another, and the sample functions fill them with
 * numbers that are easy to tell apart.
 */
#include "tests/support/sfx_writer.h"

#include <bit>

namespace zalvern::testing {

// With the 17 words that effectSlot fills, a row takes 68 + 2 + 8 + 1 + 1 = 80 bytes.
void writeSoundEmitter(ByteWriter& w, formats::SceneEffects::EmitterSlot const& slot) {
  for (uint32_t word : slot.words) w.u32(word);
  w.u16(slot.value).fixedString(slot.name, 8).u8(slot.byte).u8(0);
}

ByteWriter writeSfx(SfxFileFixture const& fixture) {
  ByteWriter w;
  // Each table's count is one byte followed by three zeros, so a table holds at most 255 rows; 256
  // would be written as 0.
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
  // Here even the counts of the last two tables are left out. That differs from a tail with empty
  // tables, which still adds 8 bytes.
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
      // A ninth word that the fixture's rows and routeNode, with eight words, don't carry; it
      // makes a node 36 bytes long.
      w.u32(0);
    }
  }
  return w;
}

formats::SceneEffects::EmitterSlot effectSlot(EffectFields const& f) {
  formats::SceneEffects::EmitterSlot s;
  // Keeps the float's bits: 1.0f becomes 0x3F800000, where a plain cast would give 1.
  auto real = [](float v) { return std::bit_cast<uint32_t>(v); };
  // The order here is the order in the file. Signed ids keep their bits too, so -1 is stored as
  // 0xFFFFFFFF.
  s.words = {static_cast<uint32_t>(f.id),
             static_cast<uint32_t>(f.soundId),
             static_cast<uint32_t>(f.spriteId),
             f.flags,
             real(f.direction[0]),
             real(f.direction[1]),
             real(f.direction[2]),
             real(f.acceleration),
             real(f.lifetime),
             real(f.soundDelay),
             real(f.particleDelay),
             0,
             f.startColour,
             f.endColour,
             real(f.size),
             real(f.spread),
             real(f.spin)};
  s.value = f.count;
  s.byte = f.mode;
  return s;
}

formats::SceneEffects::EmitterEntry emitterEntry(int32_t effectId, int32_t nodeKey, float lifetime, int32_t period) {
  return {{static_cast<uint32_t>(effectId), static_cast<uint32_t>(nodeKey), std::bit_cast<uint32_t>(lifetime),
           static_cast<uint32_t>(period)}};
}

formats::SceneEffects::Path moverPath(MoverFields const& f) {
  formats::SceneEffects::Path p;
  p.id = f.id;
  p.name = f.name;
  p.words = {f.triggerKind,
             static_cast<uint32_t>(f.triggerObject),
             static_cast<uint32_t>(f.routeId),
             static_cast<uint32_t>(f.referenceType),
             static_cast<uint32_t>(f.referenceKey),
             static_cast<uint32_t>(f.effectId)};
  p.values = {f.startDelay, f.time};
  p.tail = {static_cast<uint32_t>(f.loopCount), static_cast<uint32_t>(f.loopsDone), f.flags};
  return p;
}

std::array<uint32_t, 8> routeNode(formats::SceneEffects::NodeGroup::Point const& p) {
  auto real = [](float v) { return std::bit_cast<uint32_t>(v); };
  return {static_cast<uint32_t>(p.index),      static_cast<uint32_t>(p.effectId),
          real(p.position[0]),                 real(p.position[1]),
          real(p.position[2]),                 real(p.duration),
          static_cast<uint32_t>(p.referenceType), static_cast<uint32_t>(p.referenceKey)};
}

formats::SceneEffects::EmitterSlot sampleEmitterSlot(uint32_t seed, std::string name) {
  formats::SceneEffects::EmitterSlot s;
  // Seed 1 gives the words 1, 2, 3 and so on, value 101 and byte 1, so a field read from the wrong
  // place shows.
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
  // One name is shorter than the 8-byte field and the other fills it to the last byte.
  fixture.slots = {sampleEmitterSlot(1, "boom"), sampleEmitterSlot(2, "EIGHTCHR")};
  fixture.entries = {{{1, 2, 3, 4}}};
  SceneEffects::Path path;
  path.id = 7;
  path.name = "pth";
  // Each number is the byte offset at which writeSfx puts that word in the 76-byte path row:
  // words[0] at 8, words[3] at 40 after the zeros, words[5] at 52. The tail's 64, 68 and 72 follow
  // the same rule.
  path.words = {8, 12, 16, 40, 44, 52};
  path.values = {0.5f, 1.5f};
  path.tail = {64, 68, 72};
  fixture.paths = {path};
  SceneEffects::NodeGroup group;
  group.id = 3;
  group.name = "grp1";
  group.value = 99;
  group.nodes = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};
  // A group without nodes is written as its 16-byte header with a node count of 0.
  SceneEffects::NodeGroup empty;
  empty.id = 4;
  fixture.nodeGroups = {group, empty};
  return fixture;
}

}  // namespace zalvern::testing

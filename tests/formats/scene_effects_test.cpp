/*
 * Tests that write effect files from fixtures and read them back through two readers.
 * parseSceneEffects walks the sections in file order, each starting where the one before it ended,
 * so a wrong row size shifts what follows; parseSfxDescriptors stops after the descriptor rows.
 * Raw words are checked by position first, then damaged files by their error text, and last the
 * named accessors that decode those words. The byte offsets in the failure tests belong to
 * sampleSfxFixture() and have to be worked out again if it changes.
 */
#include "formats/scene_effects.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "tests/support/sfx_writer.h"

namespace zalvern::formats {
namespace {

using testing::SfxFileFixture;
using testing::writeSfx;

SfxFileFixture fullFixture() { return testing::sampleSfxFixture(); }
SceneEffects::EmitterSlot slot(uint32_t seed, std::string name) {
  return testing::sampleEmitterSlot(seed, std::move(name));
}

TEST(SceneEffects, ReadsEverySection) {
  auto const bytes = writeSfx(fullFixture());
  auto result = parseSceneEffects(bytes.span());
  ASSERT_TRUE(result.ok()) << result.error();
  SceneEffects const& fx = result.value();
  EXPECT_EQ(fx.descriptorCount, 1);
  EXPECT_EQ(fx.recordCount, 2);
  ASSERT_EQ(fx.records.size(), 2u);
  // Both leading fields are signed, so negative numbers have to survive the trip.
  EXPECT_EQ(fx.records[1].first, -5);
  EXPECT_EQ(fx.records[1].second, -2);
  EXPECT_EQ(fx.records[1].words[8], 58u);
  ASSERT_EQ(fx.slots.size(), 2u);
  EXPECT_EQ(fx.slots[0].name, "boom");
  EXPECT_EQ(fx.slots[1].name, "EIGHTCHR");
  // A sample slot is filled from its seed: word i is seed + i, the value is 100 + seed and the
  // byte is the seed. With seed 2 that gives 18, 102 and 2, so a field read from the wrong place
  // shows a wrong number.
  EXPECT_EQ(fx.slots[1].words[16], 18u);
  EXPECT_EQ(fx.slots[1].value, 102);
  EXPECT_EQ(fx.slots[1].byte, 2);
  ASSERT_EQ(fx.entries.size(), 1u);
  EXPECT_EQ(fx.entries[0].words[3], 4u);
  // The table record starts at the entry count and runs over the entries.
  EXPECT_EQ(fx.tableByteCount, 80u);
  // Word 0 is the entry count and word 1 is the first word of the first entry, so the same bytes
  // are seen both here and in entries.
  EXPECT_EQ(fx.tableRecord.words[0], 1u);
  EXPECT_EQ(fx.tableRecord.words[1], 1u);
  ASSERT_EQ(fx.paths.size(), 1u);
  EXPECT_EQ(fx.paths[0].id, 7u);
  EXPECT_EQ(fx.paths[0].name, "pth");
  // Each of these words holds its own byte offset in the 76-byte path row, up to 72 for the last
  // one, so a misplaced read names the place it came from.
  EXPECT_EQ(fx.paths[0].words, (std::array<uint32_t, 6>{8, 12, 16, 40, 44, 52}));
  EXPECT_EQ(fx.paths[0].values[1], 1.5f);
  EXPECT_EQ(fx.paths[0].tail[2], 72u);
  ASSERT_EQ(fx.nodeGroups.size(), 2u);
  EXPECT_EQ(fx.nodeGroups[0].name, "grp1");
  EXPECT_EQ(fx.nodeGroups[0].value, 99u);
  ASSERT_EQ(fx.nodeGroups[0].nodes.size(), 2u);
  EXPECT_EQ(fx.nodeGroups[0].nodes[1][7], 16u);
  // A group without nodes is valid and keeps its place in the list.
  EXPECT_TRUE(fx.nodeGroups[1].nodes.empty());

  // The descriptor words come from a separate reader, run here on the same bytes.
  auto descriptors = parseSfxDescriptors(bytes.span());
  ASSERT_TRUE(descriptors.ok()) << descriptors.error();
  ASSERT_EQ(descriptors.value().size(), 1u);
  // A descriptor row takes 40 bytes, from 8 to 48, which is room for ten words, but nine are
  // returned.
  EXPECT_EQ(descriptors.value()[0].words, (std::array<uint32_t, 9>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
}

TEST(SceneEffects, FileMayEndAfterTheEmitterEntries) {
  SfxFileFixture fixture = fullFixture();
  // Without the tail the file stops right after the emitter entries. That is a complete file, and
  // the sections after that point come back empty.
  fixture.hasTail = false;
  auto const bytes = writeSfx(fixture);
  auto result = parseSceneEffects(bytes.span());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result.value().paths.empty());
  EXPECT_TRUE(result.value().nodeGroups.empty());
  EXPECT_EQ(result.value().entries.size(), 1u);
}

TEST(SceneEffects, ShortTableRecordIsZeroFilled) {
  SfxFileFixture fixture;
  fixture.entries = {{{0xAA, 0xBB, 0xCC, 0xDD}}};
  fixture.hasTail = false;
  auto const bytes = writeSfx(fixture);
  // D = 0 and R = 0: the slot count sits at 12 and T at 16.
  ASSERT_EQ(bytes.size(), 16u + 4 + 16);
  EXPECT_EQ(bytes.data()[12], 0);
  auto result = parseSceneEffects(bytes.span());
  ASSERT_TRUE(result.ok()) << result.error();
  SceneEffects const& fx = result.value();
  // The file has 36 bytes and T is at 16, so only 20 of the 80 bytes can be read.
  EXPECT_EQ(fx.tableByteCount, 20u);
  EXPECT_EQ(fx.tableBytes[4], 0xAA);
  // Byte 20 is the first one past the end of the file. The rest of the record has to be zero, or
  // it would hold leftovers from whatever was in the buffer before.
  EXPECT_EQ(fx.tableBytes[20], 0);
  EXPECT_EQ(fx.tableRecord.words[1], 0xAAu);
  // Word 4 covers bytes 16 to 19, the last four in the file, so word 5 is the first filled one.
  EXPECT_EQ(fx.tableRecord.words[4], 0xDDu);
  EXPECT_EQ(fx.tableRecord.words[5], 0u);
  EXPECT_TRUE(fx.tableRecord.name.empty());
}

TEST(SceneEffects, Failures) {
  std::vector<uint8_t> const full = writeSfx(fullFixture()).data();
  // Section starts of fullFixture(): records at 52, slot count at 140, T at 304,
  // P at 324, G at 404, first group at 408, its nodes at 424.
  auto cut = [&](std::size_t size) { return std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)); };
  // Works on a copy, so each case differs from the good file in one place only.
  auto patched = [&](std::size_t offset, uint8_t value) {
    auto bytes = full;
    bytes[offset] = value;
    return bytes;
  };
  auto negativeNodes = full;
  // The node count of the first group is at 416. All ones is -1, which has to be refused before it
  // is used as a loop bound or turned into a huge unsigned size.
  negativeNodes[416] = negativeNodes[417] = negativeNodes[418] = negativeNodes[419] = 0xFF;
  struct Case {
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // Most cuts are one byte short of a section's end. The count that follows a section is checked
  // along with it: 143 cuts into the slot count at 140 and is still reported as animation records.
  // A file may end at 324, before the paths, but not at 325, because once the path count has begun
  // it has to be whole.
  std::vector<Case> const cases{
      {cut(7), "SFX: unexpected magic"},
      {patched(0, '6'), "SFX: unexpected magic"},
      {cut(51), "SFX: animation descriptors out of file"},
      {cut(139), "SFX: animation records out of file"},
      {cut(143), "SFX: animation records out of file"},
      {cut(303), "SFX: slots out of file"},
      {cut(307), "SFX: sound emitter table out of file"},
      {cut(323), "SFX: sound emitters out of file"},
      {cut(325), "SFX: paths out of file"},
      {cut(407), "SFX: node group table out of file"},
      {cut(423), "SFX: node group out of file"},
      {cut(495), "SFX: nodes out of file"},
      {negativeNodes, "SFX: nodes out of file"},
  };
  for (auto const& c : cases) {
    auto result = parseSceneEffects(c.bytes);
    ASSERT_FALSE(result.ok()) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
  // The untouched file parses, so the errors above come from the damage and not from the fixture.
  auto whole = parseSceneEffects(full);
  ASSERT_TRUE(whole.ok()) << whole.error();
}

TEST(SceneEffects, DescriptorReader) {
  std::vector<uint8_t> const full = writeSfx(fullFixture()).data();
  // One descriptor ends at 8 + 40 = 48, and the descriptor reader needs nothing after it.
  // parseSceneEffects refuses the same bytes, as it also needs the record count that follows.
  std::vector<uint8_t> const exact(full.begin(), full.begin() + 48);
  auto result = parseSfxDescriptors(exact);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().size(), 1u);
  EXPECT_FALSE(parseSceneEffects(exact).ok());

  struct Case {
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // This reader has its own messages: seven bytes are too short here, while parseSceneEffects
  // reports them as a bad magic.
  std::vector<Case> const cases{
      {std::vector<uint8_t>(full.begin(), full.begin() + 7), "SFX: file too short"},
      {{'5', '.', '0', 'X', 0, 0, 0, 0}, "SFX: unexpected magic"},
      {std::vector<uint8_t>(full.begin(), full.begin() + 47), "SFX: descriptors outside the file"},
  };
  for (auto const& c : cases) {
    auto r = parseSfxDescriptors(c.bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(SceneEffects, ReadSoundEmitterRow) {
  testing::ByteWriter w;
  testing::writeSoundEmitter(w, slot(9, "abc"));
  // Has to stop the test on failure, because the fixed-size span below takes 80 bytes from the
  // pointer without checking that they exist.
  ASSERT_EQ(w.size(), 80u);
  auto const s = readSoundEmitter(std::span<uint8_t const, 80>(w.data().data(), 80));
  EXPECT_EQ(s.words[0], 9u);
  EXPECT_EQ(s.value, 109);
  EXPECT_EQ(s.name, "abc");
  EXPECT_EQ(s.byte, 9);
}

// The named fields of every table come back from a written file.
TEST(SceneEffects, NamedFieldsRoundTrip) {
  testing::EffectFields effect;
  effect.id = 42;
  // 0xFFFF and -1 are both markers for no id. The sound id is read back unsigned, as 65535, and
  // names() has to reject both forms.
  effect.soundId = 0xFFFF;
  effect.spriteId = -1;
  effect.flags = SceneEffects::EmitterSlot::kFade | SceneEffects::EmitterSlot::kLoopingSound;
  effect.direction = {1.5f, -2.0f, 0.25f};
  effect.acceleration = 0.5f;
  effect.lifetime = 30.0f;
  effect.soundDelay = 3.0f;
  effect.particleDelay = 4.0f;
  effect.startColour = 0x102030;
  effect.endColour = 0xA0B0C0;
  effect.size = 7.0f;
  effect.spread = 45.0f;
  effect.spin = -10.0f;
  // 300 does not fit in one byte, so a count read too narrow would come back as 44.
  effect.count = 300;
  effect.mode = 4;
  SfxFileFixture fixture;
  fixture.slots = {testing::effectSlot(effect)};
  fixture.entries = {testing::emitterEntry(42, 0x656D7566, 100.0f, -3)};
  SceneEffects::AnimationRecord record;
  record.first = 9;
  record.second = -4;
  // Words are raw 32-bit patterns, so floats go in by bit_cast: 1.0f is stored as 0x3F800000,
  // where a plain conversion would store 1. Word 0 holds the flags, then each channel takes four
  // words, so channel 1 starts at word 5.
  record.words = {0x88, 5, std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(2.0f), 3,
                  6, std::bit_cast<uint32_t>(7.0f), std::bit_cast<uint32_t>(8.0f), 0xFFFFFFFF};
  fixture.records = {record};
  testing::MoverFields mover;
  mover.id = 3;
  mover.triggerKind = 1;
  mover.triggerObject = -1;
  mover.routeId = 11;
  mover.referenceType = 2;
  mover.referenceKey = 0x4F5245;
  mover.effectId = 42;
  mover.startDelay = 2.5f;
  mover.time = 0.5f;
  mover.loopCount = 999;
  mover.loopsDone = 1;
  mover.flags = 0x91;
  fixture.paths = {testing::moverPath(mover)};
  SceneEffects::NodeGroup route;
  route.id = 11;
  route.nodes = {testing::routeNode({7, -1, {1.0f, 2.0f, 3.0f}, 9.5f, 1, 3})};
  fixture.nodeGroups = {route};

  // The written bytes are gone once this statement ends, so the result has to own everything that
  // is read below.
  auto r = parseSceneEffects(writeSfx(fixture).data());
  ASSERT_TRUE(r.ok()) << r.error();
  auto const& s = r.value().slots.at(0);
  EXPECT_EQ(s.id(), 42);
  EXPECT_EQ(s.soundId(), 0xFFFF);
  EXPECT_FALSE(SceneEffects::EmitterSlot::names(s.soundId()));
  EXPECT_FALSE(SceneEffects::EmitterSlot::names(s.spriteId()));
  // kFade and kLoopingSound together have to give 0x4002, which pins their bit values to the file
  // format.
  EXPECT_EQ(s.flags(), 0x4002u);
  EXPECT_EQ(s.direction(), (std::array<float, 3>{1.5f, -2.0f, 0.25f}));
  EXPECT_EQ(s.acceleration(), 0.5f);
  EXPECT_EQ(s.lifetime(), 30.0f);
  EXPECT_EQ(s.soundDelay(), 3.0f);
  EXPECT_EQ(s.particleDelay(), 4.0f);
  EXPECT_EQ(s.startColour(), 0x102030u);
  EXPECT_EQ(s.endColour(), 0xA0B0C0u);
  EXPECT_EQ(s.spriteSize(), 7.0f);
  EXPECT_EQ(s.spreadAngle(), 45.0f);
  EXPECT_EQ(s.spin(), -10.0f);
  EXPECT_EQ(s.particleCount(), 300);
  EXPECT_EQ(s.spriteMode(), 4);

  auto const& e = r.value().entries.at(0);
  EXPECT_EQ(e.effectId(), 42);
  EXPECT_EQ(e.nodeKey(), 0x656D7566);
  EXPECT_EQ(e.lifetime(), 100.0f);
  EXPECT_EQ(e.period(), -3);

  auto const& a = r.value().records.at(0);
  EXPECT_EQ(a.id(), 9);
  EXPECT_EQ(a.bankValue(), -4);
  EXPECT_EQ(a.flags(), 0x88u);
  EXPECT_EQ(a.channel(0).effectId, 5);
  EXPECT_EQ(a.channel(0).start, 1.0f);
  EXPECT_EQ(a.channel(0).end, 2.0f);
  EXPECT_EQ(a.channel(0).nodeId, 3);
  EXPECT_EQ(a.channel(1).effectId, 6);
  EXPECT_EQ(a.channel(1).start, 7.0f);
  EXPECT_EQ(a.channel(1).end, 8.0f);
  // 0xFFFFFFFF in word 8 is read as signed.
  EXPECT_EQ(a.channel(1).nodeId, -1);

  auto const& p = r.value().paths.at(0);
  EXPECT_EQ(p.triggerKind(), 1u);
  EXPECT_EQ(p.triggerObject(), -1);
  EXPECT_EQ(p.routeId(), 11);
  EXPECT_EQ(p.referenceType(), 2);
  EXPECT_EQ(p.referenceKey(), 0x4F5245);
  EXPECT_EQ(p.effectId(), 42);
  EXPECT_EQ(p.startDelay(), 2.5f);
  EXPECT_EQ(p.time(), 0.5f);
  EXPECT_EQ(p.loopCount(), 999);
  EXPECT_EQ(p.loopsDone(), 1);
  EXPECT_EQ(p.flags(), 0x91u);

  // Nodes are kept as raw words, and point() turns one into named fields on request.
  auto const point = SceneEffects::NodeGroup::point(r.value().nodeGroups.at(0).nodes.at(0));
  EXPECT_EQ(point.index, 7);
  EXPECT_EQ(point.effectId, -1);
  EXPECT_EQ(point.position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(point.duration, 9.5f);
  EXPECT_EQ(point.referenceType, 1);
  EXPECT_EQ(point.referenceKey, 3);
}

}  // namespace
}  // namespace zalvern::formats

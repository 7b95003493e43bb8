#include "formats/scene_effects.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(fx.records[1].first, -5);
  EXPECT_EQ(fx.records[1].second, -2);
  EXPECT_EQ(fx.records[1].words[8], 58u);
  ASSERT_EQ(fx.slots.size(), 2u);
  EXPECT_EQ(fx.slots[0].name, "boom");
  EXPECT_EQ(fx.slots[1].name, "EIGHTCHR");
  EXPECT_EQ(fx.slots[1].words[16], 18u);
  EXPECT_EQ(fx.slots[1].value, 102);
  EXPECT_EQ(fx.slots[1].byte, 2);
  ASSERT_EQ(fx.entries.size(), 1u);
  EXPECT_EQ(fx.entries[0].words[3], 4u);
  // The table record starts at the entry count and runs over the entries.
  EXPECT_EQ(fx.tableByteCount, 80u);
  EXPECT_EQ(fx.tableRecord.words[0], 1u);
  EXPECT_EQ(fx.tableRecord.words[1], 1u);
  ASSERT_EQ(fx.paths.size(), 1u);
  EXPECT_EQ(fx.paths[0].id, 7u);
  EXPECT_EQ(fx.paths[0].name, "pth");
  EXPECT_EQ(fx.paths[0].words, (std::array<uint32_t, 6>{8, 12, 16, 40, 44, 52}));
  EXPECT_EQ(fx.paths[0].values[1], 1.5f);
  EXPECT_EQ(fx.paths[0].tail[2], 72u);
  ASSERT_EQ(fx.nodeGroups.size(), 2u);
  EXPECT_EQ(fx.nodeGroups[0].name, "grp1");
  EXPECT_EQ(fx.nodeGroups[0].value, 99u);
  ASSERT_EQ(fx.nodeGroups[0].nodes.size(), 2u);
  EXPECT_EQ(fx.nodeGroups[0].nodes[1][7], 16u);
  EXPECT_TRUE(fx.nodeGroups[1].nodes.empty());

  auto descriptors = parseSfxDescriptors(bytes.span());
  ASSERT_TRUE(descriptors.ok()) << descriptors.error();
  ASSERT_EQ(descriptors.value().size(), 1u);
  EXPECT_EQ(descriptors.value()[0].words, (std::array<uint32_t, 9>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
}

TEST(SceneEffects, FileMayEndAfterTheEmitterEntries) {
  SfxFileFixture fixture = fullFixture();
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
  EXPECT_EQ(fx.tableByteCount, 20u);
  EXPECT_EQ(fx.tableBytes[4], 0xAA);
  EXPECT_EQ(fx.tableBytes[20], 0);
  EXPECT_EQ(fx.tableRecord.words[1], 0xAAu);
  EXPECT_EQ(fx.tableRecord.words[4], 0xDDu);
  EXPECT_EQ(fx.tableRecord.words[5], 0u);
  EXPECT_TRUE(fx.tableRecord.name.empty());
}

TEST(SceneEffects, Failures) {
  std::vector<uint8_t> const full = writeSfx(fullFixture()).data();
  // Section starts of fullFixture(): records at 52, slot count at 140, T at 304,
  // P at 324, G at 404, first group at 408, its nodes at 424.
  auto cut = [&](std::size_t size) { return std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)); };
  auto patched = [&](std::size_t offset, uint8_t value) {
    auto bytes = full;
    bytes[offset] = value;
    return bytes;
  };
  auto negativeNodes = full;
  negativeNodes[416] = negativeNodes[417] = negativeNodes[418] = negativeNodes[419] = 0xFF;
  struct Case {
    std::vector<uint8_t> bytes;
    std::string error;
  };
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
  auto whole = parseSceneEffects(full);
  ASSERT_TRUE(whole.ok()) << whole.error();
}

TEST(SceneEffects, DescriptorReader) {
  std::vector<uint8_t> const full = writeSfx(fullFixture()).data();
  std::vector<uint8_t> const exact(full.begin(), full.begin() + 48);
  auto result = parseSfxDescriptors(exact);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().size(), 1u);
  EXPECT_FALSE(parseSceneEffects(exact).ok());

  struct Case {
    std::vector<uint8_t> bytes;
    std::string error;
  };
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
  ASSERT_EQ(w.size(), 80u);
  auto const s = readSoundEmitter(std::span<uint8_t const, 80>(w.data().data(), 80));
  EXPECT_EQ(s.words[0], 9u);
  EXPECT_EQ(s.value, 109);
  EXPECT_EQ(s.name, "abc");
  EXPECT_EQ(s.byte, 9);
}

}  // namespace
}  // namespace zalvern::formats

/*
 * Checks that a settings block survives parse and serialize, starting from defaults and from bytes
 * made by writeOptionBlock. The 3496 bytes begin with a signature and a version; binding tables,
 * best times and renderer bytes follow at fixed offsets. parse refuses a short block, a wrong
 * signature or an unknown version, but takes volumes, sensitivities and levels as stored.
 * serialize writes the current version, so a block of the older one does not come back identical.
 * insertBestTime keeps a five-entry table sorted.
 */
#include "formats/option_block.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/support/byte_writer.h"
#include "tests/support/games_writer.h"

namespace zalvern::formats {
namespace {

using namespace zalvern::testing;

// Pads with zeros to the fixed 32 bytes of a best-time name. The text must fit, as std::copy has
// no limit of its own.
std::array<uint8_t, 32> name32(std::string const& text) {
  std::array<uint8_t, 32> out{};
  std::copy(text.begin(), text.end(), out.begin());
  return out;
}

TEST(OptionBlockTest, DefaultsSerialise) {
  GameSettingsBlock block;
  auto bytes = block.serialize();
  ASSERT_EQ(bytes.size(), 3496u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "ZLV_SAVE");
  ByteWriter expected;
  expected.u32(0x10001).u16(0).u16(0);
  EXPECT_TRUE(std::equal(expected.data().begin(), expected.data().end(), bytes.begin() + 8));
  EXPECT_EQ(bytes[20], 150);
  EXPECT_EQ(bytes[52], 203);
  EXPECT_EQ(bytes[56], 205);
  EXPECT_EQ(bytes[60], 200);
  EXPECT_EQ(bytes[64], 208);
  // A set has 14 actions of 4 bytes and a table has 4 sets, which makes 224 bytes. Mouse set 2
  // therefore starts 4 x 28 bytes after 276, and the gamepad table at 276 + 224 = 500.
  EXPECT_EQ(bytes[276 + 4 * 7], 12);           // mouse: action 7 of set 0
  EXPECT_EQ(bytes[276 + 4 * (28 + 5)], 13);    // mouse: action 5 of set 2
  EXPECT_EQ(bytes[500 + 4 * 13], 51);          // gamepad: action 13 of set 0
  EXPECT_EQ(bytes[1446], 3);
  EXPECT_EQ(bytes[1447], 2);
  EXPECT_EQ(block.logicalWidth(), 640);
  EXPECT_EQ(GameSettingsBlock::binding(block.keyboardBindings, 2, 0), 75);
  // Sets run from 0 to 3, and a set outside them reads as 0.
  EXPECT_EQ(GameSettingsBlock::binding(block.keyboardBindings, 4, 0), 0);
  auto reparsed = GameSettingsBlock::parse(bytes);
  ASSERT_TRUE(reparsed.ok()) << reparsed.error();
  EXPECT_EQ(reparsed.value().serialize(), bytes);
}

TEST(OptionBlockTest, ParsesEveryFieldAndKeepsTheRest) {
  OptionBlockLayout layout;
  layout.width = 800;
  layout.height = 600;
  layout.byte1444 = 4;
  layout.byte1445 = 5;
  layout.detail = 0;
  layout.keyboard = {1, 2, 3};
  // Table 1 is filled and table 0 left empty, so an entry read from the wrong table is noticed.
  layout.bestTimes[1] = {{"Ann", 10}, {"Bob", 20}};
  auto bytes = writeOptionBlock(layout);
  auto block = GameSettingsBlock::parse(bytes);
  ASSERT_TRUE(block.ok()) << block.error();
  auto const& b = block.value();
  EXPECT_EQ(b.screenWidth, 800);
  EXPECT_EQ(b.logicalHeight(), 600);
  EXPECT_EQ(b.rendererChoice, 4);
  EXPECT_EQ(b.rendererChoice2, 5);
  EXPECT_EQ(b.renderQuality, 0);
  EXPECT_EQ(b.keyboardBindings[2], 3);
  EXPECT_EQ(b.mouseSensitivityY, 15);
  // Best times lie at 724.
  EXPECT_EQ(b.bestTimes[1][1].time, 20);
  EXPECT_EQ(b.bestTimes[1][0].name, name32("Ann"));
  EXPECT_TRUE(b.bestTimes[0][0].empty());
  // Bytes that have no field of their own must come back too, so the parsed block has to carry
  // them along.
  EXPECT_EQ(b.serialize(), bytes);
}

// The volumes, mouse sensitivities and difficulty levels are read as stored,
// whatever a damaged or edited file holds (the options screen, the sound and
// the game bound them where they use them), and a block with nothing changed
// is written back byte for byte.
TEST(OptionBlockTest, VolumesSensitivitiesAndLevelsAreReadAsStored) {
  struct Case {
    int32_t attenuation;
    uint16_t sensitivity;
    uint16_t level;
  };
  // The rows reach both ends of each stored type, so clamping or a signed read of the 16-bit
  // values would show.
  Case const cases[] = {
      {0, 0, 0},
      {40, 100, 2},
      {-5, 101, 3},
      {60, 32768, 7},
      {100000, 65535, 65535},
      {std::numeric_limits<int32_t>::min(), 40000, 2},
      {std::numeric_limits<int32_t>::max(), 20, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.attenuation) + ", " + std::to_string(c.sensitivity) + ", " +
                 std::to_string(c.level));
    OptionBlockLayout layout;
    layout.voiceAttenuation = c.attenuation;
    // Different divisors give the fields different values, such as 40, 20 and 13, so swapped
    // fields are caught.
    layout.musicAttenuation = c.attenuation / 2;
    layout.effectsAttenuation = c.attenuation / 3;
    layout.mouseX = c.sensitivity;
    layout.mouseY = static_cast<uint16_t>(c.sensitivity / 3);
    layout.duelLevel = c.level;
    layout.shootLevel = static_cast<uint16_t>(c.level / 2);
    std::vector<uint8_t> const bytes = writeOptionBlock(layout);
    auto const block = GameSettingsBlock::parse(bytes);
    ASSERT_TRUE(block.ok()) << block.error();
    GameSettingsBlock const& b = block.value();
    EXPECT_EQ(b.voiceAttenuation, layout.voiceAttenuation);
    EXPECT_EQ(b.musicAttenuation, layout.musicAttenuation);
    EXPECT_EQ(b.effectsAttenuation, layout.effectsAttenuation);
    EXPECT_EQ(b.mouseSensitivityX, layout.mouseX);
    EXPECT_EQ(b.mouseSensitivityY, layout.mouseY);
    EXPECT_EQ(b.duelLevel, layout.duelLevel);
    EXPECT_EQ(b.shootLevel, layout.shootLevel);
    EXPECT_EQ(b.serialize(), bytes);
  }
}

TEST(OptionBlockTest, OldVersionDropsTheNewBytes) {
  OptionBlockLayout layout;
  layout.version = 0x10000;
  layout.byte1444 = 9;
  layout.byte1445 = 8;
  auto bytes = writeOptionBlock(layout);
  auto block = GameSettingsBlock::parse(bytes);
  ASSERT_TRUE(block.ok()) << block.error();
  // In version 0x10000 the bytes at 1444 and 1445 are not taken as settings, so the 9 and 8 stored
  // there must read as 0.
  EXPECT_EQ(block.value().rendererChoice, 0);
  EXPECT_EQ(block.value().rendererChoice2, 0);
  auto out = block.value().serialize();
  EXPECT_EQ(out[8], 0x01);
  EXPECT_EQ(out[10], 0x01);
  EXPECT_EQ(out[1444], 0);
  EXPECT_EQ(out[1445], 0);
  for (size_t i : {0u, 12u, 18u, 43u, 50u, 1446u, 1448u, 3495u}) EXPECT_EQ(out[i], bytes[i]) << i;
  // Putting back the version and renderer bytes must give the input again, which proves that
  // nothing else changed.
  out[8] = bytes[8];
  out[10] = bytes[10];
  out[1444] = bytes[1444];
  out[1445] = bytes[1445];
  EXPECT_EQ(out, bytes);
}

TEST(OptionBlockTest, Failures) {
  auto bytes = writeOptionBlock({});
  EXPECT_EQ(GameSettingsBlock::parse(std::span(bytes).first(3495)).error(), "Settings: IAM\\GAMES header too short");
  auto bad = bytes;
  bad[7] = 'X';
  EXPECT_EQ(GameSettingsBlock::parse(bad).error(), "Settings: IAM\\GAMES lacks the ZLV_SAVE signature");
  // Starting again from the good block leaves the version as the single fault, whatever order
  // parse checks in.
  bad = bytes;
  bad[8] = 2;
  EXPECT_EQ(GameSettingsBlock::parse(bad).error(), "Settings: unknown IAM\\GAMES header version");
}

TEST(OptionBlockTest, InsertBestTime) {
  auto times = [](GameSettingsBlock const& b, int t) {
    std::vector<int32_t> out;
    // Unused slots show as -1, so the lists below give both the order and the fill of a table.
    for (auto const& e : b.bestTimes[t]) out.push_back(e.empty() ? -1 : e.time);
    return out;
  };
  GameSettingsBlock block;
  auto const n = name32("Me");
  for (int t : {10, 20, 30, 40, 60}) ASSERT_TRUE(block.insertBestTime(0, name32("Old").data(), t));
  GameSettingsBlock const full = block;
  EXPECT_TRUE(block.insertBestTime(0, n.data(), 50));
  EXPECT_EQ(times(block, 0), (std::vector<int32_t>{10, 20, 30, 40, 50}));
  block = full;
  // 60 ties with the last entry. A new time ranks after an equal old one, so in a full table there
  // is no place left for it.
  EXPECT_FALSE(block.insertBestTime(0, n.data(), 60));
  EXPECT_EQ(times(block, 0), times(full, 0));
  // The new 30 lands behind the old one at index 3, 40 moves to the last slot and 60 drops out.
  EXPECT_TRUE(block.insertBestTime(0, n.data(), 30));
  EXPECT_EQ(times(block, 0), (std::vector<int32_t>{10, 20, 30, 30, 40}));
  EXPECT_EQ(block.bestTimes[0][3].name, n);  // equal times stay ahead
  EXPECT_FALSE(block.insertBestTime(4, n.data(), 1));
  EXPECT_FALSE(block.insertBestTime(-1, n.data(), 1));
  EXPECT_TRUE(block.insertBestTime(3, n.data(), 99));
  EXPECT_EQ(times(block, 3), (std::vector<int32_t>{99, -1, -1, -1, -1}));
}

}  // namespace
}  // namespace zalvern::formats

/*
 * Tests that write small scenario images, parse them, and check what can be read, changed and
 * refused. A full 8192-byte image goes through parseScenarioState, while a 0x1636-byte START file
 * goes through parseStartFile and comes out as a full image with a zero tail. The expected offsets
 * and table sizes come from smallScenario(), so changing that layout means working them out again.
 * Where a call has to fail, a copy of the state is compared with the whole image afterwards, so a
 * partial write shows up too.
 */
#include "formats/scenario_state.h"

#include <gtest/gtest.h>

#include "math/units.h"
#include "tests/support/byte_writer.h"
#include "tests/support/start_writer.h"

namespace zalvern::formats {
namespace {

using testing::ScenarioImageLayout;
using testing::smallScenario;
using testing::writeScenarioImage;
using testing::writeStartFile;

// Uses EXPECT because a failing ASSERT returns without a value, which does not compile in a
// function that returns a state. On failure the caller gets an empty state, so value() is not
// called on an error and the later expectations fail in the ordinary way.
ScenarioState parsed(ScenarioImageLayout const& layout) {
  auto state = parseScenarioState(writeScenarioImage(layout));
  EXPECT_TRUE(state.ok()) << state.error();
  return state.ok() ? state.value() : ScenarioState{};
}

TEST(ScenarioStateTest, StartFileBecomesANewGame) {
  ScenarioImageLayout layout = smallScenario();
  layout.activeCharacterId = 12;
  layout.position = {256, -256, 7};
  layout.angle = 1024;
  auto state = parseStartFile(writeStartFile(layout));
  ASSERT_TRUE(state.ok()) << state.error();
  EXPECT_EQ(state.value().variable(1).value(), -20);
  EXPECT_EQ(state.value().linkedScene(1).value(), 4);
  // Here -1 is a stored value that was read successfully. An index outside the table gives a
  // failed result instead.
  EXPECT_EQ(state.value().linkedScene(0).value(), -1);
  EXPECT_EQ(state.value().currentArea(), 1);
  EXPECT_EQ(state.value().currentLinkedScene(), 4);
  EXPECT_EQ(state.value().activeCharacterId(), 12);
  EXPECT_EQ(state.value().activeCharacterPosition(1), -256);
  EXPECT_EQ(state.value().activeCharacterAngle(), 1024);
  // The file holds 0x1636 = 5686 bytes; the remaining 2506 bytes of the 8192-byte image have to be
  // zero.
  EXPECT_EQ(state.value().bytes().size(), 8192u);
  EXPECT_EQ(state.value().bytes()[8191], 0);
}

// Both sizes are exact, not minimums. One extra byte is too many for a START file, and the same
// 5687 bytes are too few for a full image.
TEST(ScenarioStateTest, SizeFailures) {
  auto start = writeStartFile(smallScenario());
  start.push_back(0);
  EXPECT_EQ(parseStartFile(start).error(), "IAM\\START: expected size 0x1636");
  EXPECT_EQ(parseScenarioState(start).error(), "Scenario state: expected size 0x2000");
}

TEST(ScenarioStateTest, SectionsMayReachIntoTheZeroTail) {
  // A zone takes one bit, so 4540 bytes of section hold 36320 zones, which still fits the 16-bit
  // count. The end at 6000 lies past the 5686 bytes of the file but inside the 8192-byte image.
  ScenarioImageLayout layout = smallScenario();
  // Section 5 starts near 1460 and ends at 6000.
  layout.zones = static_cast<uint16_t>((6000 - 1460) * 8);
  auto image = writeScenarioImage(layout);
  // The section offsets are little-endian words starting at byte 8, so that of section 5 is at 8 +
  // 5 * 4 = 28. Two bytes are enough to read a position below 8192.
  uint32_t const start5 = image[8 + 20] | (image[8 + 21] << 8);
  // Guards the setup: the section has to begin inside the stored bytes and end outside them, or
  // the test no longer covers the border.
  ASSERT_LT(start5, 0x1636u);
  auto state = parseStartFile(writeStartFile(layout));
  ASSERT_TRUE(state.ok()) << state.error();
  EXPECT_EQ(state.value().zoneEnabled(layout.zones - 1).value(), 0);
}

TEST(ScenarioStateTest, SectionOffsetsArePadded) {
  ScenarioImageLayout layout = smallScenario();
  auto image = writeScenarioImage(layout);
  // Section 0 starts at 1420. Three 4-byte variables end at 1432, which needs no padding; three
  // 2-byte areas then end at 1438, which is rounded up to 1440.
  EXPECT_EQ(image[12] | (image[13] << 8), 1432);  // section 1 after 3 variables
  EXPECT_EQ(image[16] | (image[17] << 8), 1440);  // 3 areas: 6 bytes padded to 8
}

TEST(ScenarioStateTest, ValidationFailures) {
  struct Case { char const* name; size_t at; uint32_t value; int width; std::string message; };
  // Stored offsets have to equal the ones worked out from the counts, so even 1438, the unpadded
  // end of section 1, is refused. 0xFFFF zones need 8192 bytes, more than the image has left. For
  // the area, 0xFFFF reads as -1 and 3 is the first index past the table.
  Case const cases[] = {
      {"section 0 moved", 8, 1424, 4, "Scenario state: section 0 misplaced"},
      {"section 2 unpadded", 16, 1438, 4, "Scenario state: section 2 misplaced"},
      {"section 5 moved", 28, 2000, 4, "Scenario state: section 5 misplaced"},
      {"zones past the end", 42, 0xFFFF, 2, "Scenario state: sections past the end of the buffer"},
      {"area -1", 1414, 0xFFFF, 2, "Scenario state: current area out of the table"},
      {"area = count", 1414, 3, 2, "Scenario state: current area out of the table"},
  };
  for (auto const& c : cases) {
    testing::ByteWriter image;
    image.bytes(writeScenarioImage(smallScenario()));
    // The width has to match the field: a 4-byte patch at 1414 would also overwrite the two bytes
    // after the area.
    if (c.width == 4) image.patchU32(c.at, c.value);
    else image.patchU16(c.at, static_cast<uint16_t>(c.value));
    auto state = parseScenarioState(image.data());
    ASSERT_FALSE(state.ok()) << c.name;
    EXPECT_EQ(state.error(), c.message) << c.name;
  }
}

TEST(ScenarioStateTest, HugeCountsDoNotWrapPastTheChecks) {
  // Every count at its maximum: the offsets cannot line up inside the image.
  testing::ByteWriter image;
  image.bytes(writeScenarioImage(smallScenario()));
  // The counts are six 16-bit words at 32 to 43. With 65535 variables, section 0 alone would take
  // 262140 bytes, so section 1 could not start at its stored 1432.
  for (int i = 0; i < 6; ++i) image.patchU16(32 + 2 * i, 0xFFFF);
  EXPECT_FALSE(parseScenarioState(image.data()).ok());
}

TEST(ScenarioStateTest, IndexedAccessorsAndTheirErrors) {
  ScenarioState state = parsed(smallScenario());
  EXPECT_EQ(state.variable(3).error(), "Scenario state: variable 3 out of the table");
  EXPECT_EQ(state.variable(-1).error(), "Scenario state: variable -1 out of the table");
  EXPECT_EQ(state.linkedScene(3).error(), "Scenario state: area 3 out of the table");
  EXPECT_EQ(state.characterPlaced(12).error(), "Scenario state: index 12 outside the section");
  EXPECT_EQ(state.addressEnabled(-2).error(), "Scenario state: index -2 outside the section");
  EXPECT_EQ(state.placementState(9).error(), "Scenario state: index 9 outside the section");
  // The third argument is the element width in bits, and the result is a byte position in the
  // image: 1420 + 2 * 32 / 8 = 1428.
  EXPECT_EQ(state.sectionElement(0, 2, 32).value(), 1428u);

  // Refused setters return false and must leave the image as it was, which is why the copy is
  // taken first.
  ScenarioState const before = state;
  EXPECT_FALSE(state.setVariable(-1, 5));
  EXPECT_FALSE(state.setVariable(3, 5));
  EXPECT_FALSE(state.setLinkedScene(3, 5));
  EXPECT_FALSE(state.setCharacterPlaced(12, 1));
  EXPECT_FALSE(state.setAddressEnabled(20, true));
  EXPECT_FALSE(state.setZoneEnabled(17, true));
  EXPECT_FALSE(state.setPlacementState(9, 3));
  EXPECT_TRUE(std::equal(before.bytes().begin(), before.bytes().end(), state.bytes().begin()));

  EXPECT_TRUE(state.setVariable(2, -7));
  EXPECT_EQ(state.variable(2).value(), -7);
  EXPECT_TRUE(state.setLinkedScene(2, 9));
  EXPECT_EQ(state.linkedScene(2).value(), 9);
}

TEST(ScenarioStateTest, BitFields) {
  ScenarioState state = parsed(smallScenario());
  // Element 3 of a byte of 2-bit states: both bits set reads 3.
  EXPECT_TRUE(state.setPlacementState(7, 7));
  EXPECT_EQ(state.placementState(7).value(), 3);
  EXPECT_EQ(state.placementState(6).value(), 0);
  // Writing 2 over 3 works only if the old bits are cleared first; OR alone would leave 3.
  EXPECT_TRUE(state.setPlacementState(7, 2));
  EXPECT_EQ(state.placementState(7).value(), 2);

  // One bit is kept of the 3, and the neighbour at 8 stays clear.
  EXPECT_TRUE(state.setCharacterPlaced(9, 3));
  EXPECT_EQ(state.characterPlaced(9).value(), 1);
  EXPECT_EQ(state.characterPlaced(8).value(), 0);
  EXPECT_TRUE(state.setAddressEnabled(15, true));
  EXPECT_EQ(state.addressEnabled(15).value(), 1);
  EXPECT_TRUE(state.setAddressEnabled(15, false));
  EXPECT_EQ(state.addressEnabled(15).value(), 0);

  // The zone number's top bit is ignored.
  EXPECT_TRUE(state.setZoneEnabled(0x8005, true));
  // 0x8005 without its top bit is 5, so the write above landed on zone 5. The getter drops the bit
  // as well, as the last check shows.
  EXPECT_EQ(state.zoneEnabled(5).value(), 1);
  EXPECT_TRUE(state.setZoneEnabled(5, false));
  EXPECT_EQ(state.zoneEnabled(0x8005).value(), 0);
}

TEST(ScenarioStateTest, ObjectLists) {
  ScenarioImageLayout layout = smallScenario();
  layout.objectList0[17] = 0xFFFE;
  ScenarioState state = parsed(layout);
  // Entries are read unsigned, so 0xFFFE comes back as 65534 and -1 is left free to mean an index
  // or list out of range.
  EXPECT_EQ(state.objectListEntry(0, 17), 0xFFFE);
  EXPECT_EQ(state.objectListEntry(0, 18), -1);
  EXPECT_EQ(state.objectListEntry(1, 256), -1);
  EXPECT_EQ(state.objectListEntry(3, 0), -1);
  EXPECT_EQ(state.objectListEntry(-1, 0), -1);
  state.setObjectListEntry(1, 255, 0x12345);
  // Only the low 16 bits of 0x12345 are stored.
  EXPECT_EQ(state.objectListEntry(1, 255), 0x2345);
  state.setObjectListEntry(2, 8, 1);
  EXPECT_EQ(state.objectListEntry(2, 8), 1);
  ScenarioState const before = state;
  state.setObjectListEntry(2, 9, 1);
  state.setObjectListEntry(3, 0, 1);
  EXPECT_TRUE(std::equal(before.bytes().begin(), before.bytes().end(), state.bytes().begin()));
}

TEST(ScenarioStateTest, PositionAxisIsChecked) {
  ScenarioImageLayout layout = smallScenario();
  layout.position = {1, 2, 3};
  layout.angle = 77;
  ScenarioState state = parsed(layout);
  EXPECT_EQ(state.activeCharacterPosition(0), 1);
  EXPECT_EQ(state.activeCharacterPosition(2), 3);
  EXPECT_EQ(state.activeCharacterPosition(3), 0);  // would be the heading
  EXPECT_EQ(state.activeCharacterPosition(-1), 0);
  // If the index were scaled by 4 in 32-bit arithmetic, 1 << 30 would wrap to 0 and read axis 0,
  // which holds 1.
  EXPECT_EQ(state.activeCharacterPosition(1 << 30), 0);
}

TEST(ScenarioStateTest, StoreActiveCharacter) {
  ScenarioState state = parsed(smallScenario());
  std::vector<uint8_t> record(276);
  // Byte i holds i + 1, so a copy that is shifted by one shows up: stored[8] has to be 9.
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i + 1);
  record[272] = 0x34;
  record[273] = 0x12;
  record[256] = 5;
  record[257] = 0;
  // 255 characters and the NUL fill 256 bytes, the longest text that is accepted.
  std::string const longest(255, 'x');
  ASSERT_TRUE(state.storeActiveCharacter(record, longest, true, "B", true));
  auto stored = state.activeCharacterRecord();
  EXPECT_EQ(stored[0], 0);    // the record's first 8 bytes are not copied
  EXPECT_EQ(stored[8], 9);
  EXPECT_EQ(state.activeCharacterId(), 0x1234);
  EXPECT_EQ(state.activeCharacterKindCount(0), 5);
  EXPECT_EQ(state.activeCharacterKindCount(10), 0);
  EXPECT_EQ(state.activeCharacterFirstText()[254], 'x');
  EXPECT_EQ(state.activeCharacterFirstText()[255], 0);
  EXPECT_EQ(state.activeCharacterSecondText()[0], 'B');
  EXPECT_EQ(state.activeCharacterSecondText()[1], 0);

  // A text that does not fit, or a short record: nothing is written.
  ScenarioState const before = state;
  std::vector<uint8_t> other(276, 0xAA);
  // The checks have to come before the first write. Here the record is good and only a text is too
  // long, yet the record must not be stored either.
  EXPECT_FALSE(state.storeActiveCharacter(other, std::string(256, 'y'), true, "", false));
  EXPECT_FALSE(state.storeActiveCharacter(other, "", false, std::string(300, 'y'), true));
  EXPECT_FALSE(state.storeActiveCharacter(std::span(other).first(275), "", false, "", false));
  EXPECT_TRUE(std::equal(before.bytes().begin(), before.bytes().end(), state.bytes().begin()));

  // A text not set keeps its old bytes; a shorter text keeps the bytes after its NUL.
  ASSERT_TRUE(state.storeActiveCharacter(other, "ab", true, std::string(256, 'z'), false));
  EXPECT_EQ(state.activeCharacterFirstText()[2], 0);
  EXPECT_EQ(state.activeCharacterFirstText()[3], 'x');
  // The 256 characters passed for this text would be refused if it were set; with its flag false
  // the length does not matter.
  EXPECT_EQ(state.activeCharacterSecondText()[0], 'B');
}

TEST(ScenarioStateTest, SnapshotForSave) {
  ScenarioState state = parsed(smallScenario());
  ScenarioState::SavePose pose{true, 1.0f, 0.0f, -1.0f, 360.0f};
  auto image = state.snapshotForSave(2, -1, pose);
  // The call changes the live state and also returns the image, so the two have to match byte for
  // byte.
  EXPECT_EQ(state.currentArea(), 2);
  EXPECT_EQ(state.currentLinkedScene(), 0xFFFF);
  // Pose coordinates are scaled to stored units, so 1.0 does not come back as 1.
  EXPECT_EQ(state.activeCharacterPosition(0), 7);
  EXPECT_EQ(state.activeCharacterPosition(1), 0);
  EXPECT_EQ(state.activeCharacterAngle(), 0);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), state.bytes().begin()));

  struct Case { float degrees; int32_t stored; };
  // A turn has 4096 steps and the fraction is cut off: 359.99 degrees is 4095.89 steps and gives
  // 4095, where rounding would wrap to 0. -90 is -1024 steps, which wraps to 3072. 4e9 is not
  // wrapped, since its remainder of 40 degrees would give 455; like NaN it falls back to 0.
  Case const headings[] = {{359.99f, 4095}, {-90.0f, 3072}, {std::numeric_limits<float>::quiet_NaN(), 0},
                           {4e9f, 0}};
  for (auto const& c : headings) {
    state.snapshotForSave(2, -1, {true, 0, 0, 0, c.degrees});
    EXPECT_EQ(state.activeCharacterAngle(), c.stored) << c.degrees;
  }

  // Without a pose only the area and the scene change.
  state.snapshotForSave(0, 3, {true, 5, 5, 5, 90});
  // The state carries over from the call before, so the kept angle is its 90 degrees: 90 * 4096 /
  // 360 = 1024.
  auto const kept = state.activeCharacterPosition(0);
  state.snapshotForSave(1, 4, {});
  EXPECT_EQ(state.activeCharacterPosition(0), kept);
  EXPECT_EQ(state.activeCharacterAngle(), 1024);
  EXPECT_EQ(state.currentArea(), 1);
}

// A default state has no valid tables, so even index 0 has to be refused instead of read from an
// empty buffer.
TEST(ScenarioStateTest, DefaultStateRefusesEveryIndex) {
  ScenarioState state;
  EXPECT_FALSE(state.validate().ok());
  EXPECT_FALSE(state.variable(0).ok());
  EXPECT_FALSE(state.zoneEnabled(0).ok());
  EXPECT_FALSE(state.setPlacementState(0, 1));
}

}  // namespace
}  // namespace zalvern::formats

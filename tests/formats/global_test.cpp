/*
 * Checks the parsers for camera records, the GLOBAL file and the object table, on bytes put
 * together by the test writers. GLOBAL starts with an 80-byte header that gives the places and
 * counts of its tables, and every count and extent must hold before the file is accepted.
 * Converted values are kept next to the stored ones, and the file's bytes are kept whole so that
 * script offsets can point into them.
 */
#include "formats/global.h"

#include <gtest/gtest.h>

#include "formats/object_table.h"
#include "tests/support/byte_writer.h"
#include "tests/support/global_writer.h"
#include "tests/support/iam_writer.h"
#include "tests/support/record_writer.h"

namespace zalvern::formats {
namespace {

using namespace zalvern::testing;

TEST(CameraRecordTest, ConvertsAndKeepsStoredValues) {
  auto row = cameraRow({{256, 0, -256}, {512, 1, 2}, 7, -3, 1024, -1024, {1, 2, 3, 4, 5, 6}});
  auto camera = readCameraRecord(row);
  ASSERT_TRUE(camera.ok());
  auto const& c = camera.value();
  // Positions do not convert symmetrically: 256 becomes 38, 0 becomes -1 and -256 becomes -40,
  // each one below 39, 0 and -39. Converting back would not give the stored number, which is one
  // use of eyeStored.
  EXPECT_EQ(c.eye, (std::array<int32_t, 3>{38, -1, -40}));
  EXPECT_EQ(c.eyeStored, (std::array<int32_t, 3>{256, 0, -256}));
  EXPECT_EQ(c.targetStored[0], 512);
  EXPECT_EQ(c.id, 7);
  EXPECT_EQ(c.mode, -3);
  // Angles count 4096 to a full turn, so 1024 * 360 / 4096 = 90, and the sign is kept.
  EXPECT_EQ(c.roll, 90);
  EXPECT_EQ(c.fieldOfView, -90);
  EXPECT_EQ(c.rollStored, 1024);
  EXPECT_EQ(c.fieldOfViewStored, -1024);
  EXPECT_EQ(c.targetKind, 1);
  EXPECT_EQ(c.value42, 6);
  row.pop_back();
  EXPECT_EQ(readCameraRecord(row).error(), "Camera: record too short");
}

TEST(GlobalTest, ReadsEveryTable) {
  GlobalLayout layout;
  layout.value0 = 11;
  layout.value1 = 22;
  layout.combinations = {{1, 2, 3, 0}, {4, 5, 6, -1}};
  layout.destinations = {{9, 3, "Port"}, {10, 4, std::string(32, 'N')}, {11, 5, "\xE9t\xE9"}};
  layout.cameras = {cameraRow({{256, 256, 256}, {}, 5})};
  // Each setting holds 100 plus its index, so a value read through an accessor tells its place:
  // weapon set 15 at 15, the inventory object at 16, text message 2 at 19 and the zone query at
  // 20.
  for (int i = 0; i < 24; ++i) layout.settings[i] = static_cast<int16_t>(100 + i);
  layout.scripts = {{0, 1, 7}};
  layout.tail = {0x01, 0x02};
  // Set last, because the tail's place depends on how many records the tables before it hold.
  layout.scripts[0].offset = globalTailOffset(layout);
  auto bytes = writeGlobal(layout);
  auto global = parseGlobal(bytes);
  ASSERT_TRUE(global.ok()) << global.error();
  auto const& g = global.value();
  EXPECT_EQ(g.value0, 11u);
  EXPECT_EQ(g.value1, 22u);
  ASSERT_EQ(g.scripts.size(), 1u);
  // Script offsets count from the start of the file, not from the end of the tables.
  EXPECT_EQ(g.bytes[g.scripts[0].offset], 0x01);
  EXPECT_EQ(g.scripts[0].kind, 1);
  // The fourth number decides: 0 leaves a combination inactive, and -1 makes it active.
  EXPECT_FALSE(g.combinations[0].active);
  EXPECT_TRUE(g.combinations[1].active);
  EXPECT_EQ(g.combinations[1].result, 6);
  EXPECT_EQ(g.destinations[0].name, "Port");
  EXPECT_EQ(g.destinations[1].name, std::string(32, 'N'));
  EXPECT_EQ(g.destinations[2].name, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(g.destinations[2].rawName, "\xE9t\xE9");
  EXPECT_EQ(g.cameras.at(0).eye[0], 38);
  EXPECT_EQ(g.settings[0], 100);
  EXPECT_EQ(g.weaponSetObject(15), 115);
  EXPECT_EQ(g.inventoryObject(), 116);
  EXPECT_EQ(g.textMessageObject(2), 119);
  EXPECT_EQ(g.zoneQueryVariable(), 120);
  EXPECT_EQ(g.bytes, bytes);
}

TEST(GlobalTest, EmptyHeaderParses) {
  auto global = parseGlobal(writeGlobal({}));
  ASSERT_TRUE(global.ok()) << global.error();
  EXPECT_TRUE(global.value().scripts.empty());
  EXPECT_TRUE(global.value().cameras.empty());
  // With no records the file is the header alone; one byte less, 79, is refused as too short in
  // the failure test.
  EXPECT_EQ(global.value().bytes.size(), 80u);
}

TEST(GlobalTest, Failures) {
  GlobalLayout layout;
  layout.scripts = {{0, 0, 0}};
  auto const base = [&] {
    GlobalLayout s = layout;
    // There is no tail, so the offset one before it is the file's last byte, the highest a script
    // may have.
    s.scripts[0].offset = globalTailOffset(s) - 1;  // last byte: valid
    return writeGlobal(s);
  }();
  ASSERT_TRUE(parseGlobal(base).ok());

  struct Case { char const* name; size_t at; uint32_t value; int width; std::string message; };
  // Offset 80 is the first script record, right behind the header, and the file's size is the
  // first offset outside it. The huge table offset is refused although that table has no records,
  // and adding a record's size to it in 32 bits would wrap to a small number.
  Case const cases[] = {
      {"script at the end", 80, static_cast<uint32_t>(base.size()), 4, "GLOBAL: script 0 outside the file"},
      {"negative camera count", 30, 0xFFFF, 2, "GLOBAL: negative count"},
      {"too many scripts", 24, 2, 2, "GLOBAL: table extends past end of file"},
      {"huge camera offset", 20, 0xFFFFFFF0u, 4, "GLOBAL: table extends past end of file"},
      // A negative count is reported before any extent.
      {"negative count last", 26, 0x8000, 2, "GLOBAL: negative count"},
  };
  for (auto const& c : cases) {
    ByteWriter file;
    file.bytes(base);
    if (c.width == 4) file.patchU32(c.at, c.value);
    else file.patchU16(c.at, static_cast<uint16_t>(c.value));
    // This case gets a second fault, an impossible table offset, so the message shows which check
    // comes first.
    if (std::string(c.name) == "negative count last") file.patchU32(8, 0xFFFFFFF0u);
    auto global = parseGlobal(file.data());
    ASSERT_FALSE(global.ok()) << c.name;
    EXPECT_EQ(global.error(), c.message) << c.name;
  }
  EXPECT_EQ(parseGlobal(std::vector<uint8_t>(79)).error(), "GLOBAL: file too short");
  // A camera table that starts 44 bytes from the end holds one camera.
  GlobalLayout cameras;
  cameras.cameras = {cameraRow({})};
  EXPECT_TRUE(parseGlobal(writeGlobal(cameras)).ok());
}

TEST(ObjectTableTest, ReadsRecordsAndIgnoresATrailingPart) {
  auto records = writeFixedRecords(
      {objectRecord({1, 5, 2, 0, 0, 0, 9}, "short", "Key", "A \xE9 key"), objectRecord({}, "", "", ""),
       objectRecord({3}, "", std::string(32, 'K'), std::string(1024, 'd'))},
      2048);
  // 3 * 2048 + 1500 bytes hold three whole records, and the remainder is less than a fourth.
  records.resize(records.size() + 1500);
  auto objects = parseObjectTable(records);
  ASSERT_TRUE(objects.ok()) << objects.error();
  ASSERT_EQ(objects.value().size(), 3u);
  auto const& key = objects.value()[0];
  EXPECT_EQ(key.type(), 5);
  EXPECT_EQ(key.flags(), 2);
  EXPECT_EQ(key.values[6], 9);
  EXPECT_EQ(key.shortText, "short");
  EXPECT_EQ(key.name, "Key");
  EXPECT_EQ(key.description, "A \xC3\xA9 key");
  EXPECT_EQ(key.rawDescription, "A \xE9 key");
  // Name and description fill their fields completely here, with no NUL to end them.
  EXPECT_EQ(objects.value()[2].rawName, std::string(32, 'K'));
  EXPECT_EQ(objects.value()[2].description.size(), 1024u);

  // One byte short of a record is a table with no objects, not an error; only parsing a single
  // record reports input that is too short.
  auto none = parseObjectTable(std::vector<uint8_t>(2047));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().empty());
  EXPECT_EQ(parseObjectDefinition(std::vector<uint8_t>(1303)).error(), "IAM\\OBJECT: record too short");
}

}  // namespace
}  // namespace zalvern::formats

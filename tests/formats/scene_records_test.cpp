/*
 * Tests that build SCENE and AREA entries from row helpers and parse them back. An entry has a
 * header with table offsets and counts, then the tables, then a tail of texts and bytecode that
 * rows refer to by offset from the start of the entry. Both kinds share the table reader, but an
 * AREA has a longer header and treats its points differently. The remaining tests damage one field
 * at a time or push an offset or index to its limit, and check the exact error text.
 */
#include "formats/scene_records.h"

#include <gtest/gtest.h>

#include "formats/decode_budget.h"
#include "tests/support/byte_writer.h"
#include "tests/support/record_writer.h"
#include "tests/support/scene_writer.h"

namespace zalvern::formats {
namespace {

using namespace zalvern::testing;

// A scene with one row in every table; texts and bytecode in the tail.
SceneRecordLayout fullScene(bool area) {
  SceneRecordLayout layout;
  layout.tables[0] = {characterPlacementRow(-1, 12, {256, 0, -256}, 1024, 3)};
  layout.tables[1] = {objectPlacementRow(2, 40, {256, 256, 256}, {1024, -1024, 11}, 5)};
  layout.tables[2] = {zoneRow({}, {256, 256, 256, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1024, 512, -4, 8)};
  layout.tables[3] = {objectDefinitionRow({40, 1, 2, 3, 4, 5, 6}, "CRATE")};
  layout.tables[4] = {characterRow({0, 0, "Hero", "Forty", "HEROANIM", "T108", "HEROMOD",
                                  {{152, 77}, {200, -5}}, -2, 0x1234})};
  layout.tables[5] = {pointRow({256, 256, 256}, 1024, 9)};
  layout.tables[6] = {cameraRow({{256, 0, 0}, {}, 3})};
  // The second address has script offset 0, which is accepted. Having two rows also lets a failure
  // name the row it came from.
  layout.tables[7] = {addressRow(0, 17, 1), addressRow(0, 18, 2)};
  // The tail begins after the rows, so its offset is known only once every table has its final
  // number of rows. The rows that point into the tail are then written again with real offsets;
  // adding a row after this line would leave those offsets wrong.
  uint32_t const tail = sceneTailOffset(layout, area);
  // Two texts and one code byte: "One" at tail, a single 0xE9 at tail + 4, and 0x2A at tail + 6.
  layout.tail = {'O', 'n', 'e', 0, 0xE9, 0, 0x2A};
  layout.entryScript = tail + 6;
  layout.tables[2][0] = zoneRow({tail + 6, 0, tail + 6}, {256, 256, 256, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1024, 512, -4, 8);
  layout.tables[4][0] = characterRow({tail, tail + 4, "Hero", "Forty", "HEROANIM", "T108", "HEROMOD",
                                    {{152, 77}, {200, -5}}, -2, 0x1234});
  layout.tables[7][0] = addressRow(tail + 6, 17, 1);
  return layout;
}

TEST(SceneRecordsTest, ReadsEveryTableOfAScene) {
  auto bytes = writeScene(fullScene(false));
  auto scene = parseScene(bytes);
  ASSERT_TRUE(scene.ok()) << scene.error();
  auto const& s = scene.value();
  EXPECT_EQ(s.bytes, bytes);
  // The whole entry is kept, so a script offset indexes it directly.
  EXPECT_EQ(s.bytes[s.entryScript], 0x2A);
  ASSERT_EQ(s.characterPlacements.size(), 1u);
  EXPECT_EQ(s.characterPlacements[0].characterId, 12);
  // Stored 0 becomes -1, and 256 and -256 land 39 to either side of that, at 38 and -40.
  EXPECT_EQ(s.characterPlacements[0].position, (std::array<int32_t, 3>{38, -1, -40}));
  // 4096 steps make a turn: 1024 * 360 / 4096 = 90.
  EXPECT_EQ(s.characterPlacements[0].heading, 90);
  EXPECT_EQ(s.characterPlacements[0].placedBit, 3);
  // 11 steps are 0.97 degrees, which is cut to 0 and not rounded to 1.
  EXPECT_EQ(s.objectPlacements[0].angles, (std::array<int16_t, 3>{90, -90, 0}));
  EXPECT_EQ(s.objectPlacements[0].placementIndex, 5);
  // Zone heights come out 9 lower than x and z of the same stored value.
  EXPECT_EQ(s.zones[0].corners[0], (std::array<int32_t, 3>{38, 29, 38}));
  EXPECT_EQ(s.zones[0].facingCentre, 90);
  EXPECT_EQ(s.zones[0].facingWidth, 45);
  EXPECT_EQ(s.zones[0].tag, -4);
  EXPECT_EQ(s.objectDefinitions[0].objectId(), 40);
  EXPECT_EQ(s.objectDefinitions[0].modelName, "CRATE");
  auto const& c = s.characters.at(0);
  EXPECT_EQ(c.text1, "One");
  // The stored byte 0xE9 is one accented letter, and the decoded text holds it as two UTF-8 bytes.
  // The raw text keeps the byte as it was.
  EXPECT_EQ(c.text2, "\xC3\xA9");
  EXPECT_EQ(c.rawText2, "\xE9");
  EXPECT_EQ(c.text8, "Hero");
  EXPECT_EQ(c.animationSet, "HEROANIM");
  EXPECT_EQ(c.modelName, "HEROMOD");
  EXPECT_EQ(c.text108, "T108");
  EXPECT_EQ(c.characterId, 0x1234);
  EXPECT_EQ(c.value270, -2);
  EXPECT_EQ(c.rawInt(152), 77);
  EXPECT_EQ(c.rawInt(200), -5);
  // Table 6 of a SCENE is kept as stored.
  EXPECT_EQ(s.points[0].position[0], 256);
  EXPECT_EQ(s.points[0].angle, 1024);
  // Cameras are converted even in a SCENE, unlike the points above. The table numbers in these
  // comments count from 1, so table 6 is layout.tables[5].
  EXPECT_EQ(s.cameras[0].eye[0], 38);
  EXPECT_EQ(s.addresses[1].number, 18);
}

TEST(SceneRecordsTest, RawIntAtTheEndOfTheRow) {
  // A row has 276 bytes, so 272 is the last offset with four bytes left. The id's EF BE followed
  // by 01 02 reads, low byte first, as 0x0201BEEF.
  CharacterRecord record = toCharacterRecord(characterRow({.value270 = 0, .characterId = 0xBEEF}));
  record.row[274] = 0x01;
  record.row[275] = 0x02;
  EXPECT_EQ(record.rawInt(272), 0x0201BEEF);
  EXPECT_EQ(record.rawInt(273), 0);
  // SIZE_MAX + 4 wraps to 3, so a check that adds before comparing would let this offset through.
  EXPECT_EQ(record.rawInt(SIZE_MAX), 0);
}

TEST(SceneRecordsTest, ControlFilesAndHeldObjectRoundTrip) {
  CharacterRecord const record = toCharacterRecord(characterRow({.animationSet = "HEROANIM",
                                                                 .value270 = -7,
                                                                 .controlFile1 = "FIGHT",
                                                                 .controlFile2 = "SWIM9CHAR"}));
  // Index 0 is the animation set and 1 and 2 are the control files; an index outside that range
  // gives an empty name.
  EXPECT_EQ(record.controlFileName(0), "HEROANIM");
  EXPECT_EQ(record.controlFileName(1), "FIGHT");
  EXPECT_EQ(record.controlFileName(2), "SWIM9CHAR");
  EXPECT_EQ(record.controlFileName(3), "");
  EXPECT_EQ(record.controlFileName(-1), "");
  EXPECT_EQ(record.heldObject(), -7);
}

TEST(SceneRecordsTest, AreaHeaderAndConvertedPoints) {
  AreaHeaderLayout header;
  header.raw8[0] = 0x55;
  header.decor = "DECOR1";
  header.script = "SCRIPT";
  header.navMap = "NAV";
  header.pathGraph = "PATHS";
  header.animationSet = "CROWD";
  header.sky = "SKY\xE9";
  header.musicTrack = 12;
  header.ambientColours = {0x112233, 2, 3, 4};
  header.fogDistance = 150;
  header.pedestrianSkins = {0xF0, 0x0F};
  header.vehicleSkins = {3, 5};
  header.weather = 2;
  header.ambientMode = 1;
  // The layout has to be built with true: the longer AREA header moves the tail, and offsets
  // worked out for a SCENE would point at the wrong bytes.
  auto area = parseArea(writeArea(fullScene(true), header));
  ASSERT_TRUE(area.ok()) << area.error();
  auto const& a = area.value();
  EXPECT_EQ(a.raw8[0], 0x55);
  EXPECT_EQ(a.decorName, "DECOR1");
  EXPECT_EQ(a.scriptName, "SCRIPT");
  EXPECT_EQ(a.navMapName, "NAV");
  EXPECT_EQ(a.pathGraphName, "PATHS");
  EXPECT_EQ(a.animationSetName, "CROWD");
  EXPECT_EQ(a.skyName, "SKY\xC3\xA9");
  EXPECT_EQ(a.musicTrack, 12);
  EXPECT_EQ(a.ambientColours[0], 0x112233u);
  EXPECT_EQ(a.fogDistance, 150u);
  EXPECT_EQ(a.pedestrianSkins[1], 0x0Fu);
  EXPECT_EQ(a.vehicleSkins[1], 5);
  EXPECT_EQ(a.weather, 2);
  EXPECT_EQ(a.ambientMode, 1);
  // Table 6 of an AREA is converted.
  EXPECT_EQ(a.scene.points[0].position[0], 38);
  EXPECT_EQ(a.scene.points[0].angle, 90);
  EXPECT_EQ(a.scene.characters[0].text1, "One");
}

TEST(SceneRecordsTest, MinimalEntries) {
  // 68 zero bytes are a bare header: every count is 0, and entry script 0 is accepted without a
  // script being there. One byte less is refused.
  auto scene = parseScene(std::vector<uint8_t>(68));
  ASSERT_TRUE(scene.ok()) << scene.error();
  EXPECT_EQ(scene.value().entryScript, 0u);
  EXPECT_TRUE(scene.value().zones.empty());
  EXPECT_EQ(parseArea(std::vector<uint8_t>(179)).error(), "SCENE: record too short");
  EXPECT_EQ(parseScene(std::vector<uint8_t>(67)).error(), "SCENE: record too short");
  // A table whose last row ends at the entry's end.
  SceneRecordLayout layout;
  // Ending exactly at the end of the entry is allowed, so the bounds check must not demand a byte
  // after the last row.
  layout.tables[7] = {addressRow(0, 1, 0)};
  EXPECT_TRUE(parseScene(writeScene(layout)).ok());
}

TEST(SceneRecordsTest, CharacterTexts) {
  SceneRecordLayout layout;
  layout.tables[4] = {characterRow({})};
  uint32_t const tail = sceneTailOffset(layout, false);
  // The first text starts at the last byte of the entry, and the second has offset 0, which means
  // no text.
  layout.tables[4][0] = characterRow({tail, 0});
  layout.tail = {0};  // the last byte is a NUL: an empty text
  auto scene = parseScene(writeScene(layout));
  ASSERT_TRUE(scene.ok()) << scene.error();
  EXPECT_EQ(scene.value().characters[0].text1, "");
  layout.tail = {'x'};
  EXPECT_EQ(parseScene(writeScene(layout)).error(), "SCENE: character 0: SCENE: unterminated text");
  layout.tables[4][0] = characterRow({0, 0xFFFFFFFFu});
  // The largest offset is refused in the same way as a text that runs off the end.
  EXPECT_EQ(parseScene(writeScene(layout)).error(), "SCENE: character 0: SCENE: unterminated text");
  // tail holds one byte here, so offset 1 is just past it. Offset 0 gives an empty text although
  // the byte there is 'x', because 0 is never followed as an offset.
  EXPECT_EQ(readRecordText(layout.tail, 1).error(), "SCENE: unterminated text");
  EXPECT_EQ(readRecordText(layout.tail, 0).value(), "");
}

TEST(SceneRecordsTest, CharactersSharingOneTextAreBoundedByTheEntry) {
  // Every row names the same text twice: a few rows decode as usual, but many
  // rows over a long text would copy it out once per row.
  auto sharing = [](size_t rows, size_t length) {
    SceneRecordLayout layout;
    layout.tables[4].assign(rows, characterRow({}));
    uint32_t const tail = sceneTailOffset(layout, false);
    // Both text offsets of every row point at the same bytes, so the entry stays small while its
    // decoded size grows with the number of rows.
    for (auto& row : layout.tables[4]) row = characterRow({tail, tail});
    layout.tail.assign(length, 'a');
    layout.tail.push_back(0);
    return writeScene(layout);
  };
  auto few = parseScene(sharing(16, 300));
  ASSERT_TRUE(few.ok()) << few.error();
  EXPECT_EQ(few.value().characters[15].text2, std::string(300, 'a'));
  EXPECT_EQ(few.value().characters[15].rawText1, std::string(300, 'a'));

  // The entry is about 67 KB, but decoding every row would copy out 200 * 24002 = 4800400 bytes.
  // The limit has to stay below that for this test to fail as expected.
  auto const bytes = sharing(200, 12000);
  uint64_t const limit = DecodeBudget(bytes.size()).limit();
  // One row costs two texts of 12000 characters plus one byte each, 24002 in all. As many rows as
  // fit in the limit pass, so limit / 24002 is the index of the first row that does not.
  EXPECT_EQ(parseScene(bytes).error(), "SCENE: character " + std::to_string(limit / 24002) +
                                           " decodes to more than " + std::to_string(limit) + " bytes");
}

TEST(SceneRecordsTest, Failures) {
  auto const good = writeScene(fullScene(false));
  uint32_t const size = static_cast<uint32_t>(good.size());
  // The zone table follows the 68-byte header, one 20-byte character placement and one 24-byte
  // object placement. The addresses are found from the end, before the 7-byte tail, as two rows of
  // 8 bytes.
  uint32_t const zones = 68 + 20 + 24;
  uint32_t const addresses = size - 7 - 16;
  struct Case { char const* name; size_t at; uint32_t value; int width; std::string message; };
  // Counts start at 40, so 40 + 14 is the address count. Three rows would need 24 bytes where 16 +
  // 7 = 23 are left, one too few, so a longer tail would make that case pass. An offset equal to
  // size is the first invalid one. The offset 0xFFFFFFFF would wrap to a small number if a row
  // size were added in 32 bits.
  Case const cases[] = {
      {"negative count", 40 + 14, 0xFFFF, 2, "SCENE: negative count"},
      {"table past the end", 40 + 14, 3, 2, "SCENE: table out of record"},
      {"huge table offset", 8 + 4 * 6, 0xFFFFFFFFu, 4, "SCENE: table out of record"},
      {"entry script at the end", 4, size, 4, "SCENE: entry script out of record"},
      {"zone script at the end", zones + 8, size, 4, "SCENE: zone 0: script out of record"},
      {"address at the end", addresses + 8, size, 4, "SCENE: address 1 out of record"},
  };
  for (auto const& c : cases) {
    // Each case starts from a fresh copy of the good entry, so its error comes from a single
    // patch.
    ByteWriter entry;
    entry.bytes(good);
    if (c.width == 4) entry.patchU32(c.at, c.value);
    else entry.patchU16(c.at, static_cast<uint16_t>(c.value));
    auto scene = parseScene(entry.data());
    ASSERT_FALSE(scene.ok()) << c.name;
    EXPECT_EQ(scene.error(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace zalvern::formats

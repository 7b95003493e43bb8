/*
 * Checks parseScx on files assembled in memory. Such a file is a 16-byte header, a payload of
 * tagged tables closed by 0xDEADFFFF, and a data area whose blocks follow in the order the tables
 * announced them. ScxWriter fills payload and data area together, so a table and its blocks agree;
 * fileWithPayload joins hand-made parts where a test needs them to disagree. Beyond plain reading,
 * the tests pin down what is worked out from the tables: partners of linked objects, camera
 * editings attached to objects, and the offsets recorded for blocks.
 */
#include "formats/scx.h"

#include <gtest/gtest.h>

#include "formats/decode_budget.h"
#include "formats/scx_cursor.h"
#include "tests/support/anim_bank_writer.h"
#include "tests/support/byte_writer.h"
#include "tests/support/record_store.h"
#include "tests/support/scx_camera_writer.h"
#include "tests/support/scx_writer.h"

namespace zalvern::formats {
namespace {

using testing::ByteWriter;
using testing::ScxCameraSpec;
using testing::ScxObjectSpec;
using testing::ScxWriter;
using testing::valuesOf;

// word1 is 0x55 in each command made here, so a test can see that the word is carried over
// unchanged. next is a command index, with -1 as the end of a chain.
ScxCommand cmd(uint32_t code, uint32_t parameter, int32_t next) { return {code, 0x55, parameter, next, -1, 0}; }

// The size field is taken from the payload itself, so the header is consistent whatever the
// payload holds; data then starts at 16 + payload size.
std::vector<uint8_t> fileWithPayload(std::span<uint8_t const> payload, std::span<uint8_t const> data = {}) {
  ByteWriter out;
  out.u32(0x00DEAD00).u32(5).u32(0).u32(static_cast<uint32_t>(payload.size())).bytes(payload).bytes(data);
  return std::move(out).take();
}

std::string errorOf(std::vector<uint8_t> const& bytes) {
  auto result = parseScx(bytes);
  return result.ok() ? std::string("(no error)") : result.error();
}

// A file with every table and block, in the order the data area lists them.
struct FullFile {
  std::vector<uint8_t> bytes;
  size_t dataStart = 0;
  std::vector<uint8_t> bank = testing::writeAnimBank({12, {{3, "Bone", {{1, 2, 3}}, {}}}});
};

// The lever's link name joins it to the door. Names hold bytes such as E9, which the parser turns
// into UTF-8 (C3 A9). The door's step leads to command 0, that to command 1, and there the chain
// ends, using parameters 0, 1 and 2 of a pool of three. Editing 5 names the door's object id 7;
// editing 6 names 99, which neither object has.
FullFile fullFile() {
  FullFile f;
  ScxPathKey const k0{0.0f, {1, 2, 3}, {1, 0, 0, 0}};
  ScxPathKey const k1{2.0f, {4, 5, 6}, {0, 1, 0, 0}};
  ScxObjectSpec door{"Porte\xE9", 7, 0x12F, 2, 3, 1, 0.5f, 0x04, 0, std::nullopt,
                     {cmd(1, 0, 0)}, {cmd(2, 1, 1), cmd(0x1000001, 2, -1)}, {"Node1", "Node2"}, {"x"}};
  ScxObjectSpec lever{"Lever", 8, 0, 0, -1, 0, 0.0f, 0x01, 0, std::string("Porte\xE9"), {}, {}, {}, {}};
  ScxCameraSpec camera;
  camera.states = {{1, {}}};
  camera.keys = {{1, 1, 0.0f}};
  camera.takes = {{1, {1}}};
  camera.editings = {{5, 3.0f, 7, {1}}, {6, 1.0f, 99, {}}};

  ScxWriter w;
  w.paths({{"Row A", 11, {{"PathOne", 40, {k0, k1}}, {"PathTwo", -1, {}}}}, {"Row B", 12, {}}});
  w.word(0xDEAD0009);
  w.banks({{"Bank\xE8", 21, f.bank}});
  w.objects({door, lever}, {100, 101, 102});
  w.sounds({{"Splash", 4, {1, 2, 3}}});
  w.sprites({{"Spark", 9, {9, 9}, {8, 8, 8}}});
  w.models({});
  w.nodes(2);
  w.messageNames({"Hello", "World"});
  w.emptyTag();
  w.word(0x12345678);
  w.camera(testing::writeScxCamera(camera));
  w.end();
  // Eight bytes that no table announces; dataEnd has to stop before them.
  w.dataArea().bytes(std::string_view("trailing"));
  f.bytes = w.bytes();
  // The data area begins after the 16-byte header and the payload, so this has to be taken once
  // the payload is complete.
  f.dataStart = 16 + w.payload().size();
  return f;
}

TEST(ScxTest, ReadsEveryTableAndBlock) {
  FullFile const f = fullFile();
  auto result = parseScx(f.bytes);
  ASSERT_TRUE(result.ok()) << result.error();
  Scx const& scx = result.value();
  EXPECT_EQ(scx.payloadSize, f.dataStart - 16);
  EXPECT_EQ(scx.skippedTagCount, 2u);

  ASSERT_EQ(scx.pathNames.size(), 2u);
  EXPECT_EQ(scx.pathNames[1].name, "Row B");
  EXPECT_EQ(scx.pathNames[1].value, 12u);
  ASSERT_EQ(scx.paths.size(), 2u);
  auto const& paths = scx.paths[0];
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].name, "PathOne");
  EXPECT_EQ(paths[0].value, 40);
  ASSERT_EQ(paths[0].keys.size(), 2u);
  EXPECT_EQ(paths[0].keys[1].time, 2.0f);
  EXPECT_EQ(paths[0].keys[1].position, (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(paths[0].keys[1].rotation, (std::array<float, 4>{0, 1, 0, 0}));
  EXPECT_EQ(paths[1].value, -1);
  EXPECT_TRUE(scx.paths[1].empty());

  ASSERT_EQ(scx.bankNames.size(), 1u);
  EXPECT_EQ(scx.bankNames[0].name, "Bank\xC3\xA8");
  EXPECT_EQ(scx.bankNames[0].value, 21u);
  EXPECT_EQ(scx.bankHeaders, (std::vector<std::pair<uint32_t, uint32_t>>{{12, 1}}));
  ASSERT_EQ(scx.banks.size(), 1u);
  EXPECT_EQ(scx.banks[0]->tracks[0].translations[0], (std::array<float, 3>{1, 2, 3}));

  EXPECT_EQ(scx.parameterPool, (std::vector<uint32_t>{100, 101, 102}));
  ASSERT_EQ(scx.objects.size(), 2u);
  ScxObject const& door = scx.objects[0];
  EXPECT_EQ(door.name, "Porte\xC3\xA9");
  EXPECT_EQ(door.objectId, 7);
  // The low four bits are cleared on reading: 0x12F becomes 0x120.
  EXPECT_EQ(door.stateFlags, 0x120);
  EXPECT_EQ(door.active, 0);
  EXPECT_EQ(door.currentStep, 2u);
  EXPECT_EQ(door.loopLimit, 3);
  EXPECT_EQ(door.loopsDone, 1u);
  EXPECT_EQ(door.elapsedTime, 0.5f);
  EXPECT_FALSE(door.hasLink);
  ASSERT_EQ(door.steps.size(), 1u);
  ASSERT_EQ(door.commands.size(), 2u);
  EXPECT_EQ(door.commands[1].code, 0x1000001u);
  EXPECT_EQ(door.commands[1].word1, 0x55u);
  EXPECT_EQ(door.commands[1].parameterIndex, 2u);
  EXPECT_EQ(door.commands[1].next, -1);
  EXPECT_EQ(valuesOf(door.nodeNames), (std::vector<std::string_view>{"Node1", "Node2"}));
  EXPECT_EQ(valuesOf(door.otherNames), (std::vector<std::string_view>{"x"}));
  EXPECT_TRUE(door.nodeIndexCache.empty());

  // The lever names the door and leads the pair.
  ScxObject const& lever = scx.objects[1];
  EXPECT_TRUE(lever.hasLink);
  EXPECT_EQ(lever.linkName, "Porte\xC3\xA9");
  EXPECT_EQ(lever.partner, 0);
  EXPECT_EQ(door.partner, 1);
  // Of the two, the lever has the 0x01 flag, so it gets the turn although both objects store 0 in
  // the file.
  EXPECT_EQ(lever.holdsTurn, 1);
  EXPECT_EQ(lever.objectFlags, 0x01);
  EXPECT_EQ(door.holdsTurn, 0);
  EXPECT_EQ(door.objectFlags, 0x04);

  ASSERT_EQ(scx.sounds.size(), 1u);
  EXPECT_EQ(scx.sounds[0].name, "Splash");
  EXPECT_EQ(scx.sounds[0].id, 4);
  ASSERT_EQ(scx.sprites.size(), 1u);
  EXPECT_EQ(scx.sprites[0].id, 9);
  EXPECT_TRUE(scx.modelNames.empty());
  EXPECT_EQ(scx.nodeCount, 2u);
  EXPECT_EQ(scx.messageNames, (std::vector<std::string_view>{"Hello", "World"}));

  // Blocks in data-area order.
  uint64_t at = f.dataStart;
  // A count, two 28-byte path headers and two 32-byte keys: 4 + 56 + 64 = 124. The second row's
  // block has no paths and is the count alone, 4 bytes.
  uint64_t const pathBlock0 = 4 + 2 * 28 + 2 * 32;
  struct Expected { uint8_t kind; uint32_t size; uint32_t second; uint64_t header; };
  std::vector<Expected> expected;
  // Blocks lie back to back, so at ends up on the next block's header. The sprite header is 12
  // bytes rather than 8 because it carries two sizes.
  auto add = [&](uint8_t kind, uint32_t size, uint32_t second, uint64_t headerSize) {
    expected.push_back({kind, size, second, at});
    at += headerSize + size + second;
  };
  add(ScxBlock::kPath, static_cast<uint32_t>(pathBlock0), 0, 8);
  add(ScxBlock::kPath, 4, 0, 8);
  add(ScxBlock::kAnimBank, static_cast<uint32_t>(f.bank.size()), 0, 8);
  add(ScxBlock::kSound, 3, 0, 8);
  add(ScxBlock::kSprite, 2, 3, 12);
  uint64_t const cameraData = at + 8;
  // Header, one state, key and take, one take reference, two editings and one editing reference.
  add(ScxBlock::kCamera, 36 + 52 + 28 + 24 + 4 + 2 * 32 + 4, 0, 8);
  ASSERT_EQ(scx.blocks.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(scx.blocks[i].kind, expected[i].kind) << i;
    EXPECT_EQ(scx.blocks[i].headerOffset, expected[i].header) << i;
    EXPECT_EQ(scx.blocks[i].size, expected[i].size) << i;
    EXPECT_EQ(scx.blocks[i].secondSize, expected[i].second) << i;
    EXPECT_EQ(scx.blocks[i].dataOffset, expected[i].header + (expected[i].kind == ScxBlock::kSprite ? 12 : 8)) << i;
  }
  EXPECT_EQ(scx.blocks[5].dataOffset, cameraData);
  EXPECT_EQ(scx.dataEnd, at);
  EXPECT_EQ(scx.dataEnd + 8, f.bytes.size());

  ASSERT_TRUE(scx.hasCamera);
  ASSERT_NE(scx.camera, nullptr);
  EXPECT_EQ(scx.camera->editings.size(), 2u);
  EXPECT_EQ(door.cameraEditings, (std::array<uint8_t, 4>{5, 0, 0, 0}));
  EXPECT_EQ(lever.cameraEditings, (std::array<uint8_t, 4>{}));

  // Copies share the paths, and have steps and commands of their own, which
  // the scene runtime updates.
  Scx copy = scx;
  EXPECT_EQ(copy.storage, scx.storage);
  EXPECT_EQ(copy.paths[0].data(), scx.paths[0].data());
  copy.objects[0].commands[1].runsDone = 7;
  copy.objects[0].steps[0].runsDone = 8;
  EXPECT_EQ(door.commands[1].runsDone, 0u);
  EXPECT_EQ(door.steps[0].runsDone, 0u);
  // copy is emptied after the assignment, so steps or commands still living in it would be gone;
  // assigned has to hold its own and go on reading 7 and 8.
  Scx assigned;
  assigned = copy;
  copy = Scx{};
  EXPECT_EQ(assigned.objects[0].commands[1].runsDone, 7u);
  EXPECT_EQ(assigned.objects[0].steps[0].runsDone, 8u);
  EXPECT_EQ(assigned.objects[0].commands[1].code, 0x1000001u);
}

TEST(ScxTest, PayloadEdges) {
  EXPECT_EQ(errorOf(fileWithPayload({})), "SCX: payload ends before 0xDEADFFFF");

  auto only = parseScx(ScxWriter().end().bytes());
  ASSERT_TRUE(only.ok()) << only.error();
  // 16 header bytes and the 4-byte end tag; with no blocks, dataEnd is where the data area starts.
  EXPECT_EQ(only.value().dataEnd, 20u);
  EXPECT_TRUE(only.value().objects.empty());
  EXPECT_FALSE(only.value().hasCamera);
  EXPECT_EQ(only.value().camera, nullptr);
  EXPECT_TRUE(only.value().paths.empty());

  // Unknown words are skipped one at a time.
  auto skipped = parseScx(ScxWriter().word(0xDEAD0009).word(0).word(0xDEAD0008).end().bytes());
  ASSERT_TRUE(skipped.ok()) << skipped.error();
  EXPECT_EQ(skipped.value().skippedTagCount, 2u);

  EXPECT_EQ(errorOf(ScxWriter().end().word(0).bytes()), "SCX: bytes after 0xDEADFFFF in the payload");
  ScxWriter threeLeft;
  // Three bytes cannot hold another tag, so the end is reported as missing.
  threeLeft.emptyTag().payload().u8(1).u8(2).u8(3);
  EXPECT_EQ(errorOf(threeLeft.bytes()), "SCX: payload ends before 0xDEADFFFF");

  // Data after the last block is ignored.
  ScxWriter trailing;
  trailing.end().dataArea().zeros(9);
  EXPECT_TRUE(parseScx(trailing.bytes()).ok());

  // An empty model table is accepted, which fullFile relies on; a single row is enough to refuse
  // the file.
  EXPECT_TRUE(parseScx(ScxWriter().models({}).end().bytes()).ok());
  EXPECT_EQ(errorOf(ScxWriter().models({"tree"}).end().bytes()), "SCX: scene 3DO models not supported");
}

TEST(ScxTest, RepeatedTablesAppend) {
  ScxWriter w;
  // Blocks are matched to rows across repeated tables: s1 has an empty block, and s2's single byte
  // is the second block.
  w.messageNames({"a"}).sounds({{"s1", 1, {}}}).messageNames({"b"}).sounds({{"s2", 2, {7}}}).end();
  auto result = parseScx(w.bytes());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().messageNames, (std::vector<std::string_view>{"a", "b"}));
  ASSERT_EQ(result.value().blocks.size(), 2u);
  EXPECT_EQ(result.value().blocks[1].size, 1u);
  EXPECT_EQ(result.value().sounds[1].name, "s2");
}

TEST(ScxTest, CommandIndicesAreValidated) {
  struct Case {
    char const* what;
    ScxCommand step;
    ScxCommand command;
    bool ok;
  };
  // With two commands and a pool of two, next may be -1 to 1 and a parameter index 0 or 1. In
  // "last command", command 0 names itself as next and still passes: the check is on the range,
  // not on loops.
  Case const cases[] = {
      {"chain end", cmd(1, 0, -1), cmd(1, 1, -1), true},
      {"last command", cmd(1, 1, 1), cmd(1, 0, 0), true},
      {"next -2", cmd(1, 0, -2), cmd(1, 0, -1), false},
      {"next past the commands", cmd(1, 0, -1), cmd(1, 0, 2), false},
      {"parameter past the pool", cmd(1, 2, -1), cmd(1, 0, -1), false},
      {"huge parameter", cmd(1, 0, -1), cmd(1, 0xFFFFFFFF, -1), false},
  };
  for (auto const& c : cases) {
    ScxObjectSpec object{"Crate"};
    object.steps = {c.step};
    object.commands = {c.command, cmd(3, 1, -1)};
    auto result = parseScx(ScxWriter().objects({object}, {5, 6}).end().bytes());
    EXPECT_EQ(result.ok(), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(result.error(), "SCX: object \"Crate\": parameter or command index out of range") << c.what;
    }
  }
}

TEST(ScxTest, LinkedPairsAndTheirLeader) {
  struct Case {
    uint8_t flagsA, flagsB;
    uint8_t holdsA, holdsB;
    uint8_t resultA, resultB;
  };
  // Flag 0x01 marks the leader, which gets the turn. A, which holds the link, wins when neither or
  // both carry the flag; when both do, B loses it, so its 0x01 becomes 0x00. If B alone has it, B
  // leads.
  Case const cases[] = {
      {0x00, 0x00, 1, 0, 0x00, 0x00},
      {0x05, 0x01, 1, 0, 0x05, 0x00},
      {0x04, 0x03, 0, 1, 0x04, 0x03},
  };
  for (auto const& c : cases) {
    ScxObjectSpec a{"A"};
    a.objectFlags = c.flagsA;
    a.linkName = "B";
    ScxObjectSpec b{"B"};
    b.objectFlags = c.flagsB;
    // B starts with the turn, so the first two cases also show that pairing overwrites the stored
    // value.
    b.holdsTurn = 1;
    auto result = parseScx(ScxWriter().objects({a, b}, {}).end().bytes());
    ASSERT_TRUE(result.ok()) << result.error();
    auto const& objects = result.value().objects;
    EXPECT_EQ(objects[0].partner, 1);
    EXPECT_EQ(objects[1].partner, 0);
    EXPECT_EQ(objects[0].holdsTurn, c.holdsA);
    EXPECT_EQ(objects[1].holdsTurn, c.holdsB);
    EXPECT_EQ(objects[0].objectFlags, c.resultA);
    EXPECT_EQ(objects[1].objectFlags, c.resultB);
  }
}

TEST(ScxTest, LinkEdges) {
  // An object naming itself is left unpaired. With 0x01 set and the turn at 0, pairing it by
  // mistake would show, since a leader's turn becomes 1.
  ScxObjectSpec self{"Self"};
  self.linkName = "Self";
  self.objectFlags = 0x01;
  self.holdsTurn = 0;
  ScxObjectSpec lost{"Lost"};
  lost.linkName = "Nobody";
  ScxObjectSpec b{"B"};
  ScxObjectSpec a{"A"};
  a.linkName = "B";
  ScxObjectSpec c{"C"};
  c.linkName = "B";
  ScxObjectSpec twin{"B"};  // a second object of that name is never found
  auto result = parseScx(ScxWriter().objects({self, lost, b, a, c, twin}, {}).end().bytes());
  ASSERT_TRUE(result.ok()) << result.error();
  auto const& o = result.value().objects;
  EXPECT_EQ(o[0].partner, -1);
  EXPECT_EQ(o[0].objectFlags, 0x01);
  EXPECT_EQ(o[0].holdsTurn, 0);
  EXPECT_EQ(o[1].partner, -1);
  // C re-pairs B; A keeps pointing at B.
  EXPECT_EQ(o[2].partner, 4);
  // A partner index need not be mutual: object 3 points to 2 while 2 points to 4. Code that
  // follows it has to allow for that.
  EXPECT_EQ(o[3].partner, 2);
  EXPECT_EQ(o[4].partner, 2);
  EXPECT_EQ(o[5].partner, -1);
}

TEST(ScxTest, CameraEditingsAttachToTheirObjects) {
  ScxCameraSpec first;
  first.editings = {{1, 0, 3, {}}};
  ScxCameraSpec second;
  second.states = {{1, {}}};
  // Object id 3 is shared by two objects, and the first of them receives the ids. Editing 6 names
  // object 4, which does not exist here.
  second.editings = {{0, 0, 3, {}}, {2, 0, 3, {}}, {2, 0, 3, {}}, {3, 0, 3, {}},
                     {4, 0, 3, {}}, {5, 0, 3, {}}, {6, 0, 4, {}}};
  ScxObjectSpec owner{"Owner"};
  owner.objectId = 3;
  ScxObjectSpec sameId{"Other"};
  sameId.objectId = 3;
  ScxWriter w;
  w.objects({owner, sameId}, {}).camera(testing::writeScxCamera(first)).camera(testing::writeScxCamera(second)).end();
  auto result = parseScx(w.bytes());
  ASSERT_TRUE(result.ok()) << result.error();
  Scx const& scx = result.value();
  // Id 0 is never attached, a repeated id once, and the fifth distinct id is dropped.
  EXPECT_EQ(scx.objects[0].cameraEditings, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(scx.objects[1].cameraEditings, (std::array<uint8_t, 4>{}));
  // The later camera block replaces the earlier one.
  EXPECT_EQ(scx.camera->states.size(), 1u);
  EXPECT_EQ(scx.blocks.size(), 2u);

  ScxCameraSpec badVersion;
  badVersion.version = 2;
  // The camera parser's message comes through as it is, without the further prefix that bank
  // errors get.
  EXPECT_EQ(errorOf(ScxWriter().camera(testing::writeScxCamera(badVersion)).end().bytes()),
            "SCX: camera file version 2 (expected 3)");
}

TEST(ScxTest, BankBlockOfExactlyFortyTPlusFourBytes) {
  // Two tracks without keys need 88 bytes; the block holds 84, so the bank
  // reads the first 4 bytes of what follows it in the file.
  auto bank = testing::writeAnimBank({5, {{1, "a", {}, {}}, {2, "b", {}, {}}}});
  // 84 = 40 x 2 + 4 is the least that passes the block's size check; whether the bank then decodes
  // depends on the 4 bytes after it. With none in the file, the track table is truncated.
  bank.resize(84);
  ScxWriter w;
  w.banks({{"Tight", 0, bank}}).end();
  EXPECT_EQ(errorOf(w.bytes()), "SCX: 3DA bank: Animation bank: truncated track table");

  w.dataArea().u32(0);  // track 1 has no rotation keys
  auto result = parseScx(w.bytes());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().banks[0]->tracks.size(), 2u);
  EXPECT_EQ(result.value().blocks[0].size, 84u);
  // The borrowed 4 bytes are not consumed: dataEnd follows the block's declared size, so a next
  // block would begin with them.
  EXPECT_EQ(result.value().dataEnd, w.bytes().size() - 4);

  // One byte less fails the size check itself, hence the other message.
  bank.resize(83);
  EXPECT_EQ(errorOf(ScxWriter().banks({{"Small", 0, bank}}).end().bytes()), "SCX: 3DA bank too small for its tracks");
}

TEST(ScxTest, BanksReadingOnIntoTheRestOfTheFileShareOneBudget) {
  // Each bank's one track names the keys right after its own track table: the
  // banks that follow it and a key area at the end. A few banks decode as
  // usual, but many would each copy the whole rest of the file out.
  auto banks = [](size_t count, size_t keys) {
    ByteWriter bank;
    // A bank with one empty track is 48 bytes, an 8-byte header and a 40-byte row. The patches set
    // the rotation key count at row + 32, and the key offset at row + 36 to 48, right behind the
    // bank.
    bank.bytes(testing::writeAnimBank({1, {{1, "t", {}, {}}}}));
    bank.patchU32(testing::animTrackRowOffset(0) + 32, static_cast<uint32_t>(keys));
    bank.patchU32(testing::animTrackRowOffset(0) + 36, 48);
    ScxWriter w;
    w.banks(std::vector<testing::ScxBankSpec>(count, {"B", 0, bank.data()})).end();
    // A rotation key is 16 bytes, so even the last bank finds its keys inside the file.
    w.dataArea().zeros(16 * keys);
    return w.bytes();
  };
  auto few = parseScx(banks(4, 100));
  ASSERT_TRUE(few.ok()) << few.error();
  EXPECT_EQ(few.value().banks[3]->tracks[0].rotations.size(), 100u);

  // Each bank alone would copy 8192 x 16 = 131,072 bytes, 131 million for the thousand, from a
  // file of about 223,000. The budget is derived from the file size, so the expected limit is
  // asked of DecodeBudget instead of being written out.
  auto const many = banks(1000, 8192);
  EXPECT_EQ(errorOf(many), "SCX: 3DA bank: Animation bank: track 0 decodes to more than " +
                               std::to_string(DecodeBudget(many.size()).limit()) + " bytes");
}

// A file whose payload is the first `length` bytes of the writer's payload.
std::vector<uint8_t> cutPayload(ScxWriter const& w, size_t length) {
  // Skips the 16-byte header and lets fileWithPayload declare the shorter length. Keeping the old
  // size would fail earlier, as a truncated payload.
  auto payload = w.bytes();
  return fileWithPayload(std::span<uint8_t const>(payload).subspan(16, length));
}

TEST(ScxTest, TablesThatOverrunThePayload) {
  ScxObjectSpec object{"Obj"};
  // The link puts a parent name into the record; without one there would be no such part to cut.
  object.linkName = "Obj";
  object.steps = {cmd(1, 0, -1)};
  object.commands = {cmd(1, 0, -1)};
  object.nodeNames = {"n1"};
  ScxWriter objects;
  objects.objects({object}, {9});
  // With one object, parameter, step and command, the parts start at 108, 116, 138 and 186. The
  // link is one byte and a 21-byte name; 48 is a step and a command of 24 bytes each.
  size_t const pool = 4 + 4 + 100;          // tag, count, header
  size_t const link = pool + 4 + 4;         // pool count and one parameter
  size_t const records = link + 1 + 21;
  size_t const list = records + 48;

  struct Case {
    char const* table;
    std::vector<uint8_t> bytes;
  };
  auto table = [](uint32_t tag, uint32_t count, size_t rowBytes) {
    ByteWriter payload;
    payload.u32(tag).u32(count).zeros(rowBytes);
    return fileWithPayload(payload.span());
  };
  auto tagAlone = [](uint32_t tag) {
    ByteWriter payload;
    payload.u32(tag).u16(0);
    return fileWithPayload(payload.span());
  };
  // Cuts stop inside a count or a byte short of a part, which catches a bound that is off by one.
  // For example, two 3DP rows need 64 bytes and get 63.
  std::vector<Case> const cases = {
      {"3DP table", tagAlone(ScxWriter::kTagPaths)},
      {"3DP table", table(ScxWriter::kTagPaths, 2, 63)},
      {"3DP table", table(ScxWriter::kTagPaths, 0x08000000, 0)},  // 32 x count wraps to 0
      {"3DA table", table(ScxWriter::kTagBanks, 1, 35)},
      {"object table", cutPayload(objects, 6)},
      {"object headers", cutPayload(objects, 8 + 99)},
      {"object headers", table(ScxWriter::kTagObjects, 0xFFFFFFFF, 200)},
      {"parameter pool", cutPayload(objects, pool + 2)},
      {"parameter pool", cutPayload(objects, pool + 7)},
      {"object link", cutPayload(objects, link)},
      {"parent object name", cutPayload(objects, link + 21)},
      {"steps and commands", cutPayload(objects, records + 47)},
      {"object name table", cutPayload(objects, list + 3)},
      {"object name table", cutPayload(objects, list + 4 + 7)},
      {"script object names", cutPayload(objects, list + 12 + 20)},
      {"WAV table", table(ScxWriter::kTagSounds, 1, 25)},
      {"sprite table", table(ScxWriter::kTagSprites, 1, 35)},
      {"model table", table(ScxWriter::kTagModels, 1, 27)},
      {"node table", table(ScxWriter::kTagNodes, 1, 791)},
      {"node table", table(ScxWriter::kTagNodes, 0x00530000, 0)},
      {"message names", table(ScxWriter::kTagMessages, 2, 63)},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(errorOf(c.bytes), "SCX: " + std::string(c.table) + " overruns the payload") << c.table;
  }
  EXPECT_EQ(scxOverrunError("node table").message, "SCX: node table overruns the payload");
}

TEST(ScxTest, Failures) {
  auto header = [](uint32_t magic, uint32_t version, uint32_t payload, size_t extra) {
    ByteWriter w;
    w.u32(magic).u32(version).u32(0).u32(payload).zeros(extra);
    return std::move(w).take();
  };
  // Block data written by hand after a table announcing one block.
  auto withBlock = [](auto announce, std::vector<uint8_t> const& data) {
    ScxWriter w;
    announce(w);
    w.end();
    return fileWithPayload(w.payload().span(), data);
  };
  auto oneRow = [](uint32_t tag, size_t rowSize) {
    return [=](ScxWriter& w) { w.word(tag).word(1).payload().zeros(rowSize); };
  };
  auto block = [](std::initializer_list<uint32_t> words, size_t extra = 0) {
    ByteWriter w;
    for (uint32_t v : words) w.u32(v);
    w.zeros(extra);
    return std::move(w).take();
  };
  auto const paths = oneRow(ScxWriter::kTagPaths, 32);
  auto const banks = oneRow(ScxWriter::kTagBanks, 36);
  auto const sounds = oneRow(ScxWriter::kTagSounds, 26);
  auto const sprites = oneRow(ScxWriter::kTagSprites, 36);
  // A camera is announced by its tag alone, without a count or rows.
  auto const camera = [](ScxWriter& w) { w.word(ScxWriter::kTagCamera); };
  // The header in front gives the true size of data, so these cases get past the block bounds and
  // fail on the content.
  auto pathBlock = [&](std::vector<uint8_t> const& data) {
    ByteWriter w;
    w.u32(0).u32(static_cast<uint32_t>(data.size())).bytes(data);
    return withBlock(paths, std::move(w).take());
  };
  // One path with a 28-byte header (20 name, 4 value, 4 key count) after the path count. count and
  // keys are written as given, whatever bytes follow.
  auto pathData = [](uint32_t count, uint32_t keys, size_t keyBytes, size_t extra) {
    ByteWriter w;
    w.u32(count).fixedString("p", 20).i32(0).u32(keys).zeros(keyBytes + extra);
    return std::move(w).take();
  };
  auto bankWithBadKeys = testing::writeAnimBank({1, {{1, "a", {{1, 2, 3}}, {}}}});
  ByteWriter badKeys;
  // The patched word at row + 24 makes the track's translation keys run outside the bank, so the
  // bank decoder's error is seen behind the 3DA prefix.
  badKeys.bytes(bankWithBadKeys).patchU32(testing::animTrackRowOffset(0) + 24, 50);

  struct Case {
    char const* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // Several sizes would wrap in 32 bits and seem to fit: sprite sizes 0xFFFFFFFF + 2 give 1 with 4
  // bytes present, and 0xFFFFFFFC plus the 8-byte 3DP header gives 4. Path keys do the same by
  // multiplication, 0x08000000 x 32 = 0. "3DP bytes left" goes the other way: the content fits
  // with 1 byte over, and is refused because the sizes must match exactly.
  std::vector<Case> const cases = {
      {"15 bytes", std::vector<uint8_t>(15), "SCX: file too short"},
      {"magic", header(0x00DEAD01, 5, 0, 0), "SCX: missing 0x00DEAD00 magic (Bad Format)"},
      {"version", header(0x00DEAD00, 4, 0, 0), "SCX: version 4 (expected 5)"},
      {"payload past the end", header(0x00DEAD00, 5, 5, 4), "SCX: truncated payload"},
      {"huge payload", header(0x00DEAD00, 5, 0xFFFFFFFF, 4), "SCX: truncated payload"},
      {"3DP header missing", withBlock(paths, block({0})), "SCX: truncated 3DP block"},
      {"3DP past the end", withBlock(paths, block({0, 9}, 8)), "SCX: truncated 3DP block"},
      {"3DP huge size", withBlock(paths, block({0, 0xFFFFFFFC}, 8)), "SCX: truncated 3DP block"},
      {"3DP size 3", withBlock(paths, block({0, 3}, 3)), "SCX: empty 3DP block"},
      {"3DP path header", pathBlock(block({1}, 27)), "SCX: truncated 3DP path"},
      {"3DP keys", pathBlock(pathData(1, 2, 63, 0)), "SCX: truncated 3DP path keys"},
      {"3DP wrapping keys", pathBlock(pathData(1, 0x08000000, 0, 0)), "SCX: truncated 3DP path keys"},
      {"3DP bytes left", pathBlock(pathData(1, 1, 32, 1)), "SCX: 3DP block size does not match its content"},
      {"3DP path count short", pathBlock(pathData(2, 1, 32, 0)), "SCX: truncated 3DP path"},
      {"3DA header missing", withBlock(banks, block({0, 8})), "SCX: truncated 3DA block"},
      {"3DA size 7", withBlock(banks, block({0, 7}, 7)), "SCX: truncated 3DA block"},
      {"3DA past the end", withBlock(banks, block({0, 12, 1, 0})), "SCX: truncated 3DA block"},
      {"3DA too small", withBlock(banks, block({0, 43, 1, 1}, 35)), "SCX: 3DA bank too small for its tracks"},
      {"3DA wrapping tracks", withBlock(banks, block({0, 8, 1, 0x06666667})),
       "SCX: 3DA bank too small for its tracks"},
      {"3DA bank keys", withBlock(banks, [&] {
         ByteWriter w;
         w.u32(0).u32(static_cast<uint32_t>(badKeys.size())).bytes(badKeys.span());
         return std::move(w).take();
       }()),
       "SCX: 3DA bank: Animation bank: track 0: translation keys outside the bank"},
      {"WAV header missing", withBlock(sounds, block({0})), "SCX: truncated WAV block"},
      {"WAV past the end", withBlock(sounds, block({0, 5}, 4)), "SCX: truncated WAV block"},
      {"sprite header short", withBlock(sprites, block({0, 0})), "SCX: truncated sprite block"},
      {"sprite past the end", withBlock(sprites, block({0, 2, 3}, 4)), "SCX: truncated sprite block"},
      {"sprite sizes wrap", withBlock(sprites, block({0, 0xFFFFFFFF, 2}, 4)), "SCX: truncated sprite block"},
      {"camera header missing", withBlock(camera, block({0})), "SCX: truncated camera block"},
      {"camera past the end", withBlock(camera, block({0, 40}, 36)), "SCX: truncated camera block"},
      {"camera too short", withBlock(camera, block({0, 4}, 4)), "SCX: camera file too short"},
  };
  for (auto const& c : cases) EXPECT_EQ(errorOf(c.bytes), c.message) << c.what;
}

}  // namespace
}  // namespace zalvern::formats

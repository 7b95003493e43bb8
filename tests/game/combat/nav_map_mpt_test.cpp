// Reading navigation map files: a map written by the test writer reads back
// field for field, and each way a file can be cut or hold an impossible count
// is refused with the message of the section it was found in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/combat/nav_map.h"
#include "tests/support/byte_writer.h"
#include "tests/support/mpt_writer.h"

namespace zalvern::game {
namespace {

using testing::gridLayer;
using testing::navMap;
using testing::writeMpt;
using Bytes = std::vector<uint8_t>;

// One 2 x 2 layer without passages and one path of one point. Offsets: the
// width at 36, the height at 40, the cells at 44, the path block at 48 (its
// point count at 52), the door slots at 68 up to 260.
NavMapData smallMap() {
  // The four cells are 1, 1, 1 and 0, row by row, and the cell size is 32. The byte offsets used
  // by the refusal cases below hold only for this exact shape: another cell, passage or point here
  // moves everything behind it.
  NavMapData map = navMap(32, {gridLayer({"..", ".#"})});
  map.layers[0].paths.push_back({7, 1, {{1, 0, 3}}});
  return map;
}

// Writes little-endian and goes through uint32_t so that shifting a negative value is plain bit
// work: -1 becomes four 0xFF bytes. Nothing checks the range, so offset + 3 must lie inside bytes.
void putI32(Bytes& bytes, size_t offset, int32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST(NavMapMpt, ReadsBackWhatTheWriterWrote) {
  // The floats here are exact in binary, which is what lets the test compare them with EXPECT_EQ
  // rather than with a tolerance.
  NavLayer ground = gridLayer({"###", "#a.", "###"}, -100.5f, 20.25f, 3.0f);
  ground.unused1 = 1.5f;
  ground.unused3 = -2.0f;
  ground.passages.push_back({1, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f});
  ground.paths.push_back({5, 1, {{1, 1, -4}, {2, 1, 9}}});
  ground.paths.push_back({6, 0, {}});  // a path without points is kept
  NavLayer upper = gridLayer({"o2", "3."}, 0.0f, 0.0f, -200.0f);
  NavMapData map = navMap(40, {ground, upper});
  // The first and the last of the 32 slots are filled, so a block read short or shifted shows up.
  // 70000 needs more than 16 bits; a reader that narrowed it would return 4464.
  map.doorSlots[0] = {-1, 12, 13};
  map.doorSlots[31] = {2, -1, 70000};

  auto parsed = NavMap::parseMpt(writeMpt(map));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  NavMapData const& got = parsed.value();
  EXPECT_EQ(got.cellSize, 40);
  ASSERT_EQ(got.layers.size(), 2u);
  NavLayer const& g = got.layers[0];
  EXPECT_EQ(g.originX, -100.5f);
  EXPECT_EQ(g.originZ, 20.25f);
  EXPECT_EQ(g.floorY, 3.0f);
  EXPECT_EQ(g.unused1, 1.5f);
  EXPECT_EQ(g.unused3, -2.0f);
  EXPECT_EQ(g.width, 3);
  EXPECT_EQ(g.height, 3);
  EXPECT_EQ(g.cells, ground.cells);
  ASSERT_EQ(g.passages.size(), 1u);
  EXPECT_EQ(g.passages[0].targetLayer, 1);
  EXPECT_EQ(g.passages[0].az, 3.0f);
  EXPECT_EQ(g.passages[0].bz, 6.0f);
  ASSERT_EQ(g.paths.size(), 2u);
  EXPECT_EQ(g.paths[0].id, 5);
  EXPECT_EQ(g.paths[0].flags, 1);
  ASSERT_EQ(g.paths[0].points.size(), 2u);
  EXPECT_EQ(g.paths[0].points[0].animation, -4);
  EXPECT_EQ(g.paths[0].points[1].x, 2);
  EXPECT_EQ(g.paths[1].id, 6);
  EXPECT_TRUE(g.paths[1].points.empty());
  // Cells are stored row after row: "o2" gives 0x80 and 2, "3." gives 3 and 1.
  EXPECT_EQ(got.layers[1].cells, (std::vector<uint8_t>{0x80, 2, 3, 1}));
  ASSERT_EQ(got.doorSlots.size(), 32u);
  EXPECT_EQ(got.doorSlots[0].occupants, -1);
  EXPECT_EQ(got.doorSlots[0].objectB, 13);
  EXPECT_EQ(got.doorSlots[31].objectB, 70000);
}

struct MptCase {
  char const* name;
  // Called when the case runs, so each case builds its own bytes.
  std::function<Bytes()> bytes;
  char const* error;  // empty: the file is read
};

Bytes smallBytes() { return writeMpt(smallMap()); }
// The edit gets a fresh copy of the small map, so no case sees the changes of another.
Bytes edited(std::function<void(Bytes&)> edit) {
  Bytes b = smallBytes();
  edit(b);
  return b;
}
// Keeps the first `size` bytes. The size must be below the full length, because resize would pad a
// longer one with zeros.
Bytes cut(size_t size) {
  Bytes b = smallBytes();
  b.resize(size);
  return b;
}

TEST(NavMapMpt, RefusesWhatCannotBeRead) {
  // Each edit breaks one thing and keeps the rest consistent, so the message can only come from
  // the section meant. The path of 0 points also erases the 4 bytes of its point, which keeps the
  // door slots aligned. The 256-wide grid gets 252 more cells beside its 4, so all 256 x 1 are
  // there and the width itself is refused. The counts near the top of the int range would overflow
  // a size computed in 32 bits.
  std::vector<MptCase> const cases = {
      {"the 8-byte file", [] { return testing::ByteWriter().i32(16).i32(0).data(); }, ""},
      {"the small map", smallBytes, ""},
      {"extra bytes", [] { return edited([](Bytes& b) { b.insert(b.end(), 7, 0xEE); }); }, ""},
      {"a path of 0 points", [] { return edited([](Bytes& b) { putI32(b, 52, 0); b.erase(b.begin() + 64, b.begin() + 68); }); }, ""},
      {"7 bytes", [] { return cut(7); }, "MPT: truncated header"},
      {"layer count 65", [] { return edited([](Bytes& b) { putI32(b, 4, 65); }); }, "MPT: invalid layer count"},
      {"layer count -1", [] { return edited([](Bytes& b) { putI32(b, 4, -1); }); }, "MPT: invalid layer count"},
      {"cell size 0", [] { return edited([](Bytes& b) { putI32(b, 0, 0); }); }, "MPT: invalid cell size"},
      {"cell size -8", [] { return edited([](Bytes& b) { putI32(b, 0, -8); }); }, "MPT: invalid cell size"},
      {"no passage count", [] { return cut(10); }, "MPT: truncated object list"},
      {"a negative passage count", [] { return edited([](Bytes& b) { putI32(b, 8, -1); }); }, "MPT: truncated object list"},
      {"a passage count past the file", [] { return edited([](Bytes& b) { putI32(b, 8, 0x7FFFFFFF); }); }, "MPT: truncated object list"},
      {"cut inside the grid sizes", [] { return cut(42); }, "MPT: truncated object list"},
      {"W = 256", [] { return edited([](Bytes& b) { putI32(b, 36, 256); putI32(b, 40, 1); b.insert(b.begin() + 44, 252, 1); }); }, "MPT: truncated cell grid"},
      {"H = -1", [] { return edited([](Bytes& b) { putI32(b, 40, -1); }); }, "MPT: truncated cell grid"},
      {"cut inside the cells", [] { return cut(46); }, "MPT: truncated cell grid"},
      {"no path count", [] { return cut(50); }, "MPT: truncated paths"},
      {"a negative path count", [] { return edited([](Bytes& b) { putI32(b, 48, -3); }); }, "MPT: invalid paths"},
      {"a path count past the file", [] { return edited([](Bytes& b) { putI32(b, 48, 0x7FFFFFFF); }); }, "MPT: truncated path"},
      {"cut inside a path header", [] { return cut(60); }, "MPT: truncated path"},
      {"a negative point count", [] { return edited([](Bytes& b) { putI32(b, 52, -1); }); }, "MPT: truncated path"},
      {"a point count past the file", [] { return edited([](Bytes& b) { putI32(b, 52, 0x40000000); }); }, "MPT: truncated path"},
      {"no door slots", [] { return cut(68); }, "MPT: truncated door slots"},
      {"cut inside the door slots", [] { return cut(259); }, "MPT: truncated door slots"},
  };
  for (MptCase const& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = NavMap::parseMpt(c.bytes());
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(parsed.ok()) << parsed.error();
    } else {
      // Stops the test here because the error text below means something only after a refusal.
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error(), c.error);
    }
  }
}

TEST(NavMapMpt, EmptyAndPointlessMapsKeepWhatTheyHold) {
  auto empty = NavMap::parseMpt(testing::ByteWriter().i32(16).i32(0).data());
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value().layers.empty());
  // A file that ends after its 8-byte header is valid and yields no door slots at all, not 32
  // default ones, so code that indexes the slots can't assume they exist.
  EXPECT_TRUE(empty.value().doorSlots.empty());

  NavMapData map = smallMap();
  // Unlike the byte edit above, this goes through the writer: the path must survive with its id
  // although nothing follows its header.
  map.layers[0].paths[0].points.clear();
  auto parsed = NavMap::parseMpt(writeMpt(map));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_EQ(parsed.value().layers[0].paths.size(), 1u);
  EXPECT_EQ(parsed.value().layers[0].paths[0].id, 7);
  EXPECT_TRUE(parsed.value().layers[0].paths[0].points.empty());
}

}  // namespace
}  // namespace zalvern::game

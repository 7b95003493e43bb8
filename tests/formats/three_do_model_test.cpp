/*
 * Checks the 3DO model parser by round trip: a test fills a fixture, writeThreeDo turns it into
 * bytes, and the parsed result is compared with the values that went in. smallModel is the usual
 * starting point, altered either as a fixture before writing or as bytes afterwards, with
 * ThreeDoLayout giving the positions to patch. Failures are compared by their exact message, so a
 * damaged file has to reach the intended check without tripping an earlier one. Later tests cover
 * serial numbers, light geometry, light effect names and a large node table.
 */
#include "formats/three_do_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "formats/decode_budget.h"
#include "tests/support/three_do_writer.h"

namespace zalvern::formats {
namespace {

using testing::ByteWriter;
using testing::ThreeDoLayout;
using testing::ThreeDoModelFixture;
using testing::ThreeDoNodeFixture;
using testing::ThreeDoRoot;
using testing::writeThreeDo;

// The same value goes into each word, so one word is enough to tell which vertex landed at an
// index: vertex 2 of smallModel reads 3 in words[7].
ThreeDoModel::VertexRecord vertexWithWord(uint32_t w) {
  ThreeDoModel::VertexRecord v;
  v.words.fill(w);
  return v;
}

// A top node with one triangle and a child with two vertices, a quad and a
// triangle; one texture, material, touch sphere, light and camera.
ThreeDoModelFixture smallModel() {
  // The ids 10 and 20 differ from the indices 0 and 1, so a link left as an id instead of being
  // resolved to an index shows up in the tests.
  ThreeDoModelFixture fixture;
  fixture.textures.push_back({"wall", "wallpal", "c", 100, 8, 64, 32});
  ThreeDoNodeFixture top;
  top.id = 10;
  top.name = "top";
  top.childId = 20;
  top.vertices = {vertexWithWord(1)};
  ThreeDoModel::Triangle triangle;
  // These corners reach past the top node's single vertex, and 0x8000 lies past the whole vertex
  // table. The file still parses and the value comes back unchanged, so a successful parse says
  // nothing about corner ranges.
  triangle.corners = {0x8000, 1, 2};
  triangle.bytes = {1, 2, 3, 4, 5, 6};
  triangle.word = 77;
  triangle.values = {0.5f, -1.0f, 2.0f};
  top.triangles = {triangle};
  ThreeDoNodeFixture child;
  child.id = 20;
  child.name = "child";
  child.parentId = 10;
  child.flags = 0x1000;
  child.position = {1, 2, 3};
  child.parentOffset = {4, 5, 6};
  child.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  child.vertices = {vertexWithWord(2), vertexWithWord(3)};
  ThreeDoModel::Quad quad;
  quad.corners = {0, 1, 2, 3};
  quad.bytes = {9, 8, 7, 6, 5, 4, 3, 2};
  quad.word = 5;
  quad.values = {1, 1, 1};
  child.quads = {quad};
  child.triangles = {triangle};
  fixture.nodes = {top, child};
  fixture.topNodeId = 10;
  // Id 99 belongs to no node. The parse accepts it and keeps it in the list, but it marks nothing.
  fixture.materials.push_back({"mat", {20, 99}});
  fixture.touchSpheres.push_back({1, 2, 3, 4});
  testing::ThreeDoLightFixture light;
  light.name = "lamp";
  // The first two values, 3 and 4, are expected back squared, as 9 and 16.
  light.values = {3, 4, 5, 6, 7};
  light.bytes = {10, 20, 30};
  light.position = {0, 0, 0};
  light.points = {{{0, 0, 2}, {9, 9, 9}, {-1, 5, 0}, {0, -3, 0}, {0, 0, 7}}};
  fixture.lights.push_back(light);
  ThreeDoModel::Camera camera;
  camera.name = "cam";
  camera.values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  fixture.cameras.push_back(camera);
  fixture.rootValue = 0.25f;
  return fixture;
}

Result<ThreeDoModel> parse(ByteWriter const& w) { return parseThreeDoModel(w.span()); }

// The typed views of the kept words, pinned by a round trip through the writer.
TEST(ThreeDoModel, TypedAccessorsReadTheKeptWords) {
  // Copies the float's bit pattern into a word. A plain conversion would turn 12.5f into the
  // integer 12, which the accessor would then read back as a tiny float.
  auto word = [](float f) { return std::bit_cast<uint32_t>(f); };
  ThreeDoModelFixture fixture = smallModel();
  ThreeDoNodeFixture& child = fixture.nodes[1];
  // Word 0 is the bounding radius, words 1 to 3 its centre, 4 to 6 the box minimum and 7 to 9 the
  // box maximum. The ten values all differ, so an accessor that starts one word off fails.
  child.values = {word(12.5f), word(1), word(-2), word(3), word(-4), word(-5), word(-6), word(7), word(8), word(9)};
  ThreeDoModel::VertexRecord vertex;
  // Words 0 to 2 are the position and 3 to 5 the normal, both kept as float bits; words 6 and 7
  // are plain integers and need no cast.
  vertex.words = {word(1.5f), word(2.5f), word(-3.5f), word(0), word(-1), word(0), 0xFEEDu, 0x00112233u};
  child.vertices = {vertex, vertex};
  // Each corner takes two bytes, low byte first: 0x10 and 0x20 become 0x2010, and the last pair
  // 0xFF, 0x01 becomes 0x01FF.
  fixture.nodes[0].triangles[0].bytes = {0x10, 0x20, 0x30, 0x40, 0xFF, 0x01};
  // With all bits set, the word reads as -1 through the signed material accessor.
  fixture.nodes[0].triangles[0].word = 0xFFFFFFFFu;
  child.quads[0].bytes = {1, 2, 3, 4, 5, 6, 7, 8};
  fixture.touchSpheres = {{-1.0f, 20.0f, 3.0f, 7.5f}};
  auto result = parse(writeThreeDo(fixture));
  ASSERT_TRUE(result.ok()) << result.error();
  ThreeDoModel const& m = result.value();

  ThreeDoModel::Node const& node = m.nodes[1];
  EXPECT_EQ(node.boundingRadius(), 12.5f);
  EXPECT_EQ(node.boundingCentre(), (std::array<float, 3>{1, -2, 3}));
  EXPECT_EQ(node.boxMin(), (std::array<float, 3>{-4, -5, -6}));
  EXPECT_EQ(node.boxMax(), (std::array<float, 3>{7, 8, 9}));

  // The top node's one vertex sits at index 0, so the child's two are at 1 and 2.
  ThreeDoModel::VertexRecord const& v = m.vertices[2];
  EXPECT_EQ(v.position(), (std::array<float, 3>{1.5f, 2.5f, -3.5f}));
  EXPECT_EQ(v.normal(), (std::array<float, 3>{0, -1, 0}));
  EXPECT_EQ(v.furtherWord(), 0xFEEDu);
  EXPECT_EQ(v.colour(), 0x00112233u);

  ThreeDoModel::Triangle const& t = m.triangles[0];
  EXPECT_EQ(t.uvWord(0), 0x2010);
  EXPECT_EQ(t.uvWord(1), 0x4030);
  EXPECT_EQ(t.uvWord(2), 0x01FF);
  EXPECT_EQ(t.material(), -1);
  EXPECT_EQ(t.normal(), (std::array<float, 3>{0.5f, -1.0f, 2.0f}));

  // A quad stores u and v in turn, so corner i uses bytes 2i and 2i + 1; corner 3 reads bytes 6
  // and 7, which hold 7 and 8.
  ThreeDoModel::Quad const& q = m.quads[0];
  EXPECT_EQ(q.u(0), 1);
  EXPECT_EQ(q.v(0), 2);
  EXPECT_EQ(q.u(3), 7);
  EXPECT_EQ(q.v(3), 8);
  EXPECT_EQ(q.material(), 5);
  EXPECT_EQ(q.normal(), (std::array<float, 3>{1, 1, 1}));

  ASSERT_EQ(m.touchSpheres.size(), 1u);
  EXPECT_EQ(m.touchSpheres[0].centre(), (std::array<float, 3>{-1, 20, 3}));
  EXPECT_EQ(m.touchSpheres[0].radius(), 7.5f);
}

TEST(ThreeDoModel, ReadsEveryTable) {
  ThreeDoModelFixture fixture = smallModel();
  fixture.touchSpheres.clear();
  fixture.rootWord = 0xABCD;
  auto result = parse(writeThreeDo(fixture));
  ASSERT_TRUE(result.ok()) << result.error();
  ThreeDoModel const& m = result.value();

  ASSERT_EQ(m.textures.size(), 1u);
  EXPECT_EQ(m.textures[0].nameA, "wall");
  EXPECT_EQ(m.textures[0].nameB, "wallpal");
  EXPECT_EQ(m.textures[0].compressedSize, 100u);
  EXPECT_EQ(m.textures[0].formatCode, 8);
  EXPECT_EQ(m.textures[0].width, 64);
  EXPECT_EQ(m.textures[0].height, 32);

  ASSERT_EQ(m.vertices.size(), 3u);
  EXPECT_EQ(m.vertices[2].words[7], 3u);
  ASSERT_EQ(m.triangles.size(), 2u);
  EXPECT_EQ(m.triangles[0].corners[0], 0x8000);
  EXPECT_EQ(m.triangles[0].bytes[5], 6);
  EXPECT_EQ(m.triangles[0].word, 77u);
  EXPECT_EQ(m.triangles[0].values[1], -1.0f);
  ASSERT_EQ(m.quads.size(), 1u);
  EXPECT_EQ(m.quads[0].corners[3], 3);
  EXPECT_EQ(m.quads[0].bytes[0], 9);

  ASSERT_EQ(m.nodes.size(), 2u);
  ThreeDoModel::Node const& top = m.nodes[0];
  ThreeDoModel::Node const& child = m.nodes[1];
  // The fixture names the top node by id 10, while the model holds index 0. Links are indices too,
  // with -1 where there is no target.
  EXPECT_EQ(m.topNode, 0);
  EXPECT_EQ(top.child, 1);
  EXPECT_EQ(top.parent, -1);
  EXPECT_EQ(child.parent, 0);
  EXPECT_EQ(child.sibling, -1);
  EXPECT_EQ(child.name, "child");
  EXPECT_EQ(child.position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(child.parentOffset, (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(child.values[9], 10u);
  // Running first indices.
  EXPECT_EQ(child.firstVertex, 1u);
  // The tables are shared by the nodes and laid out in node order. The top node owns one vertex
  // and one triangle but no quad, hence the child's first indices of 1, 1 and 0.
  EXPECT_EQ(child.vertexCount, 2u);
  EXPECT_EQ(child.firstTriangle, 1u);
  EXPECT_EQ(child.firstQuad, 0u);
  EXPECT_EQ(child.quadCount, 1u);

  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].nodeIds, (std::vector<uint32_t>{20, 99}));
  EXPECT_EQ(child.material, 0);
  // A node that no material lists keeps -1.
  EXPECT_EQ(top.material, -1);

  ASSERT_EQ(m.lights.size(), 1u);
  EXPECT_EQ(m.lightCount, 1u);
  EXPECT_EQ(m.lights[0].name, "lamp");
  EXPECT_EQ(m.lights[0].bytes, (std::array<uint8_t, 3>{10, 20, 30}));
  // The direction runs from the position to the first point and is scaled to length one: (0,0,2)
  // minus (0,0,0) gives (0,0,1).
  EXPECT_EQ(m.lights[0].direction, (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(m.lights[0].squares, (std::array<float, 2>{9, 16}));
  ASSERT_EQ(m.cameras.size(), 1u);
  EXPECT_EQ(m.cameras[0].name, "cam");
  EXPECT_EQ(m.cameras[0].values[8], 9.0f);
  EXPECT_EQ(m.rootValue, 0.25f);
  EXPECT_EQ(m.rootWord, 0xABCDu);
  // The parser is handed nothing but the model's bytes, and leaves both the texture bytes and the
  // name unset.
  EXPECT_TRUE(m.textureBytes == nullptr);
  EXPECT_TRUE(m.name.empty());
}

TEST(ThreeDoModel, RootWordNeedsTheWholeRootNode) {
  ThreeDoModelFixture fixture = smallModel();
  fixture.rootWord = 0x1234;
  fixture.touchSpheres.clear();
  fixture.textures.clear();
  fixture.materials.clear();
  fixture.lights.clear();
  fixture.cameras.clear();
  // Dropping the child leaves the top node's link to id 20 without a target. That does not fail
  // the parse. With the geometry gone as well, the node table is the one table that still holds a
  // record.
  fixture.nodes.resize(1);
  fixture.nodes[0].vertices.clear();
  fixture.nodes[0].triangles.clear();
  // Move every table into the root node's first bytes and cut the file at
  // R + 248, so that the root word at R + 260 is past the end.
  ThreeDoLayout layout;
  ByteWriter w = writeThreeDo(fixture, &layout);
  std::vector<uint8_t> bytes = w.data();
  // A node record takes 140 bytes. It is copied out before the resize, so it survives wherever the
  // table lay relative to the cut.
  std::vector<uint8_t> node(bytes.begin() + static_cast<std::ptrdiff_t>(layout.nodes),
                            bytes.begin() + static_cast<std::ptrdiff_t>(layout.nodes + 140));
  bytes.resize(layout.root + 248);
  ByteWriter cut;
  cut.bytes(bytes);
  cut.patchBytes(layout.root, node);  // bytes 0-179 of the root node are not read
  // Seven table offsets, from 16 to 40, now point at the root node, which is inside the shortened
  // file. The texture table offset at 12 can stay, because it is not checked when there are no
  // textures.
  for (std::size_t table = 16; table <= 40; table += 4) cut.patchU32(table, static_cast<uint32_t>(layout.root));
  auto result = parse(cut);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().rootWord, 0u);

  // The same fixture written whole gives the word back, which shows that the 0 above comes from
  // the cut and not from the writer.
  auto full = parse(writeThreeDo(fixture));
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full.value().rootWord, 0x1234u);
}

TEST(ThreeDoModel, NodeFactorsAndEffectiveFlags) {
  ThreeDoModelFixture fixture = smallModel();
  // Bits 0x6000 are replaced by 0x1000 in the effective flags, 0x20006000 becoming 0x20001000,
  // while the stored flags stay as read. The child's 0x1000 passes through unchanged but gives a
  // factor of 0.5 instead of 0.7.
  fixture.nodes[0].flags = 0x20006000;
  auto result = parse(writeThreeDo(fixture));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_FLOAT_EQ(result.value().nodes[0].factor, 0.7f);
  EXPECT_EQ(result.value().nodes[0].effectiveFlags, 0x20001000u);
  EXPECT_EQ(result.value().nodes[0].flags, 0x20006000u);
  EXPECT_FLOAT_EQ(result.value().nodes[1].factor, 0.5f);
  EXPECT_EQ(result.value().nodes[1].effectiveFlags, 0x1000u);
}

TEST(ThreeDoModel, DuplicateNodeIds) {
  ThreeDoModelFixture fixture = smallModel();
  // Three nodes: ids 10, 20, 20. The link to 20 takes the later node; the
  // material's id 20 marks the earlier one.
  fixture.nodes.push_back(fixture.nodes[1]);
  fixture.nodes[2].vertices.clear();
  fixture.nodes[2].triangles.clear();
  fixture.nodes[2].quads.clear();
  fixture.nodes[2].name = "second";
  // And the top id is given to the last node as well.
  fixture.nodes[2].id = 20;
  // Id 20 fits nodes 1 and 2. Unlike the child link, the top id settles on the earlier one, so
  // index 1 is expected. Using one lookup for both would break one of the two results.
  fixture.topNodeId = 20;
  auto result = parse(writeThreeDo(fixture));
  ASSERT_TRUE(result.ok()) << result.error();
  ThreeDoModel const& m = result.value();
  EXPECT_EQ(m.nodes[0].child, 2);
  EXPECT_EQ(m.topNode, 1);
  EXPECT_EQ(m.nodes[1].material, 0);
  EXPECT_EQ(m.nodes[2].material, -1);
}

TEST(ThreeDoModel, LaterMaterialsOverrideEarlierOnes) {
  ThreeDoModelFixture fixture = smallModel();
  // Both materials list id 20. They are applied in file order, so the one at index 1 is left on
  // the node.
  fixture.materials.push_back({"second", {20}});
  auto result = parse(writeThreeDo(fixture));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().nodes[1].material, 1);
}

TEST(ThreeDoModel, OverlappingMaterialIdListsAreBoundedByTheFile) {
  // The first material lists many ids; every other one is patched to list
  // the same ids, so each would copy the whole list out again.
  auto overlapping = [](uint32_t materials, uint32_t ids) {
    ThreeDoModelFixture fixture = smallModel();
    fixture.materials.assign(materials, {"m", {}});
    fixture.materials[0].nodeIds.assign(ids, 20);
    ThreeDoLayout layout;
    ByteWriter w = writeThreeDo(fixture, &layout);
    for (uint32_t m = 1; m < materials; ++m) {
      // A material record is 28 bytes, with the id list's offset at 20 and its count at 24. The
      // offset counts from the start of the material table, so 28 * materials is the first byte
      // after the records, where the first list begins; for 8 materials that is 224.
      w.patchU32(layout.materials + 28 * m + 20, 28 * materials).patchU32(layout.materials + 28 * m + 24, ids);
    }
    return w;
  };
  // Eight lists of 100 four-byte ids make 3200 decoded bytes, which the budget lets through, so
  // sharing a list is not refused in itself. The last of the eight then wins the node.
  auto few = parse(overlapping(8, 100));
  ASSERT_TRUE(few.ok()) << few.error();
  EXPECT_EQ(few.value().materials[7].nodeIds, std::vector<uint32_t>(100, 20));
  EXPECT_EQ(few.value().nodes[1].material, 7);

  ByteWriter const many = overlapping(1000, 10000);
  // The limit depends on the file's size, so it is computed here instead of being written down as
  // a number.
  uint64_t const limit = DecodeBudget(many.size()).limit();
  // Each list costs 10000 * 4 = 40000 bytes, so limit / 40000 whole lists fit, and that quotient
  // is also the zero-based index of the first one that does not. With a limit of 100000, materials
  // 0 and 1 would use 80000 and material 2 would fail.
  EXPECT_EQ(parse(many).error(), "3DO: material " + std::to_string(limit / 40000) + " decodes to more than " +
                                     std::to_string(limit) + " bytes");
}

TEST(ThreeDoModel, TextureDimensionsAndFormatCodes) {
  struct Case {
    uint16_t width, height;
    uint8_t code;
    std::string error;
  };
  // Sides may be 1 to 256 and codes 1 to 8, ends included; the cases sit on those ends and one
  // step past them. An empty error means the texture is accepted.
  std::vector<Case> const cases{
      {256, 256, 1, ""},
      {256, 256, 8, ""},
      {257, 256, 8, "3DO: texture 1: invalid dimensions"},
      {16, 257, 8, "3DO: texture 1: invalid dimensions"},
      {0, 16, 8, "3DO: texture 1: invalid dimensions"},
      {16, 0, 8, "3DO: texture 1: invalid dimensions"},
      {16, 16, 0, "3DO: texture 1: format code 0 outside 1..8"},
      {16, 16, 9, "3DO: texture 1: format code 9 outside 1..8"},
  };
  for (auto const& c : cases) {
    ThreeDoModelFixture fixture = smallModel();
    // The entry takes the code before the width and height, the reverse of Case. It is added
    // behind the texture that smallModel already has, which is why the messages say texture 1.
    fixture.textures.push_back({"b", "", "", 0, c.code, c.width, c.height});
    // The header parser and the full parser must agree on each case, down to the wording of the
    // error.
    auto header = parseThreeDoHeader(writeThreeDo(fixture).span());
    auto model = parse(writeThreeDo(fixture));
    if (c.error.empty()) {
      ASSERT_TRUE(header.ok()) << header.error();
      EXPECT_EQ(header.value().size(), 2u);
      EXPECT_TRUE(model.ok());
    } else {
      ASSERT_FALSE(header.ok());
      EXPECT_EQ(header.error(), c.error);
      ASSERT_FALSE(model.ok());
      EXPECT_EQ(model.error(), c.error);
    }
  }
}

TEST(ThreeDoModel, NoTexturesMeansNoTextureTableCheck) {
  ThreeDoModelFixture fixture = smallModel();
  fixture.textures.clear();
  ByteWriter w = writeThreeDo(fixture);
  // The offset lies far beyond the end of the file, which would fail if even one texture were
  // counted.
  w.patchU32(12, 0xFFFFFFF0);
  auto result = parse(w);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result.value().textures.empty());
}

// A valid file, changed by one patch, fails with one message.
struct Corruption {
  // Becomes part of the test's name, so it must be unique in the list and made of letters, digits
  // or underscores, as GoogleTest requires.
  std::string name;
  std::function<void(ByteWriter&, ThreeDoLayout const&)> patch;
  std::string error;
};

// Table offsets are moved so close to the end that one byte is missing. The vertex table needs 3 *
// 32 = 96 bytes and gets 95, the node table needs 2 * 140 = 280 and gets 279. The root offset
// likewise leaves 211 bytes where 212 are needed. A change to smallModel's counts therefore has to
// be followed here.
std::vector<Corruption> corruptions() {
  // Turns a field's place within the root node into a file position. Patches that use it capture
  // it by copy, because they run after this function has returned.
  auto root = [](ThreeDoLayout const& l, std::size_t field) { return l.root + field; };
  // Some counts are chosen for their arithmetic. 0x10000000 touch spheres of 16 bytes make exactly
  // 2^32, which is 0 in 32 bits, so a 32-bit product would let them pass. NodeCountsShort lowers
  // the child's vertex count from 2 to 1, giving a sum of 2 against the table's 3.
  return {
      {"Magic", [](ByteWriter& w, auto const&) { w.patchU8(0, 'X'); }, "3DO: bad file type"},
      {"Version", [](ByteWriter& w, auto const&) { w.patchU32(4, 3); }, "3DO: bad version number (3) need 4"},
      {"RootOutside", [](ByteWriter& w, auto const&) { w.patchU32(8, static_cast<uint32_t>(w.size() - 211)); },
       "3DO: root node outside the file"},
      {"RootOffsetHuge", [](ByteWriter& w, auto const&) { w.patchU32(8, 0xFFFFFFFF); },
       "3DO: root node outside the file"},
      {"TextureTable", [](ByteWriter& w, auto const&) { w.patchU32(12, static_cast<uint32_t>(w.size() - 79)); },
       "3DO: texture table outside the file"},
      {"TextureCountHuge",
       [=](ByteWriter& w, ThreeDoLayout const& l) { w.patchU32(root(l, ThreeDoRoot::kTextureCount), 0xFFFFFFFF); },
       "3DO: texture table outside the file"},
      {"VertexTable",
       [=](ByteWriter& w, ThreeDoLayout const& l) { w.patchU32(16, static_cast<uint32_t>(w.size() - 95)); (void)l; },
       "3DO: vertex, triangle or quad table outside the file"},
      {"QuadTable", [](ByteWriter& w, auto const&) { w.patchU32(24, static_cast<uint32_t>(w.size() - 31)); },
       "3DO: vertex, triangle or quad table outside the file"},
      {"TriangleCountHuge",
       [=](ByteWriter& w, ThreeDoLayout const& l) { w.patchU32(root(l, ThreeDoRoot::kTriangleCount), 0x80000000); },
       "3DO: vertex, triangle or quad table outside the file"},
      {"NodeTable", [](ByteWriter& w, auto const&) { w.patchU32(28, static_cast<uint32_t>(w.size() - 279)); },
       "3DO: node table outside the file"},
      {"NodeCountsShort",
       [](ByteWriter& w, ThreeDoLayout const& l) { w.patchU32(l.nodes + 140 + 64, 1); },
       "3DO: node counts do not cover the tables"},
      // Two counts of 2^31 + 1 and 2^31 + 1 would wrap to the root's 2 in 32 bits.
      {"NodeCountsWrap",
       [](ByteWriter& w, ThreeDoLayout const& l) {
         // Offset 68 is a node's triangle count. Summed in 64 bits the two make 0x100000002, which
         // no longer passes for 2.
         w.patchU32(l.nodes + 68, 0x80000001).patchU32(l.nodes + 140 + 68, 0x80000001);
       },
       "3DO: node counts do not cover the tables"},
      {"NoTopNode",
       [=](ByteWriter& w, ThreeDoLayout const& l) { w.patchU32(root(l, ThreeDoRoot::kTopNode), 11); },
       "3DO: Internal Error: no top object found"},
      {"MaterialTable", [](ByteWriter& w, auto const&) { w.patchU32(32, static_cast<uint32_t>(w.size() - 27)); },
       "3DO: material table outside the file"},
      {"MaterialIds", [](ByteWriter& w, ThreeDoLayout const& l) { w.patchU32(l.materials + 24, 1000); },
       "3DO: material ids outside the file"},
      {"MaterialIdOffsetHuge",
       [](ByteWriter& w, ThreeDoLayout const& l) { w.patchU32(l.materials + 20, 0xFFFFFFFF); },
       "3DO: material ids outside the file"},
      {"TouchSpheres",
       [=](ByteWriter& w, ThreeDoLayout const& l) { w.patchU32(root(l, ThreeDoRoot::kTouchSphereCount), 0x10000000); },
       "3DO: touch spheres outside the file"},
      {"LightTable", [](ByteWriter& w, auto const&) { w.patchU32(40, static_cast<uint32_t>(w.size() - 303)); },
       "3DO: light table outside the file"},
      {"CameraTable", [](ByteWriter& w, auto const&) { w.patchU32(36, static_cast<uint32_t>(w.size() - 51)); },
       "3DO: camera table outside the file"},
  };
}

// Adds nothing to the GoogleTest base; it gives the parameterised test a suite name and its
// parameter type.
class ThreeDoCorruption : public ::testing::TestWithParam<Corruption> {};

TEST_P(ThreeDoCorruption, FailsWithItsMessage) {
  ThreeDoLayout layout;
  // The file is written anew for each case, so patches cannot add up.
  ByteWriter w = writeThreeDo(smallModel(), &layout);
  GetParam().patch(w, layout);
  auto result = parse(w);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), GetParam().error);
}

// Each list entry runs as its own test under its own name, for example
// Table/ThreeDoCorruption.FailsWithItsMessage/Magic.
INSTANTIATE_TEST_SUITE_P(Table, ThreeDoCorruption, ::testing::ValuesIn(corruptions()),
                         [](auto const& info) { return info.param.name; });

TEST(ThreeDoModel, ShortFiles) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // The third file has three of the four version bytes. The incomplete number is reported as 0,
  // not as the 4 its first byte suggests. The last file has a good magic and version but ends
  // before the table offsets.
  std::vector<Case> const cases{
      {{}, "3DO: bad file type"},
      {{'O', 'D', '3'}, "3DO: bad file type"},
      {{'O', 'D', '3', 'X', 4, 0, 0}, "3DO: bad version number (0) need 4"},
      {{'O', 'D', '3', 'X', 4, 0, 0, 0, 0, 0, 0, 0}, "3DO: truncated header"},
  };
  for (auto const& c : cases) {
    auto result = parseThreeDoModel(c.bytes);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(ThreeDoModel, TruncatedRootNode) {
  ThreeDoModelFixture fixture = smallModel();
  ThreeDoLayout layout;
  ByteWriter w = writeThreeDo(fixture, &layout);
  std::vector<uint8_t> bytes = w.data();
  // Put the root node at the end so that it stops between R + 212 and R + 248.
  ByteWriter moved;
  // The copy is appended, so the tables keep their positions. Its 240 bytes pass the first check,
  // which needs 212, and then fall short of 248.
  moved.bytes(bytes).bytes(std::span<uint8_t const>(bytes).subspan(layout.root, 240));
  moved.patchU32(8, static_cast<uint32_t>(bytes.size()));
  auto result = parse(moved);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "3DO: truncated root node");
}

TEST(ThreeDoModel, SerialsAreDistinctAndGrow) {
  ByteWriter const w = writeThreeDo(smallModel());
  auto first = parse(w);
  auto second = parse(w);
  ASSERT_TRUE(first.ok() && second.ok());
  // Just a lower bound, since other tests in the same process may have taken serials already.
  EXPECT_GE(first.value().serial, 1u);
  EXPECT_GT(second.value().serial, first.value().serial);

  // A failure after the root node still takes a serial.
  ThreeDoLayout layout;
  ByteWriter broken = writeThreeDo(smallModel(), &layout);
  broken.patchU32(layout.root + ThreeDoRoot::kTopNode, 12345);
  ASSERT_FALSE(parse(broken).ok());
  auto third = parse(w);
  ASSERT_TRUE(third.ok());
  // The failed parse took the number in between. This exact step holds because nothing else parses
  // at the same time, so it has to stay ahead of the threads below.
  EXPECT_EQ(third.value().serial, second.value().serial + 2);

  // Threads never share a serial.
  std::vector<uint64_t> serials(4 * 50);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Thread t writes slots t * 50 to t * 50 + 49 and no others, so the vector needs no lock.
      // The copy of t matters, as the loop changes the original while the threads run.
      for (int i = 0; i < 50; ++i) serials[static_cast<std::size_t>(t * 50 + i)] = parse(w).value().serial;
    });
  }
  for (auto& thread : threads) thread.join();
  // Sorting puts equal serials side by side, where adjacent_find can see them.
  std::sort(serials.begin(), serials.end());
  EXPECT_EQ(std::adjacent_find(serials.begin(), serials.end()), serials.end());
}

TEST(ThreeDoModel, LightWithoutDirectionStaysFinite) {
  ThreeDoModelFixture fixture = smallModel();
  fixture.lights[0].position = {3, 4, 5};
  // The first point equals the position, so their difference has length zero and cannot be
  // normalised; the fixed direction is used instead of a division by zero.
  fixture.lights[0].points[0] = {3, 4, 5};
  auto result = parse(writeThreeDo(fixture));
  ASSERT_TRUE(result.ok()) << result.error();
  ThreeDoModel::Light const& light = result.value().lights[0];
  EXPECT_EQ(light.direction, kUndirectedLightDirection);
  std::array<float, 3> min{}, max{};
  // The direction contributes to the box, so a NaN in it could spread to these bounds.
  light.bounds(min, max);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(min[i]) && std::isfinite(max[i]));
  }
}

TEST(ThreeDoModel, LightFarApartStillHasAUnitDirection) {
  ThreeDoModelFixture fixture = smallModel();
  fixture.lights[0].position = {-3e38f, 0, 0};
  // The difference is 6e38, beyond the largest float of about 3.4e38. Taken in float it would be
  // infinite, and dividing by an infinite length gives NaN instead of 1.
  fixture.lights[0].points[0] = {3e38f, 0, 0};
  auto result = parse(writeThreeDo(fixture));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().lights[0].direction, (std::array<float, 3>{1, 0, 0}));
}

TEST(ThreeDoModel, LightBoundsLeaveOutTheSecondPoint) {
  auto result = parse(writeThreeDo(smallModel()));
  ASSERT_TRUE(result.ok()) << result.error();
  std::array<float, 3> min{}, max{};
  result.value().lights[0].bounds(min, max);
  // Position (0,0,0), first point (0,0,2), direction (0,0,1), third (-1,5,0),
  // fourth (0,-3,0), fifth (0,0,7); the second (9,9,9) is not part of it.
  EXPECT_EQ(min, (std::array<float, 3>{-1, -3, 0}));
  // If the second point counted, the maximum would be 9 on each axis.
  EXPECT_EQ(max, (std::array<float, 3>{0, 5, 7}));
}

TEST(ThreeDoModel, LightEffectNodes) {
  ThreeDoModelFixture fixture = smallModel();
  std::vector<std::string> const names{"lum fx1", "eclair c010", "lum fx", "Lum fx1", "cent med0", "cent med00"};
  // smallModel already has two nodes, so names[i] ends up at index i + 2. The expected 2, 3 and 6
  // are the first, second and fifth names; a missing digit, a capital letter and an extra digit
  // keep the others out.
  for (std::size_t i = 0; i < names.size(); ++i) {
    ThreeDoNodeFixture node;
    node.id = static_cast<uint32_t>(100 + i);
    node.name = names[i];
    fixture.nodes.push_back(node);
  }
  auto result = parse(writeThreeDo(fixture));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(findLightEffectNodes(result.value()), (std::vector<int32_t>{2, 3, 6}));
}

TEST(ThreeDoModel, LightEffectDecorPath) {
  constexpr std::string_view kSynthetic = "MESHES\\DECORS\\TESTLUM.3DO";
  static_assert(kSynthetic.size() == 25);
  // Letter case is ignored, but a forward slash does not stand for a backslash, and one extra
  // character at the end is enough to refuse the path.
  EXPECT_TRUE(isLightEffectDecor("meshes\\decors\\testlum.3do", kSynthetic));
  EXPECT_TRUE(isLightEffectDecor(kSynthetic, kSynthetic));
  EXPECT_FALSE(isLightEffectDecor("MESHES/DECORS/TESTLUM.3DO", kSynthetic));
  EXPECT_FALSE(isLightEffectDecor("MESHES\\DECORS\\TESTLUM.3DOX", kSynthetic));
  EXPECT_EQ(kLightEffectDecorPath.size(), 25u);
  EXPECT_TRUE(isLightEffectDecor(kLightEffectDecorPath));
}

TEST(ThreeDoModel, LargeModelResolvesEveryLink) {
  ThreeDoModelFixture fixture;
  constexpr uint32_t kNodes = 20000;
  for (uint32_t i = 0; i < kNodes; ++i) {
    ThreeDoNodeFixture node;
    node.id = 1000 + i;
    // The parents form a binary tree and the siblings one long chain, so the links reach both far
    // and near. Searching the whole table for each link would take up to 20000 * 20000 comparisons
    // for each kind of link.
    node.parentId = i == 0 ? 0xFFFFFFFF : 1000 + (i - 1) / 2;
    node.siblingId = i + 1 < kNodes ? 1000 + i + 1 : 0xFFFFFFFF;
    fixture.nodes.push_back(node);
  }
  fixture.topNodeId = 1000;
  auto result = parse(writeThreeDo(fixture));
  ASSERT_TRUE(result.ok()) << result.error();
  auto const& nodes = result.value().nodes;
  // The last node is i = 19999, whose parent is (19999 - 1) / 2 = 9999.
  EXPECT_EQ(nodes[kNodes - 1].parent, static_cast<int32_t>((kNodes - 2) / 2));
  EXPECT_EQ(nodes[5].sibling, 6);
}

}  // namespace
}  // namespace zalvern::formats

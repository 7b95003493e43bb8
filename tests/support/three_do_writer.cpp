/*
 * Turns a model fixture into file bytes by appending table after table to one growing buffer. The
 * start of each table is noted in a layout as it is reached, and the header, first written with
 * zeros, gets those offsets patched in at the end. Geometry is pooled: vertices, triangles and
 * quads of all nodes lie in three shared tables in node order, and each node record holds only its
 * counts. Node order in the fixture therefore decides which geometry belongs to which node.
 */
#include "tests/support/three_do_writer.h"

#include <algorithm>

namespace zalvern::testing {

namespace {

void modelTriple(ByteWriter& w, std::array<float, 3> const& v) { w.f32(v[0]).f32(v[1]).f32(v[2]); }

}  // namespace

ByteWriter writeThreeDo(ThreeDoModelFixture const& fixture, ThreeDoLayout* layoutOut) {
  ThreeDoLayout layout;
  ByteWriter w;
  // The magic and the version take 8 bytes; the 36 zeros after them are room for the nine table
  // offsets.
  w.bytes("OD3X").u32(fixture.version).zeros(ThreeDoLayout::kHeaderSize - 8);

  uint32_t vertexCount = 0, triangleCount = 0, quadCount = 0;
  for (auto const& node : fixture.nodes) {
    vertexCount += static_cast<uint32_t>(node.vertices.size());
    triangleCount += static_cast<uint32_t>(node.triangles.size());
    quadCount += static_cast<uint32_t>(node.quads.size());
  }

  layout.root = w.size();
  // Touch spheres start at 248 and take 16 bytes each: none or one fits the minimum of 264, two
  // need 280.
  std::size_t const rootSize = std::max<std::size_t>(264, ThreeDoRoot::kTouchSpheres + 16 * fixture.touchSpheres.size());
  w.zeros(rootSize);
  auto const r = layout.root;
  w.patchU32(r + ThreeDoRoot::kTopNode, fixture.topNodeId)
      .patchF32(r + 184, fixture.rootValue)
      .patchU32(r + ThreeDoRoot::kTriangleCount, triangleCount)
      .patchU32(r + ThreeDoRoot::kQuadCount, quadCount)
      .patchU32(r + ThreeDoRoot::kVertexCount, vertexCount)
      .patchU32(r + ThreeDoRoot::kTextureCount, static_cast<uint32_t>(fixture.textures.size()))
      .patchU32(r + ThreeDoRoot::kCameraCount, static_cast<uint32_t>(fixture.cameras.size()))
      .patchU32(r + ThreeDoRoot::kNodeCount, static_cast<uint32_t>(fixture.nodes.size()))
      .patchU32(r + ThreeDoRoot::kMaterialCount, static_cast<uint32_t>(fixture.materials.size()))
      .patchU32(r + ThreeDoRoot::kLightCount, static_cast<uint32_t>(fixture.lights.size()))
      .patchU32(r + ThreeDoRoot::kTouchSphereCount, static_cast<uint32_t>(fixture.touchSpheres.size()))
      .patchU32(r + ThreeDoRoot::kRootWord, fixture.rootWord);
  // The first sphere's fourth float lands on 248 + 12 = 260, which is also kRootWord. Being
  // written later, it replaces rootWord whenever there are spheres.
  for (std::size_t i = 0; i < fixture.touchSpheres.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k) w.patchF32(r + ThreeDoRoot::kTouchSpheres + 16 * i + 4 * k, fixture.touchSpheres[i][k]);
  }

  layout.textures = w.size();
  // Each texture record is 80 bytes: three 20-byte names, the stored size, 8 zeros, the format
  // code padded to 4, and two 16-bit sizes.
  for (auto const& t : fixture.textures) {
    w.fixedString(t.nameA, 20).fixedString(t.nameB, 20).fixedString(t.nameC, 20).u32(t.compressedSize).zeros(8);
    w.u8(t.formatCode).zeros(3).u16(t.width).u16(t.height);
  }

  layout.vertices = w.size();
  // This loop and the two after it must visit the nodes in the same order as the node table,
  // because a node's share starts where the counts of the nodes before it end.
  for (auto const& node : fixture.nodes) {
    for (auto const& v : node.vertices) {
      for (uint32_t word : v.words) w.u32(word);
    }
  }
  layout.triangles = w.size();
  for (auto const& node : fixture.nodes) {
    for (auto const& t : node.triangles) {
      for (uint16_t c : t.corners) w.u16(c);
      w.bytes(t.bytes).u32(t.word);
      modelTriple(w, t.values);
    }
  }
  layout.quads = w.size();
  for (auto const& node : fixture.nodes) {
    for (auto const& q : node.quads) {
      for (uint16_t c : q.corners) w.u16(c);
      w.bytes(q.bytes).u32(q.word);
      modelTriple(w, q.values);
    }
  }

  layout.nodes = w.size();
  // A node record is 140 bytes, with the three counts at offset 64.
  for (auto const& n : fixture.nodes) {
    w.u32(n.flags).u32(n.secondWord).u32(n.id).u32(n.thirdWord).fixedString(n.name, 20);
    modelTriple(w, n.position);
    w.u32(n.parentId).u32(n.childId).u32(n.siblingId).zeros(4);
    w.u32(static_cast<uint32_t>(n.vertices.size()))
        .u32(static_cast<uint32_t>(n.triangles.size()))
        .u32(static_cast<uint32_t>(n.quads.size()));
    for (uint32_t v : n.values) w.u32(v);
    w.zeros(12);
    modelTriple(w, n.parentOffset);
  }

  layout.materials = w.size();
  // Id lists follow all the 28-byte material records, and their offsets count from the start of
  // the material table. Two materials with 3 and 1 ids get 56 and 56 + 12 = 68.
  std::size_t idsAt = 28 * fixture.materials.size();
  for (auto const& m : fixture.materials) {
    w.fixedString(m.name, 20).u32(static_cast<uint32_t>(idsAt)).u32(static_cast<uint32_t>(m.nodeIds.size()));
    idsAt += 4 * m.nodeIds.size();
  }
  for (auto const& m : fixture.materials) {
    for (uint32_t id : m.nodeIds) w.u32(id);
  }

  layout.lights = w.size();
  for (auto const& l : fixture.lights) {
    std::size_t const at = w.size();
    w.u32(l.kind).fixedString(l.name, 20);
    for (float v : l.values) w.f32(v);
    w.bytes(l.bytes).zeros(1);
    modelTriple(w, l.position);
    for (std::size_t i = 0; i < l.points.size(); ++i) {
      // Points sit 32 bytes apart from offset 80 of the record. The fields before them end at 60,
      // so the first fill is 20 zeros, and each later one is 20 again after a 12-byte point.
      w.zeros(at + 80 + 32 * i - w.size());
      modelTriple(w, l.points[i]);
    }
    // The last point ends at 80 + 128 + 12 = 220; the rest is filled so that every light takes 304
    // bytes.
    w.zeros(at + 304 - w.size());
  }

  layout.cameras = w.size();
  for (auto const& c : fixture.cameras) {
    w.fixedString(c.name, 16);
    for (float v : c.values) w.f32(v);
  }

  // The header names cameras (36) before lights (40), although the light table comes first in the
  // file.
  w.patchU32(8, static_cast<uint32_t>(layout.root))
      .patchU32(12, static_cast<uint32_t>(layout.textures))
      .patchU32(16, static_cast<uint32_t>(layout.vertices))
      .patchU32(20, static_cast<uint32_t>(layout.triangles))
      .patchU32(24, static_cast<uint32_t>(layout.quads))
      .patchU32(28, static_cast<uint32_t>(layout.nodes))
      .patchU32(32, static_cast<uint32_t>(layout.materials))
      .patchU32(36, static_cast<uint32_t>(layout.cameras))
      .patchU32(40, static_cast<uint32_t>(layout.lights));
  if (layoutOut) *layoutOut = layout;
  return w;
}

}  // namespace zalvern::testing

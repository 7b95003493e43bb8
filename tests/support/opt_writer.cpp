/*
 * Writes an OPT graph into memory and supplies a sample one. The header goes first with zeros in
 * place of the table directory; each table then patches its count and offset there just before its
 * rows follow. The order of the calls is thus the order of the tables in the file.
 */
#include "tests/support/opt_writer.h"

namespace zalvern::testing {

namespace {

void triple(ByteWriter& w, std::array<float, 3> const& v) { w.f32(v[0]).f32(v[1]).f32(v[2]); }

// The current size is the offset of the first row only while no row is written, so the patches
// come first. An empty table gets count 0 and the offset at which the next one starts.
template <typename Row, typename Write>
void table(ByteWriter& w, std::size_t index, std::vector<Row> const& rows, Write write) {
  w.patchU32(20 + 8 * index, static_cast<uint32_t>(rows.size()));
  w.patchU32(24 + 8 * index, static_cast<uint32_t>(w.size()));
  for (auto const& row : rows) write(row);
}

}  // namespace

ByteWriter writeOpt(formats::OptGraph const& g) {
  ByteWriter w;
  w.bytes("V1.0").u32(g.firstPasserPath).u32(g.firstSliderPath).u32(g.passerSpacing).u32(g.sliderSpacing);
  // Seven pairs of count and offset, 8 bytes each, after the 20 bytes above. They must exist
  // before a table patches them.
  w.zeros(56);
  table(w, 0, g.paths, [&](auto const& r) {
    triple(w, r.startPoint);
    w.zeros(4).i16(r.firstPoint).i16(r.firstLink).u8(r.linkCount).i8(r.pointCount).zeros(2);
  });
  table(w, 1, g.points, [&](auto const& r) {
    w.zeros(4);
    triple(w, r.segment);
    w.i16(r.spot).zeros(2);
  });
  table(w, 2, g.spots, [&](auto const& r) {
    triple(w, r.offset);
    w.f32(r.angle).i16(r.animationId).i8(r.waitCount).u8(r.byte19);
  });
  table(w, 3, g.links, [&](auto const& r) {
    w.zeros(4).i16(r.joinedPath).i16(r.firstBranchPoint).i16(r.junctionGroup).i8(r.branchPointCount).u8(r.byte11);
  });
  table(w, 4, g.branchPoints, [&](auto const& r) {
    triple(w, r.segment);
    w.i16(r.junctionGroup).i16(r.value14);
  });
  table(w, 5, g.junctions, [&](auto const& r) { w.i16(r.firstMember).i8(r.memberCount).i8(r.lockCount); });
  table(w, 6, g.junctionMembers, [&](uint16_t r) { w.u16(r); });
  return w;
}

formats::OptGraph sampleOptGraph() {
  formats::OptGraph g;
  g.firstPasserPath = 1;
  g.firstSliderPath = 2;
  g.passerSpacing = 30;
  g.sliderSpacing = 40;
  // The values serve reading back, not walking: path 0 names point 4, yet there is one point.
  // Negative and large values such as -7 and 200 show whether a byte is read with the right sign.
  g.paths = {{{1, 2, 3}, 4, 5, 6, -7}, {{8, 9, 10}, -1, 0, 1, 2}, {{0, 0, 0}, 0, 0, 0, 0}};
  g.points = {{{0.5f, 1.5f, 2.5f}, -1}};
  g.spots = {{{1, 2, 3}, 90.0f, 12, -3, 200}};
  g.links = {{1, 2, -1, 4, 5}, {6, 7, 8, -9, 10}};
  g.branchPoints = {{{4, 5, 6}, -1, 77}};
  g.junctions = {{3, 2, -1}};
  g.junctionMembers = {0xFFFF, 2, 3};
  return g;
}

}  // namespace zalvern::testing

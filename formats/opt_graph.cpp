/*
 * Turns an OPT file into seven typed vectors. The header is checked first, then each table's place
 * in the file, then the node bounds against the size of T0; rows are copied after all of these
 * pass. Indices held inside the rows are not checked here, so code that follows them must bound
 * them itself.
 */
#include "formats/opt_graph.h"

#include <string>

#include "formats/table_reader.h"

namespace zalvern::formats {

namespace {

// The bytes 56 31 2E 30 read as a little-endian number.
constexpr uint32_t kOptMagic = 0x302E3156;  // "V1.0"
// 20 bytes of magic, bounds and spacings, then seven 8-byte pairs of row count and offset: 20 + 7
// * 8 = 76.
constexpr uint64_t kOptHeaderSize = 76;
// Indexed by table number. Each size must cover the highest byte its row reader below touches,
// such as p[20] and p + 21 in the 24-byte rows of T0.
constexpr std::array<uint64_t, 7> kOptRowSizes{24, 20, 20, 12, 16, 4, 2};

std::array<float, 3> triple(uint8_t const* p) { return {loadF32(p), loadF32(p + 4), loadF32(p + 8)}; }
int8_t s8(uint8_t const* p) { return static_cast<int8_t>(*p); }

}  // namespace

Result<OptGraph> parseOptGraph(Bytes bytes) {
  uint64_t const size = bytes.size();
  uint8_t const* base = bytes.data();
  if (size < kOptHeaderSize) return Failure{"OPT: truncated header"};
  if (loadU32(base) != kOptMagic) return Failure{"OPT: missing \"V1.0\" magic"};

  std::array<TableRows, 7> tables;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    uint32_t const count = loadU32(base + 20 + 8 * i);
    uint64_t const offset = loadU32(base + 24 + 8 * i);
    auto pastEnd = [i] { return Failure{"OPT: table T" + std::to_string(i) + " past end of file"}; };
    // An offset inside the header is refused even when the table's row count is 0.
    if (offset < kOptHeaderSize) return pastEnd();
    auto table = tableAt(bytes, offset, count, kOptRowSizes[i], pastEnd);
    if (!table.ok()) return failureOf(table);
    tables[i] = table.value();
  }

  OptGraph graph;
  graph.firstPasserPath = loadU32(base + 4);
  graph.firstSliderPath = loadU32(base + 8);
  graph.passerSpacing = loadU32(base + 12);
  graph.sliderSpacing = loadU32(base + 16);
  // Equal bounds are allowed, and so is a bound equal to the path count: with 10 paths, 4 and 10
  // pass while 4 and 11 fail.
  if (graph.firstPasserPath > graph.firstSliderPath || graph.firstSliderPath > tables[0].count()) {
    return Failure{"OPT: inconsistent node bounds"};
  }

  tables[0].readInto(graph.paths, [](uint8_t const* p) {
    return OptGraph::Path{triple(p), loadI16(p + 16), loadI16(p + 18), p[20], s8(p + 21)};
  });
  // Bytes 0 to 3 of a point row are passed over, as they are in the link rows below.
  tables[1].readInto(graph.points, [](uint8_t const* p) {
    return OptGraph::Point{triple(p + 4), loadI16(p + 16)};
  });
  tables[2].readInto(graph.spots, [](uint8_t const* p) {
    return OptGraph::Spot{triple(p), loadF32(p + 12), loadI16(p + 16), s8(p + 18), p[19]};
  });
  tables[3].readInto(graph.links, [](uint8_t const* p) {
    return OptGraph::Link{loadI16(p + 4), loadI16(p + 6), loadI16(p + 8), s8(p + 10), p[11]};
  });
  tables[4].readInto(graph.branchPoints, [](uint8_t const* p) {
    return OptGraph::BranchPoint{triple(p), loadI16(p + 12), loadI16(p + 14)};
  });
  tables[5].readInto(graph.junctions, [](uint8_t const* p) {
    return OptGraph::Junction{loadI16(p), s8(p + 2), s8(p + 3)};
  });
  tables[6].readInto(graph.junctionMembers, [](uint8_t const* p) { return loadU16(p); });
  return graph;
}

}  // namespace zalvern::formats

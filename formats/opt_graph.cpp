#include "formats/opt_graph.h"

#include <string>

namespace zalvern::formats {

namespace {

constexpr uint32_t kMagic = 0x302E3156;  // "V1.0"
constexpr uint64_t kHeaderSize = 76;
constexpr std::array<uint64_t, 7> kRowSizes{24, 20, 20, 12, 16, 4, 2};

std::array<float, 3> triple(uint8_t const* p) { return {loadF32(p), loadF32(p + 4), loadF32(p + 8)}; }
int8_t s8(uint8_t const* p) { return static_cast<int8_t>(*p); }

template <typename Row, typename Read>
void copyRows(std::vector<Row>& rows, uint8_t const* table, uint32_t count, uint64_t rowSize, Read read) {
  rows.reserve(count);
  for (uint64_t i = 0; i < count; ++i) rows.push_back(read(table + rowSize * i));
}

}  // namespace

Result<OptGraph> parseOptGraph(Bytes bytes) {
  uint64_t const size = bytes.size();
  uint8_t const* base = bytes.data();
  if (size < kHeaderSize) return Failure{"OPT: truncated header"};
  if (loadU32(base) != kMagic) return Failure{"OPT: missing \"V1.0\" magic"};

  std::array<uint32_t, 7> counts{};
  std::array<uint8_t const*, 7> tables{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    counts[i] = loadU32(base + 20 + 8 * i);
    uint64_t const offset = loadU32(base + 24 + 8 * i);
    if (offset < kHeaderSize || !extentFits(size, offset, extentOf(0, counts[i], kRowSizes[i]))) {
      return Failure{"OPT: table T" + std::to_string(i) + " past end of file"};
    }
    tables[i] = base + offset;
  }

  OptGraph graph;
  graph.firstPasserPath = loadU32(base + 4);
  graph.firstSliderPath = loadU32(base + 8);
  graph.passerSpacing = loadU32(base + 12);
  graph.sliderSpacing = loadU32(base + 16);
  if (graph.firstPasserPath > graph.firstSliderPath || graph.firstSliderPath > counts[0]) {
    return Failure{"OPT: inconsistent node bounds"};
  }

  copyRows(graph.paths, tables[0], counts[0], kRowSizes[0], [](uint8_t const* p) {
    return OptGraph::Path{triple(p), loadI16(p + 16), loadI16(p + 18), p[20], s8(p + 21)};
  });
  copyRows(graph.points, tables[1], counts[1], kRowSizes[1], [](uint8_t const* p) {
    return OptGraph::Point{triple(p + 4), loadI16(p + 16)};
  });
  copyRows(graph.spots, tables[2], counts[2], kRowSizes[2], [](uint8_t const* p) {
    return OptGraph::Spot{triple(p), loadF32(p + 12), loadI16(p + 16), s8(p + 18), p[19]};
  });
  copyRows(graph.links, tables[3], counts[3], kRowSizes[3], [](uint8_t const* p) {
    return OptGraph::Link{loadI16(p + 4), loadI16(p + 6), loadI16(p + 8), s8(p + 10), p[11]};
  });
  copyRows(graph.branchPoints, tables[4], counts[4], kRowSizes[4], [](uint8_t const* p) {
    return OptGraph::BranchPoint{triple(p), loadI16(p + 12), loadI16(p + 14)};
  });
  copyRows(graph.junctions, tables[5], counts[5], kRowSizes[5], [](uint8_t const* p) {
    return OptGraph::Junction{loadI16(p), s8(p + 2), s8(p + 3)};
  });
  copyRows(graph.junctionMembers, tables[6], counts[6], kRowSizes[6], [](uint8_t const* p) { return loadU16(p); });
  return graph;
}

}  // namespace zalvern::formats

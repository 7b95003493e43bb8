/*
 * Walks the graph's tables in a fixed order and returns a text for the first bad index, so later
 * ones go unreported until it is corrected. Rows are compared with table sizes alone, which means
 * the order of the loops decides only which failure is named.
 */
#include "game/traffic/graph_check.h"

#include <cstddef>

#include <fmt/format.h>

namespace zalvern::game {

namespace {

// A range [first, first + count) inside a table of `size` rows.
bool rangeFits(int first, int count, std::size_t size) {
  // An empty range fits wherever it starts, even at -1 or past the end.
  if (count <= 0) return true;
  // The sign is tested before the casts, and the sum is made in size_t so that it cannot overflow
  // an int. With 10 rows, first 8 and count 2 fit, while count 3 reaches 11 and fails.
  return first >= 0 && static_cast<std::size_t>(first) + static_cast<std::size_t>(count) <= size;
}

// An index that is -1 (none) or names a row.
bool indexFits(int index, std::size_t size) { return index == -1 || (index >= 0 && static_cast<std::size_t>(index) < size); }

}  // namespace

std::optional<std::string> checkGraphReferences(formats::OptGraph const& g) {
  for (std::size_t i = 0; i < g.paths.size(); ++i) {
    formats::OptGraph::Path const& p = g.paths[i];
    // The text gives the last row inclusively: first 8 and count 3 read as 8..10.
    if (!rangeFits(p.firstPoint, p.pointCount, g.points.size()))
      return fmt::format("path {} names points {}..{} of {}", i, p.firstPoint, p.firstPoint + p.pointCount - 1,
                         g.points.size());
    // A count of 0 still stands for one link unless firstLink is -1: with firstLink 4, row 4 must
    // exist. Passing the 0 on would let a bad firstLink through.
    int const linkCount = p.linkCount == 0 ? 1 : p.linkCount;
    if (p.firstLink != -1 && !rangeFits(p.firstLink, linkCount, g.links.size()))
      return fmt::format("path {} names links {}..{} of {}", i, p.firstLink, p.firstLink + linkCount - 1,
                         g.links.size());
  }
  for (std::size_t i = 0; i < g.points.size(); ++i) {
    if (!indexFits(g.points[i].spot, g.spots.size()))
      return fmt::format("point {} names spot {} of {}", i, g.points[i].spot, g.spots.size());
  }
  for (std::size_t i = 0; i < g.links.size(); ++i) {
    formats::OptGraph::Link const& l = g.links[i];
    if (!indexFits(l.joinedPath, g.paths.size()))
      return fmt::format("link {} names path {} of {}", i, l.joinedPath, g.paths.size());
    if (!rangeFits(l.firstBranchPoint, l.branchPointCount, g.branchPoints.size()))
      return fmt::format("link {} names branch points {}..{} of {}", i, l.firstBranchPoint,
                         l.firstBranchPoint + l.branchPointCount - 1, g.branchPoints.size());
    if (!indexFits(l.junctionGroup, g.junctions.size()))
      return fmt::format("link {} names junction group {} of {}", i, l.junctionGroup, g.junctions.size());
  }
  for (std::size_t i = 0; i < g.branchPoints.size(); ++i) {
    if (!indexFits(g.branchPoints[i].junctionGroup, g.junctions.size()))
      return fmt::format("branch point {} names junction group {} of {}", i, g.branchPoints[i].junctionGroup,
                         g.junctions.size());
  }
  for (std::size_t i = 0; i < g.junctions.size(); ++i) {
    formats::OptGraph::Junction const& j = g.junctions[i];
    if (!rangeFits(j.firstMember, j.memberCount, g.junctionMembers.size()))
      return fmt::format("junction group {} names members {}..{} of {}", i, j.firstMember,
                         j.firstMember + j.memberCount - 1, g.junctionMembers.size());
  }
  for (std::size_t i = 0; i < g.junctionMembers.size(); ++i) {
    uint16_t const m = g.junctionMembers[i];
    // Members are unsigned, so the none value is tested apart from indexFits, which knows only -1.
    if (m != 0xFFFF && m >= g.junctions.size())
      return fmt::format("junction member {} names junction group {} of {}", i, m, g.junctions.size());
  }
  return std::nullopt;
}

}  // namespace zalvern::game

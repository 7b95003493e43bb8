/*
 * Checks that a traffic graph whose tables point outside one another is refused. The first test
 * damages one index at a time in a good graph and compares the text checkGraphReferences returns.
 * The second sends a damaged graph through the normal load and checks that nothing of it is left
 * running.
 */
#include <gtest/gtest.h>

#include <functional>

#include "game/traffic/graph_check.h"
#include "tests/game/traffic/passer_fixture.h"

namespace zalvern::game {
namespace {

using zalvern::testing::outdoorArea;
using zalvern::testing::outdoorGraph;

// One change to the good graph and the exact message it must cause.
struct ReferenceCase {
  std::function<void(formats::OptGraph&)> edit;
  std::string reason;  // empty: the graph is accepted
};

// Messages give the first and last index asked for, then the table's size. Path 3 has four points,
// so starting at 13 it asks for 13..16, while the 16 points end at index 15. Two special values
// are accepted: -1 as a path's first link and 0xFFFF as a junction member; a spot of -2 is
// refused.
std::vector<ReferenceCase> const kCases{
    {[](formats::OptGraph&) {}, ""},
    {[](formats::OptGraph& g) { g.paths[3].firstPoint = 13; }, "path 3 names points 13..16 of 16"},
    {[](formats::OptGraph& g) { g.paths[0].firstPoint = -1; }, "path 0 names points -1..2 of 16"},
    {[](formats::OptGraph& g) { g.paths[2].firstLink = 4; }, "path 2 names links 4..4 of 4"},
    {[](formats::OptGraph& g) { g.paths[3].linkCount = 2; }, "path 3 names links 3..4 of 4"},
    {[](formats::OptGraph& g) { g.paths[1].firstLink = -1; }, ""},
    {[](formats::OptGraph& g) { g.points[5].spot = 2; }, "point 5 names spot 2 of 2"},
    {[](formats::OptGraph& g) { g.points[5].spot = -2; }, "point 5 names spot -2 of 2"},
    {[](formats::OptGraph& g) { g.links[1].joinedPath = 4; }, "link 1 names path 4 of 4"},
    {[](formats::OptGraph& g) { g.links[0].firstBranchPoint = 1; }, "link 0 names branch points 1..1 of 1"},
    {[](formats::OptGraph& g) { g.links[2].junctionGroup = 1; }, "link 2 names junction group 1 of 1"},
    {[](formats::OptGraph& g) { g.branchPoints[0].junctionGroup = 3; }, "branch point 0 names junction group 3 of 1"},
    {[](formats::OptGraph& g) { g.junctions[0].firstMember = 1; }, "junction group 0 names members 1..1 of 1"},
    {[](formats::OptGraph& g) { g.junctionMembers[0] = 1; }, "junction member 0 names junction group 1 of 1"},
    {[](formats::OptGraph& g) { g.junctionMembers[0] = 0xFFFF; }, ""},
};

TEST(GraphReferences, EveryIndexBetweenTablesIsChecked) {
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    SCOPED_TRACE(i);
    // A new graph for each case keeps one edit from showing up in the next.
    formats::OptGraph g = outdoorGraph();
    kCases[i].edit(g);
    std::optional<std::string> fault = checkGraphReferences(g);
    EXPECT_EQ(fault.value_or(""), kCases[i].reason);
  }
}

TEST(GraphReferences, ARefusedGraphRunsNoTraffic) {
  PasserFixture f;
  formats::OptGraph g = outdoorGraph();
  g.links[1].joinedPath = 9;
  f.write(g);
  f.load();
  EXPECT_FALSE(f.passers.graph.has_value());
  EXPECT_TRUE(f.passers.objects.empty());
  EXPECT_EQ(f.passers.trafficActive, 0);
  EXPECT_EQ(f.bodies.usedCount(), 0);
  // The load puts the file's name before the reason, and reports it once.
  EXPECT_EQ(f.errors(), std::vector<std::string>{"TRAJECTOIRES/OUTDOOR.OPT: link 1 names path 9 of 4"});
}

}  // namespace
}  // namespace zalvern::game

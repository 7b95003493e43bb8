#include <gtest/gtest.h>

#include <cmath>

#include "game/traffic/travel_geometry.h"
#include "tests/game/traffic/traffic_world.h"

namespace zalvern::game {
namespace {

using Vec3 = PasserSystem::Vec3;

constexpr int kA = 200;  // objects the tests place themselves
constexpr int kB = 201;

TEST(PathFollowing, TheLeadCrossesIntoTheNextSegmentAndItsList) {
  formats::OptGraph graph = zalvern::testing::outdoorGraph();
  graph.branchPoints[0].junctionGroup = -1;
  TrafficWorld w(graph);
  w.emptyPaths();
  PasserSystem& s = w.passers;
  s.dt = 1.0f;
  PasserSystem::TrafficObject& o = w.place(kA, 0, 0, 95.0f, 2560.0f);  // 10 units a step
  s.advanceOnPath(o);
  EXPECT_EQ(o.target, 2);
  EXPECT_EQ(o.from, (Vec3{0, 0, 100}));
  EXPECT_FLOAT_EQ(o.lead[2], 105.0f);
  EXPECT_FLOAT_EQ(o.remaining, 100.0f * 256.0f);  // the whole new segment
  EXPECT_TRUE(w.list(s.pathHeads[0]).empty());
  EXPECT_EQ(w.list(s.pointHeads[0]), std::vector<int>{kA});
  EXPECT_EQ(s.listErrors, 0u);

  // Along the path to its end and onto its link (path 0's link 0, locking
  // junction group 0, then one branch point), then onto the joined path 1.
  for (int step = 0; step < 60 && (o.flags & PasserSystem::kOnLink) == 0; ++step) s.advanceOnPath(o);
  EXPECT_EQ(s.junctionCounts, (std::vector<int>{1}));
  EXPECT_EQ(w.list(s.linkHeads[0]), std::vector<int>{kA});
  for (int step = 0; step < 200 && o.path == 0; ++step) s.advanceOnPath(o);
  EXPECT_EQ(o.path, 1);
  EXPECT_EQ(o.flags & PasserSystem::kOnLink, 0u);
  EXPECT_EQ(o.target, 1);
  EXPECT_EQ(w.list(s.pathHeads[1]), std::vector<int>{kA});
  EXPECT_TRUE(w.list(s.linkHeads[0]).empty());
  EXPECT_EQ(s.junctionCounts, (std::vector<int>{0}));
  EXPECT_EQ(o.link, 1);
  EXPECT_EQ(s.listErrors, 0u);
}

TEST(PathFollowing, AMissingListNodeIsCountedAndStillJoinsTheNextList) {
  TrafficWorld w;
  w.emptyPaths();
  PasserSystem& s = w.passers;
  s.dt = 1.0f;
  PasserSystem::TrafficObject& o = w.place(kA, 0, 0, 95.0f, 2560.0f);
  s.pathHeads[0] = -1;  // the node went missing
  s.advanceOnPath(o);
  EXPECT_EQ(s.listErrors, 1u);
  EXPECT_EQ(w.list(s.pointHeads[0]), std::vector<int>{kA});

  // A list whose chain loops is walked no further than the node count.
  PasserSystem::TrafficObject& b = w.place(kB, 0, 2, 10.0f);
  s.nodes[static_cast<std::size_t>(b.node)].next = b.node;
  int head = b.node;
  s.removeFromList(head, o.node);
  EXPECT_EQ(s.listErrors, 2u);
}

TEST(PathFollowing, TheObjectAheadBlocksWhenTheLeadsWouldTouch) {
  TrafficWorld w;
  w.emptyPaths();
  PasserSystem& s = w.passers;
  s.dt = 1.0f;
  PasserSystem::TrafficObject& ahead = w.place(kB, 2, 1, 30.0f, 0.0f);
  PasserSystem::TrafficObject& o = w.place(kA, 2, 1, 15.0f, 2560.0f);  // pushed last: behind kB in the list
  s.advanceOnPath(o);
  EXPECT_EQ(o.ahead, kB);
  EXPECT_NE(o.flags & PasserSystem::kBlocked, 0u);
  EXPECT_FLOAT_EQ(o.lead[2], 115.0f);  // a blocked lead stays

  // An object at a spot is never an obstacle; the next segment's first
  // object then is.
  ahead.flags |= PasserSystem::kAtSpot;
  PasserSystem::TrafficObject& further = w.place(kB + 1, 2, 2, 0.0f);
  s.advanceOnPath(o);
  EXPECT_EQ(o.ahead, kB + 1);
  EXPECT_EQ(o.flags & PasserSystem::kBlocked, 0u);
  EXPECT_FLOAT_EQ(o.lead[2], 125.0f);
  (void)further;
}

TEST(PathFollowing, ALockedJunctionHoldsAVehicleAtItsPathEndUntilReleased) {
  TrafficWorld w;
  w.emptyPaths();
  PasserSystem& s = w.passers;
  s.dt = 1.0f;
  PasserSystem::TrafficObject& o = w.place(kA, 2, 3, 95.0f, 2560.0f);
  s.junctionCounts[0] = 1;
  for (int step = 0; step < 3; ++step) {
    s.advanceOnPath(o);
    EXPECT_NE(o.flags & PasserSystem::kBlocked, 0u);
    EXPECT_EQ(o.flags & PasserSystem::kOnLink, 0u);
    EXPECT_EQ(o.target, 4);
    EXPECT_FLOAT_EQ(o.lead[2], 395.0f);
  }
  s.junctionCounts[0] = 0;
  s.advanceOnPath(o);
  EXPECT_EQ(o.flags & PasserSystem::kBlocked, 0u);
  EXPECT_NE(o.flags & PasserSystem::kOnLink, 0u);
  EXPECT_EQ(o.target, 0);
  EXPECT_EQ(s.junctionCounts, (std::vector<int>{1}));
  EXPECT_EQ(w.list(s.linkHeads[2]), std::vector<int>{kA});
  EXPECT_TRUE(w.list(s.pointHeads[10]).empty());
}

// The graph check lets a path have no link and a link join no path: a
// vehicle reaching such a dead end waits there instead of reading past the
// tables.
TEST(PathFollowing, ADeadEndHoldsTheVehicleAtItsEnd) {
  struct DeadEnd {
    char const* name;
    void (*cut)(formats::OptGraph&);
  };
  DeadEnd const cases[] = {
      {"a path without a link", [](formats::OptGraph& g) { g.paths[2].firstLink = -1; }},
      {"a link that joins no path", [](formats::OptGraph& g) { g.links[2].joinedPath = -1; }},
      {"a link whose path has no points",
       [](formats::OptGraph& g) { g.paths[static_cast<std::size_t>(g.links[2].joinedPath)].pointCount = 0; }},
  };
  for (DeadEnd const& c : cases) {
    SCOPED_TRACE(c.name);
    formats::OptGraph graph = zalvern::testing::outdoorGraph();
    c.cut(graph);
    TrafficWorld w(graph);
    w.emptyPaths();
    PasserSystem& s = w.passers;
    s.dt = 1.0f;
    PasserSystem::TrafficObject& o = w.place(kA, 2, 3, 95.0f, 2560.0f);
    for (int step = 0; step < 3; ++step) {
      s.advanceOnPath(o);
      EXPECT_NE(o.flags & PasserSystem::kBlocked, 0u);
      EXPECT_EQ(o.flags & PasserSystem::kOnLink, 0u);
      EXPECT_EQ(o.target, 4);
    }
    EXPECT_EQ(s.junctionCounts, (std::vector<int>{0}));
  }

  // Already on a link that joins no path (the graph was cut under it).
  formats::OptGraph graph = zalvern::testing::outdoorGraph();
  graph.links[0].joinedPath = -1;
  TrafficWorld w(graph);
  w.emptyPaths();
  PasserSystem& s = w.passers;
  s.dt = 1.0f;
  PasserSystem::TrafficObject& o = w.place(kA, 0, 0, 95.0f, 2560.0f);
  o.flags |= PasserSystem::kOnLink;
  o.link = 0;
  o.target = 0;
  Vec3 const lead = o.lead;
  s.advanceOnPath(o);
  EXPECT_NE(o.flags & PasserSystem::kBlocked, 0u);
  EXPECT_EQ(o.lead, lead);
}

// A link with a negative branch-point count has no branch points: the
// vehicle crosses it straight to the joined path (the graph check does not
// look at the first branch point of such a link).
TEST(PathFollowing, ALinkWithANegativeCountLeadsStraightToItsPath) {
  formats::OptGraph graph = zalvern::testing::outdoorGraph();
  graph.links[2].branchPointCount = -1;
  graph.links[2].firstBranchPoint = -1;
  graph.links[2].junctionGroup = -1;
  TrafficWorld w(graph);
  w.emptyPaths();
  PasserSystem& s = w.passers;
  s.dt = 1.0f;
  PasserSystem::TrafficObject& o = w.place(kA, 2, 3, 95.0f, 2560.0f);
  int const joined = graph.links[2].joinedPath;
  for (int step = 0; step < 400 && o.path == 2; ++step) s.advanceOnPath(o);
  EXPECT_EQ(o.path, joined);
  EXPECT_EQ(o.flags & PasserSystem::kOnLink, 0u);
  EXPECT_EQ(s.listErrors, 0u);
}

TEST(PathFollowing, JunctionMembersThatNameNoGroupAreSkipped) {
  formats::OptGraph graph = zalvern::testing::outdoorGraph();
  graph.junctionMembers.insert(graph.junctionMembers.begin() + graph.junctions[0].firstMember, 0xFFFF);
  ++graph.junctions[0].memberCount;
  TrafficWorld w(graph);
  w.emptyPaths();
  PasserSystem& s = w.passers;
  s.dt = 1.0f;
  PasserSystem::TrafficObject& o = w.place(kA, 2, 3, 95.0f, 2560.0f);
  s.advanceOnPath(o);  // onto link 2, which locks junction group 0
  EXPECT_NE(o.flags & PasserSystem::kOnLink, 0u);
  EXPECT_EQ(s.junctionCounts, (std::vector<int>{1}));
}

TEST(PathFollowing, JunctionLocksMoveAlongTheLink) {
  struct LockCase {
    char const* name;
    int link;
    int from;
    int to;
    int countBefore;
    bool locked;
    int countAfter;
  };
  // Link 0: its own group 0, then branch point 0 with group 0. Link 1 has no
  // group and no branch point of its own.
  LockCase const cases[] = {
      {"entering locks the own group", 0, -1, 0, 0, false, 1},
      {"a locked group refuses", 0, -1, 0, 1, true, 1},
      {"leaving unlocks", 0, 0, -1, 1, false, 0},
      {"moving on unlocks the old and locks the new", 0, 0, 1, 0, false, 0},
      {"a position past the branch points neither locks nor unlocks", 0, 5, 6, 1, false, 1},
      {"a link without groups changes nothing", 1, 0, -1, 1, false, 1},
  };
  for (LockCase const& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficWorld w;
    w.passers.junctionCounts[0] = c.countBefore;
    EXPECT_EQ(w.passers.moveJunctionLocks(c.link, c.from, c.to), c.locked);
    EXPECT_EQ(w.passers.junctionCounts[0], c.countAfter);
  }
}

TEST(PathFollowing, RegulateLeadSpeedKeepsTheBodyInItsBand) {
  struct SpeedCase {
    char const* name;
    float distance;
    float speedBefore;
    bool blocked;
    int result;
    float speedAfter;
  };
  float const bands[2] = {19.5f, 58.5f};
  SpeedCase const cases[] = {
      {"1.9 units: arrived, a stopped lead restarts", 1.9f, 0.0f, false, 0, 256.0f},
      {"1.9 units: arrived, a running lead keeps its speed", 1.9f, 100.0f, false, 0, 100.0f},
      {"close: the lead runs at twice the base", 10.0f, 0.0f, false, 1, 200.0f},
      {"close and blocked: stand", 10.0f, 7.0f, true, 0, 7.0f},
      {"in the band", 30.0f, 0.0f, false, 1, 100.0f},
      {"in the band, blocked", 30.0f, 0.0f, true, 2, 100.0f},
      {"far: the lead waits", 100.0f, 50.0f, false, 1, 0.0f},
  };
  for (SpeedCase const& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficWorld w;
    PasserSystem::TrafficObject o;
    o.baseSpeed = 100.0f;
    o.speed = c.speedBefore;
    o.flags = c.blocked ? PasserSystem::kBlocked : 0u;
    EXPECT_EQ(w.passers.regulateLeadSpeed(o, {c.distance, 0.0f, 0.0f}, c.distance, bands), c.result);
    EXPECT_FLOAT_EQ(o.speed, c.speedAfter);
  }
}

TEST(PathFollowing, ASpotIsOfferedOnAnOddCounterOnly) {
  struct SpotCase {
    char const* name;
    int segment;  // the segment whose end is crossed
    int spotFree;
    uint32_t counter;
    bool offered;
    uint32_t counterAfter;
  };
  // Point 1 of path 0 names spot 0; point 2 names none.
  SpotCase const cases[] = {
      {"odd counter", 0, 5, 2, true, 3},
      {"even counter", 0, 5, 1, false, 2},
      {"spot in use", 0, 0, 2, false, 2},
      {"point without spot", 1, 5, 2, false, 2},
      {"the counter keeps to 31 bits", 0, 5, 0x7FFFFFFFu, false, 0},
  };
  for (SpotCase const& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficWorld w;
    w.emptyPaths();
    PasserSystem& s = w.passers;
    s.dt = 1.0f;
    s.spotFree[0] = c.spotFree;
    s.selectionCounter = c.counter;
    PasserSystem::TrafficObject& o = w.place(kA, 0, c.segment, 95.0f, 2560.0f);
    s.advanceOnPath(o);
    EXPECT_EQ((o.flags & PasserSystem::kAtSpot) != 0, c.offered);
    EXPECT_EQ(s.selectionCounter, c.counterAfter);
    if (c.offered) {
      EXPECT_EQ(o.spot, 0);
      // The lead then waits at the point while the passer plays the spot.
      Vec3 const lead = o.lead;
      o.remaining = 0.0f;
      s.advanceOnPath(o);
      EXPECT_EQ(o.lead, lead);
    }
  }
}

TEST(TravelGeometry, TravelMatrixTurnsAndTilts) {
  auto near = [](std::array<float, 9> const& a, std::array<float, 9> const& b) {
    for (int i = 0; i < 9; ++i) {
      if (std::fabs(a[i] - b[i]) > 1e-6f) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(travelMatrix(0, 0, 1, 1), {-1, 0, 0, 0, 1, 0, 0, 0, -1}));
  EXPECT_TRUE(near(travelMatrix(1, 0, 0, 1), {0, 0, 1, 0, 1, 0, -1, 0, 0}));
  EXPECT_TRUE(near(travelMatrix(0, 0, 0, 0), {1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // Straight up: no horizontal part, the tilt is all vertical.
  EXPECT_TRUE(near(travelMatrix(0, 2, 0, 2), {1, 0, 0, 0, 0, 1, 0, -1, 0}));
  float const r = std::sqrt(0.5f);
  EXPECT_TRUE(near(travelMatrix(0, 1, -1, std::sqrt(2.0f)), {1, 0, 0, 0, r, r, 0, -r, r}));
}

TEST(TravelGeometry, NearestPointOnSegment) {
  struct NearCase {
    char const* name;
    Vec3 query;
    Vec3 start;
    Vec3 vector;
    float limit;
    float distance;
    Vec3 point;
  };
  NearCase const cases[] = {
      {"inside the segment", {5, 0, 3}, {0, 0, 0}, {10, 0, 0}, -1.0f, 3.0f, {5, 0, 0}},
      {"before the start", {-4, 0, 3}, {0, 0, 0}, {10, 0, 0}, -1.0f, 5.0f, {0, 0, 0}},
      {"past the end", {14, 0, 3}, {0, 0, 0}, {10, 0, 0}, -1.0f, 5.0f, {10, 0, 0}},
      {"not nearer than the limit", {5, 0, 3}, {0, 0, 0}, {10, 0, 0}, 3.0f, -1.0f, {9, 9, 9}},
      {"nearer than the limit", {5, 0, 3}, {0, 0, 0}, {10, 0, 0}, 3.5f, 3.0f, {5, 0, 0}},
      {"a start out of reach", {5, 0, 3}, {0, 0, 3904}, {0, 0, -4000}, -1.0f, -1.0f, {9, 9, 9}},
      {"a zero segment", {3, 0, 4}, {0, 0, 0}, {0, 0, 0}, -1.0f, 5.0f, {0, 0, 0}},
  };
  for (NearCase const& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 out{9, 9, 9};
    EXPECT_FLOAT_EQ(nearestPointOnSegment(c.query, c.start, c.vector, c.limit, out), c.distance);
    EXPECT_EQ(out, c.point);
  }
}

}  // namespace
}  // namespace zalvern::game

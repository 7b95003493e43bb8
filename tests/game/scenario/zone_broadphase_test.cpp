/*
 * Checks the box index against a plain search over the same boxes, then its limits and handles,
 * and the exact edge rule of pointInQuadrilateral. A probe must be added before it can be updated;
 * updateProbe returns a cursor, and nextOverlap walks from it over the boxes the probe touches.
 * The random test does this after each change of a box or of the probe, so a box that is missed or
 * left behind shows up in that round.
 */
#include "game/scenario/zone_broadphase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace zalvern::game {
namespace {

using Corners = std::array<ZoneBroadphase::Point, 4>;

// Drains the cursor that updateProbe returned. Collecting into a set makes the comparison
// independent of the order of the reports, and it also merges repeated ids.
std::set<int32_t> overlaps(ZoneBroadphase const& phase, int cursor) {
  std::set<int32_t> ids;
  int32_t id = 0;
  uint8_t flag = 0;
  while (phase.nextOverlap(cursor, id, flag)) ids.insert(id);
  return ids;
}

struct Bounds {
  std::array<float, 3> lo;
  std::array<float, 3> hi;
};

Bounds boundsOf(Corners const& c) {
  Bounds b{};
  for (int axis = 0; axis < 3; ++axis) {
    b.lo[axis] = b.hi[axis] = static_cast<float>(c[0][axis]);
    for (auto const& p : c) {
      b.lo[axis] = std::min(b.lo[axis], static_cast<float>(p[axis]));
      b.hi[axis] = std::max(b.hi[axis], static_cast<float>(p[axis]));
    }
  }
  // The index extends a box downwards by kMargin, below its lowest corner and not above the
  // highest, so the expected bounds do the same.
  b.lo[1] -= ZoneBroadphase::kMargin;
  return b;
}

TEST(ZoneBroadphaseTest, MatchesBruteForceWhileBoxesComeAndGo) {
  // The fixed seed repeats the same sequence on a given standard library, so the round number in a
  // failure leads back to the same state.
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> coordinate(-500, 500);
  std::uniform_int_distribution<int> size(5, 120);
  std::uniform_real_distribution<float> step(-40.0f, 40.0f);

  ZoneBroadphase phase(256, 1);
  int probe = -1;
  ASSERT_TRUE(phase.addProbe(7, probe));
  std::map<int32_t, Bounds> boxes;
  int32_t nextId = 1;
  // The probe starts out covering -30.25 to 30.75, off the whole-number corners.
  std::array<float, 3> centre{0.25f, 0.25f, 0.25f};
  float const radius = 30.5f;

  for (int round = 0; round < 3000; ++round) {
    // Values 0 to 2 add a box, 3 and 4 remove one, and 5 to 9 move the probe. When the table holds
    // 256 boxes an add turns into a removal, and when it is empty a removal turns into a move.
    int const action = static_cast<int>(random() % 10);
    if (action < 3 && boxes.size() < 256) {
      int const x = coordinate(random), y = coordinate(random), z = coordinate(random);
      int const w = size(random), h = size(random), d = size(random);
      Corners const corners{{{x, y, z}, {x + w, y, z}, {x + w, y + h, z + d}, {x, y + h, z + d}}};
      ASSERT_TRUE(phase.addBox(nextId, corners, static_cast<uint8_t>(nextId & 1)));
      boxes[nextId++] = boundsOf(corners);
    } else if (action < 5 && !boxes.empty()) {
      auto it = boxes.begin();
      std::advance(it, random() % boxes.size());
      ASSERT_TRUE(phase.removeBox(it->first));
      boxes.erase(it);
    } else {
      for (float& c : centre) c = std::clamp(c + step(random), -600.0f, 600.0f);
    }
    // The probe is updated even in rounds that changed just the boxes, so a probe at rest must see
    // boxes come and go.
    std::set<int32_t> const found = overlaps(phase, phase.updateProbe(probe, centre, radius));
    std::set<int32_t> expected;
    for (auto const& [id, b] : boxes) {
      bool inside = true;
      for (int axis = 0; axis < 3; ++axis) {
        // The comparisons are strict: a box that merely touches the probe's bounds does not
        // overlap.
        inside = inside && b.lo[axis] < centre[axis] + radius && b.hi[axis] > centre[axis] - radius;
      }
      if (inside) expected.insert(id);
    }
    ASSERT_EQ(found, expected) << "round " << round;
  }
}

TEST(ZoneBroadphaseTest, CapacityAndBadHandles) {
  ZoneBroadphase phase(2, 1);
  Corners const corners{{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}};
  EXPECT_TRUE(phase.addBox(1, corners, 0));
  EXPECT_TRUE(phase.addBox(2, corners, 1));
  EXPECT_FALSE(phase.addBox(3, corners, 0));
  EXPECT_FALSE(phase.removeBox(3));
  int probe = -1;
  EXPECT_TRUE(phase.addProbe(1, probe));
  // The failed add leaves probe usable, as the updates below still go through it.
  EXPECT_FALSE(phase.addProbe(2, probe));
  // Handles out of range, above or below, give the cursor -1.
  EXPECT_EQ(phase.updateProbe(5, {0, 0, 0}, 1.0f), -1);
  EXPECT_EQ(phase.updateProbe(-1, {0, 0, 0}, 1.0f), -1);

  // Both boxes overlap; the flags come along.
  int cursor = phase.updateProbe(probe, {5.0f, 0.0f, 5.0f}, 1.0f);
  std::map<int32_t, uint8_t> flags;
  int32_t id = 0;
  uint8_t flag = 0;
  while (phase.nextOverlap(cursor, id, flag)) flags[id] = flag;
  EXPECT_EQ(flags, (std::map<int32_t, uint8_t>{{1, 0}, {2, 1}}));

  phase.removeAllBoxes();
  // Removing the boxes leaves the probe in place; it can still be updated and then removed once.
  EXPECT_TRUE(overlaps(phase, phase.updateProbe(probe, {5.0f, 0.0f, 5.0f}, 1.0f)).empty());
  EXPECT_TRUE(phase.removeProbe(probe));
  EXPECT_FALSE(phase.removeProbe(probe));
}

TEST(PointInQuadrilateralTest, HalfOpenEdgesAndCorners) {
  std::array<std::array<float, 2>, 4> const square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  struct Case { float x, z; bool inside; };
  Case const cases[] = {
      {5, 5, true},    {-1, 5, false}, {11, 5, false}, {5, -1, false}, {5, 11, false},
      // Half-open on x: the line x = 0 is outside, x = 10 inside; of the
      // corners only (10, 0) is inside (the lower z edge is closed).
      {0, 5, false},   {10, 5, true},  {0.01f, 5, true},
      {0, 0, false},   {0, 10, false}, {10, 10, false}, {10, 0, true}, {9.99f, 9.99f, true},
  };
  // The half-open rule gives a point on a shared edge to one neighbour: of two squares meeting at
  // x = 10, the left one holds the line and the right one does not.
  for (auto const& c : cases) EXPECT_EQ(pointInQuadrilateral(c.x, c.z, square), c.inside) << c.x << "," << c.z;

  // A diamond: points on either side of a slanted edge.
  std::array<std::array<float, 2>, 4> const diamond{{{0, 5}, {5, 0}, {10, 5}, {5, 10}}};
  EXPECT_TRUE(pointInQuadrilateral(5, 5, diamond));
  // The slanted edges are x + z = 5 and x + z = 15: (2, 4) adds up to 6 and is inside, while (1,
  // 1) with 2 and (9, 9) with 18 are outside.
  EXPECT_TRUE(pointInQuadrilateral(2, 4, diamond));
  EXPECT_FALSE(pointInQuadrilateral(1, 1, diamond));
  EXPECT_FALSE(pointInQuadrilateral(9, 9, diamond));
}

}  // namespace
}  // namespace zalvern::game

// The geometric tests beneath the scene collision: each function over a
// table of cases, with the degenerate inputs that the queries meet.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/characters/collision_geometry.h"
#include "tests/game/characters/collision_fixture.h"

namespace zalvern::game {
namespace {

TEST(CollisionGeometry, RayAgainstBox) {
  struct Case {
    Vec3 origin, direction;
    bool hit;
    Vec3 point;
  };
  Vec3 const lo{-1, -1, -1}, hi{1, 1, 1};
  // In the fifth case the ray reaches the plane x = -1 at parameter 4, where y is -2 + 3 * 4 = 10,
  // well above the box. In the last case x and z both give 4. A true answer can therefore mean a
  // possible hit, as the ray passing above shows, and callers need a finer test after it.
  std::vector<Case> const cases{
      {{0.5f, 0, 0}, {0, 0, 0}, true, {0.5f, 0, 0}},  // inside: the origin, whatever the direction
      {{-5, 0, 0}, {1, 0, 0}, true, {-1, 0, 0}},
      {{5, 0.5f, 0}, {-1, 0, 0}, true, {1, 0.5f, 0}},
      {{-5, 0, 0}, {-1, 0, 0}, false, {}},         // pointing away
      {{-5, -2, 0}, {1, 3, 0}, false, {}},         // leaves past the far side
      {{-5, 3, 0}, {1, 0, 0}, true, {-1, 3, 0}},   // passes above: a pre-filter may accept it
      {{-5, 0.5f, 0}, {0, 0, 1}, false, {}},       // zero component on the outside axis: parameter -1
      {{-5, 0.5f, -5}, {1, 0, 1}, true, {-1, 0.5f, -1}},  // ties keep the lower axis
  };
  for (Case const& c : cases) {
    // The point is compared just for hits; after a miss its content is not part of what these
    // cases promise.
    Vec3 point{9, 9, 9};
    EXPECT_EQ(intersectRayBox(lo, hi, c.origin, c.direction, point), c.hit) << c.origin[0] << " " << c.origin[1];
    if (c.hit) {
      EXPECT_EQ(point, c.point);
    }
  }
}

TEST(CollisionGeometry, RayAgainstSphereAndUprightCylinder) {
  float near = 0, far = 0;
  ASSERT_TRUE(intersectRaySphere({-10, 0, 0}, {1, 0, 0}, {0, 0, 0}, 2, near, far));
  EXPECT_FLOAT_EQ(near, 8);
  EXPECT_FLOAT_EQ(far, 12);
  // Starting at the centre, the ray crosses the sphere at -2 and 2. A negative near with a far
  // that is not negative is how a caller can tell that it starts inside.
  ASSERT_TRUE(intersectRaySphere({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 2, near, far));  // from inside
  EXPECT_LT(near, 0);
  EXPECT_GE(far, 0);
  EXPECT_FALSE(intersectRaySphere({-10, 3, 0}, {1, 0, 0}, {0, 0, 0}, 2, near, far));

  // Enter and leave are distances here because the direction has length 1. The vertical ray below
  // runs through the middle of the cylinder and still answers false, so a caller must handle that
  // direction by other means.
  float enter = 0, leave = 0;
  ASSERT_TRUE(rayHitsUprightCylinder({-10, 0, 0}, {1, 0, 0}, {0, -5, 0}, {0, 5, 0}, 2, enter, leave));
  EXPECT_FLOAT_EQ(enter, 8);
  EXPECT_FLOAT_EQ(leave, 12);
  EXPECT_FALSE(rayHitsUprightCylinder({0, -10, 0}, {0, 1, 0}, {0, -5, 0}, {0, 5, 0}, 2, enter, leave));  // vertical
  EXPECT_FALSE(rayHitsUprightCylinder({-10, 0, 3}, {1, 0, 0}, {0, -5, 0}, {0, 5, 0}, 2, enter, leave));  // beside
}

TEST(CollisionGeometry, ClosestPointsOfLines) {
  struct Case {
    Vec3 p, d, q, e;
    int answer;
    float t;
  };
  // Answer 1 means the closest points lie within both segments, 2 that they lie on the lines but
  // outside a segment, 0 that there is no single pair. In the second case x = 20 is twice the
  // length of the first segment, hence t = 2.
  std::vector<Case> const cases{
      {{0, 0, 0}, {10, 0, 0}, {5, -5, 1}, {0, 10, 0}, 1, 0.5f},
      {{0, 0, 0}, {10, 0, 0}, {20, -5, 1}, {0, 10, 0}, 2, 2.0f},
      {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {3, 0, 0}, 0, 0},             // parallel: no division by zero
      {{0, 0, 0}, {0, 0, 0.00005f}, {0, 5, 0}, {3, 0, 0}, 0, 0},       // degenerate direction
  };
  for (Case const& c : cases) {
    // The sevens are markers: on answer 0 the point and t must come back unwritten, so a caller
    // may not read them.
    Vec3 point{7, 7, 7};
    float t = 7, s = 7;
    EXPECT_EQ(closestPointsOfLines(c.p, c.d, c.q, c.e, point, t, s), c.answer);
    if (c.answer == 0) {
      EXPECT_EQ(point, (Vec3{7, 7, 7}));
      EXPECT_EQ(t, 7);
    } else {
      EXPECT_FLOAT_EQ(t, c.t);
    }
  }
}

TEST(CollisionGeometry, IntersectPlanes) {
  Vec3 dir{}, point{};
  // y = 0 meets x = 3 along z.
  ASSERT_TRUE(intersectPlanes({0, 1, 0}, 0, {1, 0, 0}, -3, dir, point));
  // The direction's sign depends on the order of the planes, so its size alone is checked. The
  // point's place along the line is free too, which is why z is not tested.
  EXPECT_FLOAT_EQ(std::fabs(dir[2]), 1);
  EXPECT_FLOAT_EQ(point[0], 3);
  EXPECT_FLOAT_EQ(point[1], 0);
  // z = 2 meets y = -1 along x.
  ASSERT_TRUE(intersectPlanes({0, 0, 1}, -2, {0, 1, 0}, 1, dir, point));
  EXPECT_FLOAT_EQ(point[1], -1);
  EXPECT_FLOAT_EQ(point[2], 2);
  // These are y = 0 and y = 4, which are parallel and share no line.
  EXPECT_FALSE(intersectPlanes({0, 1, 0}, 0, {0, 1, 0}, -4, dir, point));
}

TEST(CollisionGeometry, PointInPolygonUsesTheHalfOpenRule) {
  std::vector<formats::ThreeDoModel::VertexRecord> table;
  for (Vec3 const& p : std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}) {
    table.push_back(testing::vertexAt(p));
  }
  uint16_t const quad[4] = {0, 1, 2, 3};
  struct Case {
    float u, v;
    bool inside;
  };
  // A point on the edge u = 0 is out and one on u = 10 is in, so a point on the edge between two
  // quads side by side in u belongs to one of them, not to both or neither.
  std::vector<Case> const cases{{5, 5, true}, {15, 5, false}, {5, -1, false}, {0, 5, false}, {10, 5, true},
                                {0, 0, false}, {5, 10, false}};
  for (Case const& c : cases) {
    EXPECT_EQ(pointInPolygon(table, quad, 4, 0, 2, c.u, c.v), c.inside) << c.u << "," << c.v;
  }
  // Dropping axis 1 leaves x and z, so the height of 99 has no effect.
  EXPECT_TRUE(pointInPolygonDropAxis(table, quad, 4, 1, {5, 99, 5}));
  // The size of the component counts, not its sign, and a tie goes to the lowest axis. Dropping
  // the dominant axis of a face's normal keeps its flat outline from collapsing into a line.
  EXPECT_EQ(dominantAxis({0.1f, -0.9f, 0.2f}), 1);
  EXPECT_EQ(dominantAxis({0.5f, 0.5f, 0.5f}), 0);
  EXPECT_EQ(dominantAxis({0.1f, 0.2f, -0.9f}), 2);
}

TEST(CollisionGeometry, SegmentTests) {
  float t = 0;
  // A distance equal to the radius still counts as near, and t is the fraction along the segment,
  // 5 / 10.
  EXPECT_TRUE(pointNearSegment({1, 5, 0}, {0, 0, 0}, {0, 10, 0}, 1, t));
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_FALSE(pointNearSegment({1.5f, 5, 0}, {0, 0, 0}, {0, 10, 0}, 1, t));
  EXPECT_FALSE(pointNearSegment({0, 11, 0}, {0, 0, 0}, {0, 10, 0}, 1, t));  // past the end
  EXPECT_EQ(segmentParameterSide({0, -1, 0}, {0, 0, 0}, {0, 10, 0}), -1);
  EXPECT_EQ(segmentParameterSide({0, 5, 0}, {0, 0, 0}, {0, 10, 0}), 0);
  EXPECT_EQ(segmentParameterSide({0, 11, 0}, {0, 0, 0}, {0, 10, 0}), 1);
  // A segment of no length has no parameter to divide out, so it answers 0, the same as a point
  // within the ends.
  EXPECT_EQ(segmentParameterSide({0, 11, 0}, {0, 0, 0}, {0, 0, 0}), 0);

  Vec3 a{}, b{};
  // The nearest point on the axis is (0, 4, 0), so the way toward the point is +x and both ends
  // move 2 along it.
  ASSERT_TRUE(offsetSegmentToward({3, 4, 0}, {0, 0, 0}, {0, 10, 0}, 2, a, b));
  EXPECT_EQ(a, (Vec3{2, 0, 0}));
  EXPECT_EQ(b, (Vec3{2, 10, 0}));
  // A point on the axis gives no direction to move in. The call fails but still overwrites a,
  // which held (2, 0, 0).
  EXPECT_FALSE(offsetSegmentToward({0, 4, 0}, {0, 0, 0}, {0, 10, 0}, 2, a, b));
  EXPECT_EQ(a, (Vec3{0, 0, 0}));
}

TEST(CollisionGeometry, ClampBlockedAxes) {
  struct Case {
    BlockedAxisMask mask;
    int half;
    Vec3 v;
    bool ok;
    Vec3 out;
  };
  // Taking y out of (0.6, -0.8, 0) leaves 0.6 along x, which is scaled back to length 1. When
  // nothing is left the answer is false and the output is zero. Bit 0x1 blocks +x but lets -x
  // through.
  std::vector<Case> const cases{
      {kRemoveVertical, 0, {0, -1, 0}, false, {0, 0, 0}},
      {kRemoveVertical, 0, {0.6f, -0.8f, 0}, true, {1, 0, 0}},
      {0, 0, {0, -1, 0}, true, {0, -1, 0}},
      {0x1, 0, {1, 0, 0}, false, {0, 0, 0}},
      {0x1, 0, {-1, 0, 0}, true, {-1, 0, 0}},
      {0x10000, 1, {1, 0, 0}, false, {0, 0, 0}},  // the upper half, shifted down
  };
  for (Case const& c : cases) {
    Vec3 out{9, 9, 9};
    EXPECT_EQ(clampBlockedAxes(c.mask, c.half, c.v, out), c.ok);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[static_cast<std::size_t>(i)], c.out[static_cast<std::size_t>(i)], 1e-6);
  }
}

}  // namespace
}  // namespace zalvern::game

// The scene collision queries over a small synthetic decor: a floor, a wall
// and a flagged panel, each a node placed away from the origin. Every case
// runs twice: with the nodes unturned, and with each node turned and its
// vertices turned back, so that the world geometry stays the same.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/characters/scene_collision.h"
#include "tests/game/characters/collision_fixture.h"

namespace zalvern::game {
namespace {

using testing::WorldFace;
using testing::WorldNode;
using testing::rectangle;

// Node indices in the built tree, in the order decor() lists the nodes and counted from 1.
constexpr int kFloor = 1, kWall = 2, kPanel = 3;

// Y grows downwards, so the floor's normal (0, -1, 0) faces up and points above it have a negative
// y. The wall at z = 50 and the panel at z = -50 face each other. floorY moves just the floor.
std::vector<WorldNode> decor(uint32_t panelFlags, float floorY = 0.0f) {
  return {
      {{10, floorY, 0}, 0, {rectangle({-100, floorY, -100}, {100, floorY, 100}, {0, -1, 0})}},
      {{0, -50, 50}, 0, {rectangle({-100, -100, 50}, {100, 0, 50}, {0, 0, -1})}},
      {{0, -50, -50}, panelFlags, {rectangle({-100, -100, -50}, {100, 0, -50}, {0, 0, 1})}},
  };
}

// Owns one tree per decor, while the list holds plain pointers to them in search order. The
// collision object is built with the list's address before the constructor body fills it, so it
// sees trees added or replaced later, which the tests rely on when they assign list.trees.
struct Scene {
  Scene(std::vector<std::vector<WorldNode>> const& decors, math::Mat3 const& rotation) {
    for (auto const& d : decors) {
      owned.push_back(testing::placeDecor(d, rotation));
      list.trees.push_back(owned.back().get());
    }
  }
  std::vector<std::unique_ptr<SceneNodeTree>> owned;
  CollisionTreeList list;
  SceneCollision collision{&list};
};

class SceneCollisionQueries : public ::testing::TestWithParam<bool> {
 protected:
  math::Mat3 rotation() const { return GetParam() ? testing::turnedRotation() : SceneNodeTree::kIdentity; }
};

TEST_P(SceneCollisionQueries, Rays) {
  Scene s({decor(0)}, rotation());
  struct Case {
    char const* name;
    Vec3 from, to;
    int filter;
    bool hit;
    int node;
    float distance;
  };
  // The first segment crosses the wall's plane but is only 0.00009 long, so it counts as no ray.
  // The second runs within the floor's plane. The wall answers from both sides: from z = 60 the
  // hit lies 10 units along.
  std::vector<Case> const cases{
      {"a segment shorter than the tolerance", {0, -50, 49.99995f}, {0, -50, 50.00004f}, 0, false, 0, 0},
      {"a face met edge-on", {-50, 0, 0}, {50, 0, 0}, 0, false, 0, 0},
      {"the wall from the front", {0, -50, 0}, {0, -50, 100}, 0, true, kWall, 50},
      {"the wall from behind", {0, -50, 60}, {0, -50, 40}, 0, true, kWall, 10},
      {"a segment that stops short", {0, -50, 0}, {0, -50, 40}, 0, false, 0, 0},
      {"the floor from above", {5, -30, 5}, {5, 30, 5}, 0, true, kFloor, 30},
  };
  for (Case const& c : cases) {
    SceneRayHit hit;
    // A marker value, so that a miss can be seen to leave the caller's object untouched.
    hit.object = {nullptr, -1, 0};
    ASSERT_EQ(s.collision.raycast(c.from, c.to, hit, c.filter), c.hit) << c.name;
    if (!c.hit) {
      EXPECT_EQ(hit.object.tree, nullptr) << c.name;
      continue;
    }
    EXPECT_EQ(hit.object.node, c.node) << c.name;
    // The part is the tree's place in the list, counted from 1.
    EXPECT_EQ(hit.object.part, 1) << c.name;
    EXPECT_EQ(hit.object.tree, s.owned[0].get()) << c.name;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3) << c.name;
    // The distance is in world units along the ray, not a fraction of the segment: from (0, -50,
    // 0) towards z = 100, a distance of 50 gives (0, -50, 50).
    Vec3 const expected = collision_math::addScaled(
        c.from, collision_math::scaled(collision_math::sub(c.to, c.from), 1.0f / static_cast<float>(collision_math::length(collision_math::sub(c.to, c.from)))),
        c.distance);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(hit.point[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-3) << c.name;
  }
}

TEST_P(SceneCollisionQueries, NodeFlags) {
  struct Case {
    uint32_t flags;
    bool filter0, filter1;
  };
  // Rays miss the panel with either filter for 0x1, 0x40 and 0x800000, while 0x800 hides it from
  // filter 1 alone.
  std::vector<Case> const cases{
      {0x1, false, false}, {0x40, false, false}, {0x41, false, false}, {0x800, true, false}, {0x800000, false, false}};
  for (Case const& c : cases) {
    Scene s({decor(c.flags)}, rotation());
    SceneRayHit hit;
    EXPECT_EQ(s.collision.raycast({0, -50, 0}, {0, -50, -100}, hit, 0), c.filter0) << std::hex << c.flags;
    EXPECT_EQ(s.collision.raycast({0, -50, 0}, {0, -50, -100}, hit, 1), c.filter1) << std::hex << c.flags;
    SphereHit sphere;
    // Swept spheres heed just the bits in 0x41, so 0x800 and 0x800000, which can hide the panel
    // from rays, still stop a sphere.
    EXPECT_EQ(s.collision.sweepSphere({0, -50, 0}, {0, -50, -100}, 5, sphere), (c.flags & 0x41) == 0)
        << std::hex << c.flags;
  }
}

TEST_P(SceneCollisionQueries, GroundAndSpheres) {
  Scene s({decor(0)}, rotation());
  GroundHit ground;
  ASSERT_TRUE(s.collision.probeGround(5, -10, 5, ground));
  EXPECT_EQ(ground.object.node, kFloor);
  EXPECT_NEAR(ground.distance, 10, 1e-3);
  // probeGround gives the normal in the node's own frame, unlike probeFloor, so the world's up is
  // turned back by the matrix on the left of the vector before comparing.
  Vec3 const up = math::matrixTimesVectorDouble(rotation(), {0, -1, 0});  // in the node's frame
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ground.normal[static_cast<std::size_t>(i)], up[static_cast<std::size_t>(i)], 1e-5);
  // Exactly on the face (a turned node only comes within rounding of it).
  float const on = GetParam() ? -0.001f : 0.0f;
  ASSERT_TRUE(s.collision.probeGround(5, on, 5, ground));
  EXPECT_NEAR(ground.distance, -on, 1e-4);
  ground.object = {nullptr, -1, 0};
  EXPECT_FALSE(s.collision.probeGround(5, 10, 5, ground));  // below every surface
  EXPECT_EQ(ground.object.node, -1);
  EXPECT_FALSE(s.collision.probeGround(150, -10, 5, ground));  // beside the floor

  SphereHit sphere;
  ASSERT_TRUE(s.collision.sweepSphere({0, -50, 0}, {0, -50, 100}, 5, sphere));
  // The distance is how far the centre travels: the wall at 50 less the radius 5.
  EXPECT_NEAR(sphere.distance, 45, 1e-3);
  EXPECT_FALSE(s.collision.sweepSphere({0, -50, 0}, {0, -50, 0.00005f}, 5, sphere));
  // Past the wall's top edge: the sphere grazes the edge.
  ASSERT_TRUE(s.collision.sweepSphere({0, -103, 0}, {0, -103, 100}, 5, sphere));
  // The centre passes 3 above the wall's top edge at y = -100, so a radius of 5 touches it sqrt(25
  // - 9) = 4 units before the wall's plane, at 46.
  EXPECT_NEAR(sphere.distance, 50 - std::sqrt(25.0f - 9.0f), 1e-2);
}

// A ramp steeper than 45 degrees, rising 2 for each unit along x: the ground
// under a point is where the vertical through it meets the ramp, wherever the
// point stands above it, and no ground lies beside the ramp.
TEST_P(SceneCollisionQueries, GroundUnderASteepRamp) {
  // Scales the normal (-2, -1, 0) to unit length, since its own length is sqrt(5).
  float const slope = 1.0f / std::sqrt(5.0f);
  WorldFace const ramp{{{200, 0, -10}, {210, -20, -10}, {210, -20, 10}, {200, 0, 10}}, {-2 * slope, -slope, 0}};
  Scene s({{{{205, -10, 0}, 0, {ramp}}}}, rotation());
  struct Case {
    char const* name;
    Vec3 from;
    bool hit;
    float distance;
  };
  // The ramp's height is y = -2 (x - 200): at x = 205 it is -10, 20 below the start at -30, and at
  // x = 209 it is -18, 42 below -60. The last point is past the end at x = 210.
  std::vector<Case> const cases{
      {"above the ramp, higher than its top", {205, -30, 0}, true, 20},
      {"above its high end, far higher", {209, -60, 0}, true, 42},
      {"beside the ramp", {212, -60, 0}, false, 0},
  };
  for (Case const& c : cases) {
    GroundHit ground;
    ground.object = {nullptr, -1, 0};
    ASSERT_EQ(s.collision.probeGround(c.from[0], c.from[1], c.from[2], ground), c.hit) << c.name;
    if (!c.hit) continue;
    EXPECT_EQ(ground.object.node, 1) << c.name;
    EXPECT_NEAR(ground.distance, c.distance, 1e-3) << c.name;
  }
}

// A sphere of radius 2 is probed down from y = -20, so a floor at 0 is met after 18. Kind 1 is a
// hit on the face, kind 2 a hit on its edge and kind 0 no floor within reach.
TEST_P(SceneCollisionQueries, FloorProbes) {
  float const tolerance = 7.874016f;
  struct Case {
    char const* name;
    std::vector<float> floors;  // one tree per floor height, in search order
    float x;
    float distance;
    bool unambiguous;
    int kind;
    int part;
  };
  // The result turns ambiguous when a nearer floor replaces one found earlier within the
  // tolerance: 5 then 0 are 5 apart, under 7.874016, but 10 then 0 are not. Searching the nearer
  // one first leaves it unambiguous. At x = 101 the centre is 1 past the ledge, so the sphere
  // reaches down sqrt(4 - 1); at 103 it is 3 away, beyond the radius.
  std::vector<Case> const cases{
      {"one floor", {0}, 5, 18, true, 1, 1},
      {"the nearer floor searched first", {0, 5}, 5, 18, true, 1, 1},
      {"the farther floor searched first", {5, 0}, 5, 18, false, 1, 2},
      {"floors 10 apart", {10, 0}, 5, 18, true, 1, 2},
      {"beside the ledge", {0}, 101, 20 - std::sqrt(3.0f), true, 2, 1},
      {"beyond reach", {0}, 103, 0, true, 0, 0},
      {"no trees", {}, 5, 0, true, 0, 0},
  };
  for (Case const& c : cases) {
    std::vector<std::vector<WorldNode>> decors;
    for (float y : c.floors) decors.push_back(decor(0, y));
    Scene s(decors, rotation());
    FloorProbe const probe = s.collision.probeFloor(c.x, -20, 5, 2, tolerance);
    EXPECT_EQ(probe.kind, c.kind) << c.name;
    EXPECT_EQ(probe.unambiguous, c.unambiguous) << c.name;
    EXPECT_EQ(probe.object.part, c.part) << c.name;
    if (c.kind == 0) continue;
    EXPECT_EQ(probe.object.node, kFloor) << c.name;
    EXPECT_NEAR(probe.distance, c.distance, 1e-3) << c.name;
    // The normal is in world coordinates and stays the floor's own even when the sphere meets its
    // edge.
    EXPECT_NEAR(probe.normal[1], -1, 1e-5) << c.name;
  }
}

TEST_P(SceneCollisionQueries, EmptyTreesAndDamagedFaces) {
  Scene s({}, rotation());
  SceneNodeTree empty;
  // A tree without a model and a null entry must both be passed over by the queries.
  s.list.trees = {&empty, nullptr};
  GroundHit ground;
  SceneRayHit ray;
  EXPECT_FALSE(s.collision.probeGround(5, -10, 5, ground));
  EXPECT_FALSE(s.collision.raycast({5, -30, 5}, {5, 30, 5}, ray, 0));
  EXPECT_EQ(s.collision.probeFloor(5, -20, 5, 2, 7.874016f).kind, 0);

  // A floor node with a second triangle whose corner is lent (bit 15) and a
  // third whose corner lies past the node's vertices.
  auto model = testing::buildDecor(decor(0), rotation());
  formats::ThreeDoModel::Node& floor = model->nodes[kFloor];
  formats::ThreeDoModel::Triangle bad;
  bad.corners = {0, 1, 0x8001};
  bad.values = math::matrixTimesVectorDouble(rotation(), {0, -1, 0});
  // Both bad triangles go in front of the floor's own range start, so its count grows by two and
  // the later nodes' starts move by two; otherwise those nodes would read the wrong triangles. The
  // reference to the floor stays valid because the node vector is not resized.
  model->triangles.insert(model->triangles.begin() + floor.firstTriangle, bad);
  bad.corners = {0, 1, 4};
  model->triangles.insert(model->triangles.begin() + floor.firstTriangle, bad);
  floor.triangleCount += 2;
  for (std::size_t i = kFloor + 1; i < model->nodes.size(); ++i) model->nodes[i].firstTriangle += 2;
  SceneNodeTree damaged(model);
  testing::turnNodes(damaged, rotation());
  s.list.trees = {&damaged};
  ASSERT_TRUE(s.collision.probeGround(5, -10, 5, ground));
  EXPECT_NEAR(ground.distance, 10, 1e-3);
  ASSERT_TRUE(s.collision.raycast({5, -30, 5}, {5, 30, 5}, ray, 0));
  // Repeats of the same warning raise its count instead of adding entries, so two queries over the
  // damaged floor leave one entry. Neither bad face keeps the sound floor from being found.
  ASSERT_EQ(s.collision.warnings().entries().size(), 1u);
  EXPECT_EQ(s.collision.warnings().entries()[0], "Scene collision: DECOR: a face points outside its node's vertices");
  EXPECT_GE(s.collision.warnings().occurrences(s.collision.warnings().entries()[0]), 2u);
}

// The generated names must be unique and made of letters, digits or underscores, as the test
// framework requires.
INSTANTIATE_TEST_SUITE_P(Frames, SceneCollisionQueries, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? std::string("Turned") : std::string("Unturned"); });

}  // namespace
}  // namespace zalvern::game

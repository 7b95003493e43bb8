// The collision queries on nodes whose world frames differ from their local
// ones: a floor and a wall hung at offsets under a node that stands away from
// the origin and is turned a quarter about y. The same nodes are placed the
// way a decor, a character and an object are placed, and every query gives
// the room's world answers in each.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/characters/scene_collision.h"
#include "tests/game/characters/collision_fixture.h"

namespace zalvern::game {
namespace {

using collision_math::add;
using collision_math::sub;
using testing::rectangle;
using testing::WorldNode;

// A quarter turn about y (x goes to -z).
math::Mat3 const kTurn = math::quaternionToMatrix({0.70710678f, 0.0f, 0.70710678f, 0.0f});
Vec3 const kHanger{300.0f, -10.0f, -150.0f};
constexpr int kHangerNode = 1;
constexpr int kFloorNode = 2;
constexpr int kWallNode = 3;
constexpr float kFloorY = 0.0f;
constexpr float kWallZ = 60.0f;

// The room in world coordinates: a floor facing up and a wall facing the
// origin, at offsets of their own under the hanger.
std::shared_ptr<formats::ThreeDoModel const> room() {
  std::vector<WorldNode> const nodes = {
      {{15, 10, -25}, 0, {rectangle({-100, kFloorY, -100}, {100, kFloorY, 100}, {0, -1, 0})}},
      {{-20, -40, 30}, 0, {rectangle({-100, -100, kWallZ}, {100, kFloorY, kWallZ}, {0, 0, -1})}},
  };
  return testing::buildHungDecor(kHanger, kTurn, nodes);
}

struct Placement {
  char const* name;
  std::function<void(SceneNodeTree&)> place;
};

// The root's place that puts the hanger where the decor has it when the root
// itself is turned: root + hanger offset x turn = hanger.
Vec3 turnedRootPosition() { return sub(kHanger, math::vectorTimesMatrixDouble(kHanger, kTurn)); }

std::vector<Placement> placements() {
  return {
      // A scene script turns the hanger where it stands.
      {"decor", [](SceneNodeTree& tree) { tree.setRotation(kHangerNode, kTurn); }},
      // A character's root is placed, turned by its extra rotation, and its
      // subtree brought up to date.
      {"character",
       [](SceneNodeTree& tree) {
         tree.setPosition(0, turnedRootPosition());
         tree.node(0).extraRotation = kTurn;
         tree.node(0).extraRotationSet = true;
         tree.applyTransforms(0);
       }},
      // An object's root is placed and given its placement's rotation.
      {"object",
       [](SceneNodeTree& tree) {
         tree.setPosition(0, turnedRootPosition());
         tree.node(0).extraRotation = kTurn;
         tree.node(0).extraRotationSet = true;
       }},
  };
}

void expectNear(Vec3 const& actual, Vec3 const& expected, char const* what) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 2e-3) << what << " axis " << i;
}

TEST(SceneCollisionFrames, QueriesAnswerInTheWorldFramesOfTurnedOffsetNodes) {
  for (Placement const& placement : placements()) {
    SCOPED_TRACE(placement.name);
    SceneNodeTree tree(room());
    placement.place(tree);
    CollisionTreeList list;
    list.trees = {&tree};
    SceneCollision collision(&list);

    // Straight down onto the floor, from a point that only the floor's world
    // place has under it.
    GroundHit ground;
    ASSERT_TRUE(collision.probeGround(40, -20, 30, ground));
    EXPECT_EQ(ground.object.node, kFloorNode);
    EXPECT_NEAR(ground.distance, 20, 1e-3);
    FloorProbe const floor = collision.probeFloor(40, -20, 30, 5, 7.874016f);
    EXPECT_EQ(floor.object.node, kFloorNode);
    EXPECT_EQ(floor.kind, 1);
    EXPECT_NEAR(floor.distance, 15, 1e-3);
    expectNear(floor.normal, {0, -1, 0}, "floor normal");
    expectNear(floor.point, {40, kFloorY, 30}, "floor point");

    // A ray into the wall: the world point, and the face's normal turned
    // into the world by the wall's frame.
    SceneRayHit ray;
    ASSERT_TRUE(collision.raycast({10, -50, 0}, {10, -50, 100}, ray, 0));
    EXPECT_EQ(ray.object.node, kWallNode);
    expectNear(ray.point, {10, -50, kWallZ}, "ray point");
    EXPECT_NEAR(ray.distance, kWallZ, 1e-3);
    ResolvedObject const wall = collision.resolveObject(ray.object);
    ASSERT_NE(wall.model, nullptr);
    Vec3 const faceNormal = wall.model->quads[wall.modelNode->firstQuad + (ray.faceIndex & 0x7FFFFFFF)].normal();
    expectNear(math::vectorTimesMatrixDouble(faceNormal, wall.treeNode->worldRotation), {0, 0, -1}, "ray normal");

    // A sphere swept at the wall stops where its front meets it.
    SphereHit sphere;
    ASSERT_TRUE(collision.sweepSphere({-30, -50, 0}, {-30, -50, 100}, 10, sphere));
    EXPECT_NEAR(sphere.distance, kWallZ - 10, 1e-3);

    // A character walking into the wall stops one unit short of it.
    auto const hero = testing::sphereModel({{0, -10, 0, 10}, {0, -30, 0, 10}});
    CollisionMover mover;
    mover.model = hero.get();
    mover.boundRadius = 40;
    mover.position = {0, kFloorY, 20};
    Vec3 blocked{};
    ASSERT_TRUE(collision.moveAndSlide(mover, {0, 0, 50}, blocked, 1, kUprightCylinder, MoverParams{}, nullptr));
    expectNear(mover.position, {0, kFloorY, kWallZ - 11}, "stopped");
    EXPECT_LT(blocked[2], 0.0f);
    EXPECT_EQ(collision.lastHit.node, kWallNode);

    // Past the floor's world edge nothing is below, wherever its vertices
    // would be without the frames.
    EXPECT_FALSE(collision.probeGround(150, -20, 0, ground));
  }
}

}  // namespace
}  // namespace zalvern::game

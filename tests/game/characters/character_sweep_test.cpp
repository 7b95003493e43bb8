// A character's collision shape moved through a synthetic decor: stopping
// short of a wall, sliding along it, pushing out of it, the mode rules and
// the upright cylinder on slopes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/characters/scene_collision.h"
#include "tests/game/characters/collision_fixture.h"

namespace zalvern::game {
namespace {

using testing::WorldFace;
using testing::WorldNode;
using testing::rectangle;

// A foot sphere and a body sphere above it.
std::shared_ptr<formats::ThreeDoModel> const kHero = testing::sphereModel({{0, -10, 0, 10}, {0, -30, 0, 10}});

struct Sweep {
  explicit Sweep(std::vector<WorldNode> const& nodes, math::Mat3 const& rotation = SceneNodeTree::kIdentity)
      : tree(testing::placeDecor(nodes, rotation)) {
    list.trees = {tree.get()};
  }
  bool move(Vec3 const& from, Vec3 const& motion, MoveMode mode, ShapeKind shape = kTouchSpheres) {
    mover.model = kHero.get();
    mover.boundRadius = 40;
    mover.position = from;
    moves.clear();
    return collision.moveAndSlide(mover, motion, blocked, mode, shape, params,
                                  [this](Vec3 const& step) { moves.push_back(step); });
  }
  std::unique_ptr<SceneNodeTree> tree;
  CollisionTreeList list;
  SceneCollision collision{&list};
  CollisionMover mover;
  MoverParams params;
  Vec3 blocked{};
  std::vector<Vec3> moves;
};

// A wall at z = 50 facing the character.
std::vector<WorldNode> wall() { return {{{0, -50, 50}, 0, {rectangle({-100, -100, 50}, {100, 0, 50}, {0, 0, -1})}}}; }

void expectNear(Vec3 const& actual, Vec3 const& expected, char const* what) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 2e-3) << what << " axis " << i;
}

TEST(CharacterSweep, StopsOneUnitShortOfAWall) {
  for (bool turned : {false, true}) {
    Sweep s(wall(), turned ? testing::turnedRotation() : SceneNodeTree::kIdentity);
    // The body sphere's front is 5 from the wall; the foot sphere is skipped.
    ASSERT_TRUE(s.move({0, 0, 35}, {0, 0, 10}, 0));
    expectNear(s.mover.position, {0, 0, 39}, "position");
    expectNear(s.blocked, {0, 0, -6}, "blocked");
    ASSERT_EQ(s.moves.size(), 1u);
    expectNear(s.moves[0], {0, 0, 4}, "step");
    EXPECT_EQ(s.collision.lastHit.node, 1);
  }
}

TEST(CharacterSweep, SlidesAlongAWallMetAt45Degrees) {
  Sweep s(wall());
  float const d = std::sqrt(0.5f);
  float const z = 50 - 10 - 5 * d;
  ASSERT_TRUE(s.move({0, 0, z}, {10 * d, 0, 10 * d}, 0));
  float const slide = 6 * d - 4;  // the wall-parallel part of the leftover, less the advance
  expectNear(s.mover.position, {4 * d + slide, 0, z + 4 * d}, "position");
  expectNear(s.blocked, {0, 0, -6 * d}, "blocked");
  ASSERT_EQ(s.moves.size(), 2u);

  // Mode 6 makes a single pass.
  ASSERT_TRUE(s.move({0, 0, z}, {10 * d, 0, 10 * d}, 6));
  expectNear(s.mover.position, {4 * d, 0, z + 4 * d}, "single pass");
}

TEST(CharacterSweep, PushesOutOfACloseContact) {
  Sweep s(wall());
  ASSERT_TRUE(s.move({0, 0, 39.5f}, {0, 0, 10}, 0));
  expectNear(s.mover.position, {0, 0, 39}, "position");
  expectNear(s.blocked, {0, 0, -10}, "blocked");
}

TEST(CharacterSweep, ModeRules) {
  Sweep s(wall());
  // Too short a motion, or an unknown mode, moves nothing.
  EXPECT_FALSE(s.move({0, 0, 0}, {0, 0, 0.00005f}, 0));
  EXPECT_TRUE(s.moves.empty());
  expectNear(s.blocked, {0, 0, 0}, "blocked");
  EXPECT_FALSE(s.move({0, 0, 0}, {0, 0, 10}, 7));
  EXPECT_TRUE(s.moves.empty());
  // Mode 4 makes a fall horizontal.
  EXPECT_FALSE(s.move({0, 0, 0}, {0, 10, 0}, 4));
  EXPECT_TRUE(s.moves.empty());
  ASSERT_TRUE(s.move({0, 0, 35}, {0, 5, 10}, 4));
  expectNear(s.mover.position, {0, 0, 39}, "mode 4");
  // A free motion moves all of it.
  EXPECT_FALSE(s.move({0, 0, 0}, {3, 0, 4}, 1));
  expectNear(s.mover.position, {3, 0, 4}, "free");
}

TEST(CharacterSweep, SolidGroundNeverStopsACharacter) {
  auto nodes = wall();
  nodes[0].flags = SceneCollision::kFlagSolidGround;
  Sweep s(nodes);
  EXPECT_FALSE(s.move({0, 0, 35}, {0, 0, 10}, 0));
  expectNear(s.mover.position, {0, 0, 45}, "through");
  SceneRayHit hit;
  EXPECT_TRUE(s.collision.raycast({0, -50, 0}, {0, -50, 100}, hit, 0));
}

TEST(CharacterSweep, CylinderStopsAtAWall) {
  Sweep s(wall());
  ASSERT_TRUE(s.move({0, 0, 35}, {0, 0, 10}, 1, kUprightCylinder));
  expectNear(s.mover.position, {0, 0, 39}, "position");
  expectNear(s.blocked, {0, 0, -6}, "blocked");
}

// A ramp rising toward +z from z = 20 at the given angle.
std::vector<WorldNode> ramp(float degrees) {
  float const a = degrees * static_cast<float>(M_PI) / 180.0f;
  float const run = 200;
  WorldNode node;
  node.position = {0, 0, 20};
  WorldFace f;
  f.corners = {{-100, 0, 20}, {-100, -run * std::tan(a), 20 + run}, {100, -run * std::tan(a), 20 + run}, {100, 0, 20}};
  f.normal = {0, -std::cos(a), -std::sin(a)};
  node.faces = {f};
  return {node};
}

TEST(CharacterSweep, ASteepSlopeIsAWallAndAGentleOneIsClimbed) {
  {
    Sweep s(ramp(45));
    ASSERT_TRUE(s.move({0, 0, 10}, {0, 0, 20}, 1, kUprightCylinder));
    // The cylinder's bottom (a step above the feet) meets the ramp 11.81 ahead.
    EXPECT_NEAR(s.mover.position[1], 0, 1e-3);
    EXPECT_NEAR(s.mover.position[2], 10 + s.params.stepHeight - 1, 2e-3);
    EXPECT_NEAR(s.blocked[1], 0, 1e-5);
    EXPECT_LT(s.blocked[2], 0);
  }
  {
    // Met 2 units ahead, the rest of the motion slides up the ramp.
    Sweep s(ramp(20));
    float const z = 20 + s.params.stepHeight / std::tan(20 * static_cast<float>(M_PI) / 180) - 10 - 2;
    ASSERT_TRUE(s.move({0, 0, z}, {0, 0, 20}, 1, kUprightCylinder));
    EXPECT_LT(s.mover.position[1], -3);
    EXPECT_GT(s.mover.position[2], z + 10);
    EXPECT_EQ(s.moves.size(), 2u);
  }
}

TEST(CharacterSweep, PushingOutAlongANormalTheModeRemovesEnds) {
  // Mode 0 blocks no side but removes y at the cylinder's ends: the top
  // meeting a ceiling half a unit away leaves no normal to push along.
  Sweep s({{{0, -40.5f, 0}, 0, {rectangle({-100, -40.5f, -100}, {100, -40.5f, 100}, {0, 1, 0})}}});
  float const d = std::sqrt(0.5f);
  EXPECT_TRUE(s.move({0, 0, 0}, {0, -10 * d, 10 * d}, 0, kUprightCylinder));
  expectNear(s.mover.position, {0, 0, 0}, "stays");
}

TEST(CharacterSweep, SpheresAtOneHeightIgnoreTheCylinder) {
  auto const flat = testing::sphereModel({{-5, -20, 0, 5}, {5, -20, 0, 5}});
  Sweep s(wall());
  s.mover.model = flat.get();
  s.mover.boundRadius = 40;
  s.mover.position = {0, 0, 40};
  ASSERT_TRUE(s.collision.moveAndSlide(s.mover, {0, 0, 10}, s.blocked, 1, kUprightCylinder, s.params, {}));
  expectNear(s.mover.position, {0, 0, 44}, "spheres with full offsets");
}

}  // namespace
}  // namespace zalvern::game

// A character's collision shape moved through a synthetic decor: stopping
// short of a wall, sliding along it, pushing out of it, the mode rules and
// the upright cylinder on slopes and against edges that meet its rims.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "game/characters/scene_collision.h"
#include "tests/game/characters/collision_fixture.h"

namespace zalvern::game {
namespace {

using testing::WorldFace;
using testing::WorldNode;
using testing::rectangle;
using collision_math::add;
using collision_math::scaled;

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

// Edges that meet only the cylinder's top or bottom rim. The decor lies beside
// or above the path, so that no face is met inside: only its edge can stop
// the character. Each row is moved away from the origin and turned as well.
struct RimCase {
  char const* name;
  std::vector<WorldFace> faces;  // around a character starting at the origin
  Vec3 motion;
  float contact;  // along the motion; FLT_MAX when the edge is missed
};

float const kRoot91 = std::sqrt(91.0f);  // half the chord at 3 from the axis
float const kRoot75 = std::sqrt(75.0f);  // half the chord at 5 from the axis
float const kHalf = std::sqrt(0.5f);

std::vector<RimCase> rimCases() {
  float const bottom = -MoverParams{}.stepHeight;  // the foot sphere's step is left out
  // An edge rising along the motion at 45 degrees, 3 to the side of the axis.
  WorldFace lowCeiling{{{3, -60, 30}, {3, -20, 70}, {100, -20, 70}, {100, -60, 30}}, {0, kHalf, -kHalf}};
  WorldFace raisedCeiling{{{3, -90, 30}, {3, -50, 70}, {100, -50, 70}, {100, -90, 30}}, {0, kHalf, -kHalf}};
  WorldFace steepRamp{{{3, 0, 20}, {3, -40, 60}, {100, -40, 60}, {100, 0, 20}}, {0, -kHalf, -kHalf}};
  WorldFace lowRamp{{{3, 0, 20}, {3, -10, 30}, {100, -10, 30}, {100, 0, 20}}, {0, -kHalf, -kHalf}};
  // A plate across the path whose lower (upper) edge slopes at 45 degrees
  // and crosses the top (bottom) at 5 (11) to the side of the axis.
  auto overhead = [](float shift) {
    return WorldFace{{{-60 + shift, -105, 50}, {12 + shift, -33, 50}, {12 + shift, -105, 50}}, {0, 0, -1}};
  };
  auto underfoot = [bottom](float shift) {
    float const y = bottom + 5 + shift;  // the edge's height at x = 0
    return WorldFace{{{-12 + shift, y + 12 - shift, 50}, {60 + shift, y - 60 - shift, 50}, {60 + shift, y + 12 - shift, 50}},
                     {0, 0, -1}};
  };
  // A plate across the path hanging down to (standing up from) a level edge,
  // met by the leading rim of a cylinder moving up (down).
  WorldFace lintel = rectangle({-100, -200, 50}, {100, -74, 50}, {0, 0, -1});
  WorldFace sill = rectangle({-100, 22, 50}, {100, 200, 50}, {0, 0, -1});
  Vec3 const ahead{0, 0, 80};
  Vec3 const rising{0, -48, 64};
  Vec3 const falling{0, 48, 64};
  return {
      {"the top rim meets an edge sloping along the motion", {lowCeiling}, ahead, 50 - kRoot91},
      {"the bottom rim meets an edge sloping along the motion", {steepRamp}, ahead, 20 - bottom - kRoot91},
      {"the top rim meets an edge sloping across the motion", {overhead(0)}, ahead, 50 - kRoot75},
      {"the bottom rim meets an edge sloping across the motion", {underfoot(0)}, ahead, 50 - kRoot75},
      {"the leading top rim meets a level edge", {lintel}, rising, (50 - 10 * (-74 + 77.5f) / 7.5f) / 0.8f},
      {"the leading bottom rim meets a level edge", {sill},
       falling, (50 - 10 * (bottom + 37.5f - 22) / 7.5f) / 0.8f},
      {"an edge sloping along the motion passes over the top", {raisedCeiling}, ahead, FLT_MAX},
      {"an edge sloping along the motion stays under the bottom", {lowRamp}, ahead, FLT_MAX},
      {"an edge sloping across the motion passes beside the top", {overhead(6)}, ahead, FLT_MAX},
      {"an edge sloping across the motion passes beside the bottom", {underfoot(6)}, ahead, FLT_MAX},
  };
}

TEST(CharacterSweep, CylinderRimsMeetEdges) {
  Vec3 const away{310, -120, -205};
  for (RimCase const& c : rimCases()) {
    for (auto const& [origin, rotation] : {std::pair{Vec3{0, 0, 0}, SceneNodeTree::kIdentity},
                                           std::pair{away, SceneNodeTree::kIdentity},
                                           std::pair{away, testing::turnedRotation()}}) {
      SCOPED_TRACE(::testing::Message() << c.name << " from " << origin[0] << ", " << origin[1] << ", " << origin[2]
                                      << (rotation == SceneNodeTree::kIdentity ? "" : ", turned"));
      WorldNode node{add(origin, {0, -40, 50}), 0, c.faces};
      for (WorldFace& f : node.faces) {
        for (Vec3& corner : f.corners) corner = add(corner, origin);
      }
      Sweep s({node}, rotation);
      bool const hit = s.move(origin, c.motion, 1, kUprightCylinder);
      ASSERT_FALSE(s.moves.empty());
      double const length = collision_math::length(c.motion);
      Vec3 const dir = scaled(c.motion, static_cast<float>(1.0 / length));
      if (c.contact == FLT_MAX) {
        EXPECT_FALSE(hit);
        expectNear(s.moves[0], c.motion, "free");
      } else {
        EXPECT_TRUE(hit);
        expectNear(s.moves[0], scaled(dir, c.contact - 1), "stopped a unit short");
      }
    }
  }
}

}  // namespace
}  // namespace zalvern::game

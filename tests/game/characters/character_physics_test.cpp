// Character physics over a synthetic floor: the fall-speed cap, walking down
// small drops, the fall states and landings, water, conveyors, ledges, a
// floor found in no scene slot, and a placed swimmer's spheres turned by its
// heading and its root's own rotation.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_move_groups.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "tests/game/characters/camera_request_checks.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/game/characters/collision_fixture.h"
#include "tests/game/characters/control_fixture.h"

namespace zalvern::game {
namespace {

using testing::WorldNode;
using testing::rectangle;

struct PhysicsRecordingHost : CharacterHost {
  void SetCameraMode(CameraRequest& request) override {
    cameraModes.push_back(request.mode);
    cameraSpeeds.push_back(request.travelTime);
    requests.push_back(request);
  }
  void AddZoneToScene(int kind) override { zones.push_back(kind); }
  int GetCameraMode() override { return cameraMode; }
  int getCameraState() override { return cameraState; }
  void ApplyInputBindings(int32_t mode) override { inputBindingMode = mode; }
  std::vector<int> cameraModes;
  std::vector<float> cameraSpeeds;
  std::vector<CameraRequest> requests;
  std::vector<int> zones;
  int cameraMode = 0;
  int cameraState = 0;
};

// A foot sphere and a body sphere above it; the feet are at the position.
std::shared_ptr<formats::ThreeDoModel> heroModel() {
  auto model = testing::sphereModel({{0, -10, 0, 10}, {0, -30, 0, 10}});
  formats::ThreeDoModel::Node root;
  root.values[0] = std::bit_cast<uint32_t>(40.0f);
  model->nodes.push_back(root);
  model->topNode = 0;
  return model;
}

struct Physics {
  explicit Physics(std::vector<WorldNode> const& nodes) : decor(testing::placeDecor(nodes, SceneNodeTree::kIdentity)) {
    trees.trees = {decor.get()};
    updater.globals.dt = 1.0f;
    updater.globals.host = &host;
    updater.persos = &persos;
    hero = persos.perso(0);
    // The hero is the player controller's character (as after a shooting
    // sequence's set-up).
    updater.player.player = hero;
    hero->state = Perso::kPlaced;
    persos.activate(0);
    hero->model = heroModel();
    hero->controlMode = Perso::kModeControlFile;
    hero->boundsMinY = -40;
    hero->boundsMaxY = 0;
  }
  void placeAt(Vec3 const& p) {
    hero->position = p;
    hero->lastValidPosition = p;
  }
  std::unique_ptr<SceneNodeTree> decor;
  CollisionTreeList trees;
  PhysicsRecordingHost host;
  CharacterUpdater updater;
  PersoSystem persos;
  SceneGraph graph;
  CharacterPhysics physics{&updater, &graph, &trees};
  Perso* hero = nullptr;
};

std::vector<WorldNode> floorAt(float y, uint32_t flags = 0, uint32_t surface = 0) {
  return {{{0, y, 0}, flags, {rectangle({-100, y, -100}, {100, y, 100}, {0, -1, 0})}, surface}};
}

TEST(CharacterPhysics, StandsOnTheFloorWithTheFallSpeedCapped) {
  Physics p(floorAt(0));
  p.placeAt({0, 0, 0});
  p.hero->velocity = {0, 1000, 0};
  p.physics.applyCharacterPhysics(*p.hero);
  EXPECT_FLOAT_EQ(p.hero->velocity[1], 787.40155f);
  EXPECT_NEAR(p.hero->position[1], 0, 1e-3);
  EXPECT_EQ(p.hero->fallState, 0);
  EXPECT_EQ(p.hero->lastValidPosition, p.hero->position);
}

TEST(CharacterPhysics, SmallDropsAreWalkedDownAndLargerOnesStartFalls) {
  struct Case {
    float height;  // of the feet above the floor
    int fallState;
    bool snapped;
    std::vector<int> cameras;
  };
  std::vector<Case> const cases{
      {5, 0, true, {}},
      {7.87f, 0, true, {}},
      {7.9f, 2, false, {}},
      {50, 2, false, {}},
      {60, 1, false, {18}},
      {118.2f, 3, false, {18}},
      {197, 4, false, {18}},
  };
  for (Case const& c : cases) {
    Physics p(floorAt(0));
    p.hero->gravity = 0;
    p.placeAt({0, -c.height, 0});
    p.physics.applyCharacterPhysics(*p.hero);
    EXPECT_EQ(p.hero->fallState, c.fallState) << c.height;
    EXPECT_NEAR(p.hero->position[1], c.snapped ? 0.0f : -c.height, 1e-3) << c.height;
    EXPECT_EQ(p.host.cameraModes, c.cameras) << c.height;
  }
}

TEST(CharacterPhysics, ASmallDropIsWalkedDownOnlyWhileThePlayerControllerHasACharacterThatDoesNotJump) {
  enum class Steered { kHero, kOther, kNone };
  struct Case {
    Steered steered;
    bool jumping;
    int fallState;
    bool snapped;
  };
  for (Case const& c : {Case{Steered::kHero, false, 0, true}, Case{Steered::kOther, false, 0, true},
                        Case{Steered::kNone, false, 2, false}, Case{Steered::kHero, true, 2, false}}) {
    Physics p(floorAt(0));
    p.updater.player.player = c.steered == Steered::kHero    ? p.hero
                              : c.steered == Steered::kOther ? p.persos.perso(1)
                                                             : nullptr;
    if (c.jumping) p.updater.player.flags |= PlayerController::kJumping;
    p.hero->gravity = 0;
    p.placeAt({0, -5, 0});
    p.physics.applyCharacterPhysics(*p.hero);
    int const steered = static_cast<int>(c.steered);
    EXPECT_EQ(p.hero->fallState, c.fallState) << steered << " " << c.jumping;
    EXPECT_NEAR(p.hero->position[1], c.snapped ? 0.0f : -5.0f, 1e-3) << steered << " " << c.jumping;
  }
}

TEST(CharacterPhysics, LandingsByFallHeight) {
  struct Case {
    float fallHeight;
    std::vector<int> zones;
    std::vector<int> cameras;
  };
  std::vector<Case> const cases{
      {CharacterPhysics::kVeryLongFall, {11}, {19}},
      {CharacterPhysics::kLongFall, {10}, {16}},
      {100, {}, {16}},
  };
  for (Case const& c : cases) {
    Physics p(floorAt(0));
    p.host.cameraMode = 18;
    p.hero->gravity = 0;
    p.placeAt({0, 0, 0});
    p.hero->fallState = 3;
    p.hero->fallHeight = c.fallHeight;
    p.hero->fallDrop = c.fallHeight;
    p.physics.applyCharacterPhysics(*p.hero);
    EXPECT_EQ(p.hero->fallState, 0) << c.fallHeight;
    EXPECT_EQ(p.hero->fallHeight, 0) << c.fallHeight;
    EXPECT_EQ(p.host.zones, c.zones) << c.fallHeight;
    EXPECT_EQ(p.host.cameraModes, c.cameras) << c.fallHeight;
  }
}

// The camera of a fall and of a landing asks the camera first: the fall's
// only while the camera is at rest, the landings' only from the fall camera.
TEST(CharacterPhysics, FallAndLandingCamerasAskTheCameraFirst) {
  struct Case {
    float height;      // of the feet above the floor; 0: landing
    float fallHeight;  // of the landing
    int cameraMode, cameraState;
    std::vector<int> cameras;
    std::vector<float> speeds;
  };
  std::vector<Case> const cases{
      {60, 0, 0, 0, {18}, {30.0f}},
      {60, 0, 0, 1, {}, {}},
      {0, CharacterPhysics::kVeryLongFall, 18, 0, {19}, {60.0f}},
      {0, CharacterPhysics::kVeryLongFall, 0, 0, {}, {}},
      {0, CharacterPhysics::kLongFall, 18, 0, {16}, {30.0f}},
  };
  for (Case const& c : cases) {
    Physics p(floorAt(0));
    p.host.cameraMode = c.cameraMode;
    p.host.cameraState = c.cameraState;
    p.hero->gravity = 0;
    p.placeAt({0, -c.height, 0});
    if (c.height == 0) {
      p.hero->fallState = 3;
      p.hero->fallHeight = c.fallHeight;
      p.hero->fallDrop = c.fallHeight;
    }
    p.physics.applyCharacterPhysics(*p.hero);
    EXPECT_EQ(p.host.cameraModes, c.cameras) << c.height << " " << c.fallHeight << " " << c.cameraMode;
    EXPECT_EQ(p.host.cameraSpeeds, c.speeds) << c.height << " " << c.fallHeight << " " << c.cameraMode;
  }
}

// A low landing ends the fall group with the landing group; a character whose
// control has left the fall group keeps its move.
TEST(CharacterPhysics, ALowLandingEndsOnlyTheFallGroup) {
  struct Case {
    int startIndex;  // group index the control is at when it lands
    uint8_t fallState;
    int group;  // group index after the landing
  };
  // Group ids: index 0 the fall (2), 1 another group, 2 the landing (100).
  Case const cases[] = {{0, 2, 2}, {0, 1, 2}, {1, 1, 1}, {1, 4, 1}};
  for (Case const& c : cases) {
    Physics p(floorAt(0));
    auto file = entryGroups(3);
    file->groups[0].id = 2;
    file->groups[1].id = 7;
    file->groups[2].id = 100;
    CharacterControl& control = giveControl(*p.hero, file);
    control.current = {c.startIndex, 0};
    p.hero->gravity = 0;
    p.placeAt({0, 0, 0});
    p.hero->fallState = c.fallState;
    p.hero->fallHeight = 40;
    p.hero->fallDrop = 40;
    p.physics.applyCharacterPhysics(*p.hero);
    EXPECT_EQ(control.current.group, c.group) << c.startIndex << " " << int(c.fallState);
    EXPECT_EQ(p.hero->fallState, 0);
  }
}

TEST(CharacterPhysics, AFallEndsOnTheFloor) {
  Physics p(floorAt(0));
  p.hero->gravity = PersoSystem::kCharacterGravity;
  p.placeAt({0, -150, 0});
  for (int step = 0; step < 200 && (step == 0 || p.hero->fallState != 0); ++step) {
    p.physics.applyCharacterPhysics(*p.hero);
  }
  EXPECT_EQ(p.hero->fallState, 0);
  EXPECT_NEAR(p.hero->position[1], 0, 1e-3);
  EXPECT_EQ(p.host.zones, (std::vector<int>{10}));  // a long fall
}

TEST(CharacterPhysics, WaterConveyorsAndLedges) {
  {
    Physics p(floorAt(0, SceneCollision::kFlagWater));
    p.hero->gravity = 0;
    p.placeAt({0, 0, 0});
    p.physics.applyCharacterPhysics(*p.hero);
    EXPECT_EQ(p.hero->controlMode, 11);
    EXPECT_EQ(p.host.inputBindingMode, 1);
    ASSERT_EQ(p.host.cameraModes, (std::vector<int>{21}));
    // Again after the fall's camera, which freezes the camera it leaves.
    p.placeAt({0, 0, 0});
    p.hero->controlMode = Perso::kModeControlFile;
    requestCharacterCamera(p.persos, p.host, p.updater, *p.hero, 18, false);
    p.physics.applyCharacterPhysics(*p.hero);
    ASSERT_EQ(p.host.cameraModes, (std::vector<int>{21, 18, 21}));
    // The swimming camera glides in over 50 ticks on the swimmer, whatever
    // the characters asked for before.
    expectSmoothRequestOn(p.host.requests[0], 0, 50.0f, "the first request");
    expectSmoothRequestOn(p.host.requests[2], 0, 50.0f, "after the fall's camera");
  }
  for (auto const& [surface, velocity] : std::vector<std::pair<uint32_t, Vec3>>{
           {0x10, {2, 0, 0}}, {0x20, {-2, 0, 0}}, {0x40, {0, 0, 2}}, {0x80, {0, 0, -2}}, {0, {0, 0, 0}}}) {
    Physics p(floorAt(0, 0, surface));
    p.hero->gravity = 0;
    p.placeAt({0, 0, 0});
    p.physics.applyCharacterPhysics(*p.hero);
    EXPECT_EQ(p.hero->velocity, velocity) << surface;
  }
  {
    // Beside the floor's edge the spheres rest on the edge.
    Physics p(floorAt(0));
    p.hero->gravity = 0;
    p.placeAt({105, -2, 0});
    FloorProbe floor;
    ASSERT_EQ(p.physics.findFloor(*p.hero, floor), 1);
    EXPECT_EQ(floor.kind, 2);
    float const rest = 10 - std::sqrt(75.0f) + 2;  // the largest sphere resting on the edge, below the feet
    EXPECT_NEAR(p.hero->floorHeight, rest, 1e-3);
  }
}

// A character that moves on an edge with a drop below it comes to rest on the
// edge and slides on with an eighth of the step's motion a tick.
TEST(CharacterPhysics, AStepOnAnEdgeAboveADropSlidesOn) {
  std::vector<WorldNode> nodes{
      {{60, 0, 20}, 0, {rectangle({-100, 0, -100}, {100, 0, 100}, {0, -1, 0})}, 0},
      {{0, 100, 0}, 0, {rectangle({-300, 100, -300}, {300, 100, 300}, {0, -1, 0})}, 0},
  };
  // The height of the feet resting on the edge, so far beyond it.
  auto restingY = [](float beyondEdge) { return 10.0f - std::sqrt(100.0f - beyondEdge * beyondEdge); };
  Physics p(nodes);
  p.hero->gravity = 0;
  p.placeAt({105, restingY(5), -3});
  p.hero->floorHeight = 0;
  // The step's move (root motion) carries the feet 4 units along the edge
  // and 1 back toward the floor.
  p.hero->position = {104, restingY(5), 1};
  p.physics.applyCharacterPhysics(*p.hero);
  ASSERT_EQ(p.hero->fallState, 0);
  EXPECT_NEAR(p.hero->position[0], 104, 1e-3);
  EXPECT_NEAR(p.hero->position[1], restingY(4), 1e-3);
  EXPECT_NEAR(p.hero->velocity[0], -1 * 0.125f, 1e-4);
  EXPECT_NEAR(p.hero->velocity[2], 4 * 0.125f, 1e-4);

  // The next tick carries it on by that velocity.
  p.physics.applyCharacterPhysics(*p.hero);
  EXPECT_NEAR(p.hero->position[0], 103.875f, 1e-3);
  EXPECT_NEAR(p.hero->position[2], 1.5f, 1e-3);
}

TEST(CharacterPhysics, AFloorInNoSceneSlotIsReportedOnceWithACount) {
  Physics p(floorAt(0));
  SceneNodeTree& own = p.graph.entry(0).tree;
  p.hero->sceneEntry = 0;
  p.hero->rootNode = own.addNode("Hanche", -1);
  p.hero->gravity = 0;
  p.placeAt({0, -3, 0});
  for (int step = 0; step < 5; ++step) p.physics.applyCharacterPhysics(*p.hero);
  ASSERT_EQ(p.physics.errors.entries().size(), 1u);
  EXPECT_EQ(p.physics.errors.entries()[0], CharacterPhysics::kNoScene);
  EXPECT_EQ(p.physics.errors.occurrences(CharacterPhysics::kNoScene), 5u);
  EXPECT_NEAR(p.hero->position[1], -3, 1e-4);  // kept at its last valid position
}

TEST(CharacterPhysics, SwimmingWithoutAHeadIsReported) {
  Physics p(floorAt(0));
  p.hero->controlMode = 13;
  p.physics.applyCharacterPhysics(*p.hero);
  p.physics.applyCharacterPhysics(*p.hero);
  EXPECT_EQ(p.physics.errors.occurrences(CharacterPhysics::kNoHead), 2u);
  EXPECT_EQ(p.physics.errors.entries().size(), 1u);
}

}  // namespace
}  // namespace zalvern::game

namespace zalvern::game {
namespace {

TEST(CharacterPhysics, MovingTowardATarget) {
  struct Case {
    char const* name;
    Vec3 target;
    int mode;
    int result;
    float z;  // where the character ends
    bool scaling;
  };
  std::vector<Case> const cases{
      {"a low target steps to the reach distance", {0, -40, -30}, 1, 2, -30 + 23.622047f, false},
      {"a far target is a trial walk with scaled root motion", {0, -40, -60}, 0, 1, 0, true},
      {"a target behind is out of reach", {0, -40, 30}, 1, 0, 0, false},
      {"a target too far is out of reach", {0, -40, -100}, 0, 0, 0, false},
  };
  for (Case const& c : cases) {
    Physics p(floorAt(0));
    SceneNodeTree& tree = p.graph.entry(0).tree;
    p.hero->sceneEntry = 0;
    p.hero->rootNode = tree.addNode("Hanche", -1);
    p.hero->bodyPartNodes[3] = tree.addNode("Epauleg", p.hero->rootNode);
    tree.node(p.hero->rootNode).position = {0, -40, 0};
    // A forward axis a rounding longer than 1: the cosine must not leave acos's domain.
    p.hero->rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1.0000002f};
    p.placeAt({0, 0, 0});
    EXPECT_EQ(p.physics.moveTowardTarget(*p.hero, c.target, c.mode), c.result) << c.name;
    EXPECT_NEAR(p.hero->position[2], c.z, 1e-3) << c.name;
    EXPECT_EQ(p.updater.rootMotionScaling, c.scaling) << c.name;
    if (c.result != 0) {
      EXPECT_NEAR(p.hero->aimAngles[0], 0, 1e-3) << c.name;
    }
  }
}

}  // namespace
}  // namespace zalvern::game

namespace zalvern::game {
namespace {

// A solid-ground floor at y = 0 and, from z = -20 on, a ledge whose top lies
// `height` above it.
std::vector<WorldNode> ledgeAhead(float height) {
  return {
      {{0, 0, 0}, SceneCollision::kFlagSolidGround, {rectangle({-100, 0, -100}, {100, 0, 100}, {0, -1, 0})}},
      {{0, -height, -60}, 0, {rectangle({-100, -height, -100}, {100, -height, -20}, {0, -1, 0})}},
  };
}

// The hero with a head node `headHeight` above its position.
void giveHead(Physics& p, float headHeight) {
  SceneNodeTree& tree = p.graph.entry(0).tree;
  p.hero->sceneEntry = 0;
  p.hero->rootNode = tree.addNode("Hanche", -1);
  p.hero->bodyPartNodes[PersoSystem::kHeadPart] = tree.addNode("Tete", p.hero->rootNode);
  tree.node(p.hero->rootNode).position = {p.hero->position[0], p.hero->position[1] - headHeight, p.hero->position[2]};
}

TEST(CharacterPhysics, ClimbingALedge) {
  {
    Physics p(ledgeAhead(20));
    p.placeAt({0, 0, 0});
    giveHead(p, 60);
    ASSERT_TRUE(p.physics.tryClimbLedge(*p.hero));
    EXPECT_EQ(p.hero->controlMode, 12);
    // Two and a half steps back from the ledge's edge, 27.56 below its top.
    EXPECT_NEAR(p.hero->position[2], -25.19685f + 2 * 5.03937f + 2.5f * 5.03937f, 1e-3);
    EXPECT_NEAR(p.hero->position[1], -20 + 27.559055f, 1e-3);
  }
  for (float height : {40.0f, 0.0f}) {  // out of reach; no ledge at all
    Physics p(height > 0 ? ledgeAhead(height) : std::vector<WorldNode>{ledgeAhead(20)[0]});
    p.placeAt({0, 0, 0});
    giveHead(p, 60);
    EXPECT_FALSE(p.physics.tryClimbLedge(*p.hero)) << height;
    EXPECT_EQ(p.hero->controlMode, Perso::kModeControlFile) << height;
  }
  Physics headless(ledgeAhead(20));
  EXPECT_FALSE(headless.physics.tryClimbLedge(*headless.hero));
}

TEST(CharacterPhysics, SwimmingAtTheSurfaceKeepsTheHeadAboveTheGround) {
  Physics p(floorAt(0, SceneCollision::kFlagSolidGround));
  p.placeAt({0, -10, 0});
  giveHead(p, 40);  // the head 50 above the ground
  p.hero->controlMode = 13;
  p.physics.applyCharacterPhysics(*p.hero);
  EXPECT_NEAR(p.hero->position[1], -10 - (50 - 11.811024f), 1e-3);
  EXPECT_EQ(p.physics.errors.occurrences(CharacterPhysics::kNoHead), 0u);
}

}  // namespace
}  // namespace zalvern::game

namespace zalvern::game {
namespace {

TEST(CharacterPhysics, BodiesPushTheMoverApartHorizontally) {
  for (float gap : {15.0f, 45.0f}) {
    Physics p(floorAt(0));
    p.placeAt({0, 0, 0});
    p.hero->rootNode = 0;
    Perso& other = *p.persos.perso(1);
    other.state = Perso::kPlaced;
    other.model = heroModel();
    other.rootNode = 1;
    other.position = {gap, 0, 0};
    CollisionEntries& entries = p.persos.collisionEntries();
    if (p.hero->moverEntry < 0) p.hero->moverEntry = static_cast<int16_t>(entries.addMover(1));
    int const body = entries.addBodyAt(2, other.position);
    std::array<float, 3> const push = p.physics.resolveCollisions(*p.hero);
    if (gap < 20) {
      EXPECT_LT(push[0], 0) << gap;
      EXPECT_TRUE(entries.wasTouched(body));
    } else {
      EXPECT_EQ(push[0], 0) << gap;
      EXPECT_FALSE(entries.wasTouched(body));
    }
    EXPECT_EQ(push[1], 0);
    EXPECT_EQ(push[2], 0);
  }
}

}  // namespace
}  // namespace zalvern::game

namespace zalvern::game {
namespace {

// A swimmer placed in the shown scene slot by the character pool, with a wall
// of that slot's decor 50 units ahead of it, far from the origin and turned a
// quarter: its root carries that heading as its extra rotation, as every
// placed character's does. It lies flat, its head's sphere 30 units ahead of
// its body's at one height, so that both keep their full offsets.
struct Swimmer : BareScene {
  static constexpr Vec3 kStart{310, -120, -205};
  static constexpr float kHeading = 90;  // forward is +x

  // The root's flags from the model, and the rotation its pose gives it.
  Swimmer(uint32_t rootFlags, math::Mat3 const& rootPose) {
    float const wallX = kStart[0] + 50;
    graph.entry(0).tree = SceneNodeTree(testing::buildDecor(
        {{{wallX, kStart[1], kStart[2]},
          0,
          {rectangle({wallX, kStart[1] - 100, kStart[2] - 100}, {wallX, kStart[1] + 100, kStart[2] + 100}, {-1, 0, 0})}}},
        SceneNodeTree::kIdentity));
    trees.trees = {&graph.entry(0).tree};
    auto model = std::make_shared<formats::ThreeDoModel>(
        *buildModel({{"Hanche", -1, {}, 4}, {"Tete", 0, {0, -10, -30}}}, {{0, -10, 0, 10}, {0, -10, -30, 10}}));
    model->nodes[0].flags = rootFlags;
    model->nodes[0].values[0] = std::bit_cast<uint32_t>(60.0f);
    models.models["SWIMMER.3DO"] = model;
    slots.characterIds()[0] = 500;
    EXPECT_TRUE(persos.loadModel(0, "SWIMMER.3DO", -1));
    EXPECT_TRUE(persos.placeInScene(0));
    persos.setPosition(0, kStart, kHeading);
    hero = persos.perso(0);
    hero->controlMode = 13;
    hero->animator->pose.rotations[0] = rootPose;
    persos.applyPose(*hero);
    updater.persos = &persos;
    updater.globals.host = &host;
  }
  // One swimming step whose stroke carried the swimmer `stroke` units ahead.
  void swim(float stroke) {
    persos.translateModel(0, {stroke, 0, 0});
    hero->position[0] += stroke;
    physics.applyCharacterPhysics(*hero);
  }

  CollisionTreeList trees;
  PhysicsRecordingHost host;
  CharacterUpdater updater;
  CharacterPhysics physics{&updater, &graph, &trees};
  Perso* hero = nullptr;
};

TEST(CharacterPhysics, ASwimmersSpheresTurnWithItsHeadingOnceAndWithItsRootsOwnRotation) {
  struct Case {
    char const* name;
    uint32_t rootFlags;
    float rootPosePitch;    // the pose's tilt of the root
    float rootPoseHeading;  // the pose's turn of the root
    float advance;          // along +x
  };
  // Led by its head, the swimmer stops a unit short of the wall: the head's
  // sphere reaches 40 ahead, 10 short of it. Turned to the side or tilted up
  // by the root's pose, whether or not the root is marked rotated, the head
  // no longer leads and the stroke is free. The pose turns the spheres
  // before the heading: tilted after it, the head would still lead.
  float const headFirst = 9;
  float const free = 20;
  std::vector<Case> const cases{
      {"a root without the rotation flag", 0, 0, 0, headFirst},
      {"a root with the rotation flag", SceneNodeTree::kFlagRotationSet, 0, 0, headFirst},
      {"a flagged root its pose turns back a quarter: the head to the side", SceneNodeTree::kFlagRotationSet, 0, -90,
       free},
      {"an unflagged root its pose turns back a quarter: the head to the side", 0, 0, -90, free},
      {"an unflagged root its pose tilts a quarter: the head up", 0, 90, 0, free},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Swimmer s(c.rootFlags, math::eulerDegreesToMatrix(c.rootPosePitch, c.rootPoseHeading, 0));
    s.swim(20);
    EXPECT_NEAR(s.hero->position[0], Swimmer::kStart[0] + c.advance, 1e-3);
    EXPECT_NEAR(s.hero->position[1], Swimmer::kStart[1], 1e-3);
    EXPECT_NEAR(s.hero->position[2], Swimmer::kStart[2], 1e-3);
    EXPECT_NEAR(s.persos.modelPosition(0)[0], s.hero->position[0], 1e-3);  // the model follows
    EXPECT_TRUE(s.physics.errors.empty());
  }
}

}  // namespace
}  // namespace zalvern::game

// The synthetic game's character loaded end to end: the area load places it
// in its scene slot with its nodes and body, and its control file's stand
// holds its root while the walk's animation moves it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formats/ctl_file.h"
#include "game/characters/character_updater.h"
#include "math/rotation.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/game/characters/recording_character_host.h"
#include "tests/support/three_do_writer.h"

namespace zalvern::game {
namespace {

using zalvern::testing::SyntheticGame;

struct SyntheticCharacterTest : ::testing::Test, CharacterScene {
  void SetUp() override {
    auto loaded = load(0, SyntheticGame::kArea);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
  }
};

TEST_F(SyntheticCharacterTest, TheCharacterLoadsIntoItsSlotWithNodesAndBody) {
  EXPECT_TRUE(persos.warnings().empty()) << persos.warnings().front();
  ASSERT_EQ(slots.characterIds()[0], SyntheticGame::kCharacterId);
  Perso const& hero = *persos.perso(0);
  EXPECT_EQ(hero.id, SyntheticGame::kCharacterId);
  EXPECT_EQ(hero.state, Perso::kPlaced);
  EXPECT_EQ(hero.sceneEntry, 0);
  EXPECT_EQ(hero.pinnedSceneSlot, 0);
  formats::CharacterPlacement const* row = slots.findCharacterPlacement(0, SyntheticGame::kCharacterId);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->slot, 0);
  EXPECT_EQ(hero.position, (math::Vec3{static_cast<float>(row->position[0]), static_cast<float>(row->position[1]),
                                       static_cast<float>(row->position[2])}));
  EXPECT_EQ(hero.lastValidPosition, hero.position);
  EXPECT_EQ(hero.angles, (math::Vec3{0, 90, 0}));
  // The top of the body's sphere and the feet, below the hip.
  EXPECT_FLOAT_EQ(hero.boundsMinY, SyntheticGame::kHipHeight - 42.0f);
  EXPECT_FLOAT_EQ(hero.boundsMaxY, SyntheticGame::kHipHeight);

  SceneNodeTree const& tree = graph.entry(0).tree;
  EXPECT_EQ(tree.node(hero.rootNode).name, "Hanche");
  EXPECT_EQ(tree.node(hero.rootNode).group, 0);  // shown
  EXPECT_EQ(tree.node(hero.rootNode).position, hero.position);
  EXPECT_EQ(tree.node(hero.bodyPartNodes[PersoSystem::kHeadPart]).name, "Tete");
  EXPECT_EQ(tree.node(hero.bodyPartNodes[2]).name, "Buste");
  EXPECT_EQ(tree.node(hero.bodyPartNodes[8]).name, "Maing");
  EXPECT_EQ(tree.node(hero.fireNodes[0]).name, "Tire1");
  EXPECT_EQ(hero.fireDirections[0], (math::Vec3{0, 0, 1}));
  EXPECT_EQ(persos.findByRootNode(0, hero.rootNode), 0);

  ASSERT_EQ(hero.bodyEntry, 0);
  CollisionEntries::Entry const& body = persos.collisionEntries().entries()[0];
  EXPECT_EQ(body.id, 1);
  EXPECT_EQ(body.position, hero.position);
  EXPECT_EQ(persos.findCharacterRecord(SyntheticGame::kCharacterId)->controlFileName(0),
            SyntheticGame::kCharacterAnimations);

  // Unloading the area frees the record and its occupancy entry.
  slots.unloadSlot(0);
  EXPECT_EQ(slots.characterIds()[0], -1);
  EXPECT_EQ(persos.perso(0)->state, Perso::kFree);
  EXPECT_EQ(persos.collisionEntries().usedCount(), 0);
}

TEST(SyntheticCharacter, AClearPlacedBitLoadsTheCharacterWithoutShowingIt) {
  CharacterScene scene;
  scene.state.setCharacterPlaced(SyntheticGame::kCharacterPlacedBit, 0);
  auto loaded = scene.load(0, SyntheticGame::kArea);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  Perso const& hero = *scene.persos.perso(0);
  EXPECT_EQ(hero.state, Perso::kLoaded);
  EXPECT_EQ(hero.bodyEntry, -1);
  ASSERT_GE(hero.rootNode, 0);
  EXPECT_EQ(scene.graph.entry(0).tree.node(hero.rootNode).group, hero.modelGroup);
}

// The node of a character's subtree with exactly that name; -1 when none.
int namedNode(SceneNodeTree const& tree, Perso const& p, std::string const& name) {
  int found = -1;
  tree.forEachInSubtree(p.rootNode, [&](int node) {
    if (tree.node(node).name == name) found = node;
  });
  return found;
}

// A head that carries a node named after it (as the shooters' "D3Tete") is
// still the head: the character loads with the "Tete" as its head, and when
// it looks at another character that head turns until it faces the other's,
// whether the model stores the inner node after the head or before it.
TEST(SyntheticCharacter, AHeadCarryingANodeNamedAfterItIsStillTheHead) {
  for (bool innerFirst : {false, true}) {
    SCOPED_TRACE(innerFirst ? "inner node stored before the head" : "inner node stored after the head");
    CharacterScene scene;
    zalvern::testing::ThreeDoModelFixture model = zalvern::testing::characterFixture();
    auto head = std::find_if(model.nodes.begin(), model.nodes.end(), [](auto const& n) { return n.name == "Tete"; });
    ASSERT_NE(head, model.nodes.end());
    // 8 below the head's point and 10 ahead of it (the model faces -z).
    zalvern::testing::ThreeDoNodeFixture inner;
    inner.id = 10;
    inner.name = "D3Tete";
    inner.parentId = head->id;
    inner.position = {head->position[0], head->position[1] - 8.0f, head->position[2] - 10.0f};
    inner.parentOffset = {0, -8, -10};
    head->childId = inner.id;
    model.nodes.insert(innerFirst ? head : head + 1, inner);
    scene.folder.write("MESHES/PERSOS/" + SyntheticGame::kCharacterModel + ".3DO",
                       zalvern::testing::writeThreeDo(model).data());
    scene.folder.write("MESHES/PERSOS/PLAIN.3DO",
                       zalvern::testing::writeThreeDo(zalvern::testing::characterFixture()).data());
    auto loaded = scene.load(0, SyntheticGame::kArea);
    ASSERT_TRUE(loaded.ok()) << loaded.error();

    SceneNodeTree& tree = scene.graph.entry(0).tree;
    Perso& hero = *scene.persos.perso(0);
    ASSERT_EQ(hero.state, Perso::kPlaced);
    int const tete = namedNode(tree, hero, "Tete");
    int const d3tete = namedNode(tree, hero, "D3Tete");
    ASSERT_GE(tete, 0);
    ASSERT_GE(d3tete, 0);
    EXPECT_EQ(tree.node(hero.bodyPartNodes[PersoSystem::kHeadPart]).name, "Tete");

    // Another character 45 degrees off the hero's facing (its root turned by
    // the heading the area gives it), its head at the height of the hero's.
    scene.persos.applyPose(hero);
    tree.applyTransforms(hero.rootNode);
    math::Vec3 const facing = math::vectorTimesMatrix({0.0f, 0.0f, -1.0f}, tree.node(hero.rootNode).worldRotation);
    math::Vec3 const root = tree.node(hero.rootNode).position;
    scene.slots.characterIds()[1] = 501;
    ASSERT_TRUE(scene.persos.loadModel(1, "PLAIN.3DO", -1));
    ASSERT_TRUE(scene.persos.placeInScene(1));
    Perso& other = *scene.persos.perso(1);
    scene.persos.placeModel(1, {root[0] + 100.0f * (facing[0] + facing[2]), root[1],
                                root[2] + 100.0f * (facing[2] - facing[0])});

    RecordingCharacterHost host;
    CharacterUpdater updater(scene.persos, host);
    hero.lookAtTarget = 1;
    for (int step = 0; step < 3; ++step) {
      updater.globals.dt = 20.0f;
      updater.update();
    }
    float const yaw = hero.headAngles[1] > 180.0f ? hero.headAngles[1] - 360.0f : hero.headAngles[1];
    EXPECT_NEAR(std::fabs(yaw), 45.0f, 1e-2f);
    // The turn is the head's alone, and with it the head faces the other's.
    EXPECT_TRUE(tree.node(tete).extraRotationSet);
    EXPECT_FALSE(tree.node(d3tete).extraRotationSet);
    scene.persos.applyPose(hero);
    tree.applyTransforms(hero.rootNode);
    scene.persos.applyPose(other);
    tree.applyTransforms(other.rootNode);
    math::Vec3 const looks = math::vectorTimesMatrix({0.0f, 0.0f, -1.0f}, tree.node(tete).worldRotation);
    math::Vec3 const from = tree.node(tete).transformedPosition;
    math::Vec3 const to = tree.node(other.bodyPartNodes[PersoSystem::kHeadPart]).transformedPosition;
    // The horizontal angle from where the head looks to the other's head.
    double const dx = static_cast<double>(to[0]) - from[0];
    double const dz = static_cast<double>(to[2]) - from[2];
    double const off = std::atan2(looks[0] * dz - looks[2] * dx, looks[0] * dx + looks[2] * dz);
    EXPECT_NEAR(off * 57.29578, 0.0, 0.05) << "the head faces the other's head";
  }
}

TEST_F(SyntheticCharacterTest, TheStandHoldsTheRootAndTheWalkMovesIt) {
  auto bytes = files.read("ANIMS/" + SyntheticGame::kCharacterAnimations + ".CTL");
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  auto ctl = formats::parseCtlFile(bytes.value());
  ASSERT_TRUE(ctl.ok()) << ctl.error();
  formats::CtlFile const& control = ctl.value();
  formats::CtlRef const start = control.startMove(control.startGroupIndex());
  ASSERT_TRUE(start.valid());
  auto const& moves = control.groups[static_cast<size_t>(start.group)].moves;
  formats::CtlFile::Move const& stand = moves[static_cast<size_t>(start.move)];
  // The stand offers the walk for the forward action.
  ASSERT_EQ(stand.children.size(), 1u);
  ASSERT_LT(stand.children[0], moves.size());
  formats::CtlFile::Move const& walk = moves[stand.children[0]];
  EXPECT_EQ(walk.inputCondition(), SyntheticGame::kForwardInput);

  struct Case {
    char const* name;
    formats::CtlFile::Move const* move;
    float stride;  // root motion a frame along the model's x
  };
  Case const cases[] = {{"stand", &stand, 0.0f}, {"walk", &walk, SyntheticGame::kWalkStride}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.move->bankIndex, 0);
    formats::AnimBank const& bank = control.banks[static_cast<size_t>(c.move->bankIndex)];
    Perso& hero = *persos.perso(0);
    ASSERT_NE(hero.animator, nullptr);
    CharacterAnimator& animator = *hero.animator;
    animator.setOrientation(hero.rotation);
    EXPECT_FLOAT_EQ(animator.setAnimation(&bank, 1), 4.0f);
    // Two frames, turned by the heading of 90 degrees.
    math::Vec3 total{};
    float next = 0.0f;
    for (float to : {1.0f, 2.0f}) {
      math::Vec3 motion{};
      ASSERT_TRUE(animator.advanceWithRootMotion(to, false, 1.0f, false, motion, next, nullptr));
      for (std::size_t axis = 0; axis < 3; ++axis) total[axis] += motion[axis];
    }
    math::Vec3 const expected = math::vectorTimesMatrixDouble({2.0f * c.stride, 0.0f, 0.0f}, hero.rotation);
    for (std::size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(total[axis], expected[axis], 1e-4f) << axis;

    // The pose reaches the nodes: the head shows frame 2 of its track.
    persos.applyPoses();
    SceneNodeTree const& tree = graph.entry(0).tree;
    formats::AnimBank::Track const* head = bank.findTrack(3);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(tree.node(hero.bodyPartNodes[PersoSystem::kHeadPart]).rotation,
              math::quaternionToMatrix(head->rotations[2]));
    EXPECT_EQ(tree.node(hero.rootNode).extraRotation, hero.rotation);
  }
}

}  // namespace
}  // namespace zalvern::game

namespace zalvern::game {
namespace {

TEST_F(SyntheticCharacterTest, TheCharacterIsHandedToTheDoorAndBack) {
  Perso& hero = *persos.perso(0);
  int const before = hero.controlMode;
  EXPECT_EQ(persos.scriptObjectState(hero), -1);
  // (slot, object, area, waiting script): the script reaches the scene side
  // unchanged, in the row of its place in the pool; the root node becomes
  // the override of the door's node.
  vm::TagContextRef const waiting{6, 3};
  ASSERT_TRUE(persos.swapSceneObject(0, 1, SyntheticGame::kArea, waiting));
  formats::ScxObject const* door = graph.findSceneObject(1, SyntheticGame::kArea);
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(graph.activationRows()[6].object, door);
  EXPECT_EQ(graph.activationRows()[6].waiting, waiting);
  EXPECT_EQ(hero.scriptObject, 1);
  EXPECT_EQ(hero.scriptObjectArea, SyntheticGame::kArea);
  EXPECT_EQ(hero.controlMode, Perso::kModeScripted);
  EXPECT_EQ(hero.savedControlMode, before);
  EXPECT_EQ(persos.scriptObjectState(hero), 1);

  persos.releaseScriptObject(0);
  EXPECT_EQ(door->active, 0);
  EXPECT_EQ(hero.scriptObject, -1);
  EXPECT_EQ(persos.scriptObjectState(hero), -1);

  EXPECT_FALSE(persos.swapSceneObject(0, 1, 9, {}));
  EXPECT_EQ(persos.warnings().back(), "SwapSceneObject: no scene for area 9 (character 0's model is in entry 0's node pool)");
  EXPECT_FALSE(persos.swapSceneObject(50, 1, SyntheticGame::kArea, {}));
  EXPECT_EQ(persos.warnings().back(), "SwapSceneObject: character in slot 50 is not loaded");
}

}  // namespace
}  // namespace zalvern::game

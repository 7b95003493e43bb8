// The synthetic area's door coming down on the synthetic character: the
// scene graph runs the door's script through the scene-script commands on
// the loaded world, the door stops while the character stands in its way,
// and moves on to the end of its path once the character steps away.

#include <gtest/gtest.h>

#include <bit>

#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/loop/scene_graph_effects.h"
#include "game/loop/scene_scripts.h"
#include "tests/game/scene/synthetic_area_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;
using Vec3 = std::array<float, 3>;

// The scene script's object flag that makes its path moves ask whether they
// are blocked.
constexpr uint32_t kTestsItsMoves = 0x04;
constexpr float kHalfWidth = 40.0f;

// The decor of area 0 with a solid door: the shared node becomes a square
// slab whose underside faces the way the door moves.
void writeSolidDoor(zalvern::testing::TempFolder const& folder) {
  zalvern::testing::ThreeDoModelFixture decor =
      zalvern::testing::decorFixture("decor0", 4, "room", {SyntheticGame::kSharedNode});
  for (auto& node : decor.nodes) {
    if (node.name != SyntheticGame::kSharedNode) continue;
    auto vertex = [](float x, float z) {
      formats::ThreeDoModel::VertexRecord v;
      v.words = {std::bit_cast<uint32_t>(x), 0, std::bit_cast<uint32_t>(z), 0, std::bit_cast<uint32_t>(1.0f), 0, 0,
                 0x808080};
      return v;
    };
    float const w = kHalfWidth;
    node.vertices = {vertex(-w, -w), vertex(w, -w), vertex(w, w), vertex(-w, w)};
    formats::ThreeDoModel::Quad slab;
    slab.corners = {0, 1, 2, 3};
    slab.word = 0xFFFFFFFF;
    slab.values = {0.0f, 1.0f, 0.0f};
    node.quads = {slab};
    node.values = {std::bit_cast<uint32_t>(w * 1.5f), 0, 0, 0,
                   std::bit_cast<uint32_t>(-w - 0.5f), std::bit_cast<uint32_t>(-0.5f), std::bit_cast<uint32_t>(-w - 0.5f),
                   std::bit_cast<uint32_t>(w + 0.5f), std::bit_cast<uint32_t>(0.5f), std::bit_cast<uint32_t>(w + 0.5f)};
  }
  folder.write("MESHES/DECORS/DECOR0.3DO", zalvern::testing::writeThreeDo(decor).data());
}

struct SyntheticDoorCharacterTest : ::testing::Test, SyntheticArea {
  SyntheticDoorCharacterTest() : SyntheticArea(&commands) {
    writeSolidDoor(folder);
    graph.setPersoHooks(&persos);
    persos.setScene(&graph, &slots);
    persos.setScenarioState(&state);
    persos.setModelSource(&models);
    updater.globals.dt = 1.0f;
    updater.globals.host = &characters;
    updater.persos = &persos;
    effects.sceneGraph = &graph;
    effects.persos = &persos;
    effects.physics = &physics;
  }

  void SetUp() override {
    auto loaded = load(0, SyntheticGame::kArea);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    trees.trees = {&graph.entry(0).tree};
    for (int slot = 0; slot < PersoSystem::kSlotCount; ++slot) {
      if (persos.perso(slot)->id == SyntheticGame::kCharacterId) hero = slot;
    }
    ASSERT_GE(hero, 0) << "the synthetic character was not placed";
    persos.activate(hero);
    door = graph.entry(0).tree.find(SyntheticGame::kSharedNode, 0);
    ASSERT_GE(door, 0);
    formats::ScxObject* object = graph.findSceneObject(1, SyntheticGame::kArea);
    ASSERT_NE(object, nullptr);
    object->objectFlags |= kTestsItsMoves;
  }

  // One game step of the scene, then the frame's transforms of the tree.
  void step() {
    graph.update(1.0f);
    transform();
  }
  void transform() {
    SceneNodeTree& tree = graph.entry(0).tree;
    for (int node = 0; node < tree.nodeCount(); ++node) {
      if (!tree.valid(tree.node(node).parent)) tree.applyTransforms(node);
    }
  }

  Vec3 doorPosition() { return graph.entry(0).tree.node(door).position; }

  GamePersoModelSource models{files};
  PersoSystem persos;
  CharacterHost characters;
  CharacterUpdater updater;
  CollisionTreeList trees;
  CharacterPhysics physics{&updater, &graph, &trees};
  SceneGraphEffects effects;
  SceneScripts commands{&effects};
  int hero = -1;
  int door = -1;
};

TEST_F(SyntheticDoorCharacterTest, TheDoorStopsOnTheCharacterAndMovesOnWhenItStepsAway) {
  transform();
  Vec3 const start = doorPosition();
  // The character stands under the door, its head 8 units below the slab
  // (the top of its body's sphere is 42 units above its feet).
  float const headAboveRoot = 42.0f - SyntheticGame::kHipHeight;
  Vec3 const under{start[0], start[1] + headAboveRoot + 8.0f, start[2]};
  persos.setPosition(hero, under, 0.0f);

  graph.activateObject(1, SyntheticGame::kArea, {}, 1);
  for (int i = 0; i < 6; ++i) step();
  Vec3 const stopped = doorPosition();
  EXPECT_GT(stopped[1], start[1]);  // it came down a little
  EXPECT_LT(stopped[1], start[1] + 8.0f);
  EXPECT_GE(effects.blockedMoves, 4u);
  for (int i = 0; i < 10; ++i) step();
  EXPECT_EQ(doorPosition(), stopped);
  EXPECT_EQ(graph.findSceneObject(1, SyntheticGame::kArea)->active, 1);
  // The test leaves the character where it stood.
  EXPECT_EQ(persos.perso(hero)->position, under);
  EXPECT_EQ(persos.modelPosition(hero), under);

  // The character steps aside: the door runs its path to the end.
  uint64_t const blocked = effects.blockedMoves;
  persos.setPosition(hero, {start[0] + 4.0f * kHalfWidth, under[1], start[2]}, 0.0f);
  for (int i = 0; i < 12; ++i) step();
  EXPECT_EQ(effects.blockedMoves, blocked);
  EXPECT_EQ(doorPosition(), (Vec3{start[0], start[1] + SyntheticGame::kDoorRise, start[2]}));
  EXPECT_TRUE(commands.warnings().empty()) << commands.warnings().front();
  EXPECT_TRUE(graph.warnings().empty()) << graph.warnings().front();
}

}  // namespace
}  // namespace zalvern::game

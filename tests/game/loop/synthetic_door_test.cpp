// The synthetic area's door activated end to end: the scene graph runs its
// script through the scene-script commands, the door rises along its path
// while its camera editing plays, and the released row wakes the waiting
// context.

#include <gtest/gtest.h>

#include "game/loop/scene_graph_effects.h"
#include "game/loop/scene_scripts.h"
#include "game/scenario/area_transition.h"
#include "tests/game/scene/synthetic_area_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

struct SyntheticDoorTest : ::testing::Test, SyntheticArea {
  SyntheticDoorTest() : SyntheticArea(&commands) { effects.sceneGraph = &graph; }
  void SetUp() override {
    auto loaded = load(0, SyntheticGame::kArea);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
  }
  SceneGraphEffects effects;
  SceneScripts commands{&effects};
  std::vector<uint8_t> waitScript{0x02, 0x03};
};

TEST_F(SyntheticDoorTest, TheDoorRisesPlaysItsEditingAndWakesTheWaitingContext) {
  SceneNodeTree& tree = graph.entry(0).tree;
  int const node = tree.find(SyntheticGame::kSharedNode, 0);
  ASSERT_GE(node, 0);
  std::array<float, 3> const start = tree.node(node).position;
  EXPECT_TRUE(graph.objectHasCameraEditing(1, SyntheticGame::kArea));

  vm::TagContext* context = vm.allocateContext(0, waitScript, 1, 0, 0);
  context->state = vm::kTagWaitActivation;
  AreaTransition transition{vm, slots};
  graph.hooks.activationCleared = [&transition](vm::TagContextRef waiting) { transition.activationFinished(waiting); };
  graph.activateObject(1, SyntheticGame::kArea, vm.ref(context), 1);
  ASSERT_EQ(graph.activationRows()[static_cast<size_t>(context->slot)].area, SyntheticGame::kArea);

  for (int i = 0; i < 5; ++i) graph.update(1.0f);
  EXPECT_TRUE(graph.scriptCamera().active);
  EXPECT_FLOAT_EQ(graph.scriptCamera().values[0], 4.0f);  // at tick 4 of 30 over 30 units
  EXPECT_GT(tree.node(node).position[1], start[1]);
  EXPECT_EQ(context->state, vm::kTagWaitActivation);

  for (int i = 0; i < 10; ++i) graph.update(1.0f);
  std::array<float, 3> const risen{start[0], start[1] + SyntheticGame::kDoorRise, start[2]};
  EXPECT_EQ(tree.node(node).position, risen);
  // The path is done; the door runs on while its editing plays.
  EXPECT_EQ(graph.findSceneObject(1, SyntheticGame::kArea)->active, 1);
  EXPECT_EQ(context->state, vm::kTagWaitActivation);

  for (int i = 0; i < 16; ++i) graph.update(1.0f);
  EXPECT_EQ(graph.findSceneObject(1, SyntheticGame::kArea)->active, 0);
  EXPECT_FALSE(graph.scriptCamera().active);
  EXPECT_EQ(tree.node(node).position, risen);
  EXPECT_EQ(graph.activationRows()[static_cast<size_t>(context->slot)].object, nullptr);
  EXPECT_EQ(context->state, vm::kTagRunning);
  EXPECT_TRUE(commands.warnings().empty()) << commands.warnings().front();
  EXPECT_TRUE(graph.warnings().empty()) << graph.warnings().front();
}

}  // namespace
}  // namespace zalvern::game

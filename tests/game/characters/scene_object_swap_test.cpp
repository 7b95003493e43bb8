// A character handed to a scene object: what the swap does to the controlled
// character and leaves alone on any other (its control's input, its hidden
// nodes, its motion), and the hand-back.

#include <gtest/gtest.h>

#include "game/characters/character_control.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/support/move_graph_fixture.h"

namespace zalvern::game {
namespace {

using zalvern::testing::SyntheticGame;

TEST(SceneObjectSwap, OnlyTheControlledCharacterLosesItsInputAndShowsItsNodes) {
  for (bool controlled : {false, true}) {
    SCOPED_TRACE(controlled);
    CharacterScene scene;
    auto loaded = scene.load(0, SyntheticGame::kArea);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    PersoSystem& persos = scene.persos;
    if (controlled) persos.activate(0);
    Perso& hero = *persos.perso(0);
    ASSERT_NE(hero.animator, nullptr);
    formats::CtlFile const ctl = zalvern::testing::syntheticMoveGraph(3, {0});
    hero.control = std::make_unique<CharacterControl>(ctl, *hero.animator, nullptr);
    hero.velocity = {1, 2, 3};
    hero.angles[0] = 15.0f;

    // Every node hidden; one of them is spared by the swap.
    SceneNodeTree& tree = scene.graph.entry(hero.sceneEntry).tree;
    persos.setModelHiddenUnlessPinned(0, true);
    int const spared = hero.bodyPartNodes[PersoSystem::kHeadPart];
    ASSERT_GE(spared, 0);
    tree.node(spared).flags |= SceneNodeTree::kFlagSparedByHide | SceneNodeTree::kFlagHidden;

    int const modeBefore = hero.controlMode;
    ASSERT_TRUE(persos.swapSceneObject(0, 1, SyntheticGame::kArea, {}));
    EXPECT_EQ(hero.controlMode, Perso::kModeScripted);
    EXPECT_EQ(hero.savedControlMode, modeBefore);
    EXPECT_EQ((hero.control->flags & CharacterControl::kInputDisabled) != 0, controlled);
    EXPECT_EQ((tree.node(hero.rootNode).flags & SceneNodeTree::kFlagHidden) == 0, controlled);
    EXPECT_NE(tree.node(spared).flags & SceneNodeTree::kFlagHidden, 0u);
    EXPECT_EQ(hero.velocity, controlled ? (math::Vec3{0, 0, 0}) : (math::Vec3{1, 2, 3}));
    EXPECT_EQ(hero.angles[0], controlled ? 0.0f : 15.0f);
    EXPECT_EQ(hero.rotation, math::eulerDegreesToMatrix(hero.angles[0], hero.angles[1], hero.angles[2]));

    // A second swap while scripted keeps the mode saved by the first.
    ASSERT_TRUE(persos.swapSceneObject(0, 1, SyntheticGame::kArea, {}));
    EXPECT_EQ(hero.savedControlMode, modeBefore);

    persos.releaseScriptObject(0);
    EXPECT_EQ(persos.scriptObjectState(hero), -1);
    EXPECT_EQ(scene.graph.findSceneObject(1, SyntheticGame::kArea)->active, 0);
    hero.control.reset();
  }
}

}  // namespace
}  // namespace zalvern::game

// The synthetic area's scene effects loaded end to end: the scene graph's
// hooks wired as the session wires them, its emitter node bursting sprites
// into the area's list, and the area's unloading dropping them.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/scene/effect_system_loading.h"
#include "tests/game/scene/synthetic_area_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

struct SyntheticEffectsTest : ::testing::Test, SyntheticArea {
  SyntheticEffectsTest() {
    connectSceneEffects(graph, effects,
                        {&files, nullptr, [this](std::string const& message) { warnings.push_back(message); }});
    effects.listener = [](EffectSystem::Vec3& at, float& fog) {
      at = {0, 0, 0};
      fog = 100000.0f;
      return true;
    };
  }
  EffectSystem effects;
  std::vector<std::string> warnings;
};

TEST_F(SyntheticEffectsTest, EmitterSpritesLiveWithTheirArea) {
  ASSERT_TRUE(load(0, SyntheticGame::kArea).ok());
  ASSERT_TRUE(warnings.empty()) << warnings.front();
  int const set = effects.setOfArea(SyntheticGame::kArea);
  ASSERT_EQ(set, 1);
  ASSERT_EQ(effects.set(set).models.size(), 1u);
  EXPECT_EQ(effects.set(set).models[0].id, SyntheticGame::kEffectSprite);
  EXPECT_EQ(effects.set(set).models[0].frameCount(), 2);
  auto const& emitter = effects.nodeEmitters()[0];
  ASSERT_NE(emitter.definition, nullptr);
  SceneNodeTree const& tree = graph.entry(0).tree;
  int const node = tree.groupBase(0) + emitter.node;
  EXPECT_EQ(tree.node(node).name, SyntheticGame::kEmitterNode);

  effects.update(1.0f);
  auto sprites = effects.spritesOfNode(SyntheticGame::kArea);
  ASSERT_EQ(sprites.size(), static_cast<std::size_t>(SyntheticGame::kEffectParticles));
  EXPECT_EQ(sprites[0]->model, &effects.set(set).models[0]);
  // Launched from the node, one unit up in the first step.
  auto const& from = tree.node(node).position;
  EXPECT_NEAR(sprites[0]->position[0], from[0], 1e-5);
  EXPECT_NEAR(sprites[0]->position[1], from[1] - 1.0f, 1e-5);
  EXPECT_NEAR(sprites[0]->position[2], from[2], 1e-5);
  effects.update(1.0f);
  EXPECT_EQ(effects.spritesOfNode(SyntheticGame::kArea).size(),
            2u * static_cast<std::size_t>(SyntheticGame::kEffectParticles));

  slots.unloadSlot(0);
  EXPECT_EQ(effects.setOfArea(SyntheticGame::kArea), -1);
  EXPECT_TRUE(effects.spritesOfNode(SyntheticGame::kArea).empty());
  EXPECT_EQ(effects.spriteCount(), 0);
  effects.update(1.0f);
  EXPECT_EQ(effects.spriteCount(), 0);
}

// What else leaves with an area (the session unloads its sounds there) finds
// the area's effects gone already.
TEST(SyntheticEffectsUnloadTest, AnAreasEffectsGoBeforeWhatElseLeavesWithIt) {
  SyntheticArea area;
  EffectSystem effects;
  int setWhenOthersLeft = 0;
  area.graph.hooks.areaUnloaded = [&](unsigned id) { setWhenOthersLeft = effects.setOfArea(id); };
  connectSceneEffects(area.graph, effects, {&area.files, nullptr, nullptr});
  ASSERT_TRUE(area.load(0, SyntheticGame::kArea).ok());
  ASSERT_NE(effects.setOfArea(SyntheticGame::kArea), -1);
  area.slots.unloadSlot(0);
  EXPECT_EQ(setWhenOthersLeft, -1);
}

// Most scene scripts have no effect file: a missing one is no problem, a
// broken one is.
TEST_F(SyntheticEffectsTest, AMissingEffectFileIsNormalABrokenOneIsReported) {
  ASSERT_TRUE(std::filesystem::remove(folder.path() / "SCPTDATA" / "AREA0.SFX"));
  ASSERT_TRUE(load(0, SyntheticGame::kArea).ok());
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(effects.setOfArea(SyntheticGame::kArea), -1);

  slots.unloadSlot(0);
  folder.write("SCPTDATA/AREA0.SFX", std::vector<uint8_t>{1, 2, 3});
  ASSERT_TRUE(load(0, SyntheticGame::kArea).ok());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("SCPTDATA/AREA0.SfX: ", 0), 0u) << warnings[0];
  EXPECT_EQ(effects.setOfArea(SyntheticGame::kArea), -1);
}

}  // namespace
}  // namespace zalvern::game

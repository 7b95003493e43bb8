// The synthetic character driven through the character updater: its control
// is installed over the synthetic control file, its input masks come from the
// host step by step, the walk moves it by the animation's root motion and the
// physics drops it onto a synthetic floor.

#include <gtest/gtest.h>

#include <memory>

#include "formats/ctl_file.h"
#include "formats/three_do_model.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "tests/game/characters/collision_fixture.h"
#include "tests/game/characters/recording_character_host.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::game {
namespace {

using testing::rectangle;

struct ScriptedInput : RecordingCharacterHost {
  uint32_t nextInputMask() override {
    uint32_t const mask = step < masks.size() ? masks[step] : 0;
    ++step;
    return mask;
  }
  std::vector<uint32_t> masks;
  std::size_t step = 0;
};

TEST(UpdaterEndToEnd, TheSyntheticCharacterWalksAndLandsThroughTheUpdater) {
  auto modelBytes = zalvern::testing::writeThreeDo(zalvern::testing::characterFixture());
  auto model = formats::parseThreeDoModel(modelBytes.data());
  ASSERT_TRUE(model.ok()) << model.error();
  auto ctl = formats::parseCtlFile(zalvern::testing::characterControlFile());
  ASSERT_TRUE(ctl.ok()) << ctl.error();

  auto decor = testing::placeDecor({{{0, 0, 0}, 0, {rectangle({-2000, 0, -2000}, {2000, 0, 2000}, {0, -1, 0})}}},
                                   SceneNodeTree::kIdentity);
  CollisionTreeList trees;
  trees.trees = {decor.get()};
  ScriptedInput host;
  host.masks = {0x1, 0x1, 0x0, 0x2, 0x2, 0x0};
  PersoSystem persos;
  CharacterUpdater updater(persos, host);
  SceneGraph graph;
  CharacterPhysics physics(&updater, &graph, &trees);
  updater.physics = &physics;
  updater.playerSlot = 0;

  Perso& hero = *persos.perso(0);
  hero.state = Perso::kLoaded;
  persos.activate(0);
  hero.state = Perso::kPlaced;
  hero.model = std::make_shared<formats::ThreeDoModel>(std::move(model).value());
  hero.animator = std::make_unique<CharacterAnimator>(hero.model.get());
  hero.controlMode = Perso::kModeControlFile;
  hero.gravity = PersoSystem::kCharacterGravity;
  hero.boundsMinY = -62;
  hero.boundsMaxY = -20;
  hero.position = {0, -200, 0};
  hero.lastValidPosition = hero.position;
  ASSERT_TRUE(updater.installControl(0, std::make_shared<formats::CtlFile const>(std::move(ctl).value()), true));

  bool fell = false;
  int steps = 0;
  for (; steps < 100; ++steps) {
    updater.globals.dt = 1.0f;
    updater.update();
    fell = fell || hero.fallState != 0;
    if (fell && hero.fallState == 0) break;
  }
  ASSERT_TRUE(fell);
  ASSERT_LT(steps, 100);
  EXPECT_NEAR(hero.position[1], 20, 1e-3);  // standing on the floor
  EXPECT_GT(host.step, 0u);                 // the walk read the scripted masks
  // The root motion carried it along x.
  EXPECT_GT(hero.position[0], 1.0f);
  EXPECT_TRUE(physics.errors.empty());
  EXPECT_TRUE(host.messages.empty()) << host.messages.front();
}

}  // namespace
}  // namespace zalvern::game

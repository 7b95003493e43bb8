// The synthetic game's character model under physics above a synthetic
// decor: it falls, lands and stands on the floor, then walks into a wall and
// slides along it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "formats/three_do_model.h"
#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "tests/game/characters/collision_fixture.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::game {
namespace {

using testing::WorldNode;
using testing::rectangle;

TEST(PhysicsEndToEnd, FallsLandsStandsAndSlidesAlongAWall) {
  auto bytes = zalvern::testing::writeThreeDo(zalvern::testing::characterFixture());
  auto parsed = formats::parseThreeDoModel(bytes.data());
  ASSERT_TRUE(parsed.ok()) << parsed.error();

  auto decor = testing::placeDecor(
      {
          {{0, 0, 0}, 0, {rectangle({-500, 0, -500}, {500, 0, 500}, {0, -1, 0})}},
          {{0, -100, 100}, 0, {rectangle({-500, -200, 100}, {500, 0, 100}, {0, 0, -1})}},
      },
      SceneNodeTree::kIdentity);
  CollisionTreeList trees;
  trees.trees = {decor.get()};
  CharacterHost host;
  PersoSystem persos;
  CharacterUpdater updater;
  updater.globals.dt = 1.0f;
  updater.globals.host = &host;
  updater.persos = &persos;
  SceneGraph graph;
  CharacterPhysics physics(&updater, &graph, &trees);

  Perso& hero = *persos.perso(0);
  updater.player.player = &hero;
  hero.state = Perso::kPlaced;
  hero.model = std::make_shared<formats::ThreeDoModel>(std::move(parsed).value());
  hero.controlMode = Perso::kModeControlFile;
  hero.gravity = PersoSystem::kCharacterGravity;
  // The top of the highest sphere and the lowest point of the lowest, the feet.
  hero.boundsMinY = zalvern::testing::SyntheticGame::kHipHeight - 42;
  hero.boundsMaxY = zalvern::testing::SyntheticGame::kHipHeight;
  hero.position = {0, -200, 0};
  hero.lastValidPosition = hero.position;

  int steps = 0;
  bool fell = false;
  for (; steps < 100; ++steps) {
    physics.applyCharacterPhysics(hero);
    fell = fell || hero.fallState != 0;
    if (fell && hero.fallState == 0) break;
  }
  ASSERT_TRUE(fell);
  ASSERT_LT(steps, 100);
  EXPECT_NEAR(hero.position[1], -zalvern::testing::SyntheticGame::kHipHeight, 1e-3);  // the feet on the floor
  for (int i = 0; i < 10; ++i) physics.applyCharacterPhysics(hero);
  EXPECT_NEAR(hero.position[1], -zalvern::testing::SyntheticGame::kHipHeight, 1e-3);
  EXPECT_EQ(hero.fallState, 0);

  // Walk diagonally into the wall.
  float previousX = hero.position[0];
  for (int i = 0; i < 60; ++i) {
    hero.velocity[0] = 3;
    hero.velocity[2] = 3;
    physics.applyCharacterPhysics(hero);
    EXPECT_LT(hero.position[2], 100 - 12);
    EXPECT_GT(hero.position[0], previousX);
    previousX = hero.position[0];
  }
  // Stopped a unit short of the wall along the diagonal motion.
  EXPECT_NEAR(hero.position[2], 88 - std::sqrt(0.5f), 1e-2);
  EXPECT_GT(hero.position[0], 100);         // and kept sliding along it
  EXPECT_NEAR(hero.position[1], -zalvern::testing::SyntheticGame::kHipHeight, 1e-3);
  EXPECT_TRUE(physics.errors.empty());
}

}  // namespace
}  // namespace zalvern::game

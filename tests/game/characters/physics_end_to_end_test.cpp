// The synthetic game's character model under physics above a synthetic
// decor: it falls, lands and stands on the floor, then walks into a wall and
// slides along it; walking under a low edge, it is stopped by its head.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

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

using testing::WorldFace;
using testing::WorldNode;
using testing::rectangle;

// The synthetic game's character under physics above a decor, dropped from
// 200 units above the floor at the origin.
struct Walker {
  explicit Walker(std::vector<WorldNode> const& nodes)
      : decor(testing::placeDecor(nodes, SceneNodeTree::kIdentity)), physics(&updater, &graph, &trees) {
    trees.trees = {decor.get()};
    updater.globals.dt = 1.0f;
    updater.globals.host = &host;
    updater.persos = &persos;
    updater.player.player = &hero;
  }
  // Places the character and lets it fall until it has landed.
  ::testing::AssertionResult land() {
    auto bytes = zalvern::testing::writeThreeDo(zalvern::testing::characterFixture());
    auto parsed = formats::parseThreeDoModel(bytes.data());
    if (!parsed.ok()) return ::testing::AssertionFailure() << parsed.error();
    hero.state = Perso::kPlaced;
    hero.model = std::make_shared<formats::ThreeDoModel>(std::move(parsed).value());
    hero.controlMode = Perso::kModeControlFile;
    hero.gravity = PersoSystem::kCharacterGravity;
    // The top of the highest sphere and the lowest point of the lowest, the feet.
    hero.boundsMinY = zalvern::testing::SyntheticGame::kHipHeight - 42;
    hero.boundsMaxY = zalvern::testing::SyntheticGame::kHipHeight;
    hero.position = {0, -200, 0};
    hero.lastValidPosition = hero.position;
    bool fell = false;
    for (int steps = 0; steps < 100; ++steps) {
      physics.applyCharacterPhysics(hero);
      fell = fell || hero.fallState != 0;
      if (fell && hero.fallState == 0) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << (fell ? "never landed" : "never fell");
  }

  std::unique_ptr<SceneNodeTree> decor;
  CollisionTreeList trees;
  CharacterHost host;
  PersoSystem persos;
  CharacterUpdater updater;
  SceneGraph graph;
  CharacterPhysics physics;
  Perso& hero = *persos.perso(0);
};

WorldNode floorNode() { return {{0, 0, 0}, 0, {rectangle({-500, 0, -500}, {500, 0, 500}, {0, -1, 0})}}; }

TEST(PhysicsEndToEnd, FallsLandsStandsAndSlidesAlongAWall) {
  Walker w({floorNode(), {{0, -100, 100}, 0, {rectangle({-500, -200, 100}, {500, 0, 100}, {0, 0, -1})}}});
  Perso& hero = w.hero;
  CharacterPhysics& physics = w.physics;
  ASSERT_TRUE(w.land());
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

TEST(PhysicsEndToEnd, AWalkUnderALowEdgeStopsWhereTheEdgeMeetsTheHead) {
  // Beside the path, 3 units off its line, a ceiling comes down at 45 degrees
  // and reaches the top of the character's head 150 units ahead. Only its
  // edge ever meets the character, at the rim of the head.
  float const d = std::sqrt(0.5f);
  float const top = -zalvern::testing::SyntheticGame::kHipHeight - 10;
  WorldFace ceiling{{{3, top - 20, 130}, {3, top + 20, 170}, {300, top + 20, 170}, {300, top - 20, 130}}, {0, d, -d}};
  Walker w({floorNode(), {{150, top, 150}, 0, {ceiling}}});
  ASSERT_TRUE(w.land());
  for (int i = 0; i < 70; ++i) {
    w.hero.velocity[0] = 0;
    w.hero.velocity[2] = 3;
    w.physics.applyCharacterPhysics(w.hero);
  }
  // A unit short of where the rim's chord 3 units off the axis meets the edge.
  float const halfChord = std::sqrt(12.0f * 12.0f - 3.0f * 3.0f);
  EXPECT_NEAR(w.hero.position[2], 150 - halfChord - 1, 1e-2);
  EXPECT_NEAR(w.hero.position[0], 0, 1e-3);
  EXPECT_NEAR(w.hero.position[1], -zalvern::testing::SyntheticGame::kHipHeight, 1e-3);
  EXPECT_TRUE(w.physics.errors.empty());
}

}  // namespace
}  // namespace zalvern::game

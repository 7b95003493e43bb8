// The boss of a shooting sequence, fought in a running session over the
// synthetic game: it stands in its shoot action and turns its head toward
// the player through the action's grid, looking out from the aim node of
// its fire node, whichever side of it the player stands on.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/characters/character_animator.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/scene/scene_node_tree.h"
#include "game/session/game_session.h"
#include "math/rotation.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

constexpr int kShootAction = 29;

math::Vec3 forwardOf(math::Mat3 const& rotation) { return math::vectorTimesMatrix({0.0f, 0.0f, -1.0f}, rotation); }

// The horizontal angle in degrees from `from` to `to`, positive when `to`
// lies to the side the boss's positive head yaw turns to.
double turnBetween(math::Vec3 const& from, math::Vec3 const& to) {
  double const side = static_cast<double>(from[0]) * to[2] - static_cast<double>(from[2]) * to[0];
  double const along = static_cast<double>(from[0]) * to[0] + static_cast<double>(from[2]) * to[2];
  return std::atan2(side, along) * 180.0 / std::numbers::pi;
}

TEST(SessionBossAimTest, TheBossTurnsItsHeadTowardThePlayerFromItsFireNodesAimNode) {
  testing::SessionWorld world({.shooting = true, .boss = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  ASSERT_TRUE(s.shooter.active) << "the entry script started the sequence";
  int const boss = world.slotOf(SyntheticGame::kEnemyId);
  ASSERT_NE(boss, -1);
  Perso& b = *s.persos.perso(boss);
  Shooter::CombatRecord const& record = s.shooter.records[static_cast<std::size_t>(boss)];
  ASSERT_EQ(record.behaviour, Shooter::kWeakPoint);
  ASSERT_EQ(record.state, kShootAction);

  // Every loaded character with a fire node looks out from its aim node.
  for (int i = 0; i < 100; ++i) {
    Perso const& p = *s.persos.perso(i);
    if (p.state == Perso::kFree || p.fireNodes[0] < 0) continue;
    SCOPED_TRACE(i);
    ASSERT_GE(p.aimNode, 0);
    EXPECT_EQ(s.persos.treeOf(p.sceneEntry)->node(p.aimNode).name, "Vise1");
  }

  Perso& player = *s.persos.controlled();
  SceneNodeTree& tree = *s.persos.treeOf(b.sceneEntry);
  SceneNodeTree::Node const& aim = tree.node(b.aimNode);
  SceneNodeTree::Node const& head = tree.node(b.bodyPartNodes[PersoSystem::kHeadPart]);
  SceneNodeTree::Node const& playerRoot = s.persos.treeOf(player.sceneEntry)->node(player.rootNode);
  auto toPlayer = [&] {
    math::Vec3 const& p = playerRoot.transformedPosition;
    math::Vec3 const& from = aim.transformedPosition;
    return math::Vec3{p[0] - from[0], p[1] - from[1], p[2] - from[2]};
  };

  // The player on one side of the boss, then moved across its line of
  // sight to the other: each time the head yaw turns to the player's side
  // (45 degrees at most), the grid blends in its cell on that side, and the
  // head as drawn faces nearer the player than the body does.
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "where the game puts the player" : "the player moved across");
    if (side == 1) {
      math::Vec3 const v = toPlayer();
      math::Vec3 const f = forwardOf(b.rotation);
      float const along = v[0] * f[0] + v[2] * f[2];
      math::Vec3 const across{2.0f * (along * f[0] - v[0]), 0.0f, 2.0f * (along * f[2] - v[2])};
      s.persos.standAt(s.persos.controlledSlot(),
                       {player.position[0] + across[0], player.position[1], player.position[2] + across[2]},
                       player.angles[1]);
    }
    // A step inside the action's cell, not the one that starts it again.
    for (int i = 0; i < 3 || b.animator->previousFrame == 0.0f; ++i) {
      ASSERT_LT(i, 30) << "the shoot action never runs on";
      world.step();
    }
    ASSERT_EQ(record.state, kShootAction);
    double const bearing = turnBetween(forwardOf(b.rotation), toPlayer());
    ASSERT_GT(std::abs(bearing), 5.0) << "the player stands straight ahead";
    double const yaw = std::remainder(static_cast<double>(b.headAngles[1]), 360.0);
    EXPECT_GT(yaw * bearing, 0.0) << "head yaw " << yaw << ", the player at " << bearing;
    EXPECT_LE(std::abs(yaw), 45.0);
    ASSERT_TRUE(b.animator->gridMode);
    EXPECT_EQ(b.animator->gridOffsets[3], (bearing > 0.0 ? 5 : 3) * SyntheticGame::kBossCellFrames)
        << "the grid's cell beside the middle one";
    EXPECT_GT(b.animator->gridWeights[1], 0);
    // The poses go to the nodes as the view puts them there before it draws.
    s.applyPoses();
    tree.applyTransforms(b.rootNode);
    double const looks = turnBetween(forwardOf(head.worldRotation), toPlayer());
    EXPECT_LT(std::abs(looks), std::abs(bearing) - 5.0) << "the head still faces where the body does";
  }
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

}  // namespace
}  // namespace zalvern::game

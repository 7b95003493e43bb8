// The shoot screen's radar over a running shooting sequence: the character
// table the session fills for it, as the squares it draws show it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

constexpr int kTargetLayer = 5;
constexpr int kPlayerLayer = 6;
constexpr uint32_t kDimRed = 16u * 0x10000u;

struct Square {
  int layer = 0;
  int x = 0;
  int y = 0;
  uint32_t colour = 0;
};

// The radar's squares of a frame built now: the targets' and the player's.
std::vector<Square> radarSquares(GameSession& s) {
  s.buildUiFrame();
  std::vector<Square> out;
  for (render::Ui2dCommand const& command : s.uiDrawList.commands()) {
    auto const* quad = std::get_if<render::Ui2dQuad>(&command.payload);
    if (quad == nullptr || (command.layer != kTargetLayer && command.layer != kPlayerLayer)) continue;
    out.push_back({command.layer, quad->points[0].x, quad->points[0].y, quad->points[0].colour});
  }
  return out;
}

std::vector<Square> onLayer(std::vector<Square> const& squares, int layer) {
  std::vector<Square> out;
  for (Square const& square : squares) {
    if (square.layer == layer) out.push_back(square);
  }
  return out;
}

// The sequence's enemy is a target in bright red while it fights; brought
// down and out of the sequence it stays on the radar, dim, where it lies. The
// player, who fights in the same control mode, has its blue square only.
TEST(SessionRadarTest, TheSequencesEnemyIsATargetUntilItIsDownThenDimAndThePlayerNeverIsOne) {
  testing::SessionWorld world({.shooting = true, .radar = true});
  ASSERT_TRUE(world.make());
  GameSession& s = *world.session;
  // A radar table that lists area 0's scene.
  std::array<std::string, RadarMap::kScenes> names;
  names.fill("NOSCENE");
  names[0] = SyntheticGame::kRadarScene;
  uint8_t* const shown = s.radar.visible;
  s.radar = RadarMap(names);
  s.radar.visible = shown;
  s.start();
  world.step();
  ASSERT_TRUE(s.shooter.active) << "the entry script started the sequence";
  ASSERT_TRUE(s.radar.loaded);
  ASSERT_EQ(s.openScreenCode, I2dScreens::kShootScreen);
  int const playerSlot = s.persos.controlledSlot();
  Perso& player = *s.persos.perso(playerSlot);
  int enemySlot = -1;
  for (int i = 0; i < RadarMap::kEntries; ++i) {
    if (s.sceneSlots.characterIds()[static_cast<std::size_t>(i)] == SyntheticGame::kEnemyId) enemySlot = i;
  }
  ASSERT_NE(enemySlot, -1);
  Perso const& enemy = *s.persos.perso(enemySlot);
  ASSERT_EQ(player.controlMode, 3);
  ASSERT_EQ(enemy.controlMode, 3);

  // The radar turns with the player: facing the enemy puts it ahead, inside
  // the radar's rectangle.
  auto const faceTheEnemy = [&] {
    player.angles[1] = static_cast<float>(std::atan2(enemy.position[0] - player.position[0],
                                                     -(enemy.position[2] - player.position[2])) *
                                          180.0 / std::numbers::pi);
  };
  faceTheEnemy();
  std::vector<Square> squares = radarSquares(s);
  std::vector<Square> const blue = onLayer(squares, kPlayerLayer);
  ASSERT_EQ(blue.size(), 1u) << "the player's square";
  std::vector<Square> reds = onLayer(squares, kTargetLayer);
  ASSERT_EQ(reds.size(), 1u) << "the enemy's square alone";
  EXPECT_EQ(reds[0].colour & 0xFF00FFFFu, 0u) << std::hex << reds[0].colour;
  EXPECT_GE(reds[0].colour >> 16, 32u) << "bright while it fights";
  EXPECT_FALSE(reds[0].x == blue[0].x && reds[0].y == blue[0].y) << "not under the player's square";
  EXPECT_EQ(s.radar.seen[static_cast<std::size_t>(enemySlot)], 1);
  EXPECT_EQ(s.radar.seen[static_cast<std::size_t>(playerSlot)], 0);

  // Its health runs out: it plays its fall and leaves the sequence, which
  // goes on.
  Shooter::CombatRecord const& target = s.shooter.records[static_cast<std::size_t>(enemySlot)];
  (void)s.shooter.damageCharacter(enemySlot, target.health, enemy.position);
  ASSERT_LE(target.health, 0);
  for (int i = 0; i < 300 && enemy.controlMode != 0; ++i) world.step();
  ASSERT_EQ(enemy.controlMode, 0) << "the enemy never left the sequence";
  ASSERT_EQ(enemy.state, Perso::kPlaced);
  ASSERT_TRUE(s.shooter.active);
  ASSERT_EQ(s.openScreenCode, I2dScreens::kShootScreen);

  faceTheEnemy();
  squares = radarSquares(s);
  EXPECT_EQ(onLayer(squares, kPlayerLayer).size(), 1u);
  reds = onLayer(squares, kTargetLayer);
  ASSERT_EQ(reds.size(), 1u) << "the fallen enemy's square alone";
  EXPECT_EQ(reds[0].colour, kDimRed) << std::hex << "0x" << reds[0].colour << ": a dead enemy is no target";
}

}  // namespace
}  // namespace zalvern::game

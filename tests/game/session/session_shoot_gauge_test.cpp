// The health gauge of the shooting sequence's screens as the player sees it
// while the synthetic game's enemy shoots at the player: the shoot screen's
// side gauge and the Meca screen's energy bars show the player's health, on
// the side gauge's scale, within their frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/hud.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SessionWorld;
using testing::SyntheticGame;
using testing::TagAssembler;
using vm::TagOpcode;

// The left gauges the HUD draws.
struct LeftGauges : Hud::Host {
  void drawGauge(HudGaugeDraw const& gauge) override {
    if (gauge.side == 0) drawn.push_back(gauge);
  }
  std::vector<HudGaugeDraw> drawn;
};

int playerHealth(GameSession& s) {
  auto const health = s.tagCharacters.GetCharacterStat(s.persos.controlledSlot(), 1, 0);
  EXPECT_TRUE(health.ok()) << health.error();
  return health.ok() ? health.value() : 0;
}

// The player's health given by a script, as the script of the player down
// gives it back.
void giveHealth(SessionWorld& world, int health) {
  TagAssembler script;
  script.op(TagOpcode::SetTagVariableShort).v(SyntheticGame::kPlayerDownVariable).v(static_cast<int16_t>(health));
  script.op(TagOpcode::AssignTagCharacterStatFromVar).v(-1).v(1).v(SyntheticGame::kPlayerDownVariable);
  world.runScript(script);
  world.step();
}

// The enemy's shots take the player's health down; each step the shoot
// screen's gauge is drawn at the player's health, while the AI last ran for
// the enemy.
TEST(SessionShootGaugeTest, TheShootScreensGaugeFollowsThePlayerTheEnemyHurts) {
  SessionWorld world({.shooting = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  ASSERT_TRUE(s.shooter.active) << "the entry script started the sequence";
  ASSERT_EQ(s.openScreenCode, I2dScreens::kShootScreen);
  int const enemy = world.slotOf(SyntheticGame::kEnemyId);
  ASSERT_NE(enemy, -1);
  Perso const& player = *s.persos.controlled();
  LeftGauges gauges;
  s.hudObserver = &gauges;
  int hits = 0;
  int steps = 0;
  int last = playerHealth(s);
  int wrongSteps = 0;
  std::optional<std::pair<int, int>> firstWrong;  // health, percent drawn
  for (; steps < 1500 && hits < 3; ++steps) {
    gauges.drawn.clear();
    world.step();
    // Floored, the player leaves the shooting modes for the picture.
    if (player.controlMode != Perso::kModeShooting && player.controlMode != Perso::kModeNoHudStats) break;
    int const health = playerHealth(s);
    if (health < last) ++hits;
    last = health;
    ASSERT_FALSE(gauges.drawn.empty()) << "no gauge drawn";
    int const percent = gauges.drawn.back().percent;
    if (percent != std::clamp(health, 0, Hud::kShootGaugeMax) * 100 / Hud::kShootGaugeMax) {
      ++wrongSteps;
      if (!firstWrong) firstWrong = std::pair{health, percent};
    }
  }
  s.hudObserver = nullptr;
  EXPECT_EQ(hits, 3) << "the enemy's shots never hurt the player three times";
  EXPECT_EQ(s.shooter.aiCharacter, enemy) << "the AI ran for the enemy";
  EXPECT_EQ(wrongSteps, 0) << "of " << steps << " steps; first at a health of " << firstWrong.value_or(std::pair{0, 0}).first
                           << " drawn at " << firstWrong.value_or(std::pair{0, 0}).second << "%";
}

// The Meca's energy bars (the two live bars the gauge drawer sizes) in the
// frame's 2D list: their top and bottom in pixels.
std::optional<std::pair<int, int>> energyBars(GameSession& s) {
  constexpr uint32_t kLeftBar = 0x4C42F8;
  ui::System& system = s.screens.system;
  ui::Element const* bar = system.elementAt(system.elementIndex(kLeftBar));
  if (bar == nullptr) return std::nullopt;
  uint32_t const colour = (uint32_t{bar->red} << 16) | (uint32_t{bar->green} << 8) | bar->blue;
  std::optional<std::pair<int, int>> span;
  for (render::Ui2dCommand const* command : s.uiDrawList.visibleInOrder()) {
    auto const* quad = std::get_if<render::Ui2dQuad>(&command->payload);
    if (quad == nullptr || (quad->points[0].colour & 0xFFFFFF) != colour) continue;
    for (render::Ui2dPoint const& p : quad->points) {
      if (!span) span = std::pair{p.y, p.y};
      span->first = std::min(span->first, p.y);
      span->second = std::max(span->second, p.y);
    }
  }
  return span;
}

// The Meca screen's bars, drawn at the player's health as the enemy hurts it
// and as the scripts give it, on the side gauge's scale (a health of 200 is
// the most a character holds), so a full health fills their frame (from y 20
// to 454 of 480) and no more.
TEST(SessionShootGaugeTest, TheMecaScreensEnergyBarsShowThePlayersHealthWithinTheirFrame) {
  SessionWorld world({.shooting = true, .mecaPlayer = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  ASSERT_TRUE(s.shooter.active);
  ASSERT_EQ(s.openScreenCode, I2dScreens::kMecaScreen);
  int const height = s.screenSize().second;
  auto const expectBarsAt = [&](int health) {
    SCOPED_TRACE(health);
    s.buildUiFrame();
    std::optional<std::pair<int, int>> const bars = energyBars(s);
    ASSERT_TRUE(bars.has_value()) << "no energy bar drawn";
    int const full = std::clamp(health, 0, Hud::kShootGaugeMax);
    int const top = Hud::kEnergyBarBottom - full * Hud::kEnergyBarLength / Hud::kShootGaugeMax;
    EXPECT_NEAR(bars->first, top * height / 480, 2);
    EXPECT_NEAR(bars->second, Hud::kEnergyBarBottom * height / 480, 2);
    EXPECT_GE(bars->first, (Hud::kEnergyBarBottom - Hud::kEnergyBarLength) * height / 480 - 1) << "above the frame";
  };
  int const start = playerHealth(s);
  ASSERT_EQ(start, SyntheticGame::kPlayerHealth);
  expectBarsAt(start);
  ASSERT_TRUE(world.stepUntil([&] { return playerHealth(s) < start; }, 1500)) << "the enemy never hurt the player";
  expectBarsAt(playerHealth(s));
  // A full gauge's health; an enemy's shot may come in the same step.
  giveHealth(world, Hud::kShootGaugeMax);
  int const now = playerHealth(s);
  ASSERT_GE(now, Hud::kShootGaugeMax - SyntheticGame::kEnemyDamage);
  expectBarsAt(now);
}

}  // namespace
}  // namespace zalvern::game

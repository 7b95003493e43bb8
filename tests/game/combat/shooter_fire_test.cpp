#include "tests/game/combat/shooter_fixture.h"

namespace zalvern::game {
namespace {

struct ShooterFire : ::testing::Test, ShooterArena {
  ShooterFire() {
    passers.randomOverride = [](int) { return 0; };
    player({0, 0, 0});
    stats.set(0, 29, 30);
  }
  Shooter::CombatRecord& me() { return shooter.records[0]; }
  // One weapon step of the player with the trigger held or not; the result.
  int hold(bool trigger) {
    bool fire = trigger;
    shooter.updateCombat(*persos.perso(0), fire);
    EXPECT_FALSE(fire);
    return shooter.records[0].flags & Shooter::kShotLeft ? 1 : 0;
  }
};

TEST_F(ShooterFire, RaisingTheWeaponTakesFiveTicks) {
  me().weapon = Shooter::weaponRow(true, 1);
  me().aimBlend = 1.0f;
  std::vector<float> blends;
  std::vector<int> results;
  for (int i = 0; i < 6; ++i) {
    if (me().weapon != nullptr && me().fireCooldown <= 0.0f) me().fireCooldown = me().weapon->fireInterval;
    results.push_back(shooter.combatStep(*persos.perso(0), -1, true, me()));
    blends.push_back(me().aimBlend);
  }
  EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 2, 1}));
  EXPECT_EQ(blends.back(), 0.0f);
  EXPECT_EQ(updater.modeState.fireRequest, 1);
  EXPECT_TRUE(me().flags & Shooter::kAimStarted);
}

TEST_F(ShooterFire, AHeldTriggerFiresEveryInterval) {
  me().weapon = Shooter::weaponRow(true, 3);  // two ticks between shots
  me().aimBlend = 0.0f;
  std::vector<int> shots;
  for (int i = 0; i < 8; ++i) {
    updater.modeState.fireRequest = 0;
    hold(true);
    shots.push_back(updater.modeState.fireRequest);
  }
  EXPECT_EQ(shots, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0}));
  updater.modeState.fireRequest = 0;
  for (int i = 0; i < 3; ++i) hold(false);
  EXPECT_EQ(updater.modeState.fireRequest, 0);
  EXPECT_FALSE(me().flags & 0xC0000);
  EXPECT_FLOAT_EQ(me().aimBlend, 0.3f);
}

TEST_F(ShooterFire, ThePlayerAimsAtTheNearestCharacterInTheCone) {
  struct Case {
    std::vector<std::pair<int, math::Vec3>> characters;
    int target;
  };
  Case const cases[] = {
      {{{3, {0, 0, -200}}, {4, {0, 0, -100}}}, 4},
      {{{3, {0, 0, -100}}, {4, {0, 0, -100}}}, 4},  // a tie goes to the later slot
      {{{3, {0, 0, 100}}}, -1},                     // behind
      {{{3, {150, 0, -100}}}, -1},                  // outside the cone
  };
  for (Case const& c : cases) {
    for (int slot = 1; slot < 10; ++slot) {
      if (slot != 0 && persos.perso(slot)->state != Perso::kFree) persos.freePerso(slot);
    }
    for (auto const& [slot, at] : c.characters) fighter(slot, at);
    EXPECT_EQ(shooter.choosePlayerTarget(*persos.perso(0), 0), c.target);
  }
  fighter(5, {0, 0, -50}, 0);
  EXPECT_EQ(shooter.choosePlayerTarget(*persos.perso(0), 0), -1);  // fallen characters are no targets
}

TEST_F(ShooterFire, NoWeaponNoStep) {
  me().weapon = nullptr;
  bool fire = true;
  shooter.updateCombat(*persos.perso(0), fire);
  EXPECT_FALSE(fire);
  EXPECT_EQ(shooter.combatStep(*persos.perso(0), -1, true, me()), 0);
  EXPECT_EQ(me().flags & Shooter::kAimStarted, 0u);
}

}  // namespace
}  // namespace zalvern::game

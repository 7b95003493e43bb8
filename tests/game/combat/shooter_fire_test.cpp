#include <algorithm>
#include <optional>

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
  EXPECT_EQ(updater.globals.fireRequest, 1);
  EXPECT_TRUE(me().flags & Shooter::kAimStarted);
}

TEST_F(ShooterFire, AHeldTriggerFiresEveryInterval) {
  me().weapon = Shooter::weaponRow(true, 3);  // two ticks between shots
  me().aimBlend = 0.0f;
  std::vector<int> shots;
  for (int i = 0; i < 8; ++i) {
    updater.globals.fireRequest = 0;
    hold(true);
    shots.push_back(updater.globals.fireRequest);
  }
  EXPECT_EQ(shots, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0}));
  updater.globals.fireRequest = 0;
  for (int i = 0; i < 3; ++i) hold(false);
  EXPECT_EQ(updater.globals.fireRequest, 0);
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

// The player holds a pistol (object 42, type 2: element 0 of stat 35) in its
// hand. Sets 5-14 hold objects 105-114; the player holds the objects of
// `held`, and object 106 is a rifle (type 3: element 1).
struct EmptyWeapon : ShooterFire {
  EmptyWeapon() {
    shooter.objectType = [](int id) { return std::optional<int>(id == 42 ? 2 : 3); };
    shooter.objectFileName = [](int id) { return std::string(id == 42 ? "GUN" : "RIFLE"); };
    shooter.weaponObjectId = [](int set) { return 100 + set; };
    shooter.inventoryIndexOf = [this](int id) { return std::count(held.begin(), held.end(), id) != 0 ? 0 : -1; };
    shooter.showAmmo = [this](int count) { shown.push_back(count); };
    shooter.weaponPanelChanged = [this] { ++panels; };
    for (int i = 0; i < 5; ++i) stats.set(0, 35, 0, i);
    carry(*persos.perso(0), 42, "GUN.3DO");
    shooter.selectWeapon(*persos.perso(0), me(), 0);
    shooter.weaponSet = 5;
    shooter.cycleWeapon = true;
    shown.clear();
  }
  Shooter::Projectile const* flying() const {
    for (auto const& p : shooter.projectiles) {
      if (p.active) return &p;
    }
    return nullptr;
  }
  std::vector<int> held;
  std::vector<int> shown;
  int panels = 0;
};

TEST_F(EmptyWeapon, WithNoOtherWeaponItStillFires) {
  int const gun = persos.perso(0)->carriedObject;
  ASSERT_EQ(me().weapon, Shooter::weaponRow(true, 2));
  EXPECT_TRUE(shooter.fireWeapon(*persos.perso(0)));
  Shooter::Projectile const* shot = flying();
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->owner, 0);
  EXPECT_EQ(shot->damage, 7);
  EXPECT_EQ(shown.back(), -1);
  EXPECT_GE(panels, 1);
  EXPECT_EQ(stats.get(0, 35, 0), 0);  // never below 0
  EXPECT_EQ(persos.perso(0)->carriedObject, gun);
  EXPECT_EQ(me().weapon, Shooter::weaponRow(true, 2));
}

TEST_F(EmptyWeapon, TakesTheNextLoadedWeaponAndSpendsItsAmmunition) {
  held = {106};
  stats.set(0, 35, 4, 1);
  EXPECT_TRUE(shooter.fireWeapon(*persos.perso(0)));
  Shooter::Projectile const* shot = flying();
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->damage, 7);  // the shot keeps the weapon it started with
  EXPECT_EQ(shooter.weaponSet, 6);
  EXPECT_EQ(me().weapon, Shooter::weaponRow(true, 3));
  int const rifle = persos.perso(0)->carriedObject;
  ASSERT_GE(rifle, 0);
  EXPECT_EQ(slots.objectIds()[static_cast<size_t>(rifle)], 106);
  EXPECT_EQ(objects.carriedObjectName(*persos.perso(0)), "RIFLE");
  EXPECT_EQ(shown.back(), 3);
  EXPECT_EQ(stats.get(0, 35, 1), 3);
  EXPECT_EQ(stats.get(0, 35, 0), 0);  // the empty weapon's element stays empty
}

// The character host's "MDGUN" weapon change: the next weapon object in the
// hand, its row in the record; the player's panel redrawn.
TEST_F(EmptyWeapon, SpawnAttachedObjectHandsTheNextWeaponOver) {
  Perso& hero = *persos.perso(0);
  held = {107};
  stats.set(0, 35, 4, 2);  // set 7's rounds
  panels = 0;
  shooter.spawnAttachedObject(hero);
  EXPECT_EQ(shooter.weaponSet, 7);
  int const rifle = hero.carriedObject;
  ASSERT_GE(rifle, 0);
  EXPECT_EQ(slots.objectIds()[static_cast<size_t>(rifle)], 107);
  EXPECT_EQ(std::count(slots.objectIds().begin(), slots.objectIds().end(), 42), 0);  // the pistol is let go
  EXPECT_EQ(objects.carriedObjectName(hero), "RIFLE");
  EXPECT_EQ(me().weapon, Shooter::weaponRow(true, 3));
  EXPECT_EQ(panels, 1);
  // In the hand: its muzzle is where a shot leaves.
  std::array<float, 3> muzzle{};
  EXPECT_TRUE(objects.attachFireNode(hero, muzzle));
  objects.detachFireNode(hero);

  // No other weapon to take: the rifle stays, nothing is redrawn.
  held = {};
  shooter.spawnAttachedObject(hero);
  EXPECT_EQ(hero.carriedObject, rifle);
  EXPECT_EQ(me().weapon, Shooter::weaponRow(true, 3));
  EXPECT_EQ(panels, 1);

  // Another character takes the object with the others' weapon row; the
  // player's panel is not its own.
  Perso& other = fighter(4, {50, 0, 0});
  held = {106};
  stats.set(4, 35, 1, 1);  // set 6's rounds, counted on the character
  shooter.spawnAttachedObject(other);
  ASSERT_GE(other.carriedObject, 0);
  EXPECT_EQ(slots.objectIds()[static_cast<size_t>(other.carriedObject)], 106);
  EXPECT_EQ(shooter.records[4].weapon, Shooter::weaponRow(false, 3));
  EXPECT_EQ(panels, 1);
}

// A character without a carried weapon fires from its own fire node; the
// node's timer holds the next shot back for its weapon's interval, counted
// down by the shooter's steps.
TEST_F(ShooterFire, AFireNodeFiresAgainOnceItsIntervalHasRunDown) {
  fighter(1, {0, 0, -200});
  stats.set(1, 35, 10, 0);
  stats.weapons[{1, 0}] = {3, 20, 5};  // three ticks between shots
  updater.globals.dt = 1.0f;
  Perso& soldier = *persos.perso(1);
  auto shots = [this] {
    int n = 0;
    for (auto const& p : shooter.projectiles) n += p.active && p.owner == 1 ? 1 : 0;
    return n;
  };
  std::vector<int> flying;
  for (int step = 0; step < 7; ++step) {
    EXPECT_TRUE(shooter.fireWeapon(soldier));
    flying.push_back(shots());
    shooter.step();
  }
  // Shots leave at steps 0, 3 and 6; at 78 units a tick each flies on.
  EXPECT_EQ(flying, (std::vector<int>{1, 1, 1, 2, 2, 2, 3}));
  EXPECT_EQ(stats.get(1, 35, 0), 7);
}

}  // namespace
}  // namespace zalvern::game

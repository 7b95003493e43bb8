/*
 * Checks how the Shooter fills its per-character records from stats and carried objects, and what
 * it sends to the health and ammunition displays. Each test gets a fresh arena, sets up stats,
 * object ids and hooks by hand, calls the Shooter and reads the record back. A character's slot
 * indexes both its stats and its record; carriedObject indexes the object ids, and from an id the
 * type and file-name hooks lead to a weapon row. Slot 0 is the player.
 */
#include <cmath>

#include "tests/game/combat/shooter_fixture.h"

namespace zalvern::game {
namespace {

struct ShooterRecords : ::testing::Test, ShooterArena {};

TEST_F(ShooterRecords, ConstructionSetsTheDefaults) {
  Shooter const& s = shooter;
  EXPECT_EQ(s.difficulty, 1);
  EXPECT_EQ(s.weaponSet, -1);
  for (auto const& p : s.projectiles) {
    EXPECT_FALSE(p.active);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(p.orientation, (math::Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(p.owner, -1);
    EXPECT_EQ(p.node, -1);
    EXPECT_EQ(p.ownerEntry, -1);
    EXPECT_EQ(p.drawScale, (math::Vec3{1, 1, 1}));
  }
  EXPECT_TRUE(static_cast<bool>(stats.statChanged));
}

TEST_F(ShooterRecords, ReadsTheCombatStats) {
  stats.set(4, 1, 0);
  stats.set(4, 26, 10);
  stats.set(4, 27, 5);
  stats.set(4, 30, 12);
  // Stat 29 is an angle in degrees, kept as its cosine: 60 gives 0.5. The ranges scale by 39, so
  // 10, 5 and 12 become 390, 195 and 468.
  stats.set(4, 29, 60);
  stats.set(4, 37, 0x3E);
  shooter.combatFlagDefault = true;
  ASSERT_TRUE(shooter.readCombatStats(4));
  Shooter::CombatRecord const& r = shooter.records[4];
  EXPECT_EQ(r.health, 10);  // a health of 0 reads as 10
  EXPECT_EQ(r.sightRange, 390.0f);
  EXPECT_EQ(r.fireRange, 195.0f);
  EXPECT_EQ(r.loseRange, 468.0f);
  EXPECT_NEAR(r.viewCosine, 0.5f, 1e-6f);
  EXPECT_EQ(r.flags, 0x8040u | 0x4000000u | 0x800000u | 0x2000000u | 0x1000000u | 0x100000u);

  stats.values.erase({4, 29, 0});
  // The record is emptied first, so the 468 found below can only come from the failing call. Stat
  // 30 is read before stat 29, and the flags are not yet written when the read gives up.
  shooter.records[4] = {};
  EXPECT_FALSE(shooter.readCombatStats(4));
  EXPECT_EQ(shooter.records[4].loseRange, 468.0f);  // read before the missing stat
  EXPECT_EQ(shooter.records[4].flags, 0u);
}

TEST_F(ShooterRecords, MissingStatsReadAsZeroWithAMessage) {
  EXPECT_EQ(shooter.stat(3, 24, 0), 0);
  ASSERT_EQ(shooter.messages.entries().size(), 1u);
  EXPECT_EQ(shooter.messages.entries()[0], "Shooter: stat 24 of character 3: GetCharacterStat: stat 24 is a pointer or does not exist");
}

struct WeaponCase {
  std::string model;
  int type;
  bool player;
  // Negative types are valid rows, so 0 marks the unarmed case, for which speed is not compared.
  int expectedType;  // 0: unarmed
  float speed;
};

TEST_F(ShooterRecords, WeaponsComeFromTheCarriedObject) {
  WeaponCase const cases[] = {
      {"FBUSIL00", 1, true, -2, 104.0f},  // 'B' eleven places from the end of MESHES\OBJETS\FBUSIL00.3DO
      {"FBUSIL00", 1, false, -2, 31.2f},
      {"fbusil00", 1, false, -2, 31.2f},  // the path is upper-cased
      {"FUSILB00", 1, true, 1, 124.8f},
      {"GUN", 3, false, 3, 124.8f},
      {"GUN", 9, true, 0, 0.0f},
  };
  player({0, 0, 0});
  Perso& other = fighter(2, {100, 0, 0});
  Perso& me = *persos.perso(0);
  stats.set(0, 35, 17, 0);
  for (WeaponCase const& c : cases) {
    SCOPED_TRACE(c.model + " " + std::to_string(c.type));
    std::string model = c.model;
    int type = c.type;
    // The hooks capture this pass's locals by reference, so they are installed anew on each pass
    // and must not be called after it ends.
    shooter.objectType = [&](int id) -> std::optional<int> { return id == 42 ? std::optional<int>(type) : std::nullopt; };
    shooter.objectFileName = [&](int) { return model; };
    slots.objectIds()[5] = 42;
    Perso& who = c.player ? me : other;
    who.carriedObject = 5;
    auto& record = shooter.records[static_cast<size_t>(persos.slotOf(who))];
    Shooter::Weapon const* weapon = shooter.selectWeapon(who, record, persos.slotOf(who));
    EXPECT_EQ(weapon, record.weapon);
    if (c.expectedType == 0) {
      EXPECT_EQ(weapon, nullptr);
      // There is no row to look into, so the type and speed checks are skipped.
      continue;
    }
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->type, c.expectedType);
    EXPECT_FLOAT_EQ(weapon->speed, c.speed);
  }
}

TEST_F(ShooterRecords, WeaponObjectsWithoutRecordsLeaveTheCharacterUnarmed) {
  Perso& p = fighter(2, {0, 0, 0});
  p.carriedObject = 5;
  slots.objectIds()[5] = 42;
  auto& record = shooter.records[2];
  // A weapon left from before shows that a failed choice clears the record rather than just
  // returning null.
  record.weapon = Shooter::weaponRow(false, 1);
  EXPECT_EQ(shooter.selectWeapon(p, record, 2), nullptr);
  EXPECT_EQ(record.weapon, nullptr);
  shooter.objectType = [](int) { return std::optional<int>(); };
  EXPECT_EQ(shooter.selectWeapon(p, record, 2), nullptr);
  EXPECT_EQ(shooter.messages.entries(), (std::vector<std::string>{"Shooter: weapon object 42 has no definition",
                                                        "Shooter: weapon object 42 missing from IAM\\OBJECT"}));
  shooter.active = false;
  record.weapon = Shooter::weaponRow(false, 1);
  EXPECT_EQ(shooter.selectWeapon(p, record, 2), nullptr);
  EXPECT_NE(record.weapon, nullptr);  // untouched outside a sequence
}

TEST_F(ShooterRecords, ThePlayersAmmunitionIsShownWithTheWeapon) {
  Perso& me = player({0, 0, 0});
  std::vector<int> shown;
  shooter.showAmmo = [&](int count) { shown.push_back(count); };
  // The object id doubles as its type, so writing a type into slot 1 is enough to change the
  // weapon.
  shooter.objectType = [](int id) { return std::optional<int>(id); };
  shooter.objectFileName = [](int) { return std::string("GUN"); };
  stats.set(0, 35, 9, 1);  // type 3 counts in element 1
  me.carriedObject = 1;
  for (int type : {3, 1, 8}) {
    slots.objectIds()[1] = static_cast<int16_t>(type);
    shooter.selectWeapon(me, shooter.records[0], 0);
  }
  // Type 3 shows its count of 9; for types 1 and 8 the display gets -1 instead of a count.
  EXPECT_EQ(shown, (std::vector<int>{9, -1, -1}));
}

// Sets 5-14 hold objects 105-114; the player holds the objects of `held`.
struct WeaponCycle : ShooterRecords {
  WeaponCycle() {
    shooter.weaponObjectId = [](int set) { return 100 + set; };
    shooter.inventoryIndexOf = [this](int id) {
      for (size_t i = 0; i < held.size(); ++i) {
        if (held[i] == id) return static_cast<int>(i);
      }
      return -1;
    };
    // Zeroes the five ammunition counts, so that a set from 5 to 9 is passed over unless a test
    // gives it rounds.
    for (int i = 0; i < 5; ++i) stats.set(0, 35, 0, i);
  }
  std::vector<int> held;
};

TEST_F(WeaponCycle, SkipsEmptyAndMissingSets) {
  Perso& me = player({0, 0, 0});
  held = {106, 107, 109, 112};
  stats.set(0, 35, 3, 4);  // set 9 has ammunition; sets 6 and 7 have none
  shooter.weaponSet = 5;
  shooter.cycleWeapon = true;
  // From 5 the search passes 6 and 7, held but empty, and 8, not held, then stops at 9, which
  // counts in element 4.
  EXPECT_EQ(shooter.nextWeaponObject(me), -1);  // no file-name hook: nothing is added
  EXPECT_EQ(shooter.weaponSet, 9);
  EXPECT_TRUE(shooter.weaponChosen);
  EXPECT_EQ(shooter.nextWeaponObject(me), -1);
  EXPECT_EQ(shooter.weaponSet, 12);  // sets above 9 need no ammunition
  EXPECT_EQ(shooter.nextWeaponObject(me), -1);
  EXPECT_EQ(shooter.weaponSet, 9);  // round again past 14
}

TEST_F(WeaponCycle, AFullTurnWithoutATakerLeavesNoWeapon) {
  Perso& me = player({0, 0, 0});
  held = {106};
  slots.objectIds()[3] = 106;
  me.carriedObject = 3;
  // Starts once from a held set without rounds and once from no set at all; either way the search
  // must end and put the starting value back.
  for (int start : {6, -1}) {
    SCOPED_TRACE(start);
    shooter.weaponSet = start;
    shooter.cycleWeapon = true;
    shooter.weaponChosen = true;
    EXPECT_EQ(shooter.nextWeaponObject(me), -1);
    EXPECT_EQ(shooter.weaponSet, start);
    EXPECT_FALSE(shooter.weaponChosen);
    EXPECT_TRUE(shooter.cycleWeapon);
  }
  EXPECT_EQ(slots.objectIds()[3], 106);  // the carried object is forgotten, not let go
}

TEST_F(ShooterRecords, StatChangesReachTheRecordsAndTheDisplays) {
  Perso& me = player({0, 0, 0});
  (void)me;
  std::vector<int> health;
  std::vector<int> ammo;
  shooter.showHealth = [&](int v) { health.push_back(v); };
  shooter.showAmmo = [&](int v) { ammo.push_back(v); };
  ASSERT_TRUE(stats.SetCharacterStat(0, 1, 33).ok());
  EXPECT_EQ(shooter.records[0].health, 33);
  fighter(4, {50, 0, 0});
  ASSERT_TRUE(stats.SetCharacterStat(4, 1, 7).ok());
  EXPECT_EQ(shooter.records[4].health, 7);
  // Character 4's health reached its record but not the display, which follows the player alone.
  EXPECT_EQ(health, (std::vector<int>{33}));

  struct AmmoCase {
    int type;
    unsigned value;
    bool shown;
  };
  // The upper 16 bits of a written value pick the element and the lower 16 are the count: 0x40009
  // puts 9 in element 4. Type 6 shows that one, but not a write to element 3.
  AmmoCase const cases[] = {{6, 0x40009u, true}, {6, 0x30009u, false}, {5, 0x30009u, false}, {1, 0x9u, false}};
  for (AmmoCase const& c : cases) {
    ammo.clear();
    // The row is set directly, so no carried object is needed to arm the player.
    shooter.records[0].weapon = Shooter::weaponRow(true, c.type);
    ASSERT_TRUE(stats.SetCharacterStat(0, 35, c.value).ok());
    EXPECT_EQ(ammo, c.shown ? std::vector<int>{9} : std::vector<int>{}) << c.type << " " << c.value;
  }
  shooter.active = false;
  ASSERT_TRUE(stats.SetCharacterStat(0, 1, 2).ok());
  // The write itself succeeds, but outside a sequence it is not copied: the record keeps 33, not
  // 2.
  EXPECT_EQ(shooter.records[0].health, 33);
}

}  // namespace
}  // namespace zalvern::game

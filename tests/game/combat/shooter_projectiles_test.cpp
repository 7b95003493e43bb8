/*
 * Checks how shots travel, strike and wound, and how the hits change health, flags, death
 * animations and the HUD event. Many tests put a shot into a pool slot with launch and then call
 * step, which moves it and may end it on range, scene or character. The rest skip the flight and
 * call explode, projectileHit, damageCharacter or the effect functions directly. Characters are
 * addressed by their index in shooter.records, slot 0 being the player, and a projectile's owner
 * uses the same index. GoogleTest builds a new fixture for each test, so state carries over only
 * between the rows of a table, which must reset what they change.
 */
#include <cmath>

#include "tests/game/combat/shooter_fixture.h"

namespace zalvern::game {
namespace {

struct ShooterProjectiles : ::testing::Test, ShooterArena {
  // A fixed random result of 0 keeps the outcomes repeatable.
  ShooterProjectiles() { passers.randomOverride = [](int) { return 0; }; }

  // Claims a free slot and fills it by hand, without launchProjectile, so no effect, growth or
  // delay is applied. Speed is the length of the velocity. The returned reference points into the
  // shooter's own storage, which lets a test set delay or flags afterwards and watch the slot
  // across steps.
  Shooter::Projectile& launch(int owner, math::Vec3 const& from, math::Vec3 const& velocity, int damage) {
    Shooter::Projectile* p = shooter.freeProjectile();
    EXPECT_NE(p, nullptr);
    p->active = true;
    p->owner = owner;
    p->position = from;
    p->damage = damage;
    p->speed = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
    p->velocity = velocity;
    return *p;
  }
};

TEST_F(ShooterProjectiles, AProjectileLeavesAfterItsRange) {
  Shooter::Projectile& p = launch(-1, {0, 0, 5000}, {100, 0, 0}, 5);
  for (int i = 0; i < 19; ++i) shooter.step();
  EXPECT_TRUE(p.active);
  EXPECT_FLOAT_EQ(p.position[0], 1900.0f);
  shooter.step();  // 2000 > 1968.5039
  EXPECT_FALSE(p.active);
}

TEST_F(ShooterProjectiles, ADelayedProjectileWaitsWhereItIs) {
  player({0, 0, 0});
  Shooter::Projectile& p = launch(0, {0, 0, 5000}, {10, 0, 0}, 5);
  p.delay = 2.0f;
  p.flags |= Shooter::kHeld;
  // The delay runs 2, 1, 0 over these two steps without movement. The third step takes it below 0
  // and moves the shot by its full 10 units at once.
  shooter.step();
  shooter.step();
  EXPECT_EQ(p.position, (math::Vec3{0, 0, 5000}));
  EXPECT_EQ(p.delay, 0.0f);
  EXPECT_TRUE(p.flags & Shooter::kHeld);  // cleared only below 0
  shooter.step();
  EXPECT_EQ(p.position, (math::Vec3{10, 0, 5000}));
  EXPECT_EQ(p.travelled, 10.0f);
}

TEST_F(ShooterProjectiles, HitsTheFirstCharacterButNeverItsOwner) {
  player({0, 0, 0});
  fighter(3, {250, 0, 0});
  // The shot starts inside its owner at x 0 and advances 100 a step, so the third step, from 200
  // to 300, passes the fighter at 250.
  Shooter::Projectile& p = launch(0, {0, -30, 0}, {100, 0, 0}, 5);
  shooter.step();
  EXPECT_TRUE(p.active);  // flew out of its owner
  EXPECT_EQ(shooter.records[0].health, 50);
  shooter.step();
  shooter.step();
  EXPECT_FALSE(p.active);
  EXPECT_EQ(shooter.records[3].health, 45);
  EXPECT_TRUE(shooter.records[3].flags & Shooter::kHitThisStep);
  EXPECT_EQ(shooter.hudEvent, 4);
}

TEST_F(ShooterProjectiles, EnemiesDoNotHurtEachOther) {
  // The player stands 3000 units off the line of fire, leaving fighter 3 as the one character in
  // the way besides the owner.
  player({0, 0, 3000});
  fighter(2, {0, 0, 0});
  fighter(3, {250, 0, 0});
  Shooter::Projectile& p = launch(2, {0, -30, 0}, {100, 0, 0}, 5);
  for (int i = 0; i < 3; ++i) shooter.step();
  EXPECT_FALSE(p.active);  // stopped by the character all the same
  EXPECT_EQ(shooter.records[3].health, 50);
}

TEST_F(ShooterProjectiles, SceneHitsStopProjectiles) {
  std::vector<math::Vec3> segments;
  shooter.segmentHitsScene = [&](math::Vec3 const& from, math::Vec3 const& to) {
    segments.push_back(from);
    // The first step ends at x 100 and passes. The second ends at 200 and counts as a hit.
    return to[0] > 150.0f;
  };
  Shooter::Projectile& p = launch(-1, {0, 0, 5000}, {100, 0, 0}, 5);
  shooter.step();
  EXPECT_TRUE(p.active);
  shooter.step();
  EXPECT_FALSE(p.active);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0], (math::Vec3{0.5f, 0, 5000}));  // half a unit behind the axis

  Shooter::Projectile& q = launch(-1, {0, 0, 5000}, {100, 0, 0}, 5);
  shooter.raycastScene = [](math::Vec3 const&, math::Vec3 const&, math::Vec3& hit, ObjectRef*) {
    hit = {1, 2, 3};
    return true;
  };
  shooter.step();  // the ray cast wins over the segment test
  EXPECT_FALSE(q.active);
  EXPECT_EQ(segments.size(), 2u);
}

TEST_F(ShooterProjectiles, ExplosionsHurtByWholeUnitsOf39) {
  player({0, 0, 5000});
  struct Case {
    int slot;
    float distance;
    int health;
  };
  // Each full 39 units of distance takes one off a loss of 3: at 60 one unit has passed and 2 is
  // lost, at 116.9 two have passed and 1 is lost, at 117 nothing is left. Slot 6 is as near as
  // slot 2 yet keeps its 50, because the third argument of explode names the slot to spare.
  Case const cases[] = {{2, 20.0f, 47}, {3, 60.0f, 48}, {4, 116.9f, 49}, {5, 117.0f, 50}, {6, -20.0f, 50}};
  for (Case const& c : cases) fighter(c.slot, {c.distance, 0, 0});
  shooter.explode({0, 0, 0}, 13, 6, -1);
  for (Case const& c : cases) {
    EXPECT_EQ(shooter.records[static_cast<size_t>(c.slot)].health, c.health) << c.slot;
  }

  shooter.records[2].health = 2;
  // With -1 nobody is spared. Slot 2 loses 3 again, and 2 - 3 leaves -1: health is not clamped at
  // zero.
  shooter.explode({0, 0, 0}, 13, -1, -1);
  EXPECT_EQ(shooter.records[2].health, -1);
  EXPECT_EQ(shooter.hudEvent, 2);
  EXPECT_TRUE(shooter.records[2].flags & Shooter::kOneShot);
  ASSERT_NE(shooter.records[2].animation, nullptr);
  EXPECT_EQ(shooter.records[2].animation->kind, 5u);
}

TEST_F(ShooterProjectiles, ImpactsOfHeavyShotsExplode) {
  player({0, 0, 5000});
  // The shot flies at height -30, so 110 along z and 30 in height make about 114 units. Two full
  // units of 39 have passed, which leaves a loss of 1. Slot 5, 200 away along z, is beyond the 117
  // where the blast ends.
  fighter(3, {250, 0, 110});
  fighter(4, {250, 0, 0});
  fighter(5, {250, 0, 200});
  Shooter::Projectile& p = launch(0, {150, -30, 0}, {100, 0, 0}, 13);
  shooter.step();
  EXPECT_FALSE(p.active);
  EXPECT_EQ(shooter.records[4].health, 37);  // the direct hit only: the victim is spared the blast
  EXPECT_EQ(shooter.records[3].health, 49);  // 114 units from the impact
  EXPECT_EQ(shooter.records[5].health, 50);
}

struct DamageCase {
  char const* name;
  int owner;  // -1: the player
  int damage;
  int victimKind;
  uint32_t victimFlags;
  int expected;  // health lost, -1 refused
};

TEST_F(ShooterProjectiles, WhoMayHurtWhom) {
  DamageCase const cases[] = {
      {"player's shot", -1, 5, 3, 0, 5},
      {"type -2 against kind 11", -1, 6, 11, 0, 6},
      {"type -2 against others", -1, 6, 3, 0, -1},
      {"type -2 against a scripted shooter", -1, 6, 3, Shooter::kScripted, 6},
      {"other shots against a scripted shooter", -1, 5, 3, Shooter::kScripted, -1},
      {"invulnerable", -1, 5, 3, Shooter::kInvulnerable, -1},
      {"enemy against enemy", 2, 5, 3, 0, -1},
  };
  player({0, 0, 5000});
  fighter(2, {0, 0, 3000});
  for (DamageCase const& c : cases) {
    SCOPED_TRACE(c.name);
    fighter(3, {0, 0, 0}, 50, c.victimKind);
    shooter.records[3].flags |= c.victimFlags;
    Shooter::Projectile p;
    // The table's -1 stands for the player, whose record is slot 0. Owner 2 needs a record of its
    // own, hence the fighter placed before the loop.
    p.owner = c.owner == -1 ? 0 : c.owner;
    p.damage = c.damage;
    p.velocity = {1, 0, 0};
    int const answer = shooter.projectileHit(3, c.damage, p, {0, 0, 0, 1, 0, 0});
    // Only refusal is compared here, as -1 on both sides. The amount lost is checked through the
    // health.
    EXPECT_EQ(answer == -1, c.expected == -1);
    EXPECT_EQ(shooter.records[3].health, c.expected == -1 ? 50 : 50 - c.expected);
  }
}

TEST_F(ShooterProjectiles, ThePlayersArmourAndDifficulty) {
  player({0, 0, 0});
  fighter(2, {0, 0, 3000});
  Shooter::Projectile p;
  p.owner = 2;
  p.damage = 20;
  p.velocity = {1, 0, 0};
  struct Case {
    int armour;
    int difficulty;
    bool scripted;
    int damage;
    int lost;
  };
  // Armour acts as a percentage taken off, with at least 1 point lost: 20 at armour 50 costs 10,
  // while armour 100 or 150 still costs 1. In the scripted rows difficulty scales first: 8 becomes
  // 6 at difficulty 0 and 10 at difficulty 2, and armour 50 then halves that 10 to 5.
  Case const cases[] = {{100, 1, false, 20, 1}, {150, 1, false, 20, 1}, {50, 1, false, 20, 10}, {0, 1, false, 1, 1},
                        {0, 0, true, 8, 6},     {0, 2, true, 8, 10},    {50, 2, true, 8, 5},   {100, 0, true, 3, 1}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.armour) + " " + std::to_string(c.difficulty));
    stats.set(0, 17, c.armour);
    shooter.difficulty = c.difficulty;
    shooter.records[0].health = 50;
    if (c.scripted) shooter.damageCharacter(0, c.damage, {1, 0, 0});
    else shooter.projectileHit(0, c.damage, p, {0, 0, 0, 1, 0, 0});
    EXPECT_EQ(shooter.records[0].health, 50 - c.lost);
    // The player's health is mirrored in stat 1, so both copies must agree after a hit.
    EXPECT_EQ(stats.get(0, 1), 50 - c.lost);
  }
  // A wounded player gives 3, where a wounded enemy gives 4 and a killed one 2.
  EXPECT_EQ(shooter.hudEvent, 3);
}

// The immediate kill floors the shooting player of a running sequence, whose
// step gets it up again; out of the shooting mode, already down or with no
// sequence running it changes nothing, as nothing would get the player up.
TEST_F(ShooterProjectiles, AmountMinusOneFellsOnlyTheShootingPlayerOfARunningSequence) {
  struct Case {
    char const* name;
    bool active;
    int32_t mode;
    bool fells;
  };
  // Mode 3 is the one that can be felled. A felled player ends up in kModeShooting, so the row
  // that begins in it is the one already down.
  Case const cases[] = {
      {"shooting in a sequence", true, 3, true},
      {"out of the shooting mode", true, 1, false},
      {"already down", true, Perso::kModeShooting, false},
      {"no sequence", false, 3, false},
  };
  Perso& me = player({0, 0, 0});
  fighter(3, {100, 0, 0});
  shooter.records[3].action = 8;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    shooter.active = c.active;
    // The felling row clears this flag, so it is set again for each row. The delay of 9 likewise
    // makes an untouched value distinguishable from one reset to 0.
    shooter.records[3].flags |= Shooter::kAlerted;
    me.controlMode = c.mode;
    shooter.respawnDelay = 9.0f;
    host.calls.clear();
    // The answer is -1 whether or not the player falls, so the state below has to tell the cases
    // apart.
    EXPECT_EQ(shooter.damageCharacter(0, -1, {0, 0, 0}), -1);
    bool const zone = std::find(host.calls.begin(), host.calls.end(), "AddZoneToScene 9") != host.calls.end();
    if (c.fells) {
      EXPECT_EQ(me.controlMode, Perso::kModeShooting);
      EXPECT_EQ(shooter.respawnDelay, 0.0f);
      EXPECT_FALSE(shooter.records[3].flags & Shooter::kAlerted);
      EXPECT_TRUE(zone);
    } else {
      EXPECT_EQ(me.controlMode, c.mode);
      EXPECT_EQ(shooter.respawnDelay, 9.0f);
      EXPECT_TRUE(shooter.records[3].flags & Shooter::kAlerted);
      EXPECT_FALSE(zone);
    }
  }
}

TEST_F(ShooterProjectiles, TheSideOfAHitPicksTheDeath) {
  struct Case {
    char const* name;
    math::Vec3 direction;
    uint32_t kind;
  };
  // Only the horizontal part of the direction counts, and its z share picks the kind: 1 gives 5, 0
  // gives 6, slightly negative gives 7 and -1 gives 8.
  Case const cases[] = {
      {"vertical", {0, -1, 0}, 6},  // no horizontal length: side 0, never NaN
      {"zero", {0, 0, 0}, 6},
      {"across", {1, 0, 0}, 6},
      {"slightly along", {1, 0, -0.1f}, 7},
      {"from behind", {0, 0, -1}, 8},
      {"from the front", {0, 0, 1}, 5},
  };
  player({0, 0, 5000});
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    fighter(3, {0, 0, 0}, 5);
    // The slot is reused from row to row and a death sets this flag, so it is cleared before the
    // next kill. Damage 10 against health 5 makes each row fatal.
    shooter.records[3].flags &= ~uint32_t{Shooter::kOneShot};
    shooter.damageCharacter(3, 10, c.direction);
    ASSERT_NE(shooter.records[3].animation, nullptr);
    EXPECT_EQ(shooter.records[3].animation->kind, c.kind);
    EXPECT_EQ(shooter.hudEvent, 2);
  }
}

TEST_F(ShooterProjectiles, ShootEffectsByTheirKey) {
  formats::SceneEffects::AnimationDescriptor d;
  // The key is four characters packed into one word, the first in the lowest byte. "Tire1" matches
  // on its first four, while "Tir" is too short for this key. A two-letter key leaves the upper
  // bytes zero.
  d.words[0] = 'T' | ('i' << 8) | ('r' << 16) | ('e' << 24);
  shooter.shootEffects.push_back(d);
  formats::SceneEffects::AnimationDescriptor shortKey;
  shortKey.words[0] = 'A' | ('b' << 8);
  shooter.shootEffects.push_back(shortKey);
  EXPECT_EQ(shooter.findShootEffect("Tire1"), &shooter.shootEffects[0]);
  EXPECT_EQ(shooter.findShootEffect("Ab"), &shooter.shootEffects[1]);
  EXPECT_EQ(shooter.findShootEffect("Tir"), nullptr);
  EXPECT_EQ(shooter.findShootEffect(""), nullptr);
}

TEST_F(ShooterProjectiles, LaunchingTakesTheEffectsGrowthAndDelay) {
  player({0, 0, 0});
  formats::SceneEffects::AnimationDescriptor d;
  // The words hold float bits: 4 is the growth per tick, 7 the growing time and 8 the delay.
  d.words[4] = std::bit_cast<uint32_t>(0.5f);
  d.words[7] = std::bit_cast<uint32_t>(3.0f);
  d.words[8] = std::bit_cast<uint32_t>(2.0f);
  shooter.shootEffects.push_back(d);
  Shooter::Projectile& p = launch(0, {0, 0, 5000}, {}, 5);
  // The empty velocity made launch store a speed of 0. launchProjectile multiplies the direction
  // by the speed, so it must be set before that call.
  p.speed = 10.0f;
  p.effect = &shooter.shootEffects[0];
  shooter.launchProjectile(p, math::eulerToMatrixZyx(0, 0, 0), {-1, 0, 0});
  EXPECT_EQ(p.velocity, (math::Vec3{-10, 0, 0}));
  EXPECT_EQ(p.delay, 2.0f);
  EXPECT_EQ(p.effectGrowTime, 3.0f);
  EXPECT_TRUE(p.flags & (Shooter::kHeld | Shooter::kLaunched));
  // Two of the four steps use up the delay. The other two move the shot by -10 each, raise the
  // scale from 1 by 0.5 each and take the growing time from 3 to 1.
  for (int i = 0; i < 4; ++i) shooter.step();
  EXPECT_FLOAT_EQ(p.position[0], -20.0f);
  EXPECT_FLOAT_EQ(p.drawScale[0], 2.0f);  // grew for two ticks
  EXPECT_FLOAT_EQ(p.effectGrowTime, 1.0f);
}

TEST_F(ShooterProjectiles, CancellingKeepsProjectilesInFlight) {
  Shooter::Projectile& waiting = launch(4, {0, 0, 0}, {1, 0, 0}, 5);
  waiting.delay = 3.0f;
  Shooter::Projectile& flying = launch(4, {0, 0, 0}, {1, 0, 0}, 5);
  Shooter::Projectile& other = launch(5, {0, 0, 0}, {1, 0, 0}, 5);
  other.delay = 3.0f;
  // A shot is dropped when it belongs to the given owner and still has a delay to wait out; either
  // condition alone leaves it active.
  shooter.cancelDelayedProjectiles(4);
  EXPECT_FALSE(waiting.active);
  EXPECT_TRUE(flying.active);
  EXPECT_TRUE(other.active);
}

}  // namespace
}  // namespace zalvern::game

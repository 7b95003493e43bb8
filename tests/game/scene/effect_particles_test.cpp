// Effect sets, emission requests, particle bursts and the sprite pool.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "tests/game/scene/effect_system_fixture.h"

namespace zalvern::game {
namespace {

using Def = formats::SceneEffects::EmitterSlot;
using testing::EffectFields;

// The base definition that the tests vary: sprite 9 matches the four-frame model they load, and
// with no delay, direction or flags set here a test sees only what it adds.
EffectFields burst(int count = 1) {
  EffectFields f;
  f.id = 1;
  f.spriteId = 9;
  f.count = static_cast<uint16_t>(count);
  f.lifetime = 6.0f;
  f.size = 2.0f;
  return f;
}

using EffectParticles = EffectSystemFixture;

TEST_F(EffectParticles, DelaysPlayTheSoundAndSpawnTheBurst) {
  struct Case {
    bool immediate;
    float soundDelay;
    float particleDelay;
    int soundStep;  // 0: never
    int spawnStep;
  };
  // A delay is over on the first step at which the elapsed time exceeds it. Two steps only equal a
  // delay of 2, so the sound comes on step 3; 1.5 is passed on step 2 and 3 on step 4. An
  // immediate emission is silent but still waits for its particle delay.
  for (Case const c : {Case{false, 0.0f, 0.0f, 1, 1}, Case{false, 2.0f, 0.0f, 3, 1}, Case{false, 0.0f, 1.5f, 1, 2},
                       Case{true, 5.0f, 3.0f, 0, 4}}) {
    SCOPED_TRACE(::testing::Message() << c.soundDelay << " " << c.particleDelay << " " << c.immediate);
    EffectSystem fresh;
    // The new system reports to the fixture's sound list, which keeps growing over the cases.
    // Sounds are therefore counted from the size before each case.
    fresh.playSound = effects.playSound;
    std::size_t const before = sounds.size();
    EffectFields f = burst();
    f.soundId = 7;
    f.soundDelay = c.soundDelay;
    f.particleDelay = c.particleDelay;
    ASSERT_TRUE(fresh.loadSceneEffects(kArea, file({f}), {model(9, 4)}, false, {}, {}));
    fresh.emitSprite(1, fresh.set(1).effects->slots[0], {1, 2, 3}, c.immediate, std::nullopt);
    int soundStep = 0;
    int spawnStep = 0;
    for (int step = 1; step <= 6; ++step) {
      fresh.update(1.0f);
      // Only the first step with a new sound is kept; 0 means that none has come.
      if (soundStep == 0 && sounds.size() > before) soundStep = step;
      if (spawnStep == 0 && fresh.particleCount() > 0) spawnStep = step;
    }
    EXPECT_EQ(soundStep, c.soundStep);
    EXPECT_EQ(spawnStep, c.spawnStep);
    if (c.soundStep != 0) {
      EXPECT_EQ(sounds.back(), "play 5 7 false true 78 586 0x0");
    }
    // Both delays over: the emission is free again.
    EXPECT_EQ(fresh.emissions()[0].definition, nullptr);
  }
}

TEST_F(EffectParticles, VelocitiesFollowTheDirectionSpreadAndAcceleration) {
  struct Case {
    Vec3 direction;
    float spread;
    uint32_t flags;
    float acceleration;
    int steps;
    Vec3 moved;
  };
  // The direction is the movement per step, and a spread turns it without changing its length: at
  // 90 degrees (0, 0, -2) becomes (2, 0, 0). The position moves before the acceleration is added,
  // so an acceleration of 3 gives 0 on the first step and 3 on the second. Flags 0x200 and 0x400
  // choose its sign; with both set there is no pull.
  for (Case const c : {
           Case{{0, 0, -2}, 0, 0, 0, 1, {0, 0, -2}},
           Case{{2, 0, 0}, 0, 0x400, 0, 2, {4, 0, 0}},
           Case{{0, 0, 0}, 90, 0x400, 0, 1, {0, 0, 0}},  // motionless whatever the spread
           Case{{0, 0, -2}, 90, 0x400, 0, 1, {2, 0, 0}},  // azimuth 0
           Case{{0, 0, 0}, 0, 0, 3, 2, {0, -3, 0}},       // sign bits 0: pulled up
           Case{{0, 0, 0}, 0, 0x200, 3, 2, {0, 3, 0}},
           Case{{0, 0, 0}, 0, 0x600, 3, 2, {0, 0, 0}},
       }) {
    SCOPED_TRACE(::testing::Message() << c.direction[0] << "," << c.direction[2] << " spread " << c.spread);
    EffectSystem fresh;
    EffectFields f = burst();
    f.direction = c.direction;
    f.spread = c.spread;
    f.flags = c.flags;
    f.acceleration = c.acceleration;
    ASSERT_TRUE(fresh.loadSceneEffects(kArea, file({f}), {model(9, 4)}, false, {}, {}));
    fresh.emitSprite(1, fresh.set(1).effects->slots[0], {10, 20, 30}, true, std::nullopt);
    // The particles are spawned and moved in the same update, so one step already shows one step
    // of movement.
    for (int i = 0; i < c.steps; ++i) fresh.update(1.0f);
    auto list = fresh.spritesOfNode(kArea);
    // The checks below read list[0], so the test has to stop here if the list is empty.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NEAR(list[0]->position[0], 10 + c.moved[0], 1e-4);
    EXPECT_NEAR(list[0]->position[1], 20 + c.moved[1], 1e-4);
    EXPECT_NEAR(list[0]->position[2], 30 + c.moved[2], 1e-4);
  }
}

TEST_F(EffectParticles, RotationTurnsTheDirection) {
  EffectFields f = burst();
  f.direction = {0, 0, -2};
  ASSERT_TRUE(load(file({f})));
  // A quarter turn about y: z goes to x.
  EffectSystem::Matrix const turn{0, 0, -1, 0, 1, 0, 1, 0, 0};
  effects.emitSprite(1, definition(1, 0), {0, 0, 0}, true, turn);
  effects.update(1.0f);
  Vec3 const p = onlySprite().position;
  // The matrix is read by rows: x = -1 * -2 = 2 and z = 1 * 0 = 0. Read by columns it would give x
  // = -2.
  EXPECT_NEAR(p[0], 2.0f, 1e-5);
  EXPECT_NEAR(p[2], 0.0f, 1e-5);
}

TEST_F(EffectParticles, DrawsComeInTheirOrderWithTheirKeys) {
  EffectFields f = burst(2);
  // Two particles in one emission separate the draws made once per emission from those repeated
  // for each particle.
  f.direction = {0, 0, -1};
  f.flags = Def::kJitter | Def::kExtraDraw | Def::kWiderSpread | Def::kLongerLifetime | Def::kRandomAngle;
  ASSERT_TRUE(load(file({f})));
  // This draw lengthens the lifetime by its full tenth, 6 to 6.6.
  draws[EffectSystem::kLifetimeKey] = {32767};
  // Integer division gives 16383, just under half of 32767, so the angle is slightly less than
  // half a turn. The tolerance of the check allows for that.
  draws[EffectSystem::kAngleKey] = {32767 / 2};
  effects.emitSprite(1, definition(1, 0), {0, 0, 0}, true, std::nullopt);
  effects.update(1.0f);
  using E = EffectSystem;
  // The three jitter draws and the extra draw come once, then spread, azimuth, lifetime and angle
  // for each particle. A change in this order would give different values from the same random
  // sequence.
  EXPECT_EQ(drawKeys, (std::vector<uint32_t>{E::kJitterXKey, E::kJitterYKey, E::kJitterZKey, E::kExtraDrawKey,
                                             E::kSpreadKey, E::kAzimuthKey, E::kLifetimeKey, E::kAngleKey,
                                             E::kSpreadKey, E::kAzimuthKey, E::kLifetimeKey, E::kAngleKey}));
  EXPECT_EQ(effects.particleCount(), 2);  // the extra draw leaves the count
  EXPECT_FLOAT_EQ(effects.particles()[0].lifetime, 6.6f);
  EXPECT_NEAR(effects.sprites()[0].angle, 3.14159f, 1e-3);
}

TEST_F(EffectParticles, PoolsDropWhatDoesNotFit) {
  EffectFields f = burst(1200);
  ASSERT_TRUE(load(file({f})));
  // One request more than there are emission records; the surplus one is dropped without
  // disturbing those already queued.
  for (int i = 0; i < EffectSystem::kEmissionCount + 1; ++i) {
    effects.emitSprite(1, definition(1, 0), {0, 0, 0}, true, std::nullopt);
  }
  EXPECT_TRUE(std::all_of(effects.emissions().begin(), effects.emissions().end(),
                          [](auto const& e) { return e.definition != nullptr; }));
  effects.update(1.0f);
  // The queued bursts ask for more particles than the pool holds. Particles and sprites stop at
  // the same limit, so no particle is left without its sprite.
  EXPECT_EQ(effects.particleCount(), EffectSystem::kParticleCount);
  EXPECT_EQ(effects.spriteCount(), EffectSystem::kParticleCount);
  EXPECT_EQ(effects.spritesOfNode(kArea).size(), static_cast<std::size_t>(EffectSystem::kParticleCount));
  // The burst died: the freed records are handed out again from the lowest.
  for (int i = 0; i < 8; ++i) effects.update(1.0f);
  EXPECT_EQ(effects.particleCount(), 0);
  EXPECT_EQ(effects.spriteCount(), 0);
  EXPECT_TRUE(effects.spritesOfNode(kArea).empty());
}

TEST_F(EffectParticles, FadeRateIsCapped) {
  // The rate is one over the lifetime, 1 / 4 = 0.25. A lifetime of 0.5 would give 2 and is held at
  // 0.99, while 0 has its own value of 1.
  for (auto const& [lifetime, rate] : {std::pair{0.5f, 0.99f}, std::pair{0.0f, 1.0f}, std::pair{4.0f, 0.25f}}) {
    EffectSystem fresh;
    EffectFields f = burst();
    f.flags = Def::kFade;
    f.lifetime = lifetime;
    ASSERT_TRUE(fresh.loadSceneEffects(kArea, file({f}), {model(9, 4)}, false, {}, {}));
    fresh.emitSprite(1, fresh.set(1).effects->slots[0], {0, 0, 0}, true, std::nullopt);
    fresh.update(1.0f);
    EXPECT_FLOAT_EQ(fresh.particles()[0].fadeRate, rate) << lifetime;
    // The rate is not yet applied on the step that spawns the particle.
    EXPECT_EQ(fresh.sprites()[0].transparency, 0.0f);
  }
  EffectSystem plain;
  ASSERT_TRUE(plain.loadSceneEffects(kArea, file({burst()}), {model(9, 4)}, false, {}, {}));
  plain.emitSprite(1, plain.set(1).effects->slots[0], {0, 0, 0}, true, std::nullopt);
  plain.update(1.0f);
  // Without the fade flag a sprite is half transparent from its first step.
  EXPECT_EQ(plain.sprites()[0].transparency, 0.5f);
}

TEST_F(EffectParticles, ColourRampStopsAtItsEnd) {
  EffectFields f = burst();
  f.lifetime = 10.0f;
  // Over ten steps red falls by 1, green rises by 1 and blue by 2 per step. Step 1 gives (9, 1, 2)
  // and step 5 gives (5, 5, 10).
  f.startColour = 0x0A0000;
  f.endColour = 0x000A14;
  ASSERT_TRUE(load(file({f})));
  effects.emitSprite(1, definition(1, 0), {0, 0, 0}, true, std::nullopt);
  std::vector<uint32_t> colours;
  for (int i = 0; i < 11; ++i) {
    effects.update(1.0f);
    colours.push_back(effects.sprites()[0].colour);
  }
  EXPECT_EQ(colours.front(), 0x090102u);
  EXPECT_EQ(colours[4], 0x05050Au);
  // Eleven updates over a lifetime of ten: the last one would overshoot.
  EXPECT_EQ(colours[9], 0x000A14u);
  EXPECT_EQ(colours[10], 0x000A14u);

  EffectSystem same;
  EffectFields g = burst();
  // With equal ends there is nothing to step, and the colour must not drift.
  g.startColour = g.endColour = 0x123456;
  ASSERT_TRUE(same.loadSceneEffects(kArea, file({g}), {model(9, 4)}, false, {}, {}));
  same.emitSprite(1, same.set(1).effects->slots[0], {0, 0, 0}, true, std::nullopt);
  for (int i = 0; i < 3; ++i) same.update(1.0f);
  EXPECT_EQ(same.sprites()[0].colour, 0x123456u);
}

TEST_F(EffectParticles, FramesRunOverTheLifetime) {
  ASSERT_TRUE(load(file({burst()})));  // lifetime 6, four frames
  effects.emitSprite(1, definition(1, 0), {0, 0, 0}, true, std::nullopt);
  std::vector<int> frames;
  for (int i = 0; i < 7; ++i) {
    effects.update(1.0f);
    frames.push_back(effects.sprites()[0].frame);
  }
  // The frame is the age times 3 / 6, rounded down, with ages 0 to 6 over the seven steps: age 3
  // gives 1.5 and so frame 1. The last frame appears only at the full age of 6.
  EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 2, 2, 3}));
  EXPECT_EQ(effects.particleCount(), 1);
  // An age of 7 is past the lifetime, so the eighth step removes the particle. At exactly 6 it was
  // still shown.
  effects.update(1.0f);
  EXPECT_EQ(effects.particleCount(), 0);
  EXPECT_EQ(effects.sprites()[0].used, 0);
}

TEST_F(EffectParticles, LifetimeZeroShowsTheLastState) {
  for (uint32_t const sizeFlag : {uint32_t{Def::kGrow}, uint32_t{Def::kShrink}}) {
    EffectSystem fresh;
    EffectFields f = burst();
    f.lifetime = 0.0f;
    f.flags = Def::kFade | sizeFlag;
    f.startColour = 0x000000;
    f.endColour = 0x204060;
    ASSERT_TRUE(fresh.loadSceneEffects(kArea, file({f}), {model(9, 4)}, false, {}, {}));
    fresh.emitSprite(1, fresh.set(1).effects->slots[0], {0, 0, 0}, true, std::nullopt);
    fresh.update(1.0f);
    auto const& s = fresh.sprites()[0];
    EXPECT_EQ(s.frame, 3);
    // Full growth is twice the size, 2 * 2 = 4, and full shrinking is 0.
    EXPECT_EQ(s.width, sizeFlag == Def::kGrow ? 4.0f : 0.0f);
    EXPECT_EQ(s.colour, 0x204060u);
    // Any rate per step divides by the lifetime, so a lifetime of 0 must be handled before such a
    // division.
    EXPECT_FALSE(std::isnan(s.width) || std::isnan(s.transparency));
    // The last state lasts a single step.
    fresh.update(1.0f);
    EXPECT_EQ(fresh.particleCount(), 0);
  }
}

// A lifetime that is no number (a damaged scene-effects file) ends its
// particle as a lifetime of 0 does: its last state for one step, then its
// particle and sprite are free again. Such a particle never ended (its age
// is never past NaN or infinity), with a NaN transparency, and a hundred
// bursts held every particle for good.
TEST_F(EffectParticles, ALifetimeThatIsNoNumberEndsAsALifetimeOfZero) {
  struct Case {
    char const* name;
    float lifetime;
    uint32_t flags;
  };
  float const infinity = std::numeric_limits<float>::infinity();
  Case const cases[] = {
      {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
      {"infinite", infinity, 0},
      {"below every number", -infinity, 0},
      {"made infinite by the longer lifetime", std::numeric_limits<float>::max(), Def::kLongerLifetime},
  };
  // The top draw matters for the last case: the largest float times 1.1 overflows to infinity, so
  // the lifetime goes bad only after it has been read from the file.
  draws[EffectSystem::kLifetimeKey] = {32767};
  // A burst of ten that fades, grows and changes colour, after one step.
  auto afterOneStep = [this](float lifetime, uint32_t flags) {
    auto fresh = std::make_unique<EffectSystem>();
    // Without this the new system would not see the draw set above.
    fresh->random = &random;
    EffectFields f = burst(10);
    f.lifetime = lifetime;
    f.flags = Def::kFade | Def::kGrow | flags;
    f.startColour = 0x000000;
    f.endColour = 0x204060;
    // ASSERT_TRUE needs a function that returns void, so the lambda can only use the EXPECT form.
    EXPECT_TRUE(fresh->loadSceneEffects(kArea, file({f}), {model(9, 4)}, false, {}, {}));
    fresh->emitSprite(1, fresh->set(1).effects->slots[0], {1, 2, 3}, true, std::nullopt);
    fresh->update(1.0f);
    return fresh;
  };
  // The lifetime of 0 serves as the reference for all cases. It has to stay alive through the
  // loop, because last refers to a sprite inside it.
  std::unique_ptr<EffectSystem> const zero = afterOneStep(0.0f, 0);
  EffectSystem::Sprite const& last = zero->sprites()[0];
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<EffectSystem> const fx = afterOneStep(c.lifetime, c.flags);
    EXPECT_EQ(fx->particleCount(), 10);
    EffectSystem::Sprite const& s = fx->sprites()[0];
    EXPECT_EQ(s.frame, last.frame);
    EXPECT_EQ(s.width, last.width);
    EXPECT_EQ(s.colour, last.colour);
    // NaN is unequal to everything, itself included, so this also fails on a NaN transparency.
    EXPECT_EQ(s.transparency, last.transparency);
    fx->update(1.0f);
    EXPECT_EQ(fx->particleCount(), 0);
    EXPECT_EQ(fx->spriteCount(), 0);
    // Burst after burst, the pools hold only the last one.
    int most = 0;
    // 120 bursts of ten are 1200 particles in all. Because each burst ends on the next update, the
    // count has to stay at ten.
    for (int burst = 0; burst < 120; ++burst) {
      fx->emitSprite(1, fx->set(1).effects->slots[0], {1, 2, 3}, true, std::nullopt);
      fx->update(1.0f);
      most = std::max(most, fx->particleCount());
    }
    EXPECT_EQ(most, 10);
    EXPECT_LE(fx->spriteCount(), 10);
  }
}

TEST_F(EffectParticles, UnknownSpriteWarnsAndTheSoundStillPlays) {
  EffectFields f = burst();
  f.spriteId = 77;
  f.soundId = 3;
  ASSERT_TRUE(load(file({f})));
  // The second round shows that a repeated warning is counted but listed only once.
  for (int i = 0; i < 2; ++i) {
    effects.emitSprite(1, definition(1, 0), {0, 0, 0}, false, std::nullopt);
    effects.update(1.0f);
  }
  EXPECT_EQ(effects.warnings(), std::vector<std::string>{"sprite non existant : type 77 de l'effet 1"});
  EXPECT_EQ(effects.repeatedWarnings().occurrences("sprite non existant : type 77 de l'effet 1"), 2u);
  // The sound comes with each emission, whether or not the sprite is known.
  EXPECT_EQ(sounds.size(), 2u);
  EXPECT_EQ(effects.particleCount(), 0);
}

TEST_F(EffectParticles, SetsAndUnloading) {
  EffectFields f = burst(3);
  ASSERT_TRUE(load(file({f}), 5));
  ASSERT_TRUE(load(file({f}), 6));
  // Two areas fill the sets that area files can take, so a third load is refused and its area has
  // no set.
  EXPECT_FALSE(load(file({f}), 7));
  EXPECT_EQ(effects.setOfArea(5), 1);
  EXPECT_EQ(effects.setOfArea(6), 2);
  EXPECT_EQ(effects.setOfArea(7), -1);

  effects.emitSprite(1, definition(1, 0), {0, 0, 0}, true, std::nullopt);
  effects.emitSprite(2, definition(2, 0), {0, 0, 0}, true, std::nullopt);
  effects.emitSprite(1, definition(1, 0), {0, 0, 0}, false, std::nullopt);
  effects.update(1.0f);
  // Two bursts of three belong to set 1, the immediate one and the ordinary one; set 2 has one
  // burst.
  EXPECT_EQ(effects.spritesOfNode(5).size(), 6u);
  EXPECT_EQ(effects.spritesOfNode(6).size(), 3u);
  // Left waiting without an update, so that unloading has a queued emission to clear.
  effects.emitSprite(1, definition(1, 0), {0, 0, 0}, true, std::nullopt);

  effects.unloadArea(99);  // no set holds it
  // All 3 * 3 particles are still there: unloading an unknown area changes nothing.
  EXPECT_EQ(effects.particleCount(), 9);

  effects.unloadArea(5);
  EXPECT_FALSE(effects.set(1).loaded);
  EXPECT_TRUE(effects.set(2).loaded);
  EXPECT_TRUE(effects.spritesOfNode(5).empty());
  EXPECT_TRUE(std::none_of(effects.emissions().begin(), effects.emissions().end(),
                           [](auto const& e) { return e.definition != nullptr; }));
  // All particles go; the other area's sprites die with their particles.
  EXPECT_EQ(effects.particleCount(), 0);
  EXPECT_EQ(effects.spriteCount(), 0);
  EXPECT_TRUE(effects.spritesOfNode(6).empty());
  // The freed set takes the next file.
  EXPECT_TRUE(load(file({f}), 7));
  // Set 2 is still loaded, so the only free set is 1.
  EXPECT_EQ(effects.setOfArea(7), 1);
}

TEST_F(EffectParticles, ShootingModeEffects) {
  // With no shooting set loaded there is nothing to start, and the call answers false.
  EXPECT_FALSE(effects.spawnSprite(1, {0, 0, 0}, std::nullopt, true));
  auto shooter = std::make_shared<formats::SceneEffects>();
  shooter->slots.push_back(testing::effectSlot(burst()));
  EffectFields fallback = burst();
  fallback.id = 99;
  // A count of 2 lets the total at the end tell the table record apart from the ordinary
  // definition.
  fallback.count = 2;
  shooter->tableRecord = testing::effectSlot(fallback);
  effects.loadShooterEffects(shooter, {model(9, 4)});
  unsigned area = 12;
  // Shooting effects belong to no area file, so their sprites are listed under the area this
  // callback names, 12 here.
  effects.currentArea = [&area](unsigned& out) {
    out = area;
    return true;
  };
  EXPECT_TRUE(effects.spawnSprite(1, {0, 0, 0}, std::nullopt, true));
  EXPECT_TRUE(effects.spawnSprite(42, {0, 0, 0}, std::nullopt, true));  // the table record stands in
  // An impact goes by the third id alone. 42 is not defined, and unlike in the call above the
  // table record does not help.
  EXPECT_FALSE(effects.spawnImpactSprite({1, 1, 42}, {0, 0, 0}, std::nullopt));
  EXPECT_TRUE(effects.spawnImpactSprite({0, 0, 1}, {0, 0, 0}, std::nullopt));
  // Only the first id is 0 here, so it is the one a projectile goes by; the next line shows the
  // same for a trail and the second id.
  EXPECT_FALSE(effects.spawnProjectileSprite({0, 1, 1}, {0, 0, 0}, std::nullopt, true));
  EXPECT_FALSE(effects.spawnTrailSprite({1, 0, 1}, {0, 0, 0}, std::nullopt));
  effects.update(1.0f);
  // One sprite from effect 1, two from the table record and one from the impact; the refused calls
  // add none.
  EXPECT_EQ(effects.spritesOfNode(12).size(), 4u);
  effects.clearShooterEffects();
  EXPECT_FALSE(effects.set(0).loaded);
  EXPECT_EQ(effects.spriteCount(), 0);
  EXPECT_FALSE(effects.spawnSprite(1, {0, 0, 0}, std::nullopt, true));
}

// The impact effect is whatever definition of the shooting set carries the
// weapon's third id, 0 included; an id the set does not define starts nothing
// (the table record does not stand in).
TEST_F(EffectParticles, AnImpactTakesTheDefinitionOfItsIdZeroIncluded) {
  struct Case {
    char const* what;
    std::vector<int32_t> definedIds;
    int32_t impactId;
    bool started;
  } const cases[] = {
      {"id 0, defined", {0, 1}, 0, true},
      {"id 0, not defined", {1}, 0, false},
      {"id 5, defined", {5}, 5, true},
      {"id 5, not defined", {1}, 5, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EffectSystem fresh;
    auto shooter = std::make_shared<formats::SceneEffects>();
    for (int32_t id : c.definedIds) {
      EffectFields f = burst();
      f.id = id;
      shooter->slots.push_back(testing::effectSlot(f));
    }
    // The table record is present in each case, so an undefined id that wrongly fell back to it
    // would show up as a started effect.
    EffectFields fallback = burst();
    fallback.id = 99;
    shooter->tableRecord = testing::effectSlot(fallback);
    fresh.loadShooterEffects(shooter, {model(9, 4)});
    // The other two ids are 1, which some cases define and others do not, so the result can only
    // follow the third id.
    EXPECT_EQ(fresh.spawnImpactSprite({1, 1, c.impactId}, {4, 5, 6}, std::nullopt), c.started);
    auto const queued = std::find_if(fresh.emissions().begin(), fresh.emissions().end(),
                                     [](auto const& e) { return e.definition != nullptr; });
    // Stops the test before queued is dereferenced when it does not match the expectation.
    ASSERT_EQ(queued != fresh.emissions().end(), c.started);
    if (c.started) {
      EXPECT_EQ(queued->definition->id(), c.impactId);
      EXPECT_EQ(queued->set, EffectSystem::kShooterSet);
      // Never immediate: the definition's sound delay stands.
      EXPECT_EQ(queued->soundDelay, queued->definition->soundDelay());
    }
  }
}

TEST_F(EffectParticles, KeyListsLinkBothWays) {
  ASSERT_TRUE(load(file({burst(3)})));
  effects.emitSprite(1, definition(1, 0), {0, 0, 0}, true, std::nullopt);
  effects.update(1.0f);
  auto list = effects.spritesOfNode(kArea);
  ASSERT_EQ(list.size(), 3u);
  // Each new sprite goes to the head.
  EXPECT_EQ(list[0], &effects.sprites()[2]);
  EXPECT_EQ(list[2], &effects.sprites()[0]);
  EXPECT_EQ(list[0]->previous, -1);
  // The links are indexes into the sprite pool, with -1 at either end. The pool fills in the order
  // 0, 1, 2 and each new sprite goes in front, so the list runs 2, 1, 0 and sprite 1 has sprite 2
  // before it.
  EXPECT_EQ(list[1]->previous, 2);
  EXPECT_EQ(list[2]->next, -1);
}

}  // namespace
}  // namespace zalvern::game

// Node emitters: start-up from the emitter entries, periods, the fog range
// and the looping sounds.

#include "tests/game/scene/effect_system_fixture.h"

namespace zalvern::game {
namespace {

using Def = formats::SceneEffects::EmitterSlot;
using testing::EffectFields;

// The first letter sits in the lowest byte: 0x66 is 'f', 0x75 'u', 0x6D 'm' and 0x65 'e', so the
// tag reads backwards in hex.
constexpr int32_t kFume = 0x656D7566;  // "fume"
constexpr int32_t kFeux = 0x78756566;  // "feux"

// Node n stands at x = n, so node 0 lies at the origin and listenerAt alone decides its distance.
// The listener callback reads that field on each call, which lets a test move the listener between
// two updates; the fog distance stays at 100.
struct EffectEmitters : EffectSystemFixture {
  EffectEmitters() {
    effects.listener = [this](Vec3& at, float& fog) {
      at = listenerAt;
      fog = 100.0f;
      return true;
    };
    effects.nodePosition = [](unsigned, int node, Vec3& at) {
      at = {static_cast<float>(node), 0, 0};
      return true;
    };
  }
  // The id matches the 3 used by the emitter entries, and the sound is what makes an emission
  // visible to the tests.
  static EffectFields smoke(uint32_t flags = 0) {
    EffectFields f;
    f.id = 3;
    f.soundId = 4;
    f.flags = flags;
    return f;
  }
  std::shared_ptr<formats::SceneEffects const> withEntries(std::vector<EffectFields> const& defs,
                                                          std::vector<formats::SceneEffects::EmitterEntry> entries) {
    // The entries have to be set on a mutable copy, because the result is handed on as const.
    auto e = std::make_shared<formats::SceneEffects>(*file(defs));
    e->entries = std::move(entries);
    return e;
  }
  // The steps (from 1) on which an effect was emitted: each one plays its sound.
  std::vector<int> emittingSteps(int steps) {
    std::vector<int> out;
    for (int step = 1; step <= steps; ++step) {
      std::size_t const before = sounds.size();
      effects.update(1.0f);
      // Several sounds within one step still count as one emitting step.
      if (sounds.size() > before) out.push_back(step);
    }
    return out;
  }
  Vec3 listenerAt{};
};

TEST_F(EffectEmitters, PeriodAndPhase) {
  struct Case {
    int period;
    int phaseDraw;
    std::vector<int> steps;
  };
  // The first emission comes on step period + 1 - (draw mod period), later ones every period + 1
  // steps. A draw of 13 with period 10 leaves 3, so 11 - 3 = 8; a draw of 1 with period 4 gives 4,
  // then 4 + 5 = 9. Period 0 emits on each step.
  for (Case const& c : {Case{0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, Case{10, 0, {11}},
                        Case{10, 13, {8}}, Case{4, 1, {4, 9}}}) {
    SCOPED_TRACE(c.period);
    EffectSystem& e = effects;
    // The cases share one system, so the area must be free before it is loaded again.
    e.unloadArea(kArea);
    draws[EffectSystem::kPhaseKey] = {c.phaseDraw};
    drawKeys.clear();
    ASSERT_TRUE(load(withEntries({smoke()}, {testing::emitterEntry(3, kFume, 100.0f, c.period)}), kArea, {},
                     {{kFume, true}}));
    // The phase is drawn once at load, and only for an emitter that has a period.
    EXPECT_EQ(drawKeys.size(), c.period > 0 ? 1u : 0u);
    EXPECT_EQ(emittingSteps(12), c.steps);
  }
}

TEST_F(EffectEmitters, FogRangeStopsAndRestartsTheLoopingSound) {
  ASSERT_TRUE(load(withEntries({smoke(Def::kLoopingSound)}, {testing::emitterEntry(3, kFume, 100.0f, 0)}), kArea,
                   {}, {{kFume, true}}));
  effects.update(1.0f);
  EXPECT_EQ(sounds, std::vector<std::string>{"play 5 4 true true 117 390 0x10000"});
  // The emission is immediate: no one-shot sound of its own.
  effects.update(1.0f);
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_EQ(effects.nodeEmitters()[0].soundInstance, 1);

  // Node 0 is now exactly 100 away, which already counts as out of range; 99 further down is
  // inside again. The second update shows that the stop is not repeated.
  listenerAt = {0, 0, 100};
  effects.update(1.0f);
  effects.update(1.0f);
  EXPECT_EQ(sounds.back(), "stop 1");
  EXPECT_EQ(sounds.size(), 2u);
  listenerAt = {0, 0, 99};
  effects.update(1.0f);
  EXPECT_EQ(sounds.back(), "play 5 4 true true 117 390 0x10000");
  // Coming back into range starts a new instance rather than resuming the first.
  EXPECT_EQ(effects.nodeEmitters()[0].soundInstance, 2);
}

TEST_F(EffectEmitters, SpentLifetimeStopsTheSoundAndKeepsTheRecord) {
  ASSERT_TRUE(load(withEntries({smoke(Def::kLoopingSound)}, {testing::emitterEntry(3, kFume, 2.5f, 0)}), kArea, {},
                   {{kFume, true}}));
  // Four steps of 1 outlast the lifetime of 2.5.
  for (int i = 0; i < 4; ++i) effects.update(1.0f);
  EXPECT_EQ(sounds.back(), "stop 1");
  auto const& record = effects.nodeEmitters()[0];
  EXPECT_EQ(record.definition, nullptr);
  EXPECT_NE(record.lifetime, 0.0f);  // still taken
  effects.unloadArea(kArea);
  // Only unloading the area frees the record; until then its non-zero lifetime keeps it from
  // counting as free.
  EXPECT_EQ(effects.nodeEmitters()[0].lifetime, 0.0f);
}

TEST_F(EffectEmitters, NodesTakeTheFirstUsableEntry) {
  EffectFields other = smoke();
  other.id = 8;
  auto e = withEntries({smoke(), other}, {testing::emitterEntry(0, kFume, 50.0f, 0),   // no effect
                                          testing::emitterEntry(77, kFume, 50.0f, 0),  // no such effect
                                          testing::emitterEntry(8, kFume, 40.0f, 0),
                                          testing::emitterEntry(3, kFume, 30.0f, 0),
                                          testing::emitterEntry(3, kFeux, 20.0f, 0)});
  // Each pair is a node's tag and its flag. Nodes 0 and 2 skip the two entries without a usable
  // effect and take effect 8, ahead of the later entry for effect 3.
  ASSERT_TRUE(load(e, kArea, {}, {{kFume, true}, {kFeux, false}, {kFume, true}, {kFeux, true}}));
  auto const& r = effects.nodeEmitters();
  EXPECT_EQ(r[0].node, 0);
  EXPECT_EQ(r[0].definition->id(), 8);
  EXPECT_EQ(r[0].lifetime, 40.0f);
  // Records are packed: node 1 takes none, so node 2 lands in record 1.
  EXPECT_EQ(r[1].node, 2);  // node 1's flag is clear
  EXPECT_EQ(r[1].definition->id(), 8);
  EXPECT_EQ(r[2].node, 3);
  EXPECT_EQ(r[2].lifetime, 20.0f);
  EXPECT_EQ(r[3].lifetime, 0.0f);
}

TEST_F(EffectEmitters, WithoutAListenerNothingRuns) {
  effects.listener = nullptr;
  ASSERT_TRUE(load(withEntries({smoke()}, {testing::emitterEntry(3, kFume, 5.0f, 0)}), kArea, {}, {{kFume, true}}));
  effects.update(1.0f);
  EXPECT_TRUE(sounds.empty());
  // The lifetime does not run down either, so the emitter is paused and not spent.
  EXPECT_EQ(effects.nodeEmitters()[0].lifetime, 5.0f);
}

}  // namespace
}  // namespace zalvern::game

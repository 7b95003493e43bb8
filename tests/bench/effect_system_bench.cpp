// One effects step with full pools: a thousand live particles spinning,
// growing, fading and changing colour, a hundred pending emissions whose
// bursts find no free particle, and a hundred character-event sprites.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/scene/effect_system.h"
#include "tests/support/sfx_writer.h"

namespace {

using zalvern::game::EffectSystem;
using zalvern::game::SpriteModel;
using zalvern::testing::EffectFields;

void BM_EffectsStepFullPools(benchmark::State& state) {
  auto effects = std::make_unique<EffectSystem>();
  EffectFields cloud;
  cloud.id = 1;
  cloud.spriteId = 9;
  cloud.count = EffectSystem::kParticleCount;
  cloud.lifetime = 1e9f;
  cloud.direction = {0.0f, 0.0f, -0.01f};
  cloud.spread = 30.0f;
  cloud.spin = 1.0f;
  cloud.flags = 0x2 | 0x4 | 0x10;
  cloud.endColour = 0x000000;
  EffectFields waiting = cloud;
  waiting.id = 2;
  waiting.soundDelay = 1e9f;
  waiting.particleDelay = 0.0f;
  auto file = std::make_shared<zalvern::formats::SceneEffects>();
  file->slots = {zalvern::testing::effectSlot(cloud), zalvern::testing::effectSlot(waiting)};
  auto model = std::make_shared<zalvern::formats::ThreeDoModel>();
  model->quads.resize(8);
  effects->loadSceneEffects(5, file, {SpriteModel{9, model}}, false, {}, {});
  effects->setSpriteModels({SpriteModel{9, model}});
  effects->currentArea = [](unsigned& area) {
    area = 5;
    return true;
  };
  effects->emitSprite(1, effects->set(1).effects->slots[0], {0, 0, 0}, true, std::nullopt);
  effects->update(1.0f);
  EffectSystem::MoveEvent event;
  event.spriteId = 9;
  event.duration = 1e9f;
  for (int i = 0; i < EffectSystem::kCharacterEventCount; ++i) effects->startCharacterEvent(0, {0, 0}, event, 0, true, false);
  for (auto _ : state) {
    // Refill the emissions: each waits for its sound and tries a burst.
    for (int i = 0; i < EffectSystem::kEmissionCount; ++i) {
      effects->emitSprite(1, effects->set(1).effects->slots[1], {0, 0, 0}, false, std::nullopt);
    }
    effects->updateCharacterEvents(1.0f, {0, 0, 0});
    effects->update(1.0f);
    benchmark::DoNotOptimize(effects->spritesOfNode(5).size());
  }
  state.counters["particles"] = effects->particleCount();
  state.counters["sprites"] = effects->spriteCount();
}
BENCHMARK(BM_EffectsStepFullPools);

}  // namespace

/*
 * Wires an effect system to scripted hooks, so that a test decides the random draws and reads the
 * sounds back as text lines. A test fills draws, calls load with definitions made by file and
 * models made by model, then looks at the result through definition or onlySprite. The hooks set
 * in the constructor write to drawKeys, sounds and nextInstance, which the test body shares.
 */
#pragma once
// An effect system with scripted draws, recorded sounds and sprite models of
// a chosen frame count, for the effect tests.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/effect_system.h"
#include "tests/support/sfx_writer.h"

namespace zalvern::game {

struct EffectSystemFixture : ::testing::Test {
  using Vec3 = EffectSystem::Vec3;
  static constexpr unsigned kArea = 5;

  EffectSystemFixture() {
    random.drawOverride = [this](uint32_t key) -> std::optional<int> {
      drawKeys.push_back(key);
      auto it = draws.find(key);
      if (it == draws.end() || it->second.empty()) return 0;
      // The last answer stays in the queue: {3, 8} yields 3, 8, 8 and so on, while a key without
      // answers yields 0.
      int const v = it->second.front();
      if (it->second.size() > 1) it->second.pop_front();
      return v;
    };
    effects.random = &random;
    effects.playSound = [this](unsigned area, short id, bool loop, Vec3 const* at, float lo, float hi,
                               unsigned owner) {
      sounds.push_back(fmt::format("play {} {} {} {} {} {} {:#x}", static_cast<int>(area), id, loop, at != nullptr,
                                   lo, hi, owner));
      // Instances count up from 1, so the third sound played is number 3 and stopping it records
      // "stop 3".
      return nextInstance++;
    };
    effects.stopSound = [this](int instance) { sounds.push_back(fmt::format("stop {}", instance)); };
  }

  // A model of `frames` quads.
  static SpriteModel model(int16_t id, int frames) {
    auto m = std::make_shared<formats::ThreeDoModel>();
    m->quads.resize(static_cast<std::size_t>(frames));
    return {id, m};
  }

  static std::shared_ptr<formats::SceneEffects const> file(std::vector<testing::EffectFields> const& defs) {
    auto e = std::make_shared<formats::SceneEffects>();
    for (auto const& d : defs) e->slots.push_back(testing::effectSlot(d));
    return e;
  }

  bool load(std::shared_ptr<formats::SceneEffects const> e, unsigned area = kArea,
            std::vector<SpriteModel> models = {model(9, 4)}, std::vector<std::pair<int32_t, bool>> keys = {},
            std::vector<int16_t> banks = {}) {
    return effects.loadSceneEffects(area, std::move(e), std::move(models), false, keys, banks);
  }

  EffectSystem::Definition const& definition(int set, std::size_t i) const {
    return effects.set(set).effects->slots.at(i);
  }

  // The one sprite bound to the area.
  EffectSystem::Sprite const& onlySprite(unsigned area = kArea) const {
    auto list = effects.spritesOfNode(static_cast<int>(area));
    EXPECT_EQ(list.size(), 1u);
    // The size check above does not end the test; on an empty list at throws instead of reading
    // past the end.
    return *list.at(0);
  }

  RandomStream random;
  std::map<uint32_t, std::deque<int>> draws;  // scripted answers per key, the last repeats
  std::vector<uint32_t> drawKeys;
  std::vector<std::string> sounds;
  int nextInstance = 1;
  // Declared last and so destroyed first, while the stream and the vectors its hooks use still
  // exist.
  EffectSystem effects;
};

}  // namespace zalvern::game

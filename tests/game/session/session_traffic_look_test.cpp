// How the session draws the outdoor area's crowd and traffic: their skins'
// colours in a decor without lights, lit by the decor's lights in one with
// them, as the characters beside them are.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

render::MaterialsProvider const kTrafficUntextured = [](formats::ThreeDoModel const&) {
  return render::ModelMaterials{};
};

// The outdoor area seen from above its lanes, each step drawn as the game
// view draws it (the shadows prepared, the frame built).
struct OutdoorFrames {
  explicit OutdoorFrames(testing::SyntheticGameVariant variant) : world(variant) {}

  bool start() {
    if (!world.makeAndStart()) return false;
    view.eye = {0.0f, -500.0f, 500.0f};
    view.target = {0.0f, SyntheticGame::kFloorHeight, -100.0f};
    view.fov = 70.0f;
    settings.width = 640;
    return true;
  }

  render::WorldEntryFrame const& draw() {
    GameSession& s = *world.session;
    s.prepareShadows();
    s.buildWorldEntryFrame(s.currentAreaSlot(), *s.loadArea(SyntheticGame::kArea), view, settings,
                           render::EnvironmentAnimation{}, kTrafficUntextured, frame);
    return frame;
  }

  void play(int steps) {
    for (int i = 0; i < steps; ++i) {
      world.step();
      draw();
    }
  }

  // The drawn vertices whose model colour is `base`, and how many of them
  // show it unchanged.
  std::pair<std::size_t, std::size_t> verticesOf(uint32_t base) const {
    std::size_t all = 0;
    std::size_t kept = 0;
    for (auto const& bucket : frame.buckets) {
      for (auto const& v : bucket.vertices) {
        if (v.base != base) continue;
        ++all;
        kept += (v.colour & 0xFFFFFFu) == base ? 1 : 0;
      }
    }
    return {all, kept};
  }

  testing::SessionWorld world;
  render::SceneView view;
  render::DrawListSettings settings;
  render::WorldEntryFrame frame;
};

// The passers and the vehicles are drawn lit only where the decor has lights:
// lit vertices take their colour from the lights alone, so in a decor
// without lights they keep their skins' colours as the characters do, and in
// one with a light they are lit like the characters beside them.
TEST(SessionTrafficLookTest, TrafficKeepsItsSkinColoursUnlessTheDecorHasLights) {
  for (bool const decorLight : {false, true}) {
    SCOPED_TRACE(decorLight ? "a decor with a light" : "a decor without lights");
    testing::SyntheticGameVariant variant{.outdoor = true};
    variant.decorLight = decorLight;
    OutdoorFrames outdoor(variant);
    ASSERT_TRUE(outdoor.start());
    outdoor.play(60);
    ASSERT_TRUE(outdoor.frame.valid);
    for (uint32_t const skin : {SyntheticGame::kPasserColour, SyntheticGame::kVehicleColour}) {
      SCOPED_TRACE(skin);
      auto const [all, kept] = outdoor.verticesOf(skin);
      ASSERT_GT(all, 0u) << "drawn";
      if (decorLight) {
        EXPECT_EQ(kept, 0u) << "lit by the lamp";
      } else {
        EXPECT_EQ(kept, all) << "the skin's own colour";
      }
    }
    // The player, beside them, follows the same rule.
    uint32_t const torso = SyntheticGame::kTorsoColour;
    auto const [all, kept] = outdoor.verticesOf(torso);
    ASSERT_GT(all, 0u);
    EXPECT_EQ(kept, decorLight ? 0u : all);
  }
}

}  // namespace
}  // namespace zalvern::game

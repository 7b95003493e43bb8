// How the session draws the outdoor area's crowd and traffic: their skins'
// colours in a decor without lights, lit by the decor's lights in one with
// them, as the characters beside them are; and the crowd's round, on which
// the passers keep walking and stop at the area's spots.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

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

// The synthetic area's crowd walks its round without jamming, and passers
// sent to its two spots walk there and stand at the spot (the spot's offset
// beside the path) while they play its scene, then walk on.
TEST(SessionTrafficLookTest, TheCrowdWalksItsRoundAndPlaysItsSpots) {
  OutdoorFrames outdoor({.outdoor = true});
  ASSERT_TRUE(outdoor.start());
  PasserSystem const& passers = outdoor.world.session->passers;
  ASSERT_EQ(passers.spotStates.size(), 2u);
  std::array<bool, 2> played{};      // by spot of the graph
  std::array<bool, 2> playing{};     // by spot state
  bool walkedOn = false;
  for (int step = 0; step < 1800; ++step) {
    outdoor.world.step();
    outdoor.draw();
    for (std::size_t i = 0; i < passers.spotStates.size(); ++i) {
      PasserSystem::SpotState const& spot = passers.spotStates[i];
      if (spot.active == 0) {
        walkedOn = walkedOn || playing[i];
        playing[i] = false;
        continue;
      }
      if (spot.phase != 2 || spot.spot < 0 || spot.spot > 1) continue;
      // The passer playing it stands on the spot.
      for (PasserSystem::TrafficObject const& o : passers.objects) {
        if (o.spotState != static_cast<int>(i) || (o.flags & PasserSystem::kAtSpot) == 0) continue;
        EXPECT_NEAR(o.body[0], spot.position[0], 0.01f);
        EXPECT_NEAR(o.body[2], spot.position[2], 0.01f);
        played[static_cast<std::size_t>(spot.spot)] = true;
        playing[i] = true;
      }
    }
  }
  EXPECT_TRUE(played[0] && played[1]) << "both spots played";
  EXPECT_TRUE(walkedOn) << "a passer walked on from its spot";
  // Still walking at the end: no passer of the round is blocked for good.
  float moved = 0.0f;
  std::vector<std::array<float, 3>> before;
  for (PasserSystem::TrafficObject const& o : passers.objects) before.push_back(o.body);
  for (int step = 0; step < 30; ++step) outdoor.world.step();
  for (std::size_t i = 0; i < before.size(); ++i) {
    moved += std::hypot(passers.objects[i].body[0] - before[i][0], passers.objects[i].body[2] - before[i][2]);
  }
  EXPECT_GT(moved, 100.0f) << "the crowd still walks";
}

}  // namespace
}  // namespace zalvern::game

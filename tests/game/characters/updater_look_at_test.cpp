// A character looking at another in a scene tree: the updater reads both
// heads from the tree, eases the head toward the other's and hands the turn
// to the head node.

#include <gtest/gtest.h>

#include <cmath>

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "math/rotation.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/game/characters/recording_character_host.h"

namespace zalvern::game {
namespace {

struct LookAtScene : ::testing::Test, BareScene {
  LookAtScene() : updater(persos, host) {
    models.models["HEAD.3DO"] = buildModel({{"Hanche", -1, {0, -30, 0}, 4}, {"Tete", 0, {0, -60, 0}}});
  }
  // A character placed with its root at the point.
  Perso& placed(int slot, math::Vec3 const& at) {
    slots.characterIds()[static_cast<size_t>(slot)] = static_cast<int16_t>(500 + slot);
    EXPECT_TRUE(persos.loadModel(slot, "HEAD.3DO", -1));
    EXPECT_TRUE(persos.placeInScene(slot));
    persos.placeModel(slot, at);
    return *persos.perso(slot);
  }
  void step(float dt) {
    updater.globals.dt = dt;
    updater.update();
  }
  SceneNodeTree& tree() { return graph.entry(0).tree; }

  RecordingCharacterHost host;
  CharacterUpdater updater;
};

TEST_F(LookAtScene, TheHeadTurnsTowardTheOtherHeadWithinItsLimits) {
  Perso& looker = placed(0, {0, -30, 0});
  placed(1, {100, -30, -100});  // ahead and to the side: 45 degrees
  looker.lookAtTarget = 1;

  step(1.0f);
  EXPECT_NEAR(looker.headAngles[0], 0.0f, 1e-3f);
  EXPECT_NEAR(looker.headAngles[1], 45.0f / 8.0f, 1e-3f);
  step(20.0f);
  EXPECT_NEAR(looker.headAngles[1], 45.0f, 1e-3f);
  int const head = looker.bodyPartNodes[PersoSystem::kHeadPart];
  ASSERT_TRUE(tree().valid(head));
  EXPECT_TRUE(tree().node(head).extraRotationSet);
  math::Mat3 const turned = math::eulerDegreesToMatrix(looker.headAngles[0], looker.headAngles[1], 0.0f);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(tree().node(head).extraRotation[i], turned[i], 1e-5f);

  // Behind and above: the turn stops at the yaw limit and the head tilts up.
  persos.placeModel(1, {100, -130, 100});
  step(20.0f);
  EXPECT_NEAR(looker.headAngles[1], 70.0f, 1e-3f);
  float const pitch = looker.headAngles[0] > 180.0f ? looker.headAngles[0] - 360.0f : looker.headAngles[0];
  EXPECT_GT(std::fabs(pitch), 1.0f);

  // A target that is not in the scene leaves the head where it is.
  float const yaw = looker.headAngles[1];
  looker.lookAtTarget = 7;
  step(1.0f);
  EXPECT_NEAR(looker.headAngles[1], yaw, 1e-3f);
  // Without a target the head eases back.
  looker.lookAtTarget = -1;
  step(20.0f);
  EXPECT_NEAR(looker.headAngles[1], 0.0f, 1e-3f);
}

}  // namespace
}  // namespace zalvern::game

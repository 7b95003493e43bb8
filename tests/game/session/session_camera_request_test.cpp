// The characters' camera requests in a running session on the synthetic
// game: the duel's camera glides to its rig along the smooth curve, the
// camera it leaves still following the player, whatever the characters had
// asked of the camera before.

#include <gtest/gtest.h>

#include "game/characters/perso_move_groups.h"
#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

TEST(SessionCameraRequestTest, TheDuelsCameraGlidesToItsRigWhateverWasAskedBefore) {
  for (bool const afterASmoothRequest : {false, true}) {
    testing::SessionWorld world({.duel = true});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    Camera const& camera = *s.sceneCamera;
    if (afterASmoothRequest) {
      // The fall's camera, which freezes the camera it leaves.
      requestCharacterCamera(s.persos, s.characterHost, s.characters, *s.persos.controlled(), 18, false);
      ASSERT_EQ(camera.travel().active, 1);
      ASSERT_EQ(camera.travel().freezePrevious, 1);
    }
    char const* what = afterASmoothRequest ? "after a smooth request" : "as the first request";

    world.step();
    ASSERT_EQ(camera.currentMode(), 14) << "the entry script started the duel " << what;
    ASSERT_EQ(camera.travel().active, 1) << what;
    EXPECT_EQ(camera.travel().time, static_cast<float>(SyntheticGame::kDuelCameraTravel)) << what;
    EXPECT_EQ(camera.travel().kind, 1) << what;
    EXPECT_EQ(camera.travel().freezePrevious, 0) << what;

    // Half-way through the travel the view has covered half of the way.
    float const half = SyntheticGame::kDuelCameraTravel / 2.0f;
    for (int i = 0; i < SyntheticGame::kDuelCameraTravel && camera.travel().elapsed < half; ++i) world.step();
    ASSERT_EQ(camera.travel().active, 1) << what;
    ASSERT_EQ(camera.travel().elapsed, half) << what;
    EXPECT_FLOAT_EQ(camera.travel().progress, 0.5f) << what;
  }
}

}  // namespace
}  // namespace zalvern::game

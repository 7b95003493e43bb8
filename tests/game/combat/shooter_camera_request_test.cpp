// The shooting mode's camera request: the player's camera travels along the
// smooth curve over the given time and the camera it leaves follows on,
// whatever the characters asked of the camera before.

#include <gtest/gtest.h>

#include <string>

#include "game/characters/character_updater.h"
#include "tests/game/characters/camera_request_checks.h"
#include "tests/game/combat/shooter_fixture.h"

namespace zalvern::game {
namespace {

TEST(ShooterCameraRequestTest, ThePlayersCameraTravelsSmoothlyWhateverWasAskedBefore) {
  for (bool const afterASmoothRequest : {false, true}) {
    ShooterArena arena;
    Perso& player = arena.player({40, 0, -60});
    player.ctlFile = aimingGraph();
    if (afterASmoothRequest) {
      // A request that freezes the camera it leaves.
      arena.updater.characterCamera = {19, 0, 0, 60.0f, 1, 1, -1};
      arena.updater.sendCameraRequest();
    }
    EXPECT_TRUE(arena.shooter.setPlayerCameraMode(player, 0, 8.0f).empty());
    ASSERT_FALSE(arena.host.requests.empty());
    CameraRequest const& r = arena.host.requests.back();
    std::string const what = afterASmoothRequest ? "after a smooth request" : "as the first request";
    EXPECT_EQ(r.mode, 4) << what;
    expectSmoothRequestOn(r, 0, 8.0f, what);
  }
}

}  // namespace
}  // namespace zalvern::game

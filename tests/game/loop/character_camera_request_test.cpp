// The characters' camera requests as the camera takes them: each request's
// travel runs along the smooth curve over its speed, the camera being left
// stands still only when the request asks for it, and nothing of one request
// carries into the next.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/characters/character_updater.h"
#include "game/characters/mode_commands.h"
#include "game/characters/perso_move_groups.h"
#include "game/characters/perso_system.h"
#include "game/loop/game_character_host.h"
#include "game/scene/camera.h"
#include "tests/game/scene/fake_camera_host.h"

namespace zalvern::game {
namespace {

constexpr int kSlot = 0;
// Where the character stands, away from the origin and turned, and where it
// walks to while the camera travels.
constexpr Vec3 kStand{310.0f, 24.0f, -455.0f};
constexpr Vec3 kWalked{350.0f, 24.0f, -430.0f};
constexpr float kHeading = 35.0f;

struct CharacterCameraRequestTest : ::testing::Test {
  CharacterCameraRequestTest() {
    persos.perso(kSlot)->state = Perso::kLoaded;
    persos.activate(kSlot);
    persos.perso(kSlot)->state = Perso::kPlaced;
    characters.characterUpdater = &updater;
    characters.persos = &persos;
    characters.camera = &camera;
    updater.attach(persos, characters);
    cameraHost.player = kSlot;
  }

  Perso& character() { return *persos.perso(kSlot); }

  // The camera in `mode` on the character, settled, with no travel.
  void startIn(int mode) {
    camera.reset();
    cameraHost.place(kSlot, kStand, kHeading);
    camera.SetCameraMode(testing::cameraRequest(mode, kSlot));
    for (int i = 0; i < 3; ++i) camera.update(1.0f);
  }

  void runModeCommand(int index) {
    ModeCommandContext c{persos, characters, updater, updater.player, updater.modeState};
    executeModeCommand(index, c, character());
  }

  // The request of the characters before the one tested, run to its end:
  // the fall's camera (kind 18), which freezes the camera it leaves, or the
  // landing's (kind 18 with the flag), which does not.
  void makeARequestBefore(bool freezing) {
    startIn(0);
    requestCharacterCamera(persos, characters, updater, character(), 18, !freezing);
    ASSERT_EQ(camera.travel().active, 1);
    for (int i = 0; i < 61 && camera.travel().active != 0; ++i) camera.update(1.0f);
    ASSERT_EQ(camera.travel().active, 0);
  }

  PersoSystem persos;
  CharacterUpdater updater;
  GameCharacterHost characters;
  testing::FakeCameraHost cameraHost;
  Camera camera{cameraHost};
};

TEST_F(CharacterCameraRequestTest, EachRequestTravelsSmoothlyAndFreezesTheCameraLeftOnlyWhenItAsks) {
  struct Case {
    char const* request;
    int startMode;  // the camera's mode when the request comes
    std::function<void(CharacterCameraRequestTest&)> make;
    int mode;
    float speed;
    bool freezes;
  };
  auto kind = [](int16_t k, bool flag) {
    return [k, flag](CharacterCameraRequestTest& t) {
      requestCharacterCamera(t.persos, t.characters, t.updater, t.character(), k, flag);
    };
  };
  auto command = [](int index) { return [index](CharacterCameraRequestTest& t) { t.runModeCommand(index); }; };
  Case const cases[] = {
      {"a landing after a high jump (kind 18 with the flag)", 0, kind(18, true), 18, 60.0f, false},
      {"the fall's camera (kind 18)", 0, kind(18, false), 18, 30.0f, true},
      {"kind 16", 18, kind(16, false), 16, 30.0f, false},
      {"kind 19", 18, kind(19, false), 19, 60.0f, true},
      {"kind 0", 19, kind(0, false), 0, 90.0f, true},
      {"an object taken (MDGETOBJ)", 0, command(4), 1, 30.0f, false},
      {"back from the side (MDSW2SD)", 18, command(55), 0, 50.0f, false},
      {"the object camera released", 1, command(5), 16, 30.0f, false},
  };
  for (bool const afterAFreezingRequest : {false, true}) {
    for (Case const& c : cases) {
      std::string const what =
          std::string(c.request) + (afterAFreezingRequest ? ", after a request that froze the camera left"
                                                          : ", after one that did not");
      makeARequestBefore(afterAFreezingRequest);
      startIn(c.startMode);
      c.make(*this);
      // Mode 16 switches to the other camera as it was.
      if (c.mode != 16) {
        ASSERT_EQ(camera.currentMode(), c.mode) << what;
      }
      ASSERT_EQ(camera.travel().active, 1) << what;
      EXPECT_EQ(camera.travel().time, c.speed) << what;
      EXPECT_EQ(camera.travel().freezePrevious, c.freezes ? 1 : 0) << what;

      // The character walks on while the view travels: the smooth curve has
      // covered an eighth of the way at a quarter of the time and half of it
      // at half the time; the camera being left follows the character unless
      // the request froze it.
      CameraRig const& left = camera.rig(camera.previousRig());
      Vec3 const leftEye = left.eye;
      cameraHost.place(kSlot, kWalked, kHeading);
      camera.update(c.speed / 4.0f);
      EXPECT_FLOAT_EQ(camera.travel().progress, 0.125f) << what;
      camera.update(c.speed / 4.0f);
      EXPECT_FLOAT_EQ(camera.travel().progress, 0.5f) << what;
      if (c.freezes) EXPECT_EQ(left.eye, leftEye) << what << ": the camera left moved";
      else EXPECT_NE(left.eye, leftEye) << what << ": the camera left stood still";
    }
  }
}

// A request leaves the record as a scenario start does: no mode, no slots,
// no travel.
TEST_F(CharacterCameraRequestTest, TheRecordIsClearedAfterEachRequest) {
  updater.characterCamera = {4, 7, 8, 12.0f, 2, 1, 1};
  updater.sendCameraRequest();
  CharacterCameraRequest const& r = updater.characterCamera;
  EXPECT_EQ(r.mode, -1);
  EXPECT_EQ(r.subject, -1);
  EXPECT_EQ(r.secondSubject, -1);
  EXPECT_EQ(r.speed, 0.0f);
  EXPECT_EQ(r.enabled, -1);
  EXPECT_EQ(r.smooth, 0);
  EXPECT_EQ(r.target, -1);
}

}  // namespace
}  // namespace zalvern::game

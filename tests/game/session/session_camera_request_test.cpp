// The characters' camera requests in a running session on the synthetic
// game: the duel's camera glides to its rig along the smooth curve, the
// camera it leaves still following the player, whatever the characters had
// asked of the camera before; a dialogue's camera, and a camera travel a
// script waits for, hold in a room that a zone's camera shows.

#include <gtest/gtest.h>

#include "game/characters/perso_move_groups.h"
#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/dialog_writer.h"
#include "tests/support/iam_writer.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;
using testing::TagAssembler;
using vm::TagOpcode;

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

// A camera record of a dialogue: camera `id` at a fixed eye, looking at the
// origin (its mode 12: the record's own place).
std::vector<uint8_t> dialogueCameraRow(int16_t id) {
  std::vector<uint8_t> row(44, 0);
  auto put = [&row](std::size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) row[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  };
  for (std::size_t axis = 0; axis < 3; ++axis) put(4 * axis, 500, 4);
  put(24, static_cast<uint16_t>(id), 2);
  put(26, 12, 2);
  put(30, 853, 2);     // 75 degrees
  put(32, 0xFFFF, 2);  // target bound to nothing
  put(34, 0xFFFF, 2);  // eye bound to nothing
  return row;
}

// The dialogue variant's dialogue, its spoken line seen through a camera of
// its own (`camera`); both answers end it. With `firstAnswerCondition`, the
// first answer is offered behind that script, run as the answers come.
std::vector<uint8_t> dialogueWithACamera(int16_t camera, std::vector<uint8_t> const& firstAnswerCondition = {}) {
  testing::DialogLayout dialog;
  dialog.headerValue = static_cast<uint16_t>(SyntheticGame::kOpponentId);
  testing::DialogLineLayout line;
  line.values = {-1, -1, -1, -1, 0};
  line.moreValues = {-1, -1, camera, -1};  // the answers' cameras, the line's
  dialog.lines = {line};
  dialog.cameras = {dialogueCameraRow(camera)};
  dialog.lines[0].textOffset = testing::dialogTailOffset(dialog);
  dialog.tail = testing::dialogTexts(
      {SyntheticGame::kDialogueLine, SyntheticGame::kDialogueYes, SyntheticGame::kDialogueNo, "", "", ""});
  if (!firstAnswerCondition.empty()) {
    dialog.lines[0].scripts[0] = dialog.lines[0].textOffset + static_cast<uint32_t>(dialog.tail.size());
    dialog.tail.insert(dialog.tail.end(), firstAnswerCondition.begin(), firstAnswerCondition.end());
  }
  testing::IamRecords dialogues(static_cast<std::size_t>(SyntheticGame::kDialogue) + 1);
  dialogues[static_cast<std::size_t>(SyntheticGame::kDialogue)] = testing::writeDialog(dialog);
  return testing::writeIamArchive(dialogues);
}

// The player stands in a room that a zone's camera shows and talks: the
// dialogue's camera shows the line for as long as it lasts (the zone, which
// the player stands in each step, does not take the view back from it), and
// once the dialogue is over the zone's camera shows the room again.
TEST(SessionCameraRequestTest, ADialoguesCameraHoldsInARoomThatAZonesCameraShows) {
  constexpr int16_t kDialogueCamera = 21;
  constexpr uint32_t kValidate = 0x10;
  testing::SessionWorld world({.dialogue = true, .scriptedStages = true, .cameraZone = true});
  world.folder.write("IAM/DIALOG", dialogueWithACamera(kDialogueCamera));
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  Camera const& camera = *s.sceneCamera;
  auto const shown = [&camera] { return camera.rig(camera.currentRig()).entityId; };
  ASSERT_TRUE(world.stepUntil([&] { return shown() == SyntheticGame::kFixedCameraId; }, 10))
      << "the zone's camera shows the room the player stands in";

  TagAssembler script;
  script.op(TagOpcode::LoadTagDialog).v(SyntheticGame::kDialogue);
  world.runScript(script);
  int32_t const& state = s.characters.globals.textMenuState;
  ASSERT_TRUE(world.stepUntil([&] { return state == 2; }, 10)) << "the line is shown";
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(shown(), kDialogueCamera) << "step " << i << " of the line";
    world.step();
  }
  ASSERT_EQ(state, 2) << "the line still waits for the player";

  // The line, then the first answer, validated: the dialogue is over.
  world.step(kValidate);
  ASSERT_TRUE(world.stepUntil([&] { return state == 4; }, 10)) << "the answers";
  world.step(kValidate);
  ASSERT_TRUE(world.stepUntil([&] { return s.loop->engine().state() == 1; }, 10)) << "the dialogue is over";
  EXPECT_TRUE(world.stepUntil([&] { return shown() == SyntheticGame::kFixedCameraId; }, 10))
      << "the zone's camera shows the room again";
}

// The player stands in a room that a zone's camera shows and talks; as the
// answers come, the first one's condition shows a picture, which holds the
// player inside the dialogue until a key ends it. The dialogue's camera
// shows the picture's steps and the answers after it (the zone, which the
// player stands in each step, does not take the view back while the
// dialogue runs, whatever holds the player in it); once the dialogue is
// over the zone's camera shows the room again.
TEST(SessionCameraRequestTest, ADialoguesCameraHoldsThroughAPictureThatTheDialogueShows) {
  constexpr int16_t kDialogueCamera = 21;
  constexpr uint32_t kValidate = 0x10;
  constexpr uint32_t kNewKey = 0x1;  // a key that no picture came with
  constexpr uint8_t kShowPicture = 94;
  TagAssembler condition;
  condition.op(kShowPicture).w(SyntheticGame::kCutsceneImage).pushInt(1);
  testing::SessionWorld world({.dialogue = true, .scriptedStages = true, .cameraZone = true});
  world.folder.write("IAM/DIALOG", dialogueWithACamera(kDialogueCamera, condition.end().build()));
  testing::BmpFixture picture;
  picture.width = 32;
  picture.height = -24;
  picture.storedPixels.assign(32 * 24, SyntheticGame::kCutsceneColour);
  world.folder.write("IMAGES/001a2b.BMP", testing::writeBmp(picture).take());
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  Camera const& camera = *s.sceneCamera;
  auto const shown = [&camera] { return camera.rig(camera.currentRig()).entityId; };
  ASSERT_TRUE(world.stepUntil([&] { return shown() == SyntheticGame::kFixedCameraId; }, 10))
      << "the zone's camera shows the room the player stands in";

  TagAssembler script;
  script.op(TagOpcode::LoadTagDialog).v(SyntheticGame::kDialogue);
  world.runScript(script);
  int32_t const& state = s.characters.globals.textMenuState;
  ASSERT_TRUE(world.stepUntil([&] { return state == 2; }, 10)) << "the line is shown";
  ASSERT_EQ(shown(), kDialogueCamera);

  // The line validated: the answers come, and the condition's picture with
  // them.
  Perso const& player = *s.persos.controlled();
  world.step(kValidate);
  ASSERT_TRUE(world.stepUntil([&] { return player.controlMode == Perso::kModeCutscene; }, 10)) << "the picture";
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(shown(), kDialogueCamera) << "step " << i << " of the picture";
    world.step();
  }
  ASSERT_EQ(player.controlMode, Perso::kModeCutscene) << "the picture waits for a key";
  world.step(kNewKey);
  ASSERT_TRUE(world.stepUntil([&] { return player.controlMode != Perso::kModeCutscene; }, 10)) << "the key ends it";
  ASSERT_TRUE(world.stepUntil([&] { return state == 4; }, 10)) << "the answers";
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(shown(), kDialogueCamera) << "step " << i << " of the answers";
    world.step();
  }

  // The first answer chosen: the dialogue is over.
  world.step(kValidate);
  ASSERT_TRUE(world.stepUntil([&] { return s.loop->engine().state() == 1; }, 10)) << "the dialogue is over";
  EXPECT_TRUE(world.stepUntil([&] { return shown() == SyntheticGame::kFixedCameraId; }, 10))
      << "the zone's camera shows the room again";
}

// The player stands in a room that a zone's camera shows, and a script asks
// for a camera travel and waits for its end: the travel runs its whole time
// (the zone, which the player stands in each step, does not cut it short)
// and wakes the script as it ends; the zone's camera then shows the room
// again.
TEST(SessionCameraRequestTest, AScriptsCameraTravelRunsItsTimeInARoomThatAZonesCameraShows) {
  constexpr int16_t kTravelTicks = 40;
  constexpr int16_t kVariable = 0;
  constexpr int16_t kWoken = 77;
  testing::SessionWorld world({.scriptedStages = true, .cameraZone = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  Camera const& camera = *s.sceneCamera;
  auto const shown = [&camera] { return camera.rig(camera.currentRig()).entityId; };
  ASSERT_TRUE(world.stepUntil([&] { return shown() == SyntheticGame::kFixedCameraId; }, 10))
      << "the zone's camera shows the room the player stands in";
  auto const woken = [&s] { return s.world.state().variable(kVariable).value() == kWoken; };
  ASSERT_FALSE(woken());

  TagAssembler script;
  script.op(TagOpcode::WaitTagCameraEntity).v(SyntheticGame::kCameraId).v(kTravelTicks).v(0);
  script.op(TagOpcode::SetTagVariableShort).v(kVariable).v(kWoken);
  world.runScript(script);
  world.step();
  ASSERT_EQ(camera.travel().active, 1) << "the travel runs";
  int steps = 1;
  for (; steps < kTravelTicks + 10 && camera.travel().active != 0; ++steps) {
    ASSERT_NE(shown(), SyntheticGame::kFixedCameraId) << "step " << steps << " of the travel";
    ASSERT_FALSE(woken()) << "step " << steps << " of the travel";
    world.step();
  }
  EXPECT_GE(steps, kTravelTicks) << "the travel runs its time";
  EXPECT_TRUE(world.stepUntil(woken, 2)) << "the script is woken as the travel ends";
  EXPECT_TRUE(world.stepUntil([&] { return shown() == SyntheticGame::kFixedCameraId; }, 10))
      << "the zone's camera shows the room again";
}

}  // namespace
}  // namespace zalvern::game

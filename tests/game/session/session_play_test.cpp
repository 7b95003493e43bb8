// The hosts at work in a running session on the synthetic game: the camera
// following the walking player, a script waiting for a camera travel, a
// duel with its camera rig and gauges, a shooting sequence fought on after
// the player's fall, the player calling, boarding, riding and leaving a
// slider outdoors, and speeches that end with their voices.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;
using testing::TagAssembler;

float horizontalDistance(std::array<float, 3> const& a, std::array<float, 3> const& b) {
  return std::hypot(a[0] - b[0], a[2] - b[2]);
}

TEST(SessionPlayTest, TheCameraFollowsTheWalkingPlayer) {
  testing::SessionWorld world;
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  auto const walk = [&world](int steps) {
    for (int i = 0; i < steps; ++i) world.step(SyntheticGame::kForwardInput);
  };
  walk(20);  // the player has landed on the floor and walks
  CameraView const before = s.camera();
  std::array<float, 3> const from = s.player()->position;
  walk(40);
  CameraView const after = s.camera();
  std::array<float, 3> const to = s.player()->position;

  EXPECT_EQ(after.mode, 0) << "third person";
  float const walked = horizontalDistance(from, to);
  ASSERT_GT(walked, 40.0f);
  // The eye went the player's way and kept its distance; the target stays
  // on the player.
  float const eyeMoved = horizontalDistance(before.eye, after.eye);
  EXPECT_GT(eyeMoved, 0.5f * walked);
  float const along = ((after.eye[0] - before.eye[0]) * (to[0] - from[0]) + (after.eye[2] - before.eye[2]) * (to[2] - from[2]));
  EXPECT_GT(along, 0.0f);
  for (CameraView const* view : {&before, &after}) {
    std::array<float, 3> const& player = view == &before ? from : to;
    EXPECT_LT(horizontalDistance(view->target, player), 15.0f);
    float const distance = horizontalDistance(view->eye, player);
    EXPECT_GT(distance, 20.0f);
    EXPECT_LT(distance, 150.0f);
  }
}

// The mended fault end to end: area 0's script waits for its camera travel
// and only then runs its next host command.
TEST(SessionPlayTest, AScriptWaitingForTheCameraGoesOnAfterTheTravel) {
  testing::SessionWorld world({.cameraWait = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  auto waiting = [&s] {
    int count = 0;
    for (int slot = 0; slot < vm::kTagContextCount; ++slot) {
      vm::TagContext const* context = s.tagVm.context(slot);
      count += context != nullptr && context->state == vm::kTagWaitCamera ? 1 : 0;
    }
    return count;
  };
  std::vector<unsigned> moves;
  s.cameraMoveObserver = [&moves](unsigned move) { moves.push_back(move); };
  for (int i = 0; i < SyntheticGame::kCameraTravel / 2; ++i) world.step();
  EXPECT_EQ(s.sceneCamera->travel().active, 1);
  EXPECT_EQ(waiting(), 1);
  EXPECT_EQ(s.hostCommandCounts.count(SyntheticGame::kCameraWaitCommand), 0u);
  for (int i = 0; i < SyntheticGame::kCameraTravel; ++i) world.step();
  EXPECT_EQ(s.sceneCamera->travel().active, 0);
  EXPECT_EQ(moves.size(), 1u);
  EXPECT_EQ(waiting(), 0);
  EXPECT_EQ(s.hostCommandCounts[SyntheticGame::kCameraWaitCommand], 1u);
  EXPECT_EQ(s.cameraModeState.value, 1) << "command 150 ran";
}

// Cameras placed at a scene entity: a script's travel runs with the speed
// curve its call asked for (95 and 126 the smooth one, 96 the kind it names)
// and tells the waiting script when it ends; the camera keeps the calling
// script's scene slot shown. The camera of an object's editing glides; a
// zone's camera keeps the zone's slot shown and binds no second character.
TEST(SessionPlayTest, EntityCamerasTravelAsAskedAndKeepTheirSceneSlotShown) {
  testing::SessionWorld world({.cameraWait = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  Camera& camera = *s.sceneCamera;
  ASSERT_EQ(camera.travel().active, 1) << "the entry script's travel";
  EXPECT_EQ(camera.travel().kind, 0) << "WaitTagCameraEntity with a third word of 0: linear";
  EXPECT_NE(camera.travel().eventId, -1);
  EXPECT_EQ(camera.rig(camera.currentRig()).sceneEntry, s.sceneSlots.currentSlot());

  std::optional<SceneCamera> const record = s.sceneSlots.findCamera(SyntheticGame::kCameraId);
  ASSERT_TRUE(record.has_value());
  struct Case {
    int callId;
    int flag;
    bool waits;
    uint8_t ownerKind;
    int kind;
  };
  for (Case const& c : {Case{95, 1, false, 0, 1}, Case{96, 0, true, 1, 0}, Case{96, 16, true, 0, 16}, Case{126, 0, true, 1, 1}}) {
    camera.reset();
    CameraEntityRequest request;
    request.callId = c.callId;
    request.camera = record->record;
    request.value = 10;
    request.flag = c.flag;
    vm::TagContext* waiting = c.waits ? world.placeScript(TagAssembler()) : nullptr;
    if (waiting != nullptr) request.waitingSlot = s.tagVm.ref(waiting);
    request.ownerKind = c.ownerKind;
    s.loopHost->cameraEntityRequested(request);
    EXPECT_EQ(camera.travel().active, 1) << c.callId;
    EXPECT_EQ(camera.travel().kind, c.kind) << c.callId << " " << c.flag;
    EXPECT_EQ(camera.travel().eventId != -1, c.waits) << c.callId;
    CameraRig const& rig = camera.rig(camera.currentRig());
    EXPECT_EQ(rig.sceneEntry, c.ownerKind) << c.callId;
    EXPECT_EQ(rig.targetSlot2, -1) << c.callId;
  }

  camera.reset();
  s.sceneGraph.hooks.transitionCamera(10);
  EXPECT_EQ(camera.travel().active, 1);
  EXPECT_EQ(camera.travel().kind, 1) << "the camera of an object's editing glides";
  EXPECT_EQ(camera.rig(camera.currentRig()).sceneEntry, -1);

  camera.reset();
  formats::SceneZone zone;
  zone.value = SyntheticGame::kCameraId;
  s.zoneHost->zoneEntered(ZoneEntry{.slot = s.sceneSlots.currentSlot(), .row = &zone});
  CameraRig const& rig = camera.rig(camera.currentRig());
  EXPECT_EQ(rig.sceneEntry, s.sceneSlots.currentSlot()) << "the zone's slot stays shown";
  EXPECT_EQ(rig.targetSlot2, -1) << "no second character";
  EXPECT_EQ(rig.targetSlot, s.persos.controlledSlot());
  EXPECT_EQ(camera.travel().active, 0) << "a zone's camera cuts";
}

// Counts the gauges the HUD draws, by side.
struct GaugeSides : Hud::Host {
  void drawGauge(HudGaugeDraw const& gauge) override { ++sides[gauge.side != 0 ? 1 : 0]; }
  std::array<int, 2> sides{};
};

TEST(SessionPlayTest, ADuelFramesBothFightersWithItsCameraRigAndGauges) {
  testing::SessionWorld world({.duel = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  s.setHudEnabled(true);
  GaugeSides gauges;
  s.hudObserver = &gauges;
  world.step();
  int const player = s.persos.controlledSlot();
  int const opponent = s.duel->opponentSlot;
  ASSERT_NE(opponent, -1) << "the entry script started the duel";
  EXPECT_EQ(s.sceneSlots.characterIds()[static_cast<std::size_t>(opponent)], SyntheticGame::kOpponentId);
  EXPECT_EQ(s.persos.perso(player)->controlMode, Duel::kFighterMode);
  EXPECT_EQ(s.persos.perso(opponent)->controlMode, Duel::kFighterMode);
  EXPECT_EQ(s.camera().mode, 14);
  ASSERT_EQ(s.scriptDataSets.count("fight.SCX"), 1u) << "the fight's script data";
  ASSERT_EQ(s.effects.spriteModels().size(), 1u);
  EXPECT_EQ(s.effects.spriteModels()[0].id, SyntheticGame::kFightSprite);
  for (int i = 0; i < SyntheticGame::kDuelCameraTravel + 5; ++i) world.step();
  // The travel has ended: the view is the duel rig's, looking between the two.
  CameraView const view = s.camera();
  EXPECT_EQ(view.mode, 14);
  EXPECT_EQ(view.eye, s.duel->camera.eye);
  std::array<float, 3> const a = s.persos.perso(player)->position;
  std::array<float, 3> const b = s.persos.perso(opponent)->position;
  std::array<float, 3> const middle{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
  EXPECT_LT(horizontalDistance(view.target, middle), 10.0f);
  EXPECT_GT(horizontalDistance(view.eye, middle), horizontalDistance(a, b) / 2) << "far enough to see both";
  EXPECT_GT(gauges.sides[0], 0) << "the player's gauge";
  EXPECT_GT(gauges.sides[1], 0) << "the opponent's gauge";
  EXPECT_FALSE(s.overlayDrawList.commands().empty());
}

// The shooting sequence of area 0's entry script, fought on after a fall:
// the player, facing away from the enemy, stands still until the enemy's
// shots floor it; once up again its turn action turns it to face the enemy,
// and its shots bring the enemy down, which ends the sequence.
TEST(SessionPlayTest, APlayerWhoFellInAShootingSequenceGetsUpTurnsAndWins) {
  testing::SessionWorld world({.shooting = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  ASSERT_TRUE(s.shooter.active) << "the entry script started the sequence";
  int const slot = s.persos.controlledSlot();
  Perso& player = *s.persos.perso(slot);
  int enemy = -1;
  for (int i = 0; i < 100; ++i) {
    if (s.sceneSlots.characterIds()[static_cast<std::size_t>(i)] == SyntheticGame::kEnemyId) enemy = i;
  }
  ASSERT_NE(enemy, -1);
  auto stepUntil = [&](auto const& done, int limit, uint32_t mask = 0) {
    for (int i = 0; i < limit && !done(); ++i) world.step(mask);
    return done();
  };

  // Floored by the enemy's shots: the script of the player down shows its
  // picture over the fall. A key takes the picture away, and the player gets
  // up once its fall has played, with the health the script gave it back.
  ASSERT_TRUE(stepUntil([&] { return player.controlMode == Perso::kModeCutscene; }, 3000)) << "the player never fell";
  EXPECT_EQ(player.savedControlMode, Perso::kModeShooting);
  world.step(SyntheticGame::kFireInput);
  ASSERT_TRUE(stepUntil([&] { return player.controlMode == Perso::kModeShooting; }, 5)) << "the picture stayed";
  ASSERT_TRUE(stepUntil([&] { return player.controlMode != Perso::kModeShooting; }, 100)) << "the player never got up";
  EXPECT_EQ(s.shooter.records[static_cast<std::size_t>(slot)].health, SyntheticGame::kPlayerHealth);

  // The turn action turns the player again, ten degrees a turn.
  float const before = player.angles[1];
  ASSERT_TRUE(stepUntil([&] { return player.angles[1] != before; }, 20, SyntheticGame::kTurnLeftInput))
      << "the turn action no longer turns the player";
  EXPECT_NEAR(std::remainder(player.angles[1] - before, 360.0f), 10.0f, 0.01f);
  auto const turnTo = [&](float heading) {
    for (int turns = 0; turns < 40; ++turns) {
      float const off = std::remainder(player.angles[1] - heading, 360.0f);
      if (std::abs(off) < 1.0f) return true;
      float const now = player.angles[1];
      stepUntil([&] { return player.angles[1] != now; }, 20,
                off > 0.0f ? SyntheticGame::kTurnRightInput : SyntheticGame::kTurnLeftInput);
      for (int i = 0; i < 3; ++i) world.step();
    }
    return false;
  };

  // Turned towards the enemy (the heading on either side of it that its
  // shots hit), the player's shots bring it down; its script ends the
  // sequence.
  std::array<float, 3> const& e = s.persos.perso(enemy)->position;
  float const towards = static_cast<float>(
      std::atan2(e[0] - player.position[0], -(e[2] - player.position[2])) * 180.0 / std::numbers::pi);
  float const below = std::floor(towards / 10.0f) * 10.0f;
  Shooter::CombatRecord const& target = s.shooter.records[static_cast<std::size_t>(enemy)];
  bool won = false;
  for (float const heading : {below, below + 10.0f}) {
    ASSERT_TRUE(turnTo(heading)) << "the turns never reached " << heading;
    int const health = target.health;
    for (int tap = 0; tap < 30 && !won && (tap < 4 || target.health < health); ++tap) {
      for (int i = 0; i < 3; ++i) world.step(SyntheticGame::kFireInput);
      won = stepUntil([&] { return !s.shooter.active; }, 7);
    }
    if (won) break;
  }
  EXPECT_TRUE(won) << "the enemy still stands with " << target.health;
  EXPECT_LE(target.health, 0);
}

TEST(SessionPlayTest, ACalledSliderCarriesThePlayerWhoGetsItsOwnRotationBackOnLeaving) {
  testing::SessionWorld world({.outdoor = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  Perso& player = *s.persos.controlled();
  SceneNodeTree::Node const& root = s.persos.treeOf(player.sceneEntry)->node(player.rootNode);

  // The call brings the nearest vehicle path's slider, which opens its doors.
  ASSERT_TRUE(world.callAndBoardASlider());

  // Boarded and driven, the player flies with the slider and turns with it.
  EXPECT_EQ(player.controlMode, Perso::kModeSlider);
  for (int i = 0; i < 10; ++i) world.step(SliderDrive::kForward);
  PasserSystem::TrafficObject const& slider = *s.passers.currentSlider();
  EXPECT_EQ(s.camera().mode, 8) << "the slider's camera";
  EXPECT_LT(horizontalDistance(player.position, slider.drawPosition), 1.0f);
  EXPECT_TRUE(player.useRotationOverride);
  EXPECT_EQ(player.rotationOverride, slider.rotation);
  EXPECT_EQ(root.extraRotation, slider.rotation);

  // Parked and left, with the camera looking at the slider: the player's own
  // rotation is back, and the camera glides back to the player along the
  // smooth curve while the slider's camera it leaves stands still.
  for (int i = 0; i < 100 && s.slider->driving != 0; ++i) world.step(SliderDrive::kBackward | SliderDrive::kPark);
  ASSERT_EQ(s.slider->driving, 0);
  Camera const& camera = *s.sceneCamera;
  for (int i = 0; i < 100 && camera.travel().active != 0; ++i) world.step();
  s.passers.followSlotWithCamera(s.passers.currentSlot);
  for (int i = 0; i < 5; ++i) world.step();
  ASSERT_EQ(camera.currentMode(), 8);
  s.characterHost.ExitSliderInterfaceMode(player);
  EXPECT_FALSE(player.useRotationOverride);
  EXPECT_EQ(root.extraRotation, player.rotation);
  // Put on the ground from the seat, not dropped from it.
  EXPECT_EQ(player.fallState, 0);
  EXPECT_FALSE(s.characters.fallSuppressed);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();

  EXPECT_EQ(camera.currentMode(), 0);
  ASSERT_EQ(camera.travel().active, 1);
  EXPECT_EQ(camera.travel().time, 60.0f);
  EXPECT_EQ(camera.travel().kind, 1);
  EXPECT_EQ(camera.travel().freezePrevious, 1) << "the slider's camera stands still";
  CameraRig const& left = camera.rig(camera.previousRig());
  CameraRig const before = left;
  for (int i = 0; i < 15; ++i) world.step();
  ASSERT_EQ(camera.travel().active, 1);
  EXPECT_FLOAT_EQ(camera.travel().progress, 0.125f) << "an eighth of the way at a quarter of the time";
  EXPECT_EQ(left.eye, before.eye);
  EXPECT_EQ(left.target, before.target);
}

// A player riding a slider who is moved to another area at once rides on:
// its model takes the rotation of the slider in the area it arrives in, not
// the one it had before the move.
TEST(SessionPlayTest, APlayerMovedToAnotherAreaWhileRidingASliderKeepsItsRotation) {
  testing::SessionWorld world({.outdoor = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  Perso& player = *s.persos.controlled();
  ASSERT_TRUE(world.callAndBoardASlider());
  for (int i = 0; i < 10; ++i) world.step(SliderDrive::kForward);
  for (int i = 0; i < 20; ++i) world.step(SliderDrive::kForward | SliderDrive::kTurnLeft);
  ASSERT_NE(s.passers.currentSlider(), nullptr);
  ASSERT_LT(s.passers.currentSlider()->rotation[0], 0.99f) << "the slider has turned";

  s.SwitchSceneArea(SyntheticGame::kArea);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  PasserSystem::TrafficObject const* slider = s.passers.currentSlider();
  ASSERT_NE(slider, nullptr) << "the slider rides on";
  ASSERT_GE(player.rootNode, 0);
  SceneNodeTree::Node const& root = s.persos.treeOf(player.sceneEntry)->node(player.rootNode);
  EXPECT_TRUE(player.useRotationOverride);
  EXPECT_EQ(player.rotationOverride, slider->rotation);
  EXPECT_TRUE(root.extraRotationSet);
  EXPECT_EQ(root.extraRotation, slider->rotation);
}

// A slider called while the player rides in it carries the player to the
// new call point and sets it down at its exit door; the camera then looks
// from beside the slider (its eye bound to the slider) at the destination.
TEST(SessionPlayTest, ASliderCarryingThePlayerIsFollowedByTheCameraFromItsSide) {
  testing::SessionWorld world({.outdoor = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  Perso& player = *s.persos.controlled();
  ASSERT_TRUE(s.passers.callSlider(player.position));
  int const slot = s.passers.currentSlot;
  ASSERT_GE(slot, 0);
  PasserSystem::Slot const& record = s.passers.slots[static_cast<std::size_t>(slot)];
  for (int i = 0; i < 2000 && record.mode != 1; ++i) world.step();
  ASSERT_EQ(record.mode, 1);

  // Used beside its door and entered.
  PasserSystem::TrafficObject const& called = *s.passers.currentSlider();
  for (int c = 0; c < 3; ++c) player.position[c] = called.body[c] - called.rotation[c] * 50.0f;
  player.position[1] += 33.149605f;
  ASSERT_TRUE(s.passers.ExecuteMdActionCommand(player));
  EXPECT_EQ(s.camera().mode, 9);
  ASSERT_TRUE(s.passers.enterSlider());

  // Called again: the slider drives the player back along its path to the
  // call point and sets it down. The camera's eye stands off the slider by
  // its mode's offset of (-314.96, 157.48, 0) in the slider's frame.
  ASSERT_TRUE(s.passers.callSlider(player.position));
  EXPECT_EQ(record.mode, 6);
  for (int i = 0; i < 3000 && record.mode != 5; ++i) world.step();
  ASSERT_EQ(record.mode, 5);
  world.step();
  CameraView const view = s.camera();
  EXPECT_EQ(view.mode, 10);
  ASSERT_NE(s.passers.currentSlider(), nullptr);
  std::array<float, 3> const& at = s.passers.currentSlider()->body;
  float const off = std::hypot(view.eye[0] - at[0], view.eye[1] - at[1], view.eye[2] - at[2]);
  EXPECT_NEAR(off, std::hypot(314.96063f, 157.48032f), 1.0f);
  RepeatedMessages const& messages = s.sceneCamera->messageCounts();
  EXPECT_EQ(messages.occurrences("BindCameraToPersoPositionAndAngle (object)"), 0u);
  EXPECT_EQ(messages.occurrences("ComputeCameraAimAngleToTarget (object)"), 0u);
}

// The slider reached through the screens by keys, as a player reaches it:
// the Sneak's slider page calls it here, the slider-call screen's board
// button boards it once it has stopped, and the drive's forward key rides it.
TEST(SessionPlayTest, TheSneakCallsASliderThatTheSliderCallScreenBoardsAndThePlayerRides) {
  testing::SessionWorld world({.outdoor = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int i = 0; i < 10; ++i) world.step();
  auto press = [&](std::vector<uint32_t> const& keys) {
    for (int i = 0; i < 40; ++i) world.step();  // the opening slide
    for (uint32_t key : keys) {
      world.step(key);
      for (int i = 0; i < 5; ++i) world.step();
    }
  };
  Perso& player = *s.persos.controlled();

  // The inventory's tabs, the slider tab, its call-here button.
  s.openScreen(I2dScreens::kSneakScreen, -1, -1);
  ASSERT_TRUE(s.screens.isOpen(I2dScreens::kSneakScreen));
  press({ui::kInputLeft, ui::kInputLeft, ui::kInputUp, ui::kInputRight, ui::kInputValidate});
  EXPECT_FALSE(s.screens.isOpen(I2dScreens::kSneakScreen));
  int const slot = s.passers.currentSlot;
  ASSERT_GE(slot, 0) << "a slider was called";
  for (int i = 0; i < 2000 && s.passers.slots[static_cast<std::size_t>(slot)].mode != 1; ++i) world.step();
  ASSERT_EQ(s.passers.slots[static_cast<std::size_t>(slot)].mode, 1) << "stopped, doors open";

  // The slider-call screen opens on its choose-place button; right is board.
  s.openScreen(I2dScreens::kSliderCallScreen, -1, -1);
  ASSERT_TRUE(s.screens.isOpen(I2dScreens::kSliderCallScreen));
  press({ui::kInputRight, ui::kInputValidate});
  EXPECT_FALSE(s.screens.isOpen(I2dScreens::kSliderCallScreen));
  ASSERT_EQ(player.controlMode, Perso::kModeSlider);
  EXPECT_EQ(s.camera().mode, 8) << "the slider's camera";

  std::array<float, 3> const boarded = player.position;
  for (int i = 0; i < 30; ++i) world.step(SliderDrive::kForward);
  PasserSystem::TrafficObject const& slider = *s.passers.currentSlider();
  EXPECT_GT(horizontalDistance(player.position, boarded), 50.0f) << "the player rides";
  EXPECT_LT(horizontalDistance(player.position, slider.drawPosition), 1.0f) << "on the slider";
}

// Steps the dialogue variant's session until the dialogue shows its spoken
// line; false when it never does.
bool untilTheLineIsShown(testing::SessionWorld& world) {
  for (int i = 0; i < 30 && world.session->characters.globals.textMenuState != 2; ++i) world.step();
  return world.session->characters.globals.textMenuState == 2;
}

// Steps until the speech's voice is about to end, at `durationMs` after it
// began: the last step is the last one before the end.
void untilBeforeTheVoiceEnds(testing::SessionWorld& world, uint32_t durationMs) {
  uint32_t const end = world.session->speech.startTime + durationMs;
  while (world.clockMs + 33 < end) world.step();
}

// A spoken dialogue line: the speaker speaks while the voice lasts and then
// stops. With subtitles off nothing shows the line, so it ends with its voice
// and the answers follow; with subtitles on its text waits for the player.
TEST(SessionPlayTest, ASpokenLineEndsWithItsVoiceWhenItsTextIsHidden) {
  struct Case {
    char const* name;
    bool subtitles;
  };
  for (Case const& c : {Case{"subtitles off", false}, Case{"subtitles on", true}}) {
    SCOPED_TRACE(c.name);
    testing::SessionWorld world({.dialogue = true});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    s.engineSettings.subtitles = c.subtitles;
    ASSERT_TRUE(untilTheLineIsShown(world));
    EXPECT_EQ(s.dialogues.hideText, !c.subtitles);
    Perso const* speaker = s.persos.perso(s.dialogues.dialogueCharacter);
    ASSERT_NE(speaker, nullptr);
    ASSERT_EQ(speaker->controlMode, Perso::kModeSpeaking);
    ASSERT_TRUE(s.speech.loaded) << "the line's morph plays";

    // The voice lasts the morph's frames and one more, at 30 a second.
    untilBeforeTheVoiceEnds(world, (SyntheticGame::kDialogueSpeechFrames + 1) * 1000 / 30);
    int32_t const& state = s.characters.globals.textMenuState;
    EXPECT_EQ(state, 2) << "the line lasts while its voice does";
    EXPECT_EQ(speaker->controlMode, Perso::kModeSpeaking);
    for (int i = 0; i < 5; ++i) world.step();
    EXPECT_NE(speaker->controlMode, Perso::kModeSpeaking) << "the speaker is done";
    EXPECT_EQ(s.speech.slot, -1);
    if (c.subtitles) {
      EXPECT_EQ(state, 2) << "the shown text waits for the player";
    } else {
      EXPECT_EQ(state, 4) << "the answers follow";
      EXPECT_EQ(s.dialogues.menu.choices.size(), 4u);
    }
  }
}

// A character that a scenario's host command 144 makes speak speaks while
// its voice lasts (5 s without a morph file), then goes back to what it did.
TEST(SessionPlayTest, ACharacterMadeToSpeakByTheScenarioStopsWhenItsVoiceEnds) {
  testing::SessionWorld world({.dialogue = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  s.engineSettings.subtitles = false;
  // The dialogue's speaker, once its line is over and the answers are shown.
  ASSERT_TRUE(untilTheLineIsShown(world));
  int const slot = s.dialogues.dialogueCharacter;
  for (int i = 0; i < 200 && s.characters.globals.textMenuState != 4; ++i) world.step();
  ASSERT_EQ(s.characters.globals.textMenuState, 4);
  Perso const* speaker = s.persos.perso(slot);
  ASSERT_NE(speaker, nullptr);
  int const before = speaker->controlMode;
  ASSERT_NE(before, Perso::kModeSpeaking);

  vm::TagContext caller;
  std::vector<int32_t> const args{SyntheticGame::kOpponentId, 0x1234, 0};  // MORPH\001234.3dm, not there
  s.loopHost->hostCommand(144, args, caller);
  ASSERT_EQ(speaker->controlMode, Perso::kModeSpeaking);
  ASSERT_EQ(s.speech.slot, slot);
  untilBeforeTheVoiceEnds(world, SpeechMorph::kNoMorphMs + 1);
  EXPECT_EQ(speaker->controlMode, Perso::kModeSpeaking);
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_EQ(speaker->controlMode, before) << "back to what it did before it spoke";
  EXPECT_EQ(s.speech.slot, -1);
}

}  // namespace
}  // namespace zalvern::game

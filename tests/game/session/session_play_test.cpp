// The hosts at work in a running session on the synthetic game: the camera
// following the walking player, a script waiting for a camera travel, a
// duel with its camera rig and gauges, and the player calling, boarding and
// leaving a slider outdoors.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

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
    int waitingSlot;
    uint8_t ownerKind;
    int kind;
  };
  for (Case const& c : {Case{95, 1, -1, 0, 1}, Case{96, 0, 3, 1, 0}, Case{96, 16, 4, 0, 16}, Case{126, 0, 5, 1, 1}}) {
    camera.reset();
    CameraEntityRequest request;
    request.callId = c.callId;
    request.camera = record->record;
    request.value = 10;
    request.flag = c.flag;
    request.waitingSlot = c.waitingSlot;
    request.ownerKind = c.ownerKind;
    s.loopHost->cameraEntityRequested(request);
    EXPECT_EQ(camera.travel().active, 1) << c.callId;
    EXPECT_EQ(camera.travel().kind, c.kind) << c.callId << " " << c.flag;
    EXPECT_EQ(camera.travel().eventId, c.waitingSlot) << c.callId;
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

TEST(SessionPlayTest, ACalledSliderCarriesThePlayerWhoGetsItsOwnRotationBackOnLeaving) {
  testing::SessionWorld world({.outdoor = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  Perso& player = *s.persos.controlled();
  SceneNodeTree::Node const& root = s.persos.treeOf(player.sceneEntry)->node(player.rootNode);

  // The call brings the nearest vehicle path's slider, which opens its doors.
  ASSERT_TRUE(s.passers.callSlider(player.position));
  int const slot = s.passers.currentSlot;
  ASSERT_GE(slot, 0);
  for (int i = 0; i < 2000 && s.passers.slots[static_cast<std::size_t>(slot)].mode != 1; ++i) world.step();
  ASSERT_EQ(s.passers.slots[static_cast<std::size_t>(slot)].mode, 1);

  // Boarded and driven, the player flies with the slider and turns with it.
  ASSERT_TRUE(s.slider->board());
  EXPECT_EQ(player.controlMode, Perso::kModeSlider);
  for (int i = 0; i < 10; ++i) world.step(SliderDrive::kForward);
  PasserSystem::TrafficObject const& slider = *s.passers.currentSlider();
  EXPECT_EQ(s.camera().mode, 8) << "the slider's camera";
  EXPECT_LT(horizontalDistance(player.position, slider.drawPosition), 1.0f);
  EXPECT_TRUE(player.useRotationOverride);
  EXPECT_EQ(player.rotationOverride, slider.rotation);
  EXPECT_EQ(root.extraRotation, slider.rotation);

  // Parked and left: the player's own rotation is back.
  for (int i = 0; i < 100 && s.slider->driving != 0; ++i) world.step(SliderDrive::kBackward | SliderDrive::kPark);
  ASSERT_EQ(s.slider->driving, 0);
  s.characterHost.ExitSliderInterfaceMode(player);
  EXPECT_FALSE(player.useRotationOverride);
  EXPECT_EQ(root.extraRotation, player.rotation);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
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

}  // namespace
}  // namespace zalvern::game

/*
 * Checks how SetCameraMode turns a request into a camera rig and when it starts a travel from the
 * old view to the new. An accepted request switches between rigs 0 and 1 and sets up the new one
 * from a mode preset or a camera entity; rig 2 holds the blended view during a travel, and rig 3
 * keeps that view when a travel is interrupted. FakeCameraHost supplies characters, sliders,
 * addresses, ground and ray answers, and records finished events and cuts. Where no travel starts,
 * a request's event is reported at once, so host.finished is read together with travel().
 */
#include <gtest/gtest.h>

#include "formats/camera_record.h"
#include "game/scene/camera.h"
#include "tests/game/scene/fake_camera_host.h"
#include "tests/support/record_writer.h"

namespace zalvern::game {
namespace {

using testing::cameraRequest;
using testing::FakeCameraHost;
using testing::fixedCamera;

class CameraModesTest : public ::testing::Test {
 protected:
  FakeCameraHost host;
  // camera works on host, so host must be declared, and thereby constructed, first.
  Camera camera{host};
  // Looks up the rig at each call. The index flips with an accepted request, so a reference kept
  // from before would show the rig that was left.
  CameraRig const& current() const { return camera.rig(camera.currentRig()); }
};

TEST(CameraEntityTest, FromRecordTakesTheConvertedFields) {
  zalvern::testing::CameraRowLayout row;
  row.eye = {2560, -2560, 0};
  row.target = {0, 256, 5120};
  row.id = -3;
  row.mode = 7;
  row.roll = 3072;         // 270 degrees
  row.fieldOfView = 853;   // 74.97 degrees, truncated
  row.rest = {4, 5, 6, 7, 8, 9};
  Result<formats::CameraRecord> const record = formats::readCameraRecord(zalvern::testing::cameraRow(row));
  ASSERT_TRUE(record.ok()) << record.error();
  CameraEntity const e = CameraEntity::fromRecord(record.value());
  EXPECT_EQ(e.id, -3);
  // The values fit a scale of 39.370079 per 256, cut toward zero, then less 1. 2560 gives 393.7,
  // then 393, then 392; -2560 gives -393, then -394; and 0 gives -1.
  EXPECT_EQ(e.eye, (Vec3{392.0f, -394.0f, -1.0f}));
  EXPECT_EQ(e.target, (Vec3{-1.0f, 38.0f, 786.0f}));
  EXPECT_EQ(e.roll, 270.0f);
  EXPECT_EQ(e.fieldOfView, 74.0f);
  EXPECT_EQ(e.mode, 7);
  // The row holds the target's kind before the eye's, and likewise the target's smoothing before
  // the eye's.
  EXPECT_EQ(e.targetKind, 4);
  EXPECT_EQ(e.eyeKind, 5);
  EXPECT_EQ(e.targetSmoothing, 6);
  EXPECT_EQ(e.eyeSmoothing, 7);
  EXPECT_EQ(e.angleSmoothing, 8);
}

TEST_F(CameraModesTest, ConstructionAndResetGiveTheStartState) {
  for (int i = 0; i < Camera::kRigCount; ++i) {
    // Rig numbers start at 1 while the index starts at 0.
    EXPECT_EQ(camera.rig(i).number, i + 1);
    EXPECT_EQ(camera.rig(i).mode, -1);
    EXPECT_EQ(camera.rig(i).sceneEntry, 0);
  }
  EXPECT_EQ(camera.currentRig(), 0);
  EXPECT_EQ(camera.previousRig(), -1);
  EXPECT_EQ(camera.travel().kind, -1);
  EXPECT_EQ(camera.dt(), 1.0);
  for (int mode = 0; mode < Camera::kModeCount; ++mode) {
    EXPECT_EQ(Camera::preset(mode).mode, mode);
    EXPECT_EQ(Camera::preset(mode).id, -1);
  }

  host.place(0, {0, 0, 0});
  // Starts a travel into rig 1, so that reset has a current rig, a mode, a running travel and an
  // event to undo.
  camera.SetCameraMode(cameraRequest(5, 0, 30.0f, 0, 4));
  camera.rig(1).sceneEntry = 1;
  camera.reset();
  EXPECT_EQ(camera.currentRig(), 0);
  EXPECT_EQ(camera.rig(1).mode, -1);
  EXPECT_EQ(camera.rig(1).sceneEntry, 1);  // kept
  EXPECT_EQ(camera.travel().active, 0);
  EXPECT_EQ(camera.travel().eventId, -1);
}

TEST_F(CameraModesTest, EqualRequestsOnlyReportTheirEvent) {
  host.place(0, {0, 0, 0});
  camera.SetCameraMode(cameraRequest(5, 0, 30.0f, 0, 3));
  EXPECT_EQ(camera.currentRig(), 1);
  EXPECT_EQ(camera.travel().active, 1);
  EXPECT_TRUE(host.finished.empty());

  // The same request again: only its event; the running travel stops silently.
  camera.SetCameraMode(cameraRequest(5, 0, 30.0f, 0, 8));
  EXPECT_EQ(camera.currentRig(), 1);
  // Event 3, which belonged to the stopped travel, is not reported; event 8 of the repeated
  // request is.
  EXPECT_EQ(host.finished, (std::vector<int>{8}));
  EXPECT_EQ(camera.travel().active, 0);
  EXPECT_EQ(camera.travel().eventId, -1);

  // Without an event nothing at all happens.
  camera.SetCameraMode(cameraRequest(5, 0, 30.0f, 0, -1));
  EXPECT_EQ(camera.currentRig(), 1);
  EXPECT_EQ(camera.travel().active, 0);

  // Another slot is another request.
  camera.SetCameraMode(cameraRequest(5, 1));
  EXPECT_EQ(camera.currentRig(), 0);
}

TEST_F(CameraModesTest, ControlModeTwoIgnoresEverythingButTheDuelCamera) {
  host.place(0, {0, 0, 0}).controlMode = 2;
  host.player = 0;
  // The request is dropped while the player is in control mode 2: rig and mode stay, but its event
  // is still reported so that a waiting caller is not left hanging.
  camera.SetCameraMode(cameraRequest(0, 0, 0.0f, -1, 5));
  EXPECT_EQ(camera.currentRig(), 0);
  EXPECT_EQ(camera.currentMode(), -1);
  EXPECT_EQ(host.finished, (std::vector<int>{5}));
  camera.SetCameraMode(cameraRequest(14, 0));
  EXPECT_EQ(camera.currentMode(), 14);
}

TEST_F(CameraModesTest, ModeTwelveAppliesTheEntityOrTakesItsMode) {
  // Mode 12 takes its values from an entity. Without one the message is counted and the other rig
  // becomes current with its mode still -1.
  camera.SetCameraMode(cameraRequest(12));
  EXPECT_EQ(camera.messageCounts().occurrences("SetCameraMode(0xC without state)"), 1u);
  EXPECT_EQ(camera.currentRig(), 1);  // the switch stays
  EXPECT_EQ(camera.currentMode(), -1);

  CameraEntity fixed = fixedCamera(5, {1, 2, 3}, {4, 5, 6});
  fixed.roll = 270.0f;
  CameraRequest r = cameraRequest(12);
  r.entity = &fixed;
  camera.SetCameraMode(r);
  EXPECT_EQ(current().entityId, 5);
  EXPECT_EQ(current().mode, 12);
  EXPECT_EQ(current().eye, (Vec3{1, 2, 3}));
  EXPECT_EQ(current().target, (Vec3{4, 5, 6}));
  // A roll of 270 is brought to the equal angle -90.
  EXPECT_EQ(current().roll, -90.0f);
  EXPECT_EQ(current().flags, camera_flags::kFresh);
  camera.update(1.0f);
  EXPECT_EQ(camera.view().eye, (Vec3{1, 2, 3}));
  EXPECT_EQ(camera.view().fieldOfView, 60.0f);

  // An entity of another mode stands for that mode's preset; its id still
  // counts in the ignore test.
  CameraEntity seven = fixedCamera(9, {}, {}, 7);
  r.entity = &seven;
  camera.SetCameraMode(r);
  EXPECT_EQ(current().mode, 7);
  // The rig records entity -1, not 9, because it was set up from the preset. The same request sent
  // again therefore does not count as equal, and the rigs switch once more.
  EXPECT_EQ(current().entityId, -1);
  EXPECT_EQ(current().eyeOffset, Camera::preset(7).eye);
  int const rigBefore = camera.currentRig();
  camera.SetCameraMode(r);
  EXPECT_NE(camera.currentRig(), rigBefore);

  // Mode 20 cuts once, then behaves as mode 12.
  CameraEntity cut = fixedCamera(11, {7, 7, 7}, {0, 0, 0}, 20);
  r.entity = &cut;
  camera.SetCameraMode(r);
  EXPECT_EQ(current().mode, 20);
  EXPECT_EQ(current().flags, camera_flags::kFresh | camera_flags::kCut);
  // Two updates but one cut: the first update uses up the cut flag.
  camera.update(1.0f);
  camera.update(1.0f);
  EXPECT_EQ(host.cuts, 1);
}

TEST_F(CameraModesTest, ModesOutsideTheTableKeepTheRigWithTheNewSlots) {
  host.place(1, {0, 0, 0});
  camera.SetCameraMode(cameraRequest(5, 1));
  ASSERT_EQ(camera.currentRig(), 1);

  // Mode 22 lies past the table. The rigs still switch and the slots are taken over, but rig 0
  // keeps the mode -1 it started with.
  camera.SetCameraMode(cameraRequest(22, 3));
  EXPECT_EQ(camera.currentRig(), 0);
  EXPECT_EQ(current().mode, -1);
  EXPECT_EQ(current().eyeSlot, 3);
  EXPECT_EQ(camera.messageCounts().occurrences("SetCameraMode(mode outside table)"), 1u);

  // Back to rig 1, which keeps mode 5 from the first request and gets slot 4 in place of 1.
  camera.SetCameraMode(cameraRequest(-1, 4));
  EXPECT_EQ(camera.currentRig(), 1);
  EXPECT_EQ(current().mode, 5);
  EXPECT_EQ(current().eyeSlot, 4);
  EXPECT_EQ(camera.messageCounts().occurrences("SetCameraMode(mode outside table)"), 2u);

  // A camera record with a negative mode is refused the same way.
  zalvern::testing::CameraRowLayout row;
  row.id = 40;
  row.mode = -7;
  Result<formats::CameraRecord> const record = formats::readCameraRecord(zalvern::testing::cameraRow(row));
  ASSERT_TRUE(record.ok());
  CameraEntity const negative = CameraEntity::fromRecord(record.value());
  CameraRequest r = cameraRequest(12, 4);
  r.entity = &negative;
  camera.SetCameraMode(r);
  EXPECT_EQ(camera.messageCounts().occurrences("SetCameraMode(mode outside table)"), 3u);
  EXPECT_EQ(current().mode, -1);
  // The three refusals gather under one message with a count, not as three entries.
  EXPECT_EQ(camera.messageCounts().entries().size(), 1u);
}

TEST_F(CameraModesTest, ModeSixteenSwitchesRigsWithoutSettingThemUp) {
  host.place(1, {0, 0, 0});
  camera.SetCameraMode(cameraRequest(5, 1));
  // A copy, not a reference, so that the state from before the request is there to compare with.
  CameraRig const before = camera.rig(0);
  camera.SetCameraMode(cameraRequest(16, 2, 10.0f, 0));
  // Rig 0 becomes current as it was: neither mode 16 nor slot 2 is written to it. The travel
  // starts regardless, from the time and kind in the request.
  EXPECT_EQ(camera.currentRig(), 0);
  EXPECT_EQ(current().mode, before.mode);
  EXPECT_EQ(current().eyeSlot, before.eyeSlot);
  EXPECT_EQ(camera.travel().active, 1);
  camera.SetCameraMode(cameraRequest(16, 2));
  // A second request for mode 16 goes back to rig 1, which still has the mode 5 and slot 1 of its
  // own set-up.
  EXPECT_EQ(camera.currentRig(), 1);
  EXPECT_EQ(current().mode, 5);
  EXPECT_EQ(current().eyeSlot, 1);
}

TEST_F(CameraModesTest, TravelStarts) {
  host.place(0, {0, 0, 0});
  host.player = 0;

  // No time: the event at once.
  camera.SetCameraMode(cameraRequest(5, 0, 0.0f, 0, 1));
  EXPECT_EQ(camera.travel().active, 0);
  EXPECT_EQ(host.finished, (std::vector<int>{1}));

  // A travel, then one that interrupts it: the blended view is kept in rig 3.
  camera.SetCameraMode(cameraRequest(0, 0, 30.0f, 0, 2));
  EXPECT_EQ(camera.travel().active, 1);
  EXPECT_EQ(camera.travel().eventId, 2);
  EXPECT_EQ(camera.travel().time, 30.0f);
  camera.update(1.0f);
  // The update has written the blend of old and new view to rig 2. It is copied here because the
  // next request saves that view to rig 3 and travels from there.
  Vec3 const blended = camera.rig(2).eye;
  camera.SetCameraMode(cameraRequest(6, 0, 20.0f, 1, 3));
  EXPECT_EQ(camera.rig(3).eye, blended);
  EXPECT_EQ(camera.previousRig(), 3);
  // The interrupted travel reports its event 2 when it is replaced, unlike the silent stop by an
  // equal request. Event 3 has to wait for the new travel.
  EXPECT_EQ(host.finished, (std::vector<int>{1, 2}));
  EXPECT_EQ(camera.travel().kind, 1);
  EXPECT_EQ(camera.travel().eventId, 3);

  // Leaving a slider camera through a wall: no travel.
  camera.reset();
  host.finished.clear();
  host.sliderPositions[0x40000000] = {0, 0, 500};
  camera.SetCameraMode(cameraRequest(8, 0x40000000));
  // No update has run since the request, so the eye is put in place by hand.
  camera.rig(camera.currentRig()).eye = {0, 0, 500};
  // The hook reports a hit at the end point for whatever path it is asked about, so the way from
  // the slider camera counts as blocked.
  host.ray = [](Vec3 const&, Vec3 const& to, Vec3& hit, bool&) {
    hit = to;
    return true;
  };
  camera.SetCameraMode(cameraRequest(0, 0, 30.0f, 0, 4));
  EXPECT_EQ(camera.travel().active, 0);
  EXPECT_EQ(host.finished, (std::vector<int>{4}));

  // Mode 21 far from the previous eye: no travel.
  host.ray = nullptr;
  camera.rig(camera.currentRig()).eye = {0, 0, 400};
  // The player stands at the origin and the previous eye is 400 away. The ray hook is gone by now,
  // so it is not a wall that prevents this travel.
  camera.SetCameraMode(cameraRequest(21, 0, 30.0f, 0, 5));
  EXPECT_EQ(camera.travel().active, 0);
  EXPECT_EQ(host.finished, (std::vector<int>{4, 5}));
  camera.rig(camera.currentRig()).eye = {0, 0, 300};
  camera.SetCameraMode(cameraRequest(0, 0, 30.0f, 0, 6));
  EXPECT_EQ(camera.travel().active, 1);

  // A falling or swimming player freezes the camera being left.
  host.persos[0].controlMode = 13;
  camera.SetCameraMode(cameraRequest(6, 0, 30.0f, 0));
  // Control mode 13 is the swimming one; the flag is set on the travel, for the rig being left.
  EXPECT_EQ(camera.travel().freezePrevious, 1);
}

// The set-up of each mode, from one player standing at (10, 100, 20), 60 high.
TEST_F(CameraModesTest, ModeSetUps) {
  namespace f = camera_flags;
  // The expected set-up of one mode in one control mode. Flags are compared as a whole, so an
  // extra flag fails as much as a missing one, and the zeros stand for follow values the set-up
  // does not fill in.
  struct Row {
    char const* name;
    int mode;
    int controlMode;
    uint32_t flags;
    float reachFactor;
    float nearRatio;
    float eyeHeightOffset;
    Vec3 closeEyeOffset;
  };
  // 0.7 of the height 60, which is 42. The product is formed in double and then narrowed, because
  // the exact comparisons below depend on the same rounding.
  float const h7 = static_cast<float>(60.0f * 0.7);
  Row const rows[] = {
      {"third person", 0, 1, f::kFresh | 0x1C, 1.2f, 0.5f, -h7, {0, h7, -19.685039f}},
      {"third person, swimming", 0, 13, f::kFresh | f::kGroundTracking | f::kShortening | f::kWaterStops, 1.2f, 0.5f,
       -h7, {0, h7, -19.685039f}},
      {"third person, diving", 0, 14, f::kFresh | f::kGroundTracking, 0, 0, 0, {}},
      {"third person, falling", 0, 11, f::kFresh | f::kGroundTracking | f::kBlending | f::kWaterTest, 1.5f, -1.0f, 0,
       {0, -39.370079f, 0}},
      {"fall", 21, 11, f::kFresh | f::kGroundTracking | f::kBlending | f::kWaterTest, 1.5f, -1.0f, 0,
       {0, -39.370079f, 0}},
      {"fall, not falling", 21, 1, f::kFresh | f::kGroundTracking, 0, 0, 0, {}},
      {"slider", 8, 1, f::kFresh | f::kGroundTracking | f::kShortening, 1.2f, 0.5f, -78.74016f, {0, 78.74016f, -19.685039f}},
      {"slider side", 9, 1, f::kFresh, 0, 0, 0, {}},
      {"slider track", 10, 1, f::kFresh, 0, 0, 0, {}},
      {"fixed eye", 17, 1, f::kFresh | f::kDistanceFallback | f::kEyeMoved, 0, 0, 0, {}},
      {"other", 6, 1, f::kFresh, 0, 0, 0, {}},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    // A new host and camera for each row keep rigs, travels and message counts of earlier rows out
    // of the result.
    FakeCameraHost h;
    h.place(0, {10, 100, 20}).controlMode = row.controlMode;
    h.player = 0;
    h.sliderPositions[0x40000000] = {0, 50, 0};
    h.sliderDirections[0x40000000] = {1, 0, 0};
    h.addresses[0x20000001] = {{0, 0, 100}, 0};
    Camera c(h);
    CameraRequest r = cameraRequest(row.mode, 0);
    // The slider modes 8 to 10 need a slider as eye slot, and mode 10 also an address as target;
    // without them the set-up would count a message and fail the last check.
    if (row.mode >= 8 && row.mode <= 10) r.eyeSlot = 0x40000000;
    if (row.mode == 10) r.targetSlot = 0x20000001;
    c.SetCameraMode(r);
    CameraRig const& rig = c.rig(c.currentRig());
    EXPECT_EQ(rig.flags, row.flags);
    EXPECT_EQ(rig.follow.reachFactor, row.reachFactor);
    EXPECT_EQ(rig.follow.nearRatio, row.nearRatio);
    EXPECT_EQ(rig.follow.eyeHeightOffset, row.eyeHeightOffset);
    EXPECT_EQ(rig.follow.closeEyeOffset, row.closeEyeOffset);
    EXPECT_TRUE(c.messageCounts().empty());
  }
}

TEST_F(CameraModesTest, FallSetUpFindsTheWaterLevel) {
  host.place(0, {0, 100, 0}).controlMode = 11;
  host.player = 0;
  host.ground = [](Vec3 const& p, float& height, bool& water) {
    // The ground is probed from 98.425194 below the character, at about 1.57 for a character at
    // 100.
    EXPECT_FLOAT_EQ(p[1], static_cast<float>(100.0 - 98.425194));
    height = 30.0f;
    water = true;
    return true;
  };
  camera.SetCameraMode(cameraRequest(0, 0));
  // The hook's height is measured from the probed point and not from the origin: 1.574806 + 30
  // gives a water level of 31.574806.
  EXPECT_FLOAT_EQ(camera.waterLevel(), static_cast<float>(100.0 - 98.425194 + 30.0));
  // The lowest eye height starts from the character's position less its height: 100 - 60 + 30 +
  // 19.685039 = 89.685039.
  EXPECT_FLOAT_EQ(current().follow.minimumY, static_cast<float>(100.0 - 60.0 + 30.0 + 19.685039));
  EXPECT_EQ(current().follow.groundY, 100.0f);
  EXPECT_EQ(current().follow.characterHeight, 60.0f);
}

TEST_F(CameraModesTest, SetUpsThatTurnOrScaleTheOffsets) {
  // Mode 4 and 5 raise the offsets to 0.7 of the height with a root node.
  host.place(0, {0, 0, 0});
  camera.SetCameraMode(cameraRequest(4, 0));
  EXPECT_EQ(current().eyeOffset[1], static_cast<float>(60.0f * 0.7));
  EXPECT_EQ(current().targetOffset[1], static_cast<float>(60.0f * 0.7));
  // Without a root node the height offset is not raised and stays at 0.
  host.persos[0].hasRoot = false;
  camera.SetCameraMode(cameraRequest(5, 0));
  EXPECT_EQ(current().eyeOffset[1], 0.0f);

  // The shoulder camera takes the side the previous eye was on.
  host.player = 0;
  camera.rig(camera.currentRig()).eye = {100, 0, 0};  // to the right of a player heading 0
  camera.SetCameraMode(cameraRequest(1, 0));
  // The previous eye at x = 100 turns the sign of the sideways offset; from x = 0 the preset is
  // used as it is.
  EXPECT_EQ(current().eyeOffset[0], -Camera::preset(1).eye[0]);
  camera.rig(camera.currentRig()).eye = {0, 0, -100};
  // Slot 1 in place of 0 makes this a new request; an equal one would be ignored and leave the old
  // offset.
  camera.SetCameraMode(cameraRequest(1, 1));
  EXPECT_EQ(current().eyeOffset[0], Camera::preset(1).eye[0]);

  // Two characters: the offsets scale with their distance.
  host.place(1, {0, 0, 0});
  // 300 and 400 across give a distance of 500 from character 1 at the origin.
  host.place(2, {300, 0, 400});
  CameraEntity pair = fixedCamera(3, {10, 20, 30}, {1, 2, 3});
  pair.eyeKind = pair.targetKind = 6;
  CameraRequest r = cameraRequest(12, 1);
  r.eyeSlot2 = r.targetSlot2 = 2;
  r.entity = &pair;
  camera.SetCameraMode(r);
  // 500 * 0.016933333 is about 8.47, so the sideways 10 becomes about 84.7. The height 20 is not
  // scaled.
  float const scale = static_cast<float>(500.0 * 0.016933333);
  EXPECT_FLOAT_EQ(current().eyeOffset[0], 10 * scale);
  EXPECT_EQ(current().eyeOffset[1], 20.0f);
  EXPECT_FLOAT_EQ(current().targetOffset[2], 3 * scale);

  // The slider track camera looks across: the eye goes to the side away
  // from the address.
  host.sliderPositions[0x40000002] = {0, 0, 0};
  host.sliderDirections[0x40000002] = {1, 0, 0};
  host.addresses[0x20000005] = {{0, 0, 100}, 0};
  CameraRequest track = cameraRequest(10, 0x40000002);
  track.targetSlot = 0x20000005;
  camera.SetCameraMode(track);
  // The slider runs along x and the address lies at z = 100, which turns the sign of the sideways
  // offset. With the address at -100 the preset's own sign stays.
  EXPECT_EQ(current().eyeOffset[0], -Camera::preset(10).eye[0]);
  host.addresses[0x20000005] = {{0, 0, -100}, 0};
  // The moved address is not part of the request, so another second slot is needed for the request
  // to be taken as new and the side worked out again.
  track.eyeSlot2 = 1;
  camera.SetCameraMode(track);
  EXPECT_EQ(current().eyeOffset[0], Camera::preset(10).eye[0]);

  // Missing slider parts are counted.
  host.addresses.clear();
  track.eyeSlot2 = 2;
  camera.SetCameraMode(track);
  EXPECT_EQ(camera.messageCounts().occurrences("ComputeCameraAimAngleToTarget (track point)"), 1u);
  camera.SetCameraMode(cameraRequest(8, 0x40000007));
  // An unknown slider is counted under a message of its own, apart from the missing track point
  // above.
  EXPECT_EQ(camera.messageCounts().occurrences("ComputeCameraAimAngleToTarget (object)"), 1u);
}

TEST_F(CameraModesTest, FixedEyeModePutsTheEyeOnce) {
  host.place(0, {0, 0, 0});
  camera.SetCameraMode(cameraRequest(17, 0));
  // The eye is placed at set-up and then cut loose from the character, which kind -1 stands for.
  EXPECT_EQ(current().eyeKind, -1);
  Vec3 const eye = current().eye;
  EXPECT_FLOAT_EQ(eye[0], 39.370079f);
  EXPECT_FLOAT_EQ(eye[1], -78.740158f);
  // Moving the character by 50 turns the view's target to follow it, while the eye must still
  // equal the copy taken before.
  host.place(0, {50, 0, 0});
  camera.update(1.0f);
  EXPECT_EQ(camera.view().eye, eye);
  EXPECT_EQ(camera.view().target, (Vec3{50, 0, 0}));
}

}  // namespace
}  // namespace zalvern::game

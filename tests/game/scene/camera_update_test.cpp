#include <cmath>
#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "game/scene/camera.h"
#include "tests/game/scene/fake_camera_host.h"

namespace zalvern::game {
namespace {

using testing::cameraRequest;
using testing::FakeCameraHost;
using testing::fixedCamera;
namespace f = camera_flags;

bool finite(Vec3 const& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

bool viewFinite(Camera const& c) {
  return finite(c.view().eye) && finite(c.view().target) && std::isfinite(c.view().roll) &&
         std::isfinite(c.view().fieldOfView);
}

class CameraUpdateTest : public ::testing::Test {
 protected:
  // Shows the camera state; the camera keeps no pointer to it, the test
  // keeps it anyway.
  void show(CameraEntity const& entity, CameraRequest r) {
    entities_.push_back(entity);
    r.entity = &entities_.back();
    camera.SetCameraMode(r);
  }
  // Shows a fixed camera at the eye; each call needs a fresh id.
  void showFixed(int id, Vec3 eye, float travelTime = 0.0f, int kind = -1, int eventId = -1) {
    show(fixedCamera(id, eye), cameraRequest(12, -1, travelTime, kind, eventId));
  }
  // Shows a camera with eye and target bound by one kind to one slot, once.
  void showBound(int id, int kind, int slot) {
    CameraEntity bound = fixedCamera(id, {0, 0, 0});
    bound.eyeKind = bound.targetKind = static_cast<int16_t>(kind);
    show(bound, cameraRequest(12, slot));
    camera.update(1.0f);
  }
  CameraRig& current() { return camera.rig(camera.currentRig()); }
  // A falling player over water 30 below its probe point, with the fall camera.
  void fallIntoWater() {
    host.place(0, {0, 100, 0}).controlMode = 11;
    host.player = 0;
    host.ground = [](Vec3 const&, float& height, bool& water) {
      height = 30.0f;
      water = true;
      return true;
    };
    camera.SetCameraMode(cameraRequest(21, 0));
  }

  FakeCameraHost host;
  Camera camera{host};
  std::deque<CameraEntity> entities_;
};

TEST_F(CameraUpdateTest, ThirdPersonFollowsThePlayer) {
  host.place(0, {0, 0, 0});
  host.player = 0;
  camera.SetCameraMode(cameraRequest(0, 0));
  camera.update(1.0f);
  EXPECT_FLOAT_EQ(camera.view().eye[2], 118.11024f);
  EXPECT_EQ(camera.view().target, (Vec3{0, 0, 0}));
  EXPECT_EQ(camera.view().fieldOfView, 75.0f);
  EXPECT_EQ(current().flags & f::kFresh, 0u);

  // Smoothed afterwards: the target moves a third of the way (smoothing 3).
  host.place(0, {30, 0, 0});
  camera.update(1.0f);
  EXPECT_FLOAT_EQ(camera.view().target[0], 10.0f);
  EXPECT_NE(current().flags & f::kTargetMoved, 0u);
  for (int i = 0; i < 200; ++i) camera.update(1.0f);
  EXPECT_NEAR(camera.view().target[0], 30.0f, 1e-3);
  EXPECT_EQ(current().flags & f::kTargetMoved, 0u);
}

TEST_F(CameraUpdateTest, SuspendedRigKeepsItsViewUntilFreshlySet) {
  host.place(0, {0, 0, 0});
  // Mode 5 looks at the model root, 50 above the feet.
  camera.SetCameraMode(cameraRequest(5, 0));
  camera.update(1.0f);
  camera.setFlags(f::kSuspended, true);
  host.place(0, {40, 0, 0});
  for (int i = 0; i < 3; ++i) camera.update(1.0f);
  EXPECT_EQ(camera.view().target, (Vec3{0, -50, 0}));

  // Fresh and suspended: one update, then still again.
  camera.setFlags(f::kFresh, true);
  camera.update(1.0f);
  EXPECT_EQ(camera.view().target, (Vec3{40, -50, 0}));
  host.place(0, {80, 0, 0});
  camera.update(1.0f);
  EXPECT_EQ(camera.view().target, (Vec3{40, -50, 0}));

  camera.setFlags(f::kSuspended, false);
  camera.update(1.0f);
  EXPECT_EQ(camera.view().target, (Vec3{80, -50, 0}));
}

TEST_F(CameraUpdateTest, SpeedCurvesAndBlending) {
  struct Row {
    int kind;
    float dt;
    std::vector<float> progress;  // after each update
  };
  Row const rows[] = {
      {0, 15.0f, {0.5f}},
      {1, 7.5f, {0.125f, 0.5f, 0.875f}},
      {3, 15.0f, {0.25f}},
      {7, 15.0f, {0.0f}},  // unknown kind: no progress until the end
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.kind);
    FakeCameraHost h;
    Camera c(h);
    CameraEntity const from = fixedCamera(1, {0, 0, 0}, {0, 0, 0});
    CameraEntity to = fixedCamera(2, {100, 200, -40}, {10, 0, 0});
    to.roll = 20.0f;
    to.fieldOfView = 80.0f;
    CameraRequest r = cameraRequest(12);
    r.entity = &from;
    c.SetCameraMode(r);
    c.update(1.0f);
    r = cameraRequest(12, -1, 30.0f, row.kind, 9);
    r.entity = &to;
    c.SetCameraMode(r);
    for (float expected : row.progress) {
      c.update(row.dt);
      EXPECT_FLOAT_EQ(c.travel().progress, expected);
      float const p = c.travel().progress;
      EXPECT_FLOAT_EQ(c.view().eye[0], 100.0f * p);
      EXPECT_FLOAT_EQ(c.view().eye[1], 200.0f * p);
      EXPECT_FLOAT_EQ(c.view().target[0], 10.0f * p);
      EXPECT_FLOAT_EQ(c.view().roll, 20.0f * p);
      EXPECT_FLOAT_EQ(c.view().fieldOfView, 80.0f * p + 60.0f * (1 - p));
    }
    EXPECT_TRUE(h.finished.empty());
    for (int i = 0; i < 4 && c.travel().active != 0; ++i) c.update(row.dt);
    EXPECT_EQ(c.travel().active, 0);
    EXPECT_EQ(h.finished, (std::vector<int>{9}));
    EXPECT_EQ(c.view().eye, (Vec3{100, 200, -40}));
  }
}

TEST_F(CameraUpdateTest, FrozenPreviousRigIsNotUpdated) {
  host.place(0, {0, 0, 0});
  camera.SetCameraMode(cameraRequest(5, 0));
  camera.update(1.0f);
  CameraRequest r = cameraRequest(6, 0, 30.0f, 0);
  r.freezePrevious = 1;
  camera.SetCameraMode(r);
  host.place(0, {40, 0, 0});
  camera.update(1.0f);
  EXPECT_EQ(camera.rig(camera.previousRig()).target, (Vec3{0, -50, 0}));

  // Without the freeze the camera being left keeps following.
  for (int i = 0; i < 30; ++i) camera.update(1.0f);
  ASSERT_EQ(camera.travel().active, 0);
  camera.SetCameraMode(cameraRequest(5, 0, 30.0f, 0));
  Vec3 const before = camera.rig(camera.previousRig()).target;
  host.place(0, {80, 0, 0});
  camera.update(1.0f);
  EXPECT_NE(camera.rig(camera.previousRig()).target, before);
}

TEST_F(CameraUpdateTest, DerivedTravelKindsTakeOverTheInterruptedSpeedWithinBounds) {
  showFixed(1, {0, 0, 0});
  camera.update(1.0f);

  // Nothing to take over: the travel ends at its first update.
  showFixed(2, {100, 0, 0}, 0.0f, 2, 5);
  EXPECT_EQ(camera.travel().active, 1);
  camera.update(1.0f);
  EXPECT_EQ(camera.travel().active, 0);
  EXPECT_EQ(host.finished, (std::vector<int>{5}));

  // A travel over 100 units in 100 ticks, interrupted after 10 ticks at 90:
  // kind 2 goes back the 10 units at the same speed of one unit a tick.
  showFixed(3, {0, 0, 0}, 100.0f, 0, 6);
  for (int i = 0; i < 10; ++i) camera.update(1.0f);
  showFixed(4, {100, 0, 0}, 0.0f, 2, 7);
  camera.update(1.0f);
  EXPECT_EQ(host.finished, (std::vector<int>{5, 6}));
  EXPECT_NEAR(camera.travel().time, 10.0f, 1e-3);
  EXPECT_NEAR(camera.view().eye[0], 91.0f, 1e-3);
  for (int i = 0; i < 11 && camera.travel().active != 0; ++i) camera.update(1.0f);
  EXPECT_EQ(host.finished, (std::vector<int>{5, 6, 7}));

  // Interrupting a crawl towards a far camera: the derived time is bounded.
  showFixed(5, {0, 0, 0}, 1.0e7f, 0);
  camera.update(1.0f);
  showFixed(6, {1000, 0, 0}, 0.0f, 4, 8);
  camera.update(1.0f);
  EXPECT_EQ(camera.travel().time, Camera::kLongestDerivedTravel);
  int steps = 1;
  while (camera.travel().active != 0 && steps < 1000) {
    camera.update(1.0f);
    ++steps;
  }
  EXPECT_EQ(steps, static_cast<int>(Camera::kLongestDerivedTravel) + 1);
  EXPECT_EQ(host.finished.back(), 8);
  EXPECT_EQ(camera.view().eye, (Vec3{1000, 0, 0}));
}

TEST_F(CameraUpdateTest, WaterLineIsCrossedOnlyByTheEye) {
  fallIntoWater();
  float const level = camera.waterLevel();
  CameraRig& rig = current();
  rig.eyeKind = rig.targetKind = -1;
  rig.flags = f::kWaterTest;

  struct Step {
    float eyeY;
    std::vector<bool> calls;
  };
  Step const steps[] = {
      {level, {}},                   // at the level: nothing
      {level + 1.0f, {true}},        // below the surface
      {level, {true}},               // at the level again: still under
      {level - 1.0f, {true, false}},  // above
  };
  for (Step const& step : steps) {
    rig.eye[1] = step.eyeY;
    camera.update(1.0f);
    EXPECT_EQ(host.underwaterCalls, step.calls) << step.eyeY;
  }
  rig.eye[1] = level + 1.0f;
  camera.update(1.0f);
  EXPECT_TRUE(camera.isUnderwater());
  // Without the test flag, a set state is cleared.
  rig.flags = 0;
  camera.update(1.0f);
  EXPECT_FALSE(camera.isUnderwater());
  EXPECT_EQ(host.underwaterCalls.back(), false);
}

TEST_F(CameraUpdateTest, UnderwaterSwayTurnsTheView) {
  fallIntoWater();
  current().eye = {0, 200, 0};
  current().eyeKind = -1;
  for (int i = 0; i < 400; ++i) camera.advanceSwayPhase(1.0f);
  camera.update(1.0f);
  ASSERT_TRUE(camera.isUnderwater());
  camera.update(1.0f);
  float const c = static_cast<float>(camera.previousSwayPhase() * 3.14f * 14.0);
  EXPECT_FLOAT_EQ(camera.view().roll, static_cast<float>(std::sin(2.0 * c) * std::cos(c) * 5.0));
  EXPECT_FLOAT_EQ(camera.view().fieldOfView, static_cast<float>(70.0 + 20.0 * std::cos(3.0 * c) * std::sin(c)));

  // The phase wraps after 2500 ticks.
  for (int i = 0; i < 2200; ++i) camera.advanceSwayPhase(1.0f);
  EXPECT_LT(camera.swayPhase(), 0.05f);
}

TEST_F(CameraUpdateTest, ShakeFadesOutAndStops) {
  showFixed(1, {0, 0, 0});
  camera.setShake(10.0f, 5.0f);
  camera.update(1.0f);
  float const first = static_cast<float>(std::sin(10.0 * 80.0 * 0.017453292519943295) * 5.0);
  EXPECT_FLOAT_EQ(camera.view().eye[1], first);
  EXPECT_FLOAT_EQ(camera.view().target[1], first);
  for (int i = 1; i < 10; ++i) camera.update(1.0f);
  EXPECT_EQ(current().shakeDuration, 0.0f);
  EXPECT_EQ(current().shakeAmplitude, 0.0f);
  EXPECT_EQ(current().shakeElapsed, 0.0f);
  Vec3 const rest = camera.view().eye;
  camera.update(1.0f);
  EXPECT_EQ(camera.view().eye, rest);
}

TEST_F(CameraUpdateTest, ShorteningFollowAtAWall) {
  host.place(0, {0, 0, 0});
  host.player = 0;
  camera.SetCameraMode(cameraRequest(0, 0));
  camera.update(1.0f);
  ASSERT_FLOAT_EQ(camera.view().eye[2], 118.11024f);

  // A wall half-way to the probe point.
  bool wall = true;
  host.ray = [&](Vec3 const& from, Vec3 const& to, Vec3& hit, bool&) {
    if (!wall) return false;
    for (int i = 0; i < 3; ++i) hit[i] = from[i] + (to[i] - from[i]) * 0.5f;
    return true;
  };
  camera.update(1.0f);
  CameraFollow const& follow = current().follow;
  EXPECT_EQ(follow.obstacleState, 1);
  float const hitDistance = static_cast<float>(118.11024 * 1.2 * 0.5);
  EXPECT_NEAR(follow.followDistance, hitDistance / 1.2f, 1e-3);
  EXPECT_NEAR(camera.view().eye[2], hitDistance / 1.2f, 1e-3);
  EXPECT_LT(camera.view().eye[1], 0.0f);  // raised towards the head

  // The way clears: recovering, then free once the distance is back. The
  // eased distance stalls a few float steps short of the full one; it counts
  // as restored within 0.1.
  wall = false;
  std::vector<int> states;
  for (int i = 0; i < 2000 && follow.obstacleState != 0; ++i) {
    camera.update(1.0f);
    if (states.empty() || states.back() != follow.obstacleState) states.push_back(follow.obstacleState);
  }
  EXPECT_EQ(states, (std::vector<int>{2, 0}));
  for (int i = 0; i < 300; ++i) camera.update(1.0f);
  EXPECT_NEAR(camera.view().eye[2], 118.11024f, 0.01f);

  // A water hit stops the handling under flag 0x1000.
  host.ray = [](Vec3 const& from, Vec3 const&, Vec3& hit, bool& water) {
    hit = from;
    water = true;
    return true;
  };
  camera.setFlags(f::kWaterStops, true);
  camera.update(1.0f);
  EXPECT_EQ(follow.obstacleState, 0);
  camera.setFlags(f::kWaterStops, false);
  camera.update(1.0f);
  EXPECT_EQ(follow.obstacleState, 1);
}

TEST_F(CameraUpdateTest, GroundDropLiftsTheEyeUntilTheTargetIsBelowIt) {
  host.place(0, {0, 0, 0});
  host.player = 0;
  camera.SetCameraMode(cameraRequest(0, 0));
  camera.update(1.0f);
  ASSERT_EQ(camera.view().eye[1], 0.0f);

  // The floor lies 20 under the eye; under the target as the test says.
  float targetFloor = 100.0f;
  host.ground = [&](Vec3 const& p, float& height, bool&) {
    height = p[2] > 50.0f ? 20.0f : targetFloor;
    return true;
  };
  host.place(0, {0, 10, 0});  // the ground drops by 10
  camera.update(1.0f);
  EXPECT_EQ(current().follow.dropping, 1);
  EXPECT_FLOAT_EQ(camera.view().eye[1], -(60.0f - 20.0f) * 0.125f);

  // Once the target's floor is no longer below the eye's, the eye goes down
  // to the bound height and the reaction ends.
  targetFloor = 0.0f;
  camera.update(1.0f);
  EXPECT_EQ(current().follow.dropping, 0);
  EXPECT_FLOAT_EQ(camera.view().eye[1], -5.0f + (10.0f + 5.0f) * 0.125f);
}

TEST_F(CameraUpdateTest, BlendingFollowSwapsToTheCloseOffsets) {
  host.place(0, {0, 0, 0}).controlMode = 11;
  host.player = 0;
  camera.SetCameraMode(cameraRequest(0, 0));
  camera.update(1.0f);
  CameraRig const& rig = current();
  Vec3 const far = rig.eyeOffset;

  bool wall = true;
  host.ray = [&](Vec3 const& from, Vec3 const&, Vec3& hit, bool&) {
    hit = from;
    return wall;
  };
  camera.update(1.0f);
  EXPECT_EQ(rig.follow.obstacleState, 1);
  EXPECT_EQ(rig.follow.savedEyeOffset, far);
  // Falling rig: nearRatio is negative, so the close offsets hold entirely.
  EXPECT_EQ(rig.eyeOffset, rig.follow.closeEyeOffset);

  wall = false;
  camera.update(1.0f);
  EXPECT_EQ(rig.follow.obstacleState, 0);
  EXPECT_EQ(rig.eyeOffset, far);

  // A new request while blocked puts the far offsets back first.
  wall = true;
  camera.update(1.0f);
  ASSERT_EQ(rig.follow.obstacleState, 1);
  CameraRig const& blocked = rig;
  camera.SetCameraMode(cameraRequest(6, 0));
  EXPECT_EQ(blocked.follow.obstacleState, 0);
  EXPECT_EQ(blocked.eyeOffset, far);
}

TEST_F(CameraUpdateTest, PlainRaycastPullsTheEyeIn) {
  host.place(0, {0, 0, 0});
  camera.SetCameraMode(cameraRequest(5, 0));
  current().flags |= f::kGroundTracking;
  current().eyeOffset = {0, 0, -100};
  host.ray = [](Vec3 const&, Vec3 const&, Vec3& hit, bool&) {
    hit = {0, 0, 40};
    return true;
  };
  camera.update(1.0f);
  EXPECT_EQ(camera.view().eye, (Vec3{0, 0, 40}));
}

TEST_F(CameraUpdateTest, BindingsAndTheirFailures) {
  host.objects[3] = {{5, 6, 7}, {0, 0, 0}};
  showBound(1, 4, 3);
  EXPECT_EQ(camera.view().eye, (Vec3{5, 6, 7}));

  showBound(2, 5, 0x40000001);
  EXPECT_EQ(camera.messageCounts().occurrences("BindCameraToPersoPositionAndAngle (object)"), 2u);
  EXPECT_EQ(camera.messageCounts().occurrences("ComputeCameraAimAngleToTarget (object)"), 1u);

  showBound(3, 9, 0x20000004);
  EXPECT_EQ(camera.messageCounts().occurrences("BindCameraToRawTrackPosition (point)"), 2u);
  host.addresses[0x20000004] = {{1, 2, 3}, 45};
  camera.update(1.0f);
  EXPECT_EQ(camera.view().target, (Vec3{1, 2, 3}));
  EXPECT_EQ(current().targetBoundAngles, (Vec3{0, 45, 0}));

  // The duel camera takes the duel's points while a duel runs.
  camera.SetCameraMode(cameraRequest(14));
  camera.update(1.0f);
  EXPECT_EQ(camera.messageCounts().occurrences("UpdateDuelCameraRig"), 0u);
  host.duelActive = true;
  camera.update(1.0f);
  EXPECT_EQ(camera.messageCounts().occurrences("UpdateDuelCameraRig"), 1u);
  EXPECT_EQ(camera.view().fieldOfView, 75.0f);
  host.duelPoints = {{{1, 1, 1}, {2, 2, 2}}};
  camera.update(1.0f);
  EXPECT_EQ(camera.view().eye, (Vec3{1, 1, 1}));
  EXPECT_EQ(camera.view().target, (Vec3{2, 2, 2}));

  // The scene script's camera drives mode 13.
  camera.SetCameraMode(cameraRequest(13));
  host.sceneCamera = SceneScriptCamera{{9, 9, 9}, {8, 8, 8}, 3.0f, 50.0f};
  camera.update(1.0f);
  EXPECT_EQ(camera.view().eye, (Vec3{9, 9, 9}));
  EXPECT_EQ(camera.view().fieldOfView, 50.0f);
}

TEST_F(CameraUpdateTest, SubjectFallback) {
  // The fixed eye of mode 17 gives up once the player is far away.
  host.place(0, {0, 0, 0});
  host.player = 0;
  camera.SetCameraMode(cameraRequest(17, 0));
  camera.update(1.0f);
  EXPECT_EQ(camera.currentMode(), 17);
  host.place(0, {300, 0, 0});
  for (int i = 0; i < 60 && camera.currentMode() == 17; ++i) camera.update(1.0f);
  EXPECT_EQ(camera.currentMode(), 0);
  EXPECT_EQ(current().eyeSlot, 0);
  EXPECT_EQ(camera.travel().active, 1);
  EXPECT_EQ(camera.travel().time, 60.0f);
  EXPECT_EQ(camera.travel().kind, 1);

  // A camera whose scene entry is hidden returns to the player at once.
  host.place(4, {0, 0, 0});
  CameraRequest r = cameraRequest(6, 4);
  r.sceneEntry = 1;
  camera.SetCameraMode(r);
  camera.update(1.0f);
  EXPECT_EQ(camera.currentMode(), 6);
  host.hiddenEntries.insert(1);
  camera.update(1.0f);
  EXPECT_EQ(camera.currentMode(), 0);
  EXPECT_EQ(current().eyeSlot, 0);
  EXPECT_EQ(current().sceneEntry, -1);
  EXPECT_EQ(camera.travel().active, 0);
}

// Hosts that answer with degenerate geometry: everything at one point, hits
// at the ray's start, directions of length 0, water everywhere. Neither the
// view nor the camera's questions to the host may hold a NaN.
TEST_F(CameraUpdateTest, NoNotANumberReachesTheView) {
  struct Script {
    char const* name;
    std::function<void(FakeCameraHost&)> apply;
  };
  auto const samePoint = [](FakeCameraHost& h) {
    for (int slot : {0, 1, 2}) {
      PersoPose& p = h.place(slot, {0, 0, 0}, 0.0f, 0.0f);
      p.rootPosition = {0, 0, 0};
      h.aims[slot] = {true, {0, 0, 0}, {0, 0, 0}, 0.0f};
    }
    h.objects[0] = {{0, 0, 0}, {0, 0, 0}};
    h.sliderPositions[0x40000000] = {0, 0, 0};
    h.sliderDirections[0x40000000] = {0, 0, 0};
    h.addresses[0x20000000] = {{0, 0, 0}, 0};
    h.ground = [](Vec3 const&, float& height, bool& water) {
      height = 0.0f;
      water = true;
      return true;
    };
  };
  Script const scripts[] = {
      {"hits at the target",
       [&](FakeCameraHost& h) {
         samePoint(h);
         h.ray = [](Vec3 const& from, Vec3 const&, Vec3& hit, bool&) {
           hit = from;
           return true;
         };
       }},
      {"hits at the end",
       [&](FakeCameraHost& h) {
         samePoint(h);
         h.ray = [](Vec3 const&, Vec3 const& to, Vec3& hit, bool&) {
           hit = to;
           return true;
         };
       }},
      {"hits beside the characters",
       [&](FakeCameraHost& h) {
         samePoint(h);
         h.ray = [](Vec3 const&, Vec3 const&, Vec3& hit, bool&) {
           hit = {5, 5, 5};
           return true;
         };
       }},
      {"hits every other time",
       [&](FakeCameraHost& h) {
         samePoint(h);
         h.ray = [n = 0](Vec3 const& from, Vec3 const&, Vec3& hit, bool&) mutable {
           hit = from;
           return (n++ % 2) == 0;
         };
       }},
  };
  for (Script const& script : scripts) {
    for (int controlMode : {0, 11, 13, 14}) {
      for (int mode = -1; mode <= Camera::kModeCount; ++mode) {
        for (int kind = 0; kind <= 9; ++kind) {
          if (kind != 0 && mode != 12) continue;
          SCOPED_TRACE(::testing::Message() << script.name << ", control mode " << controlMode << ", mode " << mode
                                            << ", kind " << kind);
          FakeCameraHost h;
          script.apply(h);
          h.persos[0].controlMode = controlMode;
          h.player = 0;
          h.duelActive = true;
          Camera c(h);
          CameraEntity e = fixedCamera(1, {0, 0, -10});
          e.eyeKind = e.targetKind = static_cast<int16_t>(kind);
          CameraRequest r = cameraRequest(mode, 0);
          r.eyeSlot2 = r.targetSlot2 = 1;
          if (mode >= 8 && mode <= 10) r.eyeSlot = 0x40000000;
          if (mode == 10) r.targetSlot = 0x20000000;
          r.entity = mode == 12 ? &e : nullptr;
          c.SetCameraMode(r);
          for (int i = 0; i < 8; ++i) {
            c.setFlags(i == 3 ? f::kShortening : f::kBlending, true);
            c.setFlags(f::kGroundTracking | f::kGroundDrop, true);
            c.update(i == 2 ? 0.0f : 1.0f);
            c.advanceSwayPhase(1.0f);
            EXPECT_TRUE(viewFinite(c)) << "update " << i;
            EXPECT_EQ(h.nonFiniteQueries, 0) << "update " << i;
          }
          // Travel kinds 2 and 4 over a distance of 0.
          CameraRequest travel = cameraRequest(0, 1, 5.0f, mode & 1 ? 2 : 4);
          c.SetCameraMode(travel);
          c.update(0.0f);
          c.update(1.0f);
          EXPECT_TRUE(viewFinite(c));
        }
      }
    }
  }
}

}  // namespace
}  // namespace zalvern::game

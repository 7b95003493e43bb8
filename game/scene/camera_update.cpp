// The camera's step: rig updates, the travel between two rigs, the water and
// cut tests and the fallback to the controlled character.

#include <algorithm>
#include <cmath>

#include "game/scene/camera.h"
#include "game/scene/camera_geometry.h"

namespace zalvern::game {

namespace flags = camera_flags;
namespace geo = camera_geometry;

namespace {

constexpr int kUpdateModeThirdPerson = 0;
constexpr int kModeSceneScript = 13;
constexpr int kUpdateModeDuel = 14;
constexpr int kUpdateModeFixedEye = 17;

// Share of the remaining way covered in one step, whatever dt is: from 10 towards 20 the damped
// value becomes 13.
constexpr float kDamping = 0.3f;
constexpr float kFallbackDistance = 236.22047f;
constexpr float kFallbackTravel = 60.0f;
constexpr double kRadians = 0.017453292519943295;

}  // namespace

// Runs one step. dt_ is stored first because the rig updates and the speed curve read it. Both
// rigs are brought up to date before a travel's curve is set up, since some kinds measure the
// distance between their eyes, and the blend of the two goes into rig 2.
void Camera::update(float dt) {
  dt_ = dt;
  updateRig(rigs_[currentRig_]);
  if (travel_.active != 0) {
    if (travel_.freezePrevious == 0 && previousRig_ != -1) updateRig(rigs_[previousRig_]);
    if (travel_.elapsed == 0.0f) setUpSpeedCurve();
  }
  // Tested again because setUpSpeedCurve can end the travel.
  if (travel_.active != 0) {
    travel_.elapsed = static_cast<float>(static_cast<double>(travel_.elapsed) + dt_);
    if (travel_.time >= travel_.elapsed) {
      float const p = speedCurve(travel_.elapsed);
      travel_.step = static_cast<float>(static_cast<double>(p) - travel_.progress);
      travel_.progress = p;
      blendTravel();
      waterTest(rigs_[2]);
      cutTest(rigs_[2]);
      showRig(rigs_[2]);
    } else {
      endTravel();
    }
  }
  // Not an else: a travel that ended in this step shows the current rig in the same step.
  if (travel_.active == 0) {
    waterTest(rigs_[currentRig_]);
    cutTest(rigs_[currentRig_]);
    showRig(rigs_[currentRig_]);
  }
  subjectFallback();
}

void Camera::advanceSwayPhase(float dt) {
  previousSwayPhase_ = swayPhase_;
  // One cycle takes 2500 units of dt. The previous phase is kept because updateRig sways by it.
  swayPhase_ = static_cast<float>(swayPhase_ + static_cast<double>(dt) * 0.0004f);
  if (swayPhase_ > 1.0f) swayPhase_ -= 1.0f;
}

void Camera::endTravel() {
  if (travel_.eventId != -1) host_.cameraMoveFinished(travel_.eventId);
  clearTravel();
}

// Prepares the progress curve that speedCurve evaluates: constant + t / linear + t x t / square,
// with a second set of values after switchTime. The values are divisors, so 0 means the term is
// left out, and they must be cleared first because each kind sets just those it needs.
void Camera::setUpSpeedCurve() {
  CameraTravel& t = travel_;
  t.firstConstant = t.firstLinear = t.firstSquare = 0.0f;
  t.secondConstant = t.secondLinear = t.secondSquare = 0.0f;
  double const d = t.time;
  t.switchTime = t.time;
  switch (t.kind) {
    case 0:
      t.firstLinear = t.time;
      break;
    case 1:
      // Speeds up over the first half and slows down over the second. With a time of 60, t = 30
      // gives 900 / 1800 = 0.5, and t = 60 gives -1 + 60 / 15 - 3600 / 1800 = 1.
      t.secondConstant = -1.0f;
      t.switchTime = static_cast<float>(d * 0.5);
      t.secondLinear = static_cast<float>(d * 0.25);
      t.firstSquare = static_cast<float>(d * d * 0.5);
      t.secondSquare = static_cast<float>(-(d * d * 0.5));
      break;
    case 3:
      // The square of the time, so that the curve ends at 1 like the others.
      t.firstSquare = static_cast<float>(d * d);
      break;
    case 2:
    case 4: {
      // Carry on at the speed of the interrupted travel over the distance
      // between the two eyes.
      if (previousRig_ == -1) {
        endTravel();
        return;
      }
      float const distance = geo::distance(rigs_[currentRig_].eye, rigs_[previousRig_].eye);
      if (distance == 0.0f || t.interruptedStep == 0.0f) {
        endTravel();
        return;
      }
      // The way covered by the last step of the old travel, as a share of the new distance per
      // unit of time. A last distance of 200, a step of 0.1, a new distance of 100 and dt 1 give
      // 0.2.
      double rate = (static_cast<double>(t.lastDistance) / distance * t.interruptedStep) / dt_;
      t.lastDistance = distance;
      // A travel that would never end, or not start, runs the longest time.
      double const minimumRate = (t.kind == 2 ? 1.0 : 2.0) / kLongestDerivedTravel;
      // Also catches the infinite or NaN rate that a dt of 0 gives.
      if (!(rate >= minimumRate) || !std::isfinite(rate)) rate = minimumRate;
      if (t.kind == 2) {
        t.time = static_cast<float>(1.0 / rate);
        t.firstLinear = t.time;
      } else {
        // Starts at the rate and slows to a stop. A rate of 0.2 gives a time of 10 and divisors 5
        // and -100, so the curve ends at 10 / 5 - 100 / 100 = 1.
        t.time = static_cast<float>(2.0 / rate);
        t.firstLinear = static_cast<float>(1.0 / rate);
        t.firstSquare = static_cast<float>(-(4.0 / (rate * rate)));
      }
      t.switchTime = t.time;
      break;
    }
    default:
      break;
  }
}

float Camera::speedCurve(float t) const {
  bool const second = t > travel_.switchTime;
  float const constant = second ? travel_.secondConstant : travel_.firstConstant;
  float const linear = second ? travel_.secondLinear : travel_.firstLinear;
  float const square = second ? travel_.secondSquare : travel_.firstSquare;
  double p = constant;
  if (linear != 0.0f) p += t / static_cast<double>(linear);
  if (square != 0.0f) p += static_cast<float>(static_cast<double>(t) * t) / static_cast<double>(square);
  return static_cast<float>(p);
}

void Camera::blendTravel() {
  CameraRig const& c = rigs_[currentRig_];
  // With no previous rig the current one is blended with itself, which shows it unchanged.
  CameraRig const& prev = rigs_[previousRig_ == -1 ? currentRig_ : previousRig_];
  CameraRig& out = rigs_[2];
  float const p = travel_.progress;
  float const q = static_cast<float>(1.0 - p);
  for (int i = 0; i < 3; ++i) {
    out.eye[i] = geo::mix(c.eye[i], prev.eye[i], p, q);
    out.target[i] = geo::mix(c.target[i], prev.target[i], p, q);
  }
  out.roll = geo::mix(c.roll, prev.roll, p, q);
  out.fieldOfView = geo::mix(c.fieldOfView, prev.fieldOfView, p, q);
}

// Tells the host about changes alone, with underwater_ as the memory. An eye exactly at the water
// level changes nothing, and a rig without the flag ends the underwater state.
void Camera::waterTest(CameraRig const& rig) {
  if ((rig.flags & flags::kWaterTest) == 0) {
    if (underwater_ != 0) {
      host_.setPlayerUnderwater(false);
      underwater_ = 0;
    }
    return;
  }
  if (underwater_ != 0 && waterLevel_ > rig.eye[1]) {
    host_.setPlayerUnderwater(false);
    underwater_ = 0;
  } else if (underwater_ == 0 && rig.eye[1] > waterLevel_) {
    host_.setPlayerUnderwater(true);
    underwater_ = 1;
  }
}

void Camera::cutTest(CameraRig& rig) {
  if ((rig.flags & flags::kCut) == 0) return;
  host_.cameraCut();
  rig.flags &= ~flags::kCut;
}

void Camera::showRig(CameraRig const& rig) {
  view_.eye = rig.eye;
  view_.target = rig.target;
  view_.roll = rig.roll;
  view_.fieldOfView = rig.fieldOfView;
}

// Sends the camera back to the player when a fixed eye is too far from its target, or when the
// rig's scene entry is no longer shown. The first case travels there; the second asks for a travel
// time of 0.
void Camera::subjectFallback() {
  CameraRig const& rig = rigs_[currentRig_];
  CameraRequest request;
  request.mode = kUpdateModeThirdPerson;
  request.entity = nullptr;
  request.travelKind = 1;
  request.freezePrevious = 0;
  request.eventId = -1;
  request.sceneEntry = -1;
  if ((rig.flags & flags::kDistanceFallback) != 0 && rig.mode == kUpdateModeFixedEye &&
      geo::distance(rig.eye, rig.target) > kFallbackDistance) {
    request.eyeSlot = request.targetSlot = host_.playerSlot();
    request.travelTime = kFallbackTravel;
    SetCameraMode(request);
    return;
  }
  if (rig.sceneEntry != -1 && !host_.isSlotShown(rig.sceneEntry)) {
    request.eyeSlot = request.targetSlot = host_.playerSlot();
    request.travelTime = 0.0f;
    SetCameraMode(request);
  }
}

// ---- one rig --------------------------------------------------------------------

void Camera::updateRig(CameraRig& rig) {
  // A suspended rig still gets one update while it is fresh, so it has a pose to hold.
  if ((rig.flags & (flags::kFresh | flags::kSuspended)) == flags::kSuspended) return;
  if (rig.mode == kModeSceneScript) {
    SceneScriptCamera scene;
    if (host_.sceneScriptCamera(scene, dt_)) {
      rig.eye = scene.eye;
      rig.target = scene.target;
      rig.roll = scene.roll;
      rig.fieldOfView = scene.fieldOfView;
    }
    rig.flags &= ~flags::kFresh;
    return;
  }
  rig.workEye = rig.eye;
  rig.workTarget = rig.target;
  CameraFollow& f = rig.follow;
  // While a blending rig is at an obstacle, blendAtObstacles does the follows itself with its
  // changed offsets.
  if ((rig.flags & flags::kBlending) == 0 || f.obstacleState == 0) {
    if (rig.targetKind != -1) followTarget(rig);
    if (rig.eyeKind != -1) followEye(rig);
  }

  if (rig.mode == kUpdateModeDuel && host_.isDuelActive()) {
    Vec3 eye{}, target{};
    if (host_.duelCameraPoints(eye, target)) {
      rig.workEye = eye;
      rig.workTarget = target;
    } else {
      reportMessage("UpdateDuelCameraRig");
    }
    rig.roll = 0.0f;
    rig.fieldOfView = 75.0f;
  }

  // The shake fades with the time left, and eye and target get the same shift, so the view
  // direction holds. With duration 10, amplitude 4 and 5 elapsed, the swing is down to 2.
  if (rig.shakeDuration > 0.0f) {
    float const r = static_cast<float>(static_cast<double>(rig.shakeDuration) - rig.shakeElapsed);
    float const a = static_cast<float>(rig.shakeAmplitude * (static_cast<double>(r) / rig.shakeDuration));
    float const s = static_cast<float>(std::sin(r * 80.0 * kRadians) * a * dt_);
    rig.workEye[1] = static_cast<float>(static_cast<double>(rig.workEye[1]) + s);
    rig.workTarget[1] = static_cast<float>(static_cast<double>(rig.workTarget[1]) + s);
    rig.shakeElapsed = static_cast<float>(rig.shakeElapsed + dt_);
    if (rig.shakeDuration <= rig.shakeElapsed) {
      rig.shakeElapsed = 0.0f;
      rig.shakeAmplitude = 0.0f;
      rig.shakeDuration = 0.0f;
    }
  }

  if ((rig.flags & flags::kBlending) != 0 && underwater_ != 0) {
    // One phase cycle spans 43.96 radians, almost exactly seven turns, so the wrap of the phase
    // barely shows. The roll stays within 5 degrees and the field of view between 50 and 90.
    float const c = static_cast<float>(static_cast<double>(previousSwayPhase_) * 3.14f * 14.0);
    rig.roll = static_cast<float>(std::sin(2.0 * c) * std::cos(static_cast<double>(c)) * 5.0);
    rig.fieldOfView = static_cast<float>(70.0 + 20.0 * std::cos(3.0 * c) * std::sin(static_cast<double>(c)));
  }

  if ((rig.flags & flags::kGroundTracking) != 0) {
    // The old height is saved first, so the difference of the two is the change seen in this step.
    f.previousGroundY = f.groundY;
    f.groundY = rig.eyeBoundPosition[1];
    if ((rig.flags & flags::kShortening) != 0) {
      shortenToObstacles(rig);
    } else if ((rig.flags & flags::kBlending) != 0) {
      blendAtObstacles(rig);
    } else {
      Vec3 hit{};
      bool water = false;
      if (host_.raycast(rig.workTarget, rig.workEye, hit, water) &&
          !(water && (rig.flags & flags::kWaterStops) != 0))
        rig.workEye = hit;
    }
    reactToGroundDrop(rig);
  }

  // Placed after the obstacle handling and the drop reaction, which both write the eye height and
  // would undo the limit.
  if ((rig.flags & flags::kMinimumY) != 0) rig.workEye[1] = std::max(rig.workEye[1], f.minimumY);

  // Damps while the bound pose is still, and not on a fresh rig. It starts from rig.eye, so the
  // assignment below has to wait until it is done.
  if ((rig.flags & (flags::kEyeDamping | flags::kFresh)) == flags::kEyeDamping && rig.eyeKind != -1 &&
      (rig.flags & flags::kEyeMoved) == 0)
    for (int i = 0; i < 3; ++i) rig.workEye[i] = geo::ease(rig.eye[i], rig.workEye[i], kDamping, 1.0);
  rig.eye = rig.workEye;
  if ((rig.flags & (flags::kTargetDamping | flags::kFresh)) == flags::kTargetDamping && rig.targetKind != -1 &&
      (rig.flags & flags::kTargetMoved) == 0)
    for (int i = 0; i < 3; ++i) rig.workTarget[i] = geo::ease(rig.target[i], rig.workTarget[i], kDamping, 1.0);
  rig.target = rig.workTarget;
  // Cleared last, because the divisors, the obstacle handling and the damping above all read it.
  rig.flags &= ~flags::kFresh;
}

// A result of 0 makes the eased value reach its goal at once. Smoothing 1 becomes 2, as a divisor
// of 1 would already arrive in one step of dt 1.
float Camera::divisor(CameraRig const& rig, int32_t smoothing) const {
  if ((rig.flags & (flags::kFresh | flags::kNoSmoothing)) != 0) return 0.0f;
  return smoothing == 1 ? 2.0f : static_cast<float>(smoothing);
}

}  // namespace zalvern::game

// How a rig follows what it is bound to: the bindings to characters,
// objects, sliders and scene addresses, the smoothed target and eye follows,
// and the obstacle handling (shortening, offset blending, ground drop).

#include <algorithm>
#include <cmath>

#include "game/scene/camera.h"
#include "game/scene/camera_geometry.h"

namespace zalvern::game {

namespace flags = camera_flags;
namespace geo = camera_geometry;

namespace {

// In these two modes a kind 0 binding follows the character's root position instead of its
// position. bind looks at the mode alone, so this holds for the eye and the target side alike.
constexpr int kFollowModeRootEyeAndTarget = 4;
constexpr int kFollowModeRootEye = 5;
// Moves and turns up to this size count as none.
constexpr float kStill = 0.1f;
// Growth of the bound height in one step above which reactToGroundDrop sets in. Y grows downward:
// waterTest takes an eye Y greater than the water level as under water.
constexpr float kGroundDrop = 1.9685039f;

bool stillPose(Vec3 const& oldPosition, Vec3 const& newPosition, Vec3 const& oldAngles, Vec3 const& newAngles) {
  if (!(geo::distance(oldPosition, newPosition) <= kStill)) return false;
  for (int i = 0; i < 3; ++i)
    if (!(std::abs(static_cast<double>(newAngles[i]) - oldAngles[i]) <= kStill)) return false;
  return true;
}

// Turns the upper half of the circle into negative angles: 350 becomes -10, while 170 stays 170.
float lookAngle(float angle) { return angle >= 180.0f ? angle - 360.0f : angle; }

}  // namespace

// Refreshes one side's bound position and angles from the source its kind selects. When the source
// is absent, the last bound pose stays and the result is still true, so a follow goes on easing
// towards where the subject was last found. False means a kind with no case here, and then nothing
// in the rig changes.
bool Camera::bind(CameraRig& rig, bool eyeSide) {
  int32_t const kind = eyeSide ? rig.eyeKind : rig.targetKind;
  int32_t const slot = eyeSide ? rig.eyeSlot : rig.targetSlot;
  Vec3& boundPosition = eyeSide ? rig.eyeBoundPosition : rig.targetBoundPosition;
  Vec3& boundAngles = eyeSide ? rig.eyeBoundAngles : rig.targetBoundAngles;
  Vec3 position = boundPosition;
  Vec3 angles = boundAngles;
  switch (kind) {
    case 0: {
      PersoPose const pose = host_.persoPose(slot);
      if (!pose.present) break;
      position = (rig.mode == kFollowModeRootEyeAndTarget || rig.mode == kFollowModeRootEye) ? pose.rootPosition : pose.position;
      angles = pose.angles;
      break;
    }
    case 1: {
      PersoPose const pose = host_.persoPose(slot);
      if (!pose.present) break;
      position = pose.rootPosition;
      if (pose.hasRoot) {
        AimPoints const aim = host_.persoAimPoints(slot);
        if (aim.present) position = aim.first;
      }
      // The look angle is made signed first, so a body angle of 90 with a look angle of 350 gives
      // 80, not 440.
      for (int i = 0; i < 3; ++i)
        angles[i] = static_cast<float>(static_cast<double>(pose.angles[i]) + lookAngle(pose.lookAngles[i]));
      break;
    }
    case 2: {
      PersoPose const pose = host_.persoPose(slot);
      if (!pose.present) break;
      position = pose.rootPosition;
      AimPoints const aim = host_.persoAimPoints(slot);
      // Without aim points the new position is kept but the angles stay as last bound.
      if (aim.present) angles = {0.0f, aim.heading, 0.0f};
      break;
    }
    case 3: {
      PersoPose const pose = host_.persoPose(slot);
      if (!pose.present || !pose.hasRoot) break;
      AimPoints const aim = host_.persoAimPoints(slot);
      if (!aim.present) break;
      position = aim.second;
      angles = {0.0f, aim.heading, 0.0f};
      break;
    }
    case 4:
      host_.objectPose(slot, position, angles);
      break;
    case 5: {
      Vec3 objectPosition{}, direction{};
      if (!host_.trafficObjectPosition(slot, objectPosition) || !host_.trafficObjectDirection(slot, direction)) {
        reportMessage("BindCameraToPersoPositionAndAngle (object)");
        break;
      }
      position = objectPosition;
      angles = {0.0f, geo::headingDegrees(direction[0], direction[2]), 0.0f};
      break;
    }
    case 6: {
      // The pair comes from the two target slots even when the eye side is being bound. The bound
      // point is their midpoint, and the heading runs from the first character to the second.
      PersoPose const first = host_.persoPose(rig.targetSlot);
      PersoPose const second = host_.persoPose(rig.targetSlot2);
      if (!first.present || !second.present) break;
      for (int i = 0; i < 3; ++i)
        position[i] = static_cast<float>((static_cast<double>(first.position[i]) + second.position[i]) * 0.5);
      angles = {0.0f,
                geo::headingDegrees(static_cast<double>(second.position[0]) - first.position[0],
                                    static_cast<double>(second.position[2]) - first.position[2]),
                0.0f};
      break;
    }
    case 9: {
      Vec3 address{};
      int16_t angle = 0;
      if (!host_.addressPose(slot, address, angle)) {
        reportMessage("BindCameraToRawTrackPosition (point)");
        break;
      }
      position = address;
      angles = {0.0f, static_cast<float>(angle), 0.0f};
      break;
    }
    default:
      return false;
  }
  uint32_t const moving = eyeSide ? flags::kEyeMoved : flags::kTargetMoved;
  // This must come before the assignments below: boundPosition and boundAngles refer to the rig's
  // own fields, so after them the new pose would be compared with itself. updateRig reads the flag
  // to decide on damping.
  if (stillPose(boundPosition, position, boundAngles, angles)) rig.flags &= ~moving;
  else rig.flags |= moving;
  boundPosition = position;
  boundAngles = angles;
  return true;
}

bool Camera::followTarget(CameraRig& rig) {
  if (!bind(rig, false)) return false;
  Vec3 const goal = geo::offsetFrom(rig.targetBoundPosition, rig.targetOffset, rig.targetBoundAngles);
  double const d = divisor(rig, rig.targetSmoothing);
  for (int i = 0; i < 3; ++i) rig.workTarget[i] = geo::ease(rig.workTarget[i], goal[i], dt_, d);
  return true;
}

// The angles are eased first and the offset is turned by the eased angles, so the eye swings round
// a turning subject. The position then gets an easing of its own.
bool Camera::followEye(CameraRig& rig) {
  if (!bind(rig, true)) return false;
  Vec3 const old = rig.eyeAngles;
  double const angleDivisor = divisor(rig, rig.angleSmoothing);
  for (int i = 0; i < 3; ++i) {
    // Normalising picks the short way round: from 350 to a bound 10 the difference is +20, not
    // -340. With dt 1 and a divisor of 4 the angle becomes 355.
    float const difference = geo::normaliseAngle(static_cast<double>(rig.eyeBoundAngles[i]) - rig.eyeAngles[i]);
    // Close to the goal the bound value itself is taken, which also drops a whole turn gathered by
    // easing past 360.
    if (!(angleDivisor > 0.0) || std::abs(difference) <= kStill) rig.eyeAngles[i] = rig.eyeBoundAngles[i];
    else rig.eyeAngles[i] = static_cast<float>(rig.eyeAngles[i] + difference * dt_ / angleDivisor);
  }
  Vec3 const goal = geo::offsetFrom(rig.eyeBoundPosition, rig.eyeOffset, rig.eyeAngles);
  double const d = divisor(rig, rig.eyeSmoothing);
  for (int i = 0; i < 3; ++i) rig.workEye[i] = geo::ease(rig.workEye[i], goal[i], dt_, d);
  for (int i = 0; i < 3; ++i)
    rig.follow.eyeAngleDelta[i] = geo::normaliseAngle(static_cast<double>(rig.eyeAngles[i]) - old[i]);
  return true;
}

namespace {

// The point at reach x d from the target towards the eye. The factor is
// written (reach x d) / d; at d = 0 the point is the target itself.
Vec3 reachPoint(Vec3 const& target, Vec3 const& eye, float reach) {
  double const d = geo::distance(eye, target);
  double const factor = d > 0.0 ? (reach * d) / d : 0.0;
  return geo::along(target, eye, factor);
}

}  // namespace

// Pulls the eye in along the view line when something blocks it. obstacleState is 0 when free, 1
// when blocked and 2 while the eye moves back out; followDistance holds the length of the line
// across steps.
void Camera::shortenToObstacles(CameraRig& rig) {
  CameraFollow& f = rig.follow;
  bool const fresh = (rig.flags & flags::kFresh) != 0;
  bool const waterStops = (rig.flags & flags::kWaterStops) != 0;
  Vec3 const e = rig.workEye;
  Vec3 const t = rig.workTarget;
  float const d = geo::distance(e, t);
  float const half = static_cast<float>(d / 2.0);
  // How much of the incoming height is kept: 1 at the full distance.
  auto weight = [&](float followDistance) -> double {
    // With d 100, a follow distance of 75 gives 0.5, and 50 or less gives 0. Testing d also keeps
    // the division below from a zero divisor.
    if (!(d > 0.0f) || !(followDistance > half)) return 0.0;
    return (static_cast<double>(followDistance) - half) / (static_cast<double>(d) - half);
  };

  Vec3 hit{};
  bool water = false;
  Vec3 eye = e;
  double w = 0.0;
  if (host_.raycast(t, reachPoint(t, e, f.reachFactor), hit, water)) {
    if (water && waterStops) return;
    if (f.obstacleState == 0) f.followDistance = d;
    f.obstacleState = 1;
    float const h = geo::distance(hit, t);
    // Scaling the hit back by the reach leaves a margin before the obstacle: with a factor of
    // 1.25, a hit at 50 gives a length of 40.
    float const g = f.reachFactor != 0.0f ? static_cast<float>(static_cast<double>(h) / f.reachFactor) : h;
    if (!fresh) {
      // Outward changes are eased but inward ones apply at once, since easing inward would leave
      // the eye beyond the obstacle for some steps.
      if (f.followDistance < g) f.followDistance = geo::ease(f.followDistance, g, dt_, f.distanceSmoothing);
      else f.followDistance = g;
    }
    // A hit at the target leaves no room: the eye goes to the target.
    eye = h > 0.0f ? geo::along(t, hit, static_cast<double>(f.followDistance) / h) : t;
    w = weight(f.followDistance);
  } else {
    // The clear line so far joins the smoothed points. The line between the unsmoothed goals must
    // be clear too, or the eye would ease out towards a blocked place and be pulled in again.
    if (f.obstacleState == 1) {
      Vec3 const wantedTarget = geo::offsetFrom(rig.targetBoundPosition, rig.targetOffset, rig.targetBoundAngles);
      Vec3 const wantedEye = geo::offsetFrom(rig.eyeBoundPosition, rig.eyeOffset, rig.eyeAngles);
      if (host_.raycast(wantedTarget, reachPoint(wantedTarget, wantedEye, f.reachFactor), hit, water)) {
        if (water && waterStops) return;
        double const lift = static_cast<double>(f.groundY) - f.previousGroundY;
        rig.workEye = d > 0.0f ? geo::along(t, e, static_cast<double>(f.followDistance) / d) : t;
        rig.workEye[1] = static_cast<float>(rig.eye[1] + lift);
        rig.workTarget[1] = static_cast<float>(rig.target[1] + lift);
        return;
      }
      f.obstacleState = 2;
    }
    if (f.obstacleState != 2) return;
    // Easing towards d stalls some float steps short of it: within the
    // tolerance of a still binding the distance is restored.
    if (static_cast<double>(d) - f.followDistance <= kStill) {
      f.obstacleState = 0;
      return;
    }
    f.followDistance = geo::ease(f.followDistance, d, dt_, f.distanceSmoothing);
    eye = geo::along(t, e, static_cast<double>(f.followDistance) / d);
    w = weight(f.followDistance);
  }

  double const keep = 1.0 - w;
  // The shorter the line, the more the heights follow the bound eye position. With an offset of
  // -10, a bound height of 100, an incoming height of 60 and w 0.5, the eye gets 90 x 0.5 + 60 x
  // 0.5 = 75.
  float eyeY = static_cast<float>((static_cast<double>(f.eyeHeightOffset) + rig.eyeBoundPosition[1]) * keep + e[1] * w);
  float targetY =
      static_cast<float>((static_cast<double>(f.targetHeightOffset) + rig.eyeBoundPosition[1]) * keep + t[1] * w);
  if (!fresh) {
    eyeY = geo::ease(rig.eye[1], eyeY, dt_, f.heightSmoothing);
    targetY = geo::ease(rig.target[1], targetY, dt_, f.heightSmoothing);
  }
  rig.workEye = {eye[0], eyeY, eye[2]};
  rig.workTarget[1] = targetY;
}

// Answers a blocked view by changing the rig's own offsets and smoothing. Until the release those
// fields hold working values and the originals live in the saved fields, so a change written to
// the rig's fields meanwhile is lost.
void Camera::blendAtObstacles(CameraRig& rig) {
  CameraFollow& f = rig.follow;
  bool const waterStops = (rig.flags & flags::kWaterStops) != 0;
  Vec3 hit{};
  bool water = false;
  if (host_.raycast(rig.workTarget, reachPoint(rig.workTarget, rig.workEye, f.reachFactor), hit, water)) {
    if (water && waterStops) return;
    f.obstaclePoint = hit;
    // Saving has to be limited to state 0: in states 1 and 2 the rig already holds blended
    // offsets, and saving those would lose the originals.
    if (f.obstacleState == 0) {
      f.savedEyeOffset = rig.eyeOffset;
      rig.eyeOffset = f.closeEyeOffset;
      f.savedTargetOffset = rig.targetOffset;
      rig.targetOffset = f.closeTargetOffset;
      f.savedEyeSmoothing = rig.eyeSmoothing;
      f.savedTargetSmoothing = rig.targetSmoothing;
    }
    f.obstacleState = 1;
  } else {
    if (f.obstacleState == 0) return;
    f.obstacleState = 2;
    Vec3 const wantedTarget = geo::offsetFrom(rig.targetBoundPosition, f.savedTargetOffset, rig.targetBoundAngles);
    Vec3 const wantedEye = geo::offsetFrom(rig.eyeBoundPosition, f.savedEyeOffset, rig.eyeAngles);
    // The release depends on the line the original offsets would give, as the close view may be
    // clear just because it is close.
    if (!host_.raycast(wantedTarget, reachPoint(wantedTarget, wantedEye, f.reachFactor), hit, water)) {
      rig.eyeOffset = f.savedEyeOffset;
      rig.targetOffset = f.savedTargetOffset;
      rig.eyeSmoothing = f.savedEyeSmoothing;
      rig.targetSmoothing = f.savedTargetSmoothing;
      f.obstacleState = 0;
      followTarget(rig);
      followEye(rig);
      return;
    }
  }

  float b = 0.0f;
  if (!(f.nearRatio < 0.0f)) {
    float const saved = geo::distance(f.savedEyeOffset, f.savedTargetOffset);
    float const free = geo::distance(f.obstaclePoint, rig.workTarget);
    // Offsets of no length have nothing to shorten: the saved ones hold.
    if (!(saved > 0.0f)) {
      b = 1.0f;
    } else {
      float const h = static_cast<float>(static_cast<double>(free) / saved);
      // With a saved length of 200 and 100 free, h is 0.5, and ratios of 0.25 and 0.75 give b 0.5.
      // Testing both ends first avoids a division by zero when the two ratios are equal.
      if (f.farRatio <= h) b = 1.0f;
      else if (h <= f.nearRatio) b = 0.0f;
      else b = static_cast<float>((static_cast<double>(h) - f.nearRatio) / (static_cast<double>(f.farRatio) - f.nearRatio));
    }
  }
  float const c = static_cast<float>(1.0 - b);
  for (int i = 0; i < 3; ++i) {
    // Blending from the saved and close offsets, not from the current ones, keeps the result from
    // drifting over the steps.
    rig.eyeOffset[i] = geo::mix(f.savedEyeOffset[i], f.closeEyeOffset[i], b, c);
    rig.targetOffset[i] = geo::mix(f.savedTargetOffset[i], f.closeTargetOffset[i], b, c);
  }

  int32_t smoothing = 0;
  if (f.obstacleState == 2) {
    smoothing = f.blendSmoothing;
  } else {
    float turn = 0.0f;
    for (float delta : f.eyeAngleDelta) turn = std::max(turn, std::abs(delta));
    bool const atObstacle = geo::distance(f.obstaclePoint, rig.workTarget) >=
                            static_cast<double>(geo::distance(rig.workEye, rig.workTarget)) - 0.05;
    // With blendSmoothing 10, a threshold of 4 and a turn of 1 this is 7.5, cut to 7. Otherwise
    // smoothing stays 0 and the follows below reach their goals at once.
    if (atObstacle && turn < f.angleThreshold)
      smoothing = static_cast<int32_t>(f.blendSmoothing * (static_cast<double>(f.angleThreshold) - turn) / f.angleThreshold);
  }
  rig.eyeSmoothing = smoothing;
  rig.targetSmoothing = smoothing;
  followTarget(rig);
  followEye(rig);
}

// Corrects the eye height after a sudden drop, over several steps if needed. It reads the
// obstacleState of this step, so it has to run after the obstacle handling; a blocked view cancels
// the correction.
void Camera::reactToGroundDrop(CameraRig& rig) {
  CameraFollow& f = rig.follow;
  if ((rig.flags & flags::kGroundDrop) == 0 || f.obstacleState != 0) {
    f.dropping = 0;
    return;
  }
  // The ground fell away under the bound character since the last step.
  if (static_cast<double>(f.groundY) - f.previousGroundY > kGroundDrop) f.dropping = 1;
  if (f.dropping == 0) return;
  bool const fresh = (rig.flags & flags::kFresh) != 0;
  bool water = false;
  float floor = f.floorHeight;
  if (host_.groundHeight(rig.eye, floor, water)) f.floorHeight = floor;
  float targetFloor = 0.0f;
  bool const targetFound = host_.groundHeight(rig.workTarget, targetFloor, water);
  if (targetFound && static_cast<double>(rig.workTarget[1]) + targetFloor > static_cast<double>(rig.eye[1]) + f.floorHeight) {
    double const rise = static_cast<double>(f.characterHeight) + rig.eyeOffset[1] - f.floorHeight;
    // Moves an eighth of the difference per unit of dt: a rise of 16 with dt 1 moves the eye by 2.
    rig.workEye[1] = static_cast<float>(fresh ? rig.eye[1] - rise : rig.eye[1] - rise * 0.125 * dt_);
  } else {
    // The goal is the bound height less the unturned height offset. One last eased step is taken
    // towards it, and the correction ends even if the goal is not reached.
    double const fall = static_cast<double>(rig.eyeBoundPosition[1]) - rig.eyeOffset[1] - rig.eye[1];
    rig.workEye[1] = static_cast<float>(fresh ? rig.eye[1] + fall : rig.eye[1] + fall * 0.125 * dt_);
    f.dropping = 0;
  }
}

}  // namespace zalvern::game

/*
 * Turns a camera request into a prepared rig and, where the request allows it, a travel towards
 * it. SetCameraMode settles the mode, drops requests that change nothing, swaps rigs 0 and 1, lets
 * startTravel decide between travel and cut, then loads the state with applyEntity and hands the
 * rig to setUpMode. The set-up helpers read poses and ground through the host and fill the rig's
 * offsets, flags and follow values. That order matters: startTravel may replace the previous rig
 * with a snapshot that setUpShoulder reads, and applyEntity overwrites the flags that the set-ups
 * then extend.
 */
#include "game/scene/camera.h"

#include <algorithm>
#include <cmath>

#include "game/scene/camera_geometry.h"

namespace zalvern::game {

namespace flags = camera_flags;
namespace geo = camera_geometry;

namespace {

// Mode numbers also index kModeTable and are compared with the modes in camera records, so they
// cannot be renumbered on their own.
constexpr int kModeThirdPerson = 0;
constexpr int kModeShoulder = 1;
constexpr int kModeRootEyeAndTarget = 4;
constexpr int kModeRootEye = 5;
constexpr int kModeSlider = 8;
constexpr int kModeSliderSide = 9;
constexpr int kModeSliderTrack = 10;
constexpr int kModeEntity = 12;
constexpr int kModeDuel = 14;
constexpr int kModeSwitchOnly = 16;
constexpr int kModeFixedEye = 17;
constexpr int kModeEntityCut = 20;
constexpr int kModeFall = 21;

constexpr int kControlCameraLocked = 2;
constexpr int kControlFalling = 11;
constexpr int kControlSwimming = 13;
constexpr int kControlDiving = 14;

// Values of eyeKind and targetKind; -1 there means a world position without a binding.
constexpr int kBindCharacter = 0;
constexpr int kBindSlider = 5;
constexpr int kBindTwoCharacters = 6;
constexpr int kBindAddress = 9;

constexpr float kMaxFallTravelDistance = 393.70078f;
constexpr double kWaterProbeRise = 98.425194;

bool inFallOrWater(int controlMode) {
  return controlMode == kControlFalling || controlMode == kControlSwimming || controlMode == kControlDiving;
}

float scaled(float value, double factor) { return static_cast<float>(value * factor); }

// Positions and kinds come eye first, but smoothing comes target first. The arguments are plain
// ints, so a swapped pair still compiles.
CameraEntity preset(int mode, Vec3 eye, Vec3 target, float fieldOfView, int eyeKind, int targetKind,
                    int targetSmoothing, int eyeSmoothing, int angleSmoothing) {
  CameraEntity e;
  e.id = -1;
  e.mode = static_cast<int16_t>(mode);
  e.eye = eye;
  e.target = target;
  e.fieldOfView = fieldOfView;
  e.eyeKind = static_cast<int16_t>(eyeKind);
  e.targetKind = static_cast<int16_t>(targetKind);
  e.targetSmoothing = static_cast<int16_t>(targetSmoothing);
  e.eyeSmoothing = static_cast<int16_t>(eyeSmoothing);
  e.angleSmoothing = static_cast<int16_t>(angleSmoothing);
  return e;
}

// Rows are looked up by position, so each row's first argument must equal its index. A missing
// last row would compile and leave a default CameraEntity of mode 0 in its place.
std::array<CameraEntity, Camera::kModeCount> const kModeTable = {
    preset(0, {0, 0, -118.11024f}, {0, 0, 0}, 75, 0, 0, 3, 8, 8),
    preset(1, {24.409449f, 29.527559f, -4.7244096f}, {0, 4.7244096f, 19.68504f}, 75, 0, 0, 0, 0, 0),
    preset(2, {0, 0, -39.370079f}, {0, 0, 0}, 75, 1, 1, 0, 8, 16),
    preset(3, {0, 5, 6.8897638f}, {0, 3.9370079f, 39.370079f}, 75, 1, 1, 4, 0, 0),
    preset(4, {0, 0, 0}, {0, 0, 787.40155f}, 75, 0, 0, 0, 0, 0),
    preset(5, {0, 0, 0}, {0, 0, 0}, 75, 0, 0, 0, 0, 0),
    preset(6, {0, 39.370079f, -98.425194f}, {0, 9.8425198f, 0}, 75, 0, 0, 3, 16, 8),
    preset(7, {0, -98.425194f, 0}, {0, 0, 0}, 75, 0, 0, 3, 16, 8),
    preset(8, {0, 118.11024f, -275.59055f}, {0, 78.740158f, 0}, 75, 5, 5, 0, 8, 8),
    preset(9, {157.48032f, 59.055119f, 0}, {0, 0, 0}, 75, 5, 5, 0, 0, 0),
    preset(10, {-314.96063f, 157.48032f, 0}, {0, 0, 0}, 75, 5, 9, 0, 8, 16),
    preset(11, {0, 0, -196.85039f}, {0, 0, 0}, 75, 4, 4, 0, 0, 0),
    preset(12, {0, 0, 0}, {0, 0, 0}, 0, -1, -1, 0, 0, 0),
    preset(13, {0, 0, 0}, {0, 0, 0}, 0, -1, -1, 0, 0, 0),
    preset(14, {0, 0, 0}, {0, 0, 0}, 0, 8, 8, 0, 0, 0),
    preset(15, {0, 0, 0}, {0, 0, 0}, 0, -1, -1, 0, 0, 0),
    preset(16, {0, 0, 0}, {0, 0, 0}, 0, -1, -1, 0, 0, 0),
    preset(17, {-39.370079f, 78.740158f, 0}, {0, 0, 0}, 75, 0, 0, 5, 0, 0),
    preset(18, {0, 118.11024f, -3.9370079f}, {0, 0, 0}, 75, 0, 0, 3, 8, 8),
    preset(19, {0, 118.11024f, -3.9370079f}, {0, 0, 0}, 75, 0, 0, 3, 8, 8),
    preset(20, {0, 0, 0}, {0, 0, 0}, 75, -1, -1, 0, 0, 0),
    preset(21, {0, 78.740158f, -19.68504f}, {0, 0, 0}, 75, 0, 0, 0, 0, 0),
};

}  // namespace

CameraEntity CameraEntity::fromRecord(formats::CameraRecord const& record) {
  CameraEntity e;
  e.id = record.id;
  for (int i = 0; i < 3; ++i) {
    e.eye[i] = static_cast<float>(record.eye[i]);
    e.target[i] = static_cast<float>(record.target[i]);
  }
  e.roll = static_cast<float>(record.roll);
  e.fieldOfView = static_cast<float>(record.fieldOfView);
  e.mode = record.mode;
  e.targetKind = record.targetKind;
  e.eyeKind = record.eyeKind;
  e.targetSmoothing = record.targetSmoothing;
  e.eyeSmoothing = record.eyeSmoothing;
  e.angleSmoothing = record.angleSmoothing;
  return e;
}

Camera::Camera(CameraHost& host) : host_(host) {}

// Assigns only the CameraPlay part, so the host reference, dt_ and the message counts survive.
// Unlike reset(), this also clears view_ and each rig's sceneEntry.
void Camera::resetForNewGame() { static_cast<CameraPlay&>(*this) = {}; }

// An out-of-range mode gives the nearest end of the table here, whereas SetCameraMode refuses it.
CameraEntity const& Camera::preset(int mode) {
  return kModeTable[static_cast<std::size_t>(std::clamp(mode, 0, kModeCount - 1))];
}

void Camera::reset() {
  for (int i = 0; i < kRigCount; ++i) {
    int32_t const sceneEntry = rigs_[i].sceneEntry;
    rigs_[i] = CameraRig{};
    rigs_[i].number = i + 1;
    rigs_[i].sceneEntry = sceneEntry;
  }
  currentRig_ = 0;
  previousRig_ = -1;
  travel_ = CameraTravel{};
  waterLevel_ = 0.0f;
  swayPhase_ = 0.0f;
  previousSwayPhase_ = 0.0f;
  underwater_ = 0;
}

// Call this after SetCameraMode, not before: a request that is carried out makes the other rig
// current, and applyEntity replaces that rig's flags.
void Camera::setFlags(uint32_t bits, bool on) {
  uint32_t& f = rigs_[currentRig_].flags;
  f = on ? (f | bits) : (f & ~bits);
}

void Camera::setShake(float shakeDuration, float shakeAmplitude) {
  rigs_[currentRig_].shakeDuration = shakeDuration;
  rigs_[currentRig_].shakeAmplitude = shakeAmplitude;
}

// ---- setting a mode -----------------------------------------------------------

void Camera::SetCameraMode(CameraRequest const& request) {
  int mode = request.mode;
  // A record that names another mode only selects that mode: its preset from kModeTable is applied
  // below, not the record's own offsets. Modes 12 and 20 use the record itself.
  if (mode == kModeEntity && request.entity != nullptr && request.entity->mode != kModeEntity &&
      request.entity->mode != kModeEntityCut)
    mode = request.entity->mode;

  PersoPose const player = host_.playerPose();
  if (ignores(request, mode, player)) {
    // An ignored request still reports its event as finished, and then also ends a running travel.
    // Without an event the travel goes on untouched.
    if (request.eventId != -1) {
      host_.cameraMoveFinished(request.eventId);
      clearTravel();
    }
    return;
  }

  CameraRig& left = rigs_[currentRig_];
  // The rig being left stays in use as the travel's starting camera, so offsets and smoothing
  // changed by obstacle handling are put back from their saved values first.
  if ((left.flags & flags::kBlending) != 0 && left.follow.obstacleState != 0) {
    left.eyeOffset = left.follow.savedEyeOffset;
    left.targetOffset = left.follow.savedTargetOffset;
    left.eyeSmoothing = left.follow.savedEyeSmoothing;
    left.targetSmoothing = left.follow.savedTargetSmoothing;
    left.follow.obstacleState = 0;
  }

  // The eye distance the running travel covers: travels of kinds 2 and 4
  // carry on at its speed.
  float const runningDistance =
      travel_.active != 0 && previousRig_ != -1 ? geo::distance(left.eye, rigs_[previousRig_].eye) : 0.0f;
  // Numbers are one above the array indices, so rigs 0 and 1 alternate. This has to follow
  // runningDistance, which needs the old pair.
  if (left.number == 1) {
    currentRig_ = 1;
    previousRig_ = 0;
  } else if (left.number == 2) {
    currentRig_ = 0;
    previousRig_ = 1;
  }

  startTravel(request, player, runningDistance);

  // Mode 16 skips all of this and returns to whatever state the other rig last held.
  if (mode != kModeSwitchOnly) {
    CameraRig& rig = rigs_[currentRig_];
    if (mode == kModeEntity) {
      if (request.entity == nullptr) {
        reportMessage("SetCameraMode(0xC without state)");
        return;
      }
      applyEntity(rig, *request.entity);
    } else if (mode < 0 || mode >= kModeCount) {
      // A negative mode is refused like one past the table.
      reportMessage("SetCameraMode(mode outside table)");
    } else {
      applyEntity(rig, kModeTable[static_cast<std::size_t>(mode)]);
    }
    // The follow values are cleared and the slots stored before setUpMode, which reads the slots
    // and fills the follow values again.
    rig.follow = CameraFollow{};
    rig.sceneEntry = request.sceneEntry;
    rig.eyeSlot = request.eyeSlot;
    rig.eyeSlot2 = request.eyeSlot2;
    rig.targetSlot = request.targetSlot;
    rig.targetSlot2 = request.targetSlot2;
    setUpMode(rig, player);
  }

  // Done last because setUpMode may set kWaterTest on the current rig; the blended rig takes over
  // that bit and loses its others.
  if (travel_.active != 0) rigs_[2].flags = rigs_[currentRig_].flags & flags::kWaterTest;
}

// While the player's control mode is 2, only mode 14 gets through. Otherwise a request is ignored
// when mode, slots and, if it has an entity, the entity id match the current rig.
bool Camera::ignores(CameraRequest const& request, int mode, PersoPose const& player) const {
  if (player.present && player.controlMode == kControlCameraLocked && mode != kModeDuel) return true;
  CameraRig const& rig = rigs_[currentRig_];
  return mode == rig.mode && (request.entity == nullptr || request.entity->id == rig.entityId) &&
         request.targetSlot == rig.targetSlot && request.eyeSlot == rig.eyeSlot &&
         request.targetSlot2 == rig.targetSlot2 && request.eyeSlot2 == rig.eyeSlot2;
}

void Camera::clearTravel() {
  travel_.active = 0;
  travel_.freezePrevious = 0;
  travel_.time = 0.0f;
  travel_.elapsed = 0.0f;
  travel_.progress = 0.0f;
  travel_.step = 0.0f;
  travel_.kind = -1;
  travel_.eventId = -1;
}

void Camera::skipTravel(int eventId) {
  if (eventId != -1) host_.cameraMoveFinished(eventId);
  clearTravel();
}

void Camera::startTravel(CameraRequest const& request, PersoPose const& player, float runningDistance) {
  // A travel in progress is cut short by freezing its blended view in rig 3 and starting from
  // there, so the picture does not jump. The step is saved first because skipTravel zeroes it;
  // that call also reports the old travel's event as finished.
  travel_.interruptedStep = 0.0f;
  if (travel_.active != 0) {
    CameraRig const& blended = rigs_[2];
    CameraRig& snapshot = rigs_[3];
    snapshot.eye = blended.eye;
    snapshot.target = blended.target;
    snapshot.roll = blended.roll;
    snapshot.fieldOfView = blended.fieldOfView;
    snapshot.eyeAngles = blended.eyeAngles;
    previousRig_ = 3;
    float const interruptedStep = travel_.step;
    skipTravel(travel_.eventId);
    travel_.interruptedStep = interruptedStep;
    travel_.lastDistance = runningDistance;
  }

  bool const derived = request.travelKind == 2 || request.travelKind == 4;
  if (!derived) {
    // Kinds 2 and 4 bypass these tests. For the others, a time of zero or less, or a NaN, means a
    // cut: the event is finished at once and no travel becomes active.
    if (!(request.travelTime > 0.0f)) {
      skipTravel(request.eventId);
      return;
    }
    if (player.present && previousRig_ != -1) {
      CameraRig const& previous = rigs_[previousRig_];
      Vec3 hit{};
      bool water = false;
      // A travel is also dropped when the ray from the player to the old slider camera reports a
      // hit, or when a fall camera would start too far from the player.
      if (previous.mode == kModeSlider && host_.raycast(player.position, previous.eye, hit, water)) {
        skipTravel(request.eventId);
        return;
      }
      if (request.mode == kModeFall && geo::distance(player.position, previous.eye) > kMaxFallTravelDistance) {
        skipTravel(request.eventId);
        return;
      }
    }
  }

  travel_.kind = request.travelKind;
  travel_.active = 1;
  travel_.time = request.travelTime;
  travel_.elapsed = 0.0f;
  travel_.progress = 0.0f;
  travel_.freezePrevious = request.freezePrevious;
  travel_.eventId = request.eventId;
  if (player.present && inFallOrWater(player.controlMode)) travel_.freezePrevious = 1;
}

void Camera::applyEntity(CameraRig& rig, CameraEntity const& entity) {
  rig.entityId = entity.id;
  rig.mode = entity.mode;
  rig.eyeKind = entity.eyeKind;
  rig.targetKind = entity.targetKind;
  // The same three numbers are a world position or an offset depending on the kind, so only one of
  // the two fields is written and the other keeps the rig's earlier value.
  if (rig.eyeKind == -1) rig.eye = entity.eye;
  else rig.eyeOffset = entity.eye;
  if (rig.targetKind == -1) rig.target = entity.target;
  else rig.targetOffset = entity.target;
  float roll = entity.roll;
  // Brings the roll into the range above -180 up to 180: 270 becomes -90 and -180 becomes 180. One
  // turn is corrected, which covers inputs above -540 up to 540.
  if (roll > 180.0f) roll -= 360.0f;
  if (roll <= -180.0f) roll += 360.0f;
  rig.roll = roll;
  rig.fieldOfView = entity.fieldOfView;
  rig.targetSmoothing = entity.targetSmoothing;
  rig.eyeSmoothing = entity.eyeSmoothing;
  rig.angleSmoothing = entity.angleSmoothing;
  rig.flags = flags::kFresh;
}

// ---- mode set-ups ---------------------------------------------------------------

void Camera::setUpMode(CameraRig& rig, PersoPose const& player) {
  int mode = rig.mode;
  // Mode 20 is set up like 12 plus the cut flag; only the local changes, and rig.mode stays 20.
  if (mode == kModeEntityCut) {
    rig.flags |= flags::kCut;
    mode = kModeEntity;
  }
  switch (mode) {
    case kModeThirdPerson:
      setUpThirdPerson(rig, player);
      break;
    case kModeShoulder:
      setUpShoulder(rig, player);
      break;
    case kModeRootEyeAndTarget:
    case kModeRootEye: {
      PersoPose const pose = host_.persoPose(rig.eyeSlot);
      if (!pose.present) break;
      // A height of 60 gives 42. In mode 4 eye and target rise together, which keeps the preset's
      // line of sight level.
      float const height = pose.hasRoot ? scaled(pose.height, 0.7) : 0.0f;
      rig.eyeOffset[1] = height;
      if (mode == kModeRootEyeAndTarget) rig.targetOffset[1] = height;
      break;
    }
    case kModeSlider:
    case kModeSliderSide:
    case kModeSliderTrack:
      setUpAim(rig);
      break;
    case kModeEntity:
      if (rig.eyeKind == kBindCharacter) {
        setUpThirdPerson(rig, player);
      } else if (rig.eyeKind == kBindSlider) {
        setUpAim(rig);
      } else if (rig.eyeKind == kBindTwoCharacters) {
        PersoPose const first = host_.persoPose(rig.eyeSlot);
        PersoPose const second = host_.persoPose(rig.eyeSlot2);
        if (!first.present || !second.present) break;
        // Spreads the offsets with the gap between the two characters: the factor is 1 at a
        // distance of about 59.06 and 2 at 118.11. Height is left as recorded.
        double const scale = static_cast<double>(geo::distance(first.position, second.position)) * 0.016933333;
        for (int i : {0, 2}) {
          rig.targetOffset[i] = scaled(rig.targetOffset[i], scale);
          rig.eyeOffset[i] = scaled(rig.eyeOffset[i], scale);
        }
      }
      break;
    case kModeFixedEye:
      // The binding is followed once, starting from the current eye, and what followEye leaves in
      // workEye becomes the eye. Setting eyeKind to -1 afterwards cuts the binding, so the eye
      // stays at that world position; doing it earlier would leave nothing to follow.
      rig.workEye = rig.eye;
      followEye(rig);
      rig.flags = (rig.flags & ~flags::kGroundTracking) | flags::kDistanceFallback;
      rig.eye = rig.workEye;
      rig.eyeKind = -1;
      break;
    case kModeFall: {
      PersoPose const pose = host_.persoPose(rig.eyeSlot);
      setUpFallAndWater(rig, kModeFall, pose.controlMode);
      break;
    }
    default:
      break;
  }
}

// A falling, swimming or diving player is passed to setUpFallAndWater instead. For a height of 60
// the close offsets sit at y 42 and the height offsets at -42.
void Camera::setUpThirdPerson(CameraRig& rig, PersoPose const& player) {
  if (player.present && inFallOrWater(player.controlMode)) {
    setUpFallAndWater(rig, kModeThirdPerson, player.controlMode);
    return;
  }
  PersoPose const pose = host_.persoPose(rig.eyeSlot);
  if (!pose.present) return;
  float const height = pose.height;
  float const raised = scaled(height, 0.7);
  CameraFollow& f = rig.follow;
  f.closeEyeOffset = {0.0f, raised, -19.685039f};
  f.closeTargetOffset = {0.0f, raised, 0.0f};
  rig.flags = (rig.flags & ~(flags::kEyeDamping | flags::kTargetDamping)) | flags::kGroundTracking |
              flags::kShortening | flags::kGroundDrop;
  f.groundY = pose.position[1];
  f.eyeHeightOffset = scaled(height, -0.7);
  f.targetHeightOffset = f.eyeHeightOffset;
  f.characterHeight = height;
  f.reachFactor = 1.2f;
  f.farRatio = 1.2f;
  f.nearRatio = 0.5f;
  f.distanceSmoothing = 8.0f;
  f.heightSmoothing = 4.0f;
  f.angleThreshold = 5.0f;
  f.blendSmoothing = 8;
}

void Camera::setUpShoulder(CameraRig& rig, PersoPose const& player) {
  if (!player.present || previousRig_ == -1) return;
  Vec3 const& eye = rigs_[previousRig_].eye;
  float const towardsEye = geo::headingDegrees(static_cast<double>(eye[0]) - player.position[0],
                                               static_cast<double>(eye[2]) - player.position[2]);
  // Puts the camera on the side it was already on. With the old eye at heading 120 and the player
  // facing 30, d is 90 and x flips from 24.41 to -24.41; outside 10 to 170 the preset's side
  // stands.
  float const d = geo::normaliseAngle(static_cast<double>(towardsEye) - player.heading);
  if (d > 10.0f && d < 170.0f) rig.eyeOffset[0] = -rig.eyeOffset[0];
}

void Camera::setUpAim(CameraRig& rig) {
  Vec3 slider{};
  if (!host_.trafficObjectPosition(rig.eyeSlot, slider)) {
    reportMessage("ComputeCameraAimAngleToTarget (object)");
    return;
  }
  CameraFollow& f = rig.follow;
  // Without an address target, mode 9 keeps its plain offsets, while the other modes get fixed
  // follow values here, since a slider has no character height to scale by.
  if (rig.targetKind != kBindAddress) {
    if (rig.mode == kModeSliderSide) return;
    float height = f.characterHeight;
    bool water = false;
    if (host_.groundHeight(slider, height, water)) f.characterHeight = height;
    f.groundY = slider[1];
    f.reachFactor = 1.2f;
    f.farRatio = 1.2f;
    f.eyeHeightOffset = -78.74016f;
    f.targetHeightOffset = -39.37008f;
    f.distanceSmoothing = 8.0f;
    f.heightSmoothing = 4.0f;
    f.closeEyeOffset = {0.0f, 78.74016f, -19.685039f};
    f.closeTargetOffset = {0.0f, 39.370079f, 0.0f};
    f.nearRatio = 0.5f;
    f.angleThreshold = 5.0f;
    f.blendSmoothing = 8;
    rig.flags |= flags::kGroundTracking | flags::kShortening;
    return;
  }
  Vec3 address{};
  int16_t addressAngle = 0;
  Vec3 direction{};
  if (!host_.addressPose(rig.targetSlot, address, addressAngle) ||
      !host_.trafficObjectDirection(rig.eyeSlot, direction)) {
    reportMessage("ComputeCameraAimAngleToTarget (track point)");
    return;
  }
  float const towardsAddress = geo::headingDegrees(static_cast<double>(address[0]) - slider[0],
                                                   static_cast<double>(address[2]) - slider[2]);
  float const sliderHeading = geo::headingDegrees(direction[0], direction[2]);
  // The sign tells which side of the slider's heading the address is on. Address at 100 and slider
  // at 40 give 60, so mode 10's x offset of -314.96 becomes 314.96.
  float const a = geo::normaliseAngle(static_cast<double>(towardsAddress) - sliderHeading);
  if (a > 0.0f) rig.eyeOffset[0] = -rig.eyeOffset[0];
  rig.flags &= ~flags::kGroundTracking;
}

// Every case gets ground tracking and the floor measurement; then control decides. Mode 21 without
// falling and third person while diving stop there, swimming gets a shortening follow with water
// stops, and a fall reaches the blending set-up at the end.
void Camera::setUpFallAndWater(CameraRig& rig, int fromMode, int controlMode) {
  PersoPose const pose = host_.persoPose(rig.eyeSlot);
  if (!pose.present) return;
  CameraFollow& f = rig.follow;
  float const height = pose.height;
  rig.flags = (rig.flags & ~(flags::kEyeDamping | flags::kTargetDamping)) | flags::kGroundTracking;
  f.groundY = pose.position[1];
  f.distanceSmoothing = 8.0f;
  f.heightSmoothing = 4.0f;
  f.characterHeight = height;

  // The y axis points down, so subtracting starts the probe above the character. At y 200 the
  // probe is at 101.575, and a distance of 150 to water puts waterLevel_ at 251.575. If nothing is
  // found, minimumY and waterLevel_ keep their values.
  float const probeY = static_cast<float>(static_cast<double>(pose.position[1]) - kWaterProbeRise);
  float floor = f.minimumY;
  bool water = false;
  bool const found = host_.groundHeight({pose.position[0], probeY, pose.position[2]}, floor, water);
  if (found) {
    f.minimumY = floor;
    if (water) waterLevel_ = static_cast<float>(pose.position[1] - kWaterProbeRise + f.minimumY);
  }
  bool const onWater = found && water;

  if (fromMode == kModeFall && controlMode != kControlFalling) return;
  if (fromMode == kModeThirdPerson) {
    if (controlMode == kControlDiving) return;
    if (controlMode == kControlSwimming) {
      float const raised = scaled(height, 0.7);
      f.closeEyeOffset = {0.0f, raised, -19.685039f};
      f.closeTargetOffset = {0.0f, raised, 0.0f};
      rig.flags = (rig.flags & ~flags::kWaterTest) | flags::kWaterStops | flags::kShortening;
      f.eyeHeightOffset = scaled(height, -0.7);
      f.targetHeightOffset = f.eyeHeightOffset;
      f.reachFactor = 1.2f;
      f.nearRatio = 0.5f;
      f.farRatio = 1.2f;
      f.blendSmoothing = 8;
      f.angleThreshold = 5.0f;
      return;
    }
  }
  // Replaces the measured distance with a figure based on the character's y: position 200, height
  // 60 and distance 150 give 309.685. waterLevel_ was taken from the raw distance before this.
  if (onWater)
    f.minimumY = static_cast<float>(static_cast<double>(pose.position[1]) - height + f.minimumY + 19.685039);
  f.eyeHeightOffset = 0.0f;
  f.targetHeightOffset = 0.0f;
  f.closeEyeOffset = {0.0f, -39.370079f, 0.0f};
  f.closeTargetOffset = {0.0f, 0.0f, 0.0f};
  // Setting kBlending here is what lets SetCameraMode restore the saved offsets when this rig is
  // left in an obstacle state.
  rig.flags |= flags::kBlending | flags::kWaterTest;
  f.reachFactor = 1.5f;
  f.nearRatio = -1.0f;
  f.farRatio = 1.2f;
  f.blendSmoothing = 8;
  f.angleThreshold = 5.0f;
}

}  // namespace zalvern::game

/*
 * Places the eye and target of the duel camera. The update step picks a mode from the fighters'
 * kinds and the replay phase, and one of the side view, throw orbit, blend or replay branches then
 * writes the camera. The wall test and the knockout shake correct that result, so they have to
 * come after it. The modes hand over through shared fields: the side view leaves its angle and
 * distance in orbitAngle and orbitDistance for the orbits to continue from, and orbitStarted tells
 * a mode whether its first-call set-up is done.
 */
#include <algorithm>
#include <cmath>

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/duel.h"

namespace zalvern::game {

namespace {

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;
constexpr uint32_t kOrbitArcKey = 0x4462A9;
constexpr float kShakeAmplitude = 7.874016f;
constexpr float kShakeDecay = 0.3937008f;
constexpr float kWallMargin = 9.8425198f;
constexpr float kLowEyeSquared = 13950.028f;

}  // namespace

// Puts the eye on a circle round the fighters' midpoint, beside the line that joins them. A
// skipped interval or a missing fighter leaves the camera as it was.
void Duel::sideView(bool smooth, float angleOffset, float heightOffset, float targetHeightOffset) {
  ++camera.updateCounter;
  if (camera.updateInterval != 0 && camera.updateCounter % camera.updateInterval != 0) return;
  if (!camera.style) {
    angleOffset = -70.0f;
    heightOffset -= 59.055118f;
    targetHeightOffset = 0.0f;
  }
  Perso const* pa = persoOf(a);
  Perso const* pb = persoOf(b);
  if (pa == nullptr || pb == nullptr) return;
  measureDistance();
  Vec3 const mid = midpoint();
  // The circle widens with the fighters' distance: 100 apart gives (100 + 157.48) * 0.6516, about
  // 167.8.
  float const e = (fighterDistance + 157.48032f) * 0.6516126394271851f;
  // Adding 90 degrees makes the a-to-b direction a perpendicular. With b on a's +x side and no
  // offset g is 90, so the eye sits at mid z minus e.
  float const g =
      std::atan2(pb->position[2] - pa->position[2], pb->position[0] - pa->position[0]) * kRadToDeg + 90.0f + angleOffset;
  float const eyeX = mid[0] - std::cos(g * kDegToRad) * e;
  float const eyeZ = mid[2] - std::sin(g * kDegToRad) * e;
  if (smooth) {
    // A smoothing factor is the share of the new value: at 0.1, a target at 0 moves to 1 when the
    // midpoint is at 10. Heights further down are set without smoothing.
    camera.eye[2] = camera.eyeSmoothing * eyeZ + (1.0f - camera.eyeSmoothing) * camera.eye[2];
    camera.target[0] = camera.targetSmoothing * mid[0] + (1.0f - camera.targetSmoothing) * camera.target[0];
    camera.target[2] = camera.targetSmoothing * mid[2] + (1.0f - camera.targetSmoothing) * camera.target[2];
    camera.eye[0] = (1.0f - camera.eyeSmoothing) * camera.eye[0] + camera.eyeSmoothing * eyeX;
  } else {
    camera.eye[0] = eyeX;
    camera.eye[2] = eyeZ;
    camera.target[0] = mid[0];
    camera.target[2] = mid[2];
  }
  float const base = (pa->position[1] + pb->position[1]) * 0.5f + 5.90551233f + 9.84251976f;
  camera.eye[1] = heightOffset + base;
  camera.target[1] = targetHeightOffset + base;
  camera.orbitDistance = e;
  camera.orbitAngle = g;
}

void Duel::throwOrbit(float height) {
  if (!camera.orbitStarted) {
    Perso const* thrower = persoOf(a.kind == kThrower ? a : b);
    unsigned n = thrower != nullptr && thrower->control ? static_cast<unsigned>(thrower->control->endFrame) : 0u;
    // A move without frames turns the whole arc at once.
    n = std::max(n, 1u);
    // A remainder of 30 gives an arc of 210 degrees; over 42 frames that is a speed of 5 degrees
    // per unit of dt().
    float const arc = 180.0f + static_cast<float>(random(kOrbitArcKey) % 90);
    camera.orbitSpeed = arc / static_cast<float>(n);
    camera.orbitAngle += arc;
    camera.orbitStarted = true;
  }
  Vec3 const mid = midpoint();
  camera.orbitAngle += dt() * camera.orbitSpeed;
  float const l = camera.orbitDistance + 39.370079f;
  camera.target[0] = mid[0];
  camera.target[2] = mid[2];
  camera.eye[0] = mid[0] - std::cos(camera.orbitAngle * kDegToRad) * l;
  camera.eye[2] = mid[2] - std::sin(camera.orbitAngle * kDegToRad) * l;
  camera.target[1] = mid[1] + 9.8425198f;
  camera.eye[1] = camera.target[1] + height;
}

// Lets sideView overwrite the camera, then mixes its result with the saved position by blendTime /
// blendSteps. At 5 of 10 steps the camera goes half the way. Returns false once the time has
// passed blendSteps.
bool Duel::blendBack() {
  Vec3 const eye = camera.eye;
  Vec3 const target = camera.target;
  sideView(true, -70.0f, -39.37008f, 0.0f);
  float const c = camera.blendSteps;
  if (!camera.orbitStarted) {
    camera.blendTime = 0.0f;
    camera.orbitStarted = true;
  }
  for (size_t i = 0; i < 3; ++i) {
    camera.eye[i] = eye[i] + camera.blendTime * (camera.eye[i] - eye[i]) / c;
    camera.target[i] = target[i] + camera.blendTime * (camera.target[i] - target[i]) / c;
  }
  camera.blendTime += dt();
  return c >= camera.blendTime;
}

void Duel::update() {
  camera.knockout = false;
  camera.updateInterval = 1;
  camera.eyeSmoothing = 0.5f;
  camera.targetSmoothing = 0.1f;
  // While just one fighter holds the other, the camera stays where it is.
  if (((a.flags & kHolds) != 0) != ((b.flags & kHolds) != 0)) return;
  uint32_t const old = cameraMode;
  if (cameraMode != kBlendBack) cameraMode = kSideView;
  if (a.kind == kThrower || b.kind == kThrower) cameraMode = kThrowOrbit;
  Participant* knocked = nullptr;
  if ((a.kindByte3 & 0x1) != 0) knocked = &a;
  if ((b.kindByte3 & 0x1) != 0) knocked = &b;
  camera.knockout = knocked != nullptr;
  // A throw that has just ended starts the blend. Clearing orbitStarted makes blendBack restart
  // its clock.
  if (old == kThrowOrbit && cameraMode == kSideView) {
    camera.blendDirection ^= 1u;
    camera.blendSteps = 10.0f;
    cameraMode = kBlendBack;
    camera.orbitStarted = false;
  }

  uint32_t const k = replayPhase();
  Vec3 const mid = midpoint();
  if (k != 0) {
    cameraMode = kReplayView;
    // A new phase snaps to the side view first, because the angle steps below are relative to the
    // orbitAngle it stores.
    if (k != camera.replayPhaseSeen) sideView(false, 0.0f, camera.orbitHeight, 0.0f);
    if (k == 1) {
      if (camera.replayPhaseSeen == 1) {
        camera.orbitAngle += dt() * 3.0f;
      } else {
        camera.orbitDistance = 118.11024f;
        camera.orbitHeight = 19.68504f;
        camera.orbitAngle -= 45.0f;
      }
    } else if (k == 2 && camera.replayPhaseSeen != 2) {
      camera.orbitAngle += 135.0f;
      camera.orbitDistance = 157.48032f;
      camera.orbitHeight = -59.05512f;
    }
    // Storing 0 in the last round makes k differ on each of its frames, so the set-up is repeated
    // from the fighters' current line.
    camera.replayPhaseSeen = k == replayRounds ? 0 : k;
    camera.eye[0] = mid[0] - std::cos(camera.orbitAngle * kDegToRad) * camera.orbitDistance;
    camera.eye[2] = mid[2] - std::sin(camera.orbitAngle * kDegToRad) * camera.orbitDistance;
    camera.eye[1] = mid[1] + camera.orbitHeight;
    camera.target = mid;
    camera.orbitStarted = true;
  } else if (cameraMode == kThrowOrbit) {
    throwOrbit(camera.orbitHeight);
  } else if (cameraMode == kBlendBack) {
    if (!blendBack()) cameraMode = kSideView;
  } else {
    camera.orbitStarted = false;
    sideView(true, 0.0f, -9.84252f, -13.779528f);
  }

  std::array<float, 3> hit{};
  bool const blocked = raycastScene && raycastScene(camera.target, camera.eye, hit);
  if (blocked) {
    camera.eye[0] = hit[0];
    camera.eye[2] = hit[2];
  }
  auto eyeDistance = [&] {
    float const dx = camera.eye[0] - mid[0];
    float const dy = camera.eye[1] - mid[1];
    float const dz = camera.eye[2] - mid[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  float const d = eyeDistance();
  // The eye moves in from the wall by a fixed margin; the test avoids dividing by zero when it
  // sits on the midpoint.
  if (d > 0.0f) {
    camera.eye[0] += kWallMargin * (camera.target[0] - camera.eye[0]) / d;
    camera.eye[2] += kWallMargin * (camera.target[2] - camera.eye[2]) / d;
  }
  if (blocked) {
    float const near = eyeDistance();
    if (near < kFarDistance) {
      // Close to the bound the difference can fall just below zero.
      float const drop = std::sqrt(std::max(0.0f, kLowEyeSquared - near * near));
      // A close eye is also lowered: at near = 100 the drop is about 62.8, cut to 59.06 without a
      // style.
      camera.eye[1] -= std::min(drop, camera.style ? 98.425201f : 59.055119f);
    }
  }

  if (!camera.knockout) {
    camera.knockoutTimer = 0.0f;
    return;
  }
  if (replayPhase() != 0 || knocked == nullptr) return;
  Participant& p = *knocked;
  // The shake waits until the knocked fighter's move has played past frame kindByte2.
  if (static_cast<float>(p.kindByte2) > p.previousFrame || camera.knockoutTimer > 20.0f) return;
  auto written = characters.SetCharacterStat(p.slot, 1, static_cast<unsigned>(static_cast<int>(p.health)));
  if (!written.ok()) report("SetCharacterStat(1): " + written.error());
  p.syncSuppressed = false;
  // The heights are captured once, so later offsets are taken from a fixed base and don't add up.
  if (camera.knockoutTimer == 0.0f) {
    camera.shakeAmplitude = kShakeAmplitude;
    camera.shakeBaseEyeY = camera.eye[1];
    camera.shakeBaseTargetY = camera.target[1];
    camera.shakePhase = 0.0f;
  }
  // The amplitude works as a countdown of about 20 calls; the sine below uses the constant, so the
  // swing doesn't shrink.
  camera.shakeAmplitude -= kShakeDecay;
  if (camera.shakeAmplitude < 0.0f) return;
  camera.shakePhase += dt() * 80.0f;
  camera.knockoutTimer += dt();
  float const offset = std::sin(camera.shakePhase * kDegToRad) * kShakeAmplitude;
  camera.eye[1] = camera.shakeBaseEyeY - offset;
  camera.target[1] = camera.shakeBaseTargetY - offset;
}

}  // namespace zalvern::game

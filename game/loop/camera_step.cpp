/*
 * Moves the camera and its sway by the same step time before asking about water, and scales shakes
 * to world units: amplitude 100 becomes about 39.37.
 */
#include "game/loop/camera_step.h"

#include "game/characters/character_globals.h"
#include "game/scene/camera.h"

namespace zalvern::game {

namespace {
constexpr double kGameUnitsToWorld = 0.3937008;
}  // namespace

bool stepCamera(Camera& camera, CharacterGlobals const& globals) {
  camera.update(globals.dt);
  camera.advanceSwayPhase(globals.dt);
  return camera.isUnderwater();
}

void startCameraShake(Camera& camera, float duration, int amplitude) {
  camera.setShake(duration, static_cast<float>(amplitude * kGameUnitsToWorld));
}

}  // namespace zalvern::game

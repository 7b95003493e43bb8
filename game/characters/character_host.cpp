/*
 * Fallback bodies for operations a derived host has not overridden: results are zero, false or -1,
 * and each call is tallied in missingCalls, which an override skips unless it calls the base.
 */
#include "game/characters/character_host.h"

namespace zalvern::game {

void CharacterHost::GetMouseDeltas(int32_t& dx, int32_t& dy) {
  dx = 0;
  dy = 0;
  countMissing("GetMouseDeltas");
}

void CharacterHost::ApplyInputBindings(int32_t mode) {
  // Kept even without an override, so resetInputBindings, which calls this with 0, still returns
  // the field to 0.
  inputBindingMode = mode;
  countMissing("ApplyInputBindings");
}

int CharacterHost::GetCameraMode() {
  countMissing("GetCameraMode");
  return 0;
}

bool CharacterHost::ExecuteMdActionCommand(Perso&) {
  countMissing("ExecuteMdActionCommand");
  return false;
}

void CharacterHost::FindNearestSceneObject(Perso&, int& slot, float& distance, float&, int) {
  // The unnamed float is left unwritten, so callers must initialise it themselves.
  slot = -1;
  distance = -1.0f;
  countMissing("FindNearestSceneObject");
}

int CharacterHost::MoveCharacterTowardTarget(Perso&, int, int) {
  countMissing("MoveCharacterTowardTarget");
  return 0;
}

bool CharacterHost::CheckScenarioActive() {
  countMissing("CheckScenarioActive");
  return false;
}

bool CharacterHost::ReleaseSceneRecordCommand(Perso&) {
  countMissing("ReleaseSceneRecordCommand");
  return false;
}

bool CharacterHost::EnterSliderInterfaceMode(Perso&) {
  countMissing("EnterSliderInterfaceMode");
  return false;
}

void CharacterHost::ResolveCollisions(int, std::array<int32_t, 3>& result) {
  // Overwrites whatever the caller passed in, so no earlier push survives.
  result = {0, 0, 0};
  countMissing("ResolveCollisions");
}

}  // namespace zalvern::game

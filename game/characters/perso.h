#pragma once
// One character of the character pool: the fields the scenario side reads and
// writes. A character is the zone probe that the scenario zones test and the
// object carrier that the scene objects attach to: it embeds both records, so
// their fields are its own.

#include <array>
#include <cstdint>
#include <memory>

#include "game/characters/character_control.h"
#include "game/scenario/scenario_zones.h"
#include "game/scene/scene_objects.h"

namespace zalvern::game {

struct Perso : ZoneProbe, ObjectCarrier {
  // Control modes the scenario side tests.
  enum ControlMode : int32_t {
    kModeNone = 0,
    kModeControlFile = 1,
    kModeDuelCamera = 2,
    kModeNoHudStats = 3,
    kModeScripted = 4,
    kModeSpeaking = 5,
    kModeReturnToFile = 8,
    kModeScreen = 9,
    kModeDialogue = 16,
    kModeDialogueMenu = 17,
  };

  uint8_t loaded = 0;
  int32_t controlMode = kModeNone;
  int32_t savedControlMode = kModeNone;
  std::array<float, 3> lastPosition{};
  float targetHeading = 0.0f;
  int32_t scriptPhase = 0;
  std::array<int32_t, 2> scriptValues{-1, -1};
  // Owned; none when the character has no control.
  std::unique_ptr<CharacterControl> control;
};

}  // namespace zalvern::game

#pragma once
// One character of the character pool: the fields the scenario side reads and
// writes.

#include <array>
#include <cstdint>
#include <memory>

#include "game/characters/character_control.h"

namespace zalvern::game {

struct Perso {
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
  std::array<float, 3> position{};
  std::array<float, 3> lastPosition{};
  float heading = 0.0f;  // degrees
  float targetHeading = 0.0f;
  uint8_t objectInHand = 0;
  int32_t carriedObject = -1;  // scene-object slot, -1 none
  // Where the character's model lives: its scene entry, and its root and
  // hand nodes in that entry's node tree (-1 none).
  int32_t sceneEntry = -1;
  int32_t rootNode = -1;
  int32_t handNode = -1;
  int32_t scriptPhase = 0;
  std::array<int32_t, 2> scriptValues{-1, -1};
  int32_t zoneProbe = -1;  // probe index in the zone broadphase, -1 none
  bool inZone = false;
  // Owned; none when the character has no control.
  std::unique_ptr<CharacterControl> control;
};

}  // namespace zalvern::game

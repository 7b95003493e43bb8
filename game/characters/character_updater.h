#pragma once
// The per-step update of all loaded characters, led by the character globals.
// It also carries the state that the physics reads of the mode commands and
// of the root-motion handling: whether a jump runs, the landing threshold,
// root-motion scaling and fall suppression.

#include "game/characters/character_globals.h"

namespace zalvern::game {

class CharacterPhysics;
class PersoSystem;

// What the mode commands keep between steps that the physics reads.
struct ModeCommandState {
  int32_t jumping = 0;
  float landingThreshold = 59.055f;
};

class CharacterUpdater {
 public:
  virtual ~CharacterUpdater() = default;
  // Updates every loaded character by its control mode.
  virtual void update() {}

  CharacterGlobals globals;
  ModeCommandState modeState;
  // Root motion of the controlled character scaled by rootMotionScale.
  bool rootMotionScaling = false;
  float rootMotionScale = 1.0f;
  // While set, no fall begins.
  bool fallSuppressed = false;
  // The character the player controller steers; -1 none.
  int32_t playerSlot = -1;
  bool playerJumping = false;
  PersoSystem* persos = nullptr;
  CharacterPhysics* physics = nullptr;
};

}  // namespace zalvern::game

#pragma once
// The per-step update of all loaded characters, led by the character globals.

#include "game/characters/character_globals.h"

namespace zalvern::game {

class CharacterUpdater {
 public:
  virtual ~CharacterUpdater() = default;
  // Updates every loaded character by its control mode.
  virtual void update() {}

  CharacterGlobals globals;
};

}  // namespace zalvern::game

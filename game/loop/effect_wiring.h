#pragma once
// The part of a character's control that the effect system reads to start
// the events of the character's current move (the session's per-character
// voice step hands it over).

#include "game/characters/character_control.h"
#include "game/scene/effect_system.h"

namespace zalvern::game {

// The part of a character's control that starts its move events; a group
// start the control kept is taken, so that its events start once.
EffectSystem::CharacterMoves takeCharacterMoves(CharacterControl& control);

}  // namespace zalvern::game

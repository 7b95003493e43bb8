#pragma once
// The effect system's places in the game step: the loop's effects step runs
// the character events with the camera's listener position and then the
// effect system's update; the character host's per-character voice step
// starts the events of the character's current move. The scene graph's side
// is wired by connectSceneEffects.

#include <functional>

#include "game/characters/character_control.h"
#include "game/scene/effect_system.h"

namespace zalvern::game {

class GameCharacterHost;
class GameLoop;

// The part of a character's control that starts its move events.
EffectSystem::CharacterMoves characterMovesOf(CharacterControl const& control);

// Fills the loop's effects step and the host's voice step. `listener`
// answers the camera's listener position (none: the origin). The effect
// system must outlive the loop and the host.
void connectLoopEffects(GameLoop& loop, GameCharacterHost& host, EffectSystem& effects,
                        std::function<EffectSystem::Vec3()> listener);

}  // namespace zalvern::game

/*
 * Hands over a character's current and previous move and frame, consuming its pending group start.
 */
#include "game/loop/effect_wiring.h"

namespace zalvern::game {

EffectSystem::CharacterMoves takeCharacterMoves(CharacterControl& control) {
  bool const started = control.takeGroupStart();
  return {control.current, control.previous, control.frame, control.prevFrame, started};
}

}  // namespace zalvern::game

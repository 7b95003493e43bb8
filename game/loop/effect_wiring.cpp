#include "game/loop/effect_wiring.h"

namespace zalvern::game {

EffectSystem::CharacterMoves characterMovesOf(CharacterControl const& control) {
  return {control.current, control.previous, control.frame, control.prevFrame};
}

}  // namespace zalvern::game

#include "game/loop/effect_wiring.h"

#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/loop/game_character_host.h"
#include "game/loop/game_loop.h"

namespace zalvern::game {
EffectSystem::CharacterMoves characterMovesOf(CharacterControl const& control) {
  return {control.current, control.previous, control.frame, control.prevFrame};
}

void connectLoopEffects(GameLoop& loop, GameCharacterHost& host, EffectSystem& effects,
                        std::function<EffectSystem::Vec3()> listener) {
  loop.setEffectsStep([&effects, listener](float dt) {
    effects.updateCharacterEvents(dt, listener ? listener() : EffectSystem::Vec3{});
    effects.update(dt);
  });
  host.updateChildVoicesHandler = [&effects, &host](Perso& perso) {
    if (!perso.ctlFile || !perso.control || !perso.animator || host.persos == nullptr) return;
    effects.updateCharacterSounds(host.persos->slotOf(perso), *perso.ctlFile, characterMovesOf(*perso.control),
                                  perso.animator->frame);
  };
}

}  // namespace zalvern::game

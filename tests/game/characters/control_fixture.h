#pragma once
// Gives a test's character record a move-graph control over a control file
// (empty by default) and an animator without a model.

#include <memory>

#include "formats/ctl_file.h"
#include "game/characters/perso.h"

namespace zalvern::game {

inline CharacterControl& giveControl(Perso& perso,
                                     std::shared_ptr<formats::CtlFile const> file = std::make_shared<formats::CtlFile>()) {
  perso.ctlFile = std::move(file);
  perso.animator = std::make_unique<CharacterAnimator>(nullptr);
  perso.control = std::make_unique<CharacterControl>(*perso.ctlFile, *perso.animator, nullptr);
  return *perso.control;
}

}  // namespace zalvern::game

#pragma once
// Gives a test's character record a move-graph control over a control file
// (empty by default) and an animator without a model.

#include <memory>

#include "formats/ctl_file.h"
#include "game/characters/perso.h"

namespace zalvern::game {

// A control file of `groups` groups, each of one entry move without a bank.
inline std::shared_ptr<formats::CtlFile> entryGroups(int groups) {
  auto file = std::make_shared<formats::CtlFile>();
  file->groups.resize(static_cast<std::size_t>(groups));
  for (auto& group : file->groups) {
    group.moves.resize(1);
    group.moves[0].flags = 0x20;
  }
  return file;
}

inline CharacterControl& giveControl(Perso& perso,
                                     std::shared_ptr<formats::CtlFile const> file = std::make_shared<formats::CtlFile>()) {
  perso.ctlFile = std::move(file);
  perso.animator = std::make_unique<CharacterAnimator>(nullptr);
  perso.control = std::make_unique<CharacterControl>(*perso.ctlFile, *perso.animator, nullptr);
  return *perso.control;
}

}  // namespace zalvern::game

#pragma once
// Gives a test's character record a move-graph control over a control file
// (empty by default) and an animator without a model.

#include <functional>
#include <memory>

#include "formats/ctl_file.h"
#include "game/characters/perso.h"
#include "tests/support/record_store.h"

namespace zalvern::game {

// A control file of `groups` groups, each of one entry move without a bank,
// which `change` may change (keeping what the move views in the store).
using MoveChange = std::function<void(formats::CtlFile::Move&, testing::RecordStore&)>;
inline std::shared_ptr<formats::CtlFile> entryGroups(int groups, MoveChange const& change = {}) {
  auto store = std::make_shared<testing::RecordStore>();
  auto file = std::make_shared<formats::CtlFile>();
  file->storage = store;
  file->groups.resize(static_cast<std::size_t>(groups));
  for (auto& group : file->groups) {
    formats::CtlFile::Move entry;
    entry.flags = 0x20;
    if (change) change(entry, *store);
    group.moves = store->keep(std::vector{entry});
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

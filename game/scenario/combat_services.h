#pragma once
// The duel and shooting operations behind host calls of the scenario. The
// combat parts implement them; the defaults succeed without effect.

#include "formats/result.h"
#include "vm/tag_host.h"

namespace zalvern::game {

class DuelService {
 public:
  virtual ~DuelService() = default;
  virtual Result<bool> StartTagDuel(vm::TagHostCall const& /*call*/) { return false; }
  virtual Result<bool> EndTagFight(vm::TagHostCall const& /*call*/) { return false; }
};

class ShooterService {
 public:
  virtual ~ShooterService() = default;
  virtual Result<bool> StartTagSpawnSearch(vm::TagHostCall const& /*call*/) { return false; }
  virtual Result<bool> TriggerTagCharacterAction(vm::TagHostCall const& /*call*/) { return false; }
  virtual Result<bool> HandleCharactersCombatTag(vm::TagHostCall const& /*call*/) { return false; }
  virtual Result<bool> ResetTagInventory() { return false; }
  virtual Result<bool> ResetTagSpawn() { return false; }
  // Sets or clears the combat flag of every combat record.
  virtual void setCombatFlag(bool /*on*/) {}
};

}  // namespace zalvern::game

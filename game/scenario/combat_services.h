#pragma once
// The duel and shooting operations behind host calls of the scenario. The
// combat parts implement them; the defaults succeed without effect.

#include "formats/result.h"
#include "vm/tag_host.h"

namespace zalvern::game {

struct Perso;

class DuelService {
 public:
  virtual ~DuelService() = default;
  virtual Result<bool> StartTagDuel(vm::TagHostCall const& /*call*/) { return false; }
  virtual Result<bool> EndTagFight(vm::TagHostCall const& /*call*/) { return false; }
  // The duel's control step for one character.
  virtual void updateDuelAI(Perso& /*perso*/) {}
  // The per-step update of both fighters; false while paused.
  virtual bool updateFighters() { return false; }
  // The character slot of fighter 0 or 1; -1 none.
  virtual int fighter(int /*index*/) const { return -1; }
  // Clears the duel's per-step flags.
  virtual void clearStepFlags() {}
  // Called by a fighter's control step with the fighter slot of its
  // character: poses the other fighter's nodes, and tests this fighter's
  // strikes against them.
  virtual void applyOpponentPose(int /*fighter*/) {}
  virtual void detectHits(int /*fighter*/) {}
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

#pragma once
// The character pool: 100 characters by slot, which one the player controls,
// and the operations the scenario side asks of the characters. Operations
// that need the rest of the character code have neutral bodies here.

#include <array>
#include <cstdint>

#include "game/characters/character_globals.h"
#include "game/characters/perso.h"
#include "game/scenario/zone_broadphase.h"
#include "game/scene/scene_load_hooks.h"

namespace zalvern::game {

class CharacterHost;

class PersoSystem : public PersoHooks {
 public:
  static constexpr int kSlotCount = 100;

  virtual ~PersoSystem() = default;

  Perso* perso(int slot) {
    return slot >= 0 && slot < kSlotCount ? &persos_[static_cast<size_t>(slot)] : nullptr;
  }
  int slotOf(Perso const& perso) const {
    auto const index = &perso - persos_.data();
    return index >= 0 && index < kSlotCount ? static_cast<int>(index) : -1;
  }
  int controlledSlot() const { return controlled_; }
  Perso* controlled() { return perso(controlled_); }

  // The broadphase in which the controlled character gets its zone probe.
  void setZoneBroadphase(ZoneBroadphase* broadphase) { broadphase_ = broadphase; }
  ZoneBroadphase* zoneBroadphase() const { return broadphase_; }

  // Makes the slot the controlled character (-1: none); the new one gets a
  // zone probe, the previous one loses its own.
  void activate(int slot);

  // A scripted track without a waiting context.
  virtual void applyPendingSceneChange(CharacterHost& /*host*/, CharacterGlobals& /*globals*/, bool /*frozen*/) {}
  // The action without a scenario answer; false when the scenario took it.
  virtual bool runDefaultAction(CharacterHost& /*host*/, CharacterGlobals& /*globals*/, Perso& /*perso*/) {
    return false;
  }
  // Negative without a script, positive while it is busy, 0 when it may be
  // restarted.
  virtual int scriptState(Perso const& /*perso*/) { return 1; }
  // Bounding radius of the character's model; 0 without a model.
  virtual float modelRadius(int /*slot*/) { return 0.0f; }
  virtual void setModelRenderSuppressed(int /*slot*/, bool /*suppressed*/) {}
  // Rotation of the model's root after its pose; identity without a model.
  virtual std::array<float, 9> worldRotation(int /*slot*/) { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
  // Starts a move group of the controlled character for a script and records
  // the group index + 1 and the waiting slot in the globals.
  virtual void startScriptedMoveGroup(Perso& perso, CharacterGlobals& globals, int track, int waitingSlot) {
    if (perso.control) perso.control->currentMoveGroup = track;
    globals.trackValue = track + 1;
    globals.waitingSlot = waitingSlot;
  }

 private:
  std::array<Perso, kSlotCount> persos_{};
  int controlled_ = -1;
  ZoneBroadphase* broadphase_ = nullptr;
};

}  // namespace zalvern::game

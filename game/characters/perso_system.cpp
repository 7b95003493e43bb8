#include "game/characters/perso_system.h"

namespace zalvern::game {

void PersoSystem::activate(int slot) {
  if (Perso* previous = controlled()) {
    if (broadphase_ != nullptr && previous->zoneProbe >= 0) broadphase_->removeProbe(previous->zoneProbe);
    previous->zoneProbe = -1;
    previous->inZone = false;
  }
  controlled_ = perso(slot) != nullptr ? slot : -1;
  Perso* now = controlled();
  if (now == nullptr) return;
  int probe = -1;
  if (broadphase_ != nullptr && broadphase_->addProbe(controlled_ + 1, probe)) now->zoneProbe = probe;
  else now->zoneProbe = -1;
}

}  // namespace zalvern::game

#pragma once
// The scene side of the two scene slots, as the game loop drives it: one
// update per game step and the hooks through which it reports a change of
// the current slot and the end of a scene object's activation.

#include <functional>

#include "game/scenario/scene_hooks.h"

namespace zalvern::game {

class SceneGraph : public SceneHooks {
 public:
  struct Hooks {
    std::function<void(int row)> activationCleared;
    std::function<void(int slot)> slotChanged;
  };

  virtual void update(float /*dt*/) {}
  void slotChanged(int slot) override {
    if (hooks.slotChanged) hooks.slotChanged(slot);
  }

  Hooks hooks;
};

}  // namespace zalvern::game

#pragma once
// The area instructions of the scenario (switching areas, the door transition
// between the two scene slots) and the per-step pump of a transition.

#include <cstdint>

#include "formats/result.h"

namespace zalvern::vm {
struct TagContext;
}  // namespace zalvern::vm

namespace zalvern::game {

class AreaTransition {
 public:
  virtual ~AreaTransition() = default;
  // True to continue behind the instruction (the world asks the machine to
  // retry it on false).
  virtual Result<bool> handleAreas(vm::TagContext& /*context*/, int32_t /*targetArea*/, int32_t /*entryObject*/,
                                   int32_t /*exitObject*/) {
    return true;
  }
  virtual Result<bool> switchArea(vm::TagContext& /*context*/, int32_t /*area*/) { return true; }
  virtual Result<bool> startTransition(vm::TagContext& /*context*/, int32_t /*area*/) { return true; }
  virtual Result<bool> activateAreaScene(vm::TagContext& /*context*/, int32_t /*object*/, int32_t /*camera*/,
                                         int32_t /*flag*/, bool /*waits*/) {
    return true;
  }
  virtual Result<bool> release(vm::TagContext& /*context*/) { return true; }
  virtual Result<bool> pump() { return true; }
  virtual void activationFinished(int /*row*/) {}
  virtual void resetRecord() {}
};

}  // namespace zalvern::game

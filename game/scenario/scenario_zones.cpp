#include "game/scenario/scenario_zones.h"

#include "vm/tag_vm.h"

namespace zalvern::game {

void ScenarioZones::initBlocks() { blocks_.fill(ScenarioBlock{}); }

void ScenarioZones::clearBlocks() {
  initBlocks();
  activeCount_ = 0;
}

void ScenarioZones::forgetContext(vm::TagContextRef context) {
  for (ScenarioBlock& block : blocks_)
    if (!block.context.empty() && block.context == context) block.context = {};
}

void ScenarioZones::dropStaleContexts(SceneSlotServices& slots, vm::TagVm& vm) {
  for (int slot = 0; slot < vm::kTagContextCount; ++slot) {
    vm::TagContext* context = vm.context(slot);
    if (context == nullptr || context->zoneTag == -1 || slots.findZone(context->zoneTag)) continue;
    vm::TagContextRef const ref = vm.ref(context);
    for (ScenarioBlock& block : blocks_) {
      if (block.context.empty() || block.context != ref) continue;
      block = ScenarioBlock{};
      releaseActive();
    }
    vm.freeContext(context);
  }
}

}  // namespace zalvern::game

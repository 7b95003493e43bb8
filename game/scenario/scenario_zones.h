#pragma once
// The scenario zones and their 16 blocks: one block per zone the controlled
// character stands in, each with the Tag context that runs the zone's script.

#include <array>
#include <cstdint>

#include "formats/scenario_state.h"
#include "game/scenario/scene_slot_services.h"
#include "vm/tag_context.h"

namespace zalvern::vm {
class TagVm;
}  // namespace zalvern::vm

namespace zalvern::game {

struct ScenarioBlock {
  enum State : uint16_t { kEmpty = 0, kEntered = 1, kRefreshed = 2, kStale = 3, kOneShotRefreshed = 4, kOneShotStale = 5 };

  vm::TagContextRef context;
  int32_t zoneRow = -1;  // row index of the zone in its record
  uint16_t state = kEmpty;
  int16_t zoneTag = -1;
  uint16_t ownerKind = 0;
};

class ScenarioZones {
 public:
  static constexpr int kBlockCount = 16;

  ScenarioZones() { initBlocks(); }
  virtual ~ScenarioZones() = default;

  void initBlocks();
  void clearBlocks();
  // Every block whose context is this one loses its context (tag and state stay).
  void forgetContext(vm::TagContextRef context);
  // Rebuilds the index of the enabled zones; false when it cannot hold them.
  virtual bool rebuild(SceneSlotServices const& /*slots*/, formats::ScenarioState const& /*state*/) {
    return true;
  }
  // Frees every zone context whose zone no longer exists, emptying its blocks.
  void dropStaleContexts(SceneSlotServices& slots, vm::TagVm& vm);
  // One fewer block in use, never below 0.
  void releaseActive() {
    if (activeCount_ > 0) --activeCount_;
  }

  std::array<ScenarioBlock, kBlockCount>& blocks() { return blocks_; }
  std::array<ScenarioBlock, kBlockCount> const& blocks() const { return blocks_; }
  int32_t activeCount() const { return activeCount_; }
  void setActiveCount(int32_t count) { activeCount_ = count; }

 private:
  std::array<ScenarioBlock, kBlockCount> blocks_{};
  int32_t activeCount_ = 0;
};

}  // namespace zalvern::game

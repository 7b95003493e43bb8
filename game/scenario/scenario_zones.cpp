/*
 * Finds the zones a character stands in and keeps a block for each. rebuild() indexes the enabled
 * zones of both slots; updateCharacter() takes the overlapping boxes from the broadphase, tests
 * the exact shape and the facing, and touches the matching block. The scenario engine then works
 * through the blocks and retires those no longer touched. The index points into the slots' zone
 * rows, so it must be rebuilt before the next update when those rows go away.
 */
#include "game/scenario/scenario_zones.h"

#include <cmath>

#include "formats/scene_records.h"
#include "vm/tag_vm.h"

namespace zalvern::game {

bool facingWindowAccepts(int centre, int width, float heading) {
  if (std::isnan(heading)) return false;
  int lo = centre - width / 2;
  int hi = centre + width / 2;
  double h = heading;
  // Centre 10 with width 40 gives -10 to 30: heading 355 moves the window to 350 to 390 and is
  // accepted, while heading 20 fits it as it stands. Centre 350 gives 330 to 370, so heading 5 is
  // tested as 365.
  if (lo < 0) {
    if (h >= 180.0) {
      lo += 360;
      hi += 360;
    }
  } else if (hi > 360 && h < 180.0) {
    h += 360.0;
  }
  return h >= lo && h <= hi;
}

ScenarioZones::ScenarioZones(uint16_t boxCapacity, uint16_t probeCapacity)
    : broadphase_(boxCapacity, probeCapacity) {
  initBlocks();
  entries_.reserve(boxCapacity);
}

bool ScenarioZones::addZones(int slot, uint8_t inLinkedScene, std::vector<formats::SceneZone> const& zones,
                             formats::ScenarioState const& state) {
  for (size_t row = 0; row < zones.size(); ++row) {
    formats::SceneZone const& zone = zones[row];
    Result<int> const enabled = state.zoneEnabled(static_cast<uint16_t>(zone.tag));
    if (!enabled.ok() || enabled.value() == 0) continue;
    entries_.push_back({slot, inLinkedScene, static_cast<int32_t>(row), &zone});
    // The id is the size after the push, so the first entry gets id 1 and updateCharacter
    // subtracts 1 to find it.
    if (!broadphase_.addBox(static_cast<int32_t>(entries_.size()), zone.corners, static_cast<uint8_t>(slot)))
      return false;
  }
  return true;
}

bool ScenarioZones::rebuild(SceneSlotServices const& slots, formats::ScenarioState const& state) {
  broadphase_.removeAllBoxes();
  entries_.clear();
  for (int slot = 0; slot < 2; ++slot) {
    bool added = true;
    if (formats::Area const* area = slots.area(slot)) {
      added = addZones(slot, 0, area->scene.zones, state);
      if (formats::Scene const* scene = slots.linkedScene(slot); added && scene != nullptr)
        added = addZones(slot, 1, scene->zones, state);
    }
    if (!added) {
      broadphase_.removeAllBoxes();
      entries_.clear();
      return false;
    }
  }
  return true;
}

void ScenarioZones::updateCharacter(ZoneProbe& probe, float radius) {
  probe.inZone = false;
  if (probe.zoneProbe < 0 || probe.zoneProbe >= broadphase_.probeCapacity()) {
    ++missedUpdates_;
    return;
  }
  int cursor = broadphase_.updateProbe(probe.zoneProbe, probe.position, radius);
  bool const suspended = host_->zoneTriggersSuspended();
  int32_t boxId = 0;
  uint8_t flag = 0;
  while (broadphase_.nextOverlap(cursor, boxId, flag)) {
    if (boxId < 1 || static_cast<size_t>(boxId) > entries_.size()) continue;
    ZoneEntry const& entry = entries_[static_cast<size_t>(boxId - 1)];
    formats::SceneZone const& zone = *entry.row;
    std::array<std::array<float, 2>, 4> corners{};
    for (size_t k = 0; k < 4; ++k)
      corners[k] = {static_cast<float>(zone.corners[k][0]), static_cast<float>(zone.corners[k][2])};
    if (!pointInQuadrilateral(probe.position[0], probe.position[2], corners)) continue;
    // The host hears of the zone before the facing test. Suspension silences the host and the
    // blocks, but inZone is still set.
    if (!suspended) host_->zoneEntered(entry);
    if (zone.facingWidth != 0 && !facingWindowAccepts(zone.facingCentre, zone.facingWidth, probe.angles[1])) continue;
    if (!suspended) touchBlock(entry);
    probe.inZone = true;
  }
}

void ScenarioZones::touchBlock(ZoneEntry const& entry) {
  int16_t const tag = entry.row->tag;
  // The whole table is searched for the tag before an empty block is taken; otherwise a freed
  // block early in the table would give the zone a second one. Zones with equal tags share a
  // block.
  for (ScenarioBlock& block : blocks_) {
    if (block.zoneTag != tag) continue;
    if (block.state == ScenarioBlock::kStale) block.state = ScenarioBlock::kRefreshed;
    else if (block.state == ScenarioBlock::kOneShotStale) block.state = ScenarioBlock::kOneShotRefreshed;
    return;
  }
  for (ScenarioBlock& block : blocks_) {
    if (block.zoneTag != -1) continue;
    block.zoneTag = tag;
    block.state = ScenarioBlock::kEntered;
    block.ownerKind = static_cast<uint16_t>(entry.slot);
    block.zoneRow = entry.rowIndex;
    ++activeCount_;
    return;
  }
  ++droppedZones_;
}

// Leaves activeCount_ as it is, unlike clearBlocks.
void ScenarioZones::initBlocks() { blocks_.fill(ScenarioBlock{}); }

void ScenarioZones::clearBlocks() { static_cast<ScenarioZonesPlay&>(*this) = {}; }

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
      // Emptied before the context is freed, so the block keeps no reference to a freed one.
      block = ScenarioBlock{};
      releaseActive();
    }
    vm.freeContext(context);
  }
}

}  // namespace zalvern::game

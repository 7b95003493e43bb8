#pragma once
// The scenario zones and their 16 blocks: one block per zone the controlled
// character stands in, each with the Tag context that runs the zone's script.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/scenario_state.h"
#include "game/scenario/scene_slot_services.h"
#include "game/scenario/zone_broadphase.h"
#include "vm/tag_context.h"

namespace zalvern::formats {
struct SceneZone;
}  // namespace zalvern::formats

namespace zalvern::vm {
class TagVm;
}  // namespace zalvern::vm

namespace zalvern::game {

// What the zone test reads and writes of a character: its probe in the
// broadphase, where it stands and faces, and whether it stands in a zone.
struct ZoneProbe {
  int16_t zoneProbe = -1;  // probe index in the zone broadphase, -1 none
  std::array<float, 3> position{};
  std::array<float, 3> angles{};  // pitch, heading and roll in degrees
  uint8_t inZone = 0;
};

// One indexed zone: box id k of the broadphase is entry k - 1.
struct ZoneEntry {
  int32_t slot = 0;           // scene slot, 0 or 1
  uint8_t inLinkedScene = 0;  // 0 the area, 1 its linked scene
  int32_t rowIndex = 0;
  formats::SceneZone const* row = nullptr;
};

// Whether a heading (degrees) lies in the facing window of centre +- width/2
// (integer halves), across the turn at 0/360; a heading that is not a number
// never does.
bool facingWindowAccepts(int centre, int width, float heading);

struct ScenarioBlock {
  enum State : uint16_t { kEmpty = 0, kEntered = 1, kRefreshed = 2, kStale = 3, kOneShotRefreshed = 4, kOneShotStale = 5 };

  vm::TagContextRef context;
  int32_t zoneRow = -1;  // row index of the zone in its record
  uint16_t state = kEmpty;
  int16_t zoneTag = -1;
  uint16_t ownerKind = 0;
};

// The scenario blocks of one game and their count. Put back whole by
// ScenarioZones::clearBlocks.
struct ScenarioZonesPlay {
  static constexpr int kBlockCount = 16;
  std::array<ScenarioBlock, kBlockCount> blocks_{};
  int32_t activeCount_ = 0;
};

class ScenarioZones : private ScenarioZonesPlay {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual void zoneEntered(ZoneEntry const& /*entry*/) {}
    virtual bool zoneTriggersSuspended() { return false; }
  };

  using ScenarioZonesPlay::kBlockCount;
  static constexpr uint16_t kBoxCapacity = 256;
  static constexpr uint16_t kProbeCapacity = 1;

  explicit ScenarioZones(uint16_t boxCapacity = kBoxCapacity, uint16_t probeCapacity = kProbeCapacity);
  ScenarioZones(ScenarioZones const&) = delete;
  ScenarioZones& operator=(ScenarioZones const&) = delete;

  void initBlocks();
  // The blocks of a new game: every block empty, none active. The restart
  // and the run-time reset both call it.
  void clearBlocks();
  // Every block whose context is this one loses its context (tag and state stay).
  void forgetContext(vm::TagContextRef context);
  // Rebuilds the index of the enabled zones of both scene slots; false, with
  // an empty index, when it cannot hold them.
  bool rebuild(SceneSlotServices const& slots, formats::ScenarioState const& state);
  // The per-step test of one character against the indexed zones.
  void updateCharacter(ZoneProbe& probe, float radius);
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

  // None restores the default host.
  void setHost(Host* host) { host_ = host != nullptr ? host : &defaultHost_; }
  Host* host() const { return host_; }
  ZoneBroadphase& broadphase() { return broadphase_; }
  std::vector<ZoneEntry> const& entries() const { return entries_; }
  // Zones entered while every block was taken.
  uint64_t droppedZones() const { return droppedZones_; }
  // Updates of a character without a valid probe.
  uint64_t missedUpdates() const { return missedUpdates_; }

 private:
  bool addZones(int slot, uint8_t inLinkedScene, std::vector<formats::SceneZone> const& zones,
                formats::ScenarioState const& state);
  void touchBlock(ZoneEntry const& entry);

  // Kept from game to game: the tallies, the host, and the zone index of the
  // loaded slots, which is built again at each change of slot.
  uint64_t droppedZones_ = 0;
  uint64_t missedUpdates_ = 0;
  Host defaultHost_;
  Host* host_ = &defaultHost_;
  ZoneBroadphase broadphase_;
  std::vector<ZoneEntry> entries_;
};

}  // namespace zalvern::game

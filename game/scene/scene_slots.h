#pragma once
// SceneSlots: the two scene slots of the running game. A slot holds an area
// and the scene linked to it, with the Tag contexts that run their entry
// scripts. Loading an area is spread over game steps by the nine-step loader
// LoadSceneSlotAsync, which calls the scene side through SceneHooks. The slots
// also answer the lookups in the loaded records and keep the tables that map
// character slots and scene-object slots to their ids.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "formats/global.h"
#include "formats/scenario_state.h"
#include "formats/scene_records.h"
#include "game/scenario/scene_slot_services.h"
#include "game/scene/scene_sources.h"
#include "vm/tag_vm.h"

namespace zalvern::game {

// The two slots of one game, the current one, the load under way and the
// id tables. Put back whole by SceneSlots::reset.
struct SceneSlotsPlay {
  static constexpr int kCharacterSlots = 100;
  static constexpr int kObjectSlots = 50;
  struct Slot {
    std::shared_ptr<formats::Area const> area;
    std::shared_ptr<formats::Scene const> scene;
    int areaId = -1;
    int sceneId = -1;
    // The contexts running the entry scripts; the Tag machine owns them, and
    // a reference that no longer matches a live context reads as none.
    vm::TagContextRef areaContext;
    vm::TagContextRef sceneContext;
  };

  // Which entry scripts the running load already started, so that a retry of
  // the last step starts only what is missing.
  struct StartedScripts {
    bool area = false;
    bool scene = false;
  };

  template <std::size_t N>
  static constexpr std::array<int16_t, N> noIds() {
    std::array<int16_t, N> none{};
    none.fill(-1);
    return none;
  }

  int current_ = 0;
  int enteredArea_ = -1;
  int loadStep_ = 0;
  int loadingSlot_ = -1;  // the slot loaded last: the one loadStep_ belongs to
  std::array<int16_t, kCharacterSlots> characterIds_ = noIds<kCharacterSlots>();
  std::array<int16_t, kObjectSlots> objectIds_ = noIds<kObjectSlots>();
  std::array<Slot, 2> slots_;
  StartedScripts started_;
};

class SceneSlots : public SceneSlotServices, private SceneSlotsPlay {
 public:
  using SceneSlotsPlay::kCharacterSlots;
  using SceneSlotsPlay::kObjectSlots;
  using SceneSlotsPlay::Slot;
  static constexpr int kLastLoadStep = 9;

  enum class ContextField { area, scene };

  SceneSlots(SceneSource& source, formats::ScenarioState& state, vm::TagVm& vm, SceneHooks* hooks);

  // The slots of a new game: the Tag context pool freed, both slots empty,
  // slot 0 current, the id tables -1, no load under way. The restart and
  // the run-time reset both call it.
  void reset();
  // The game-wide tables: the last fall-back of the script and camera lookups.
  void setGlobal(std::shared_ptr<formats::Global const> global) { global_ = std::move(global); }

  // SceneSlotServices.
  SceneHooks& hooks() override { return *hooks_; }
  int currentSlot() const override { return current_; }
  int musicTrack() const override { return musicTrack_; }
  void setMusicTrack(int track) override { musicTrack_ = track; }
  std::optional<SceneCamera> findCamera(int16_t id) const override;
  std::optional<SceneZone> findZone(int16_t tag) const override;
  int areaOf(int slot) const override;
  formats::Area const* area(int slot) const override;
  formats::Scene const* linkedScene(int slot) const override;
  Result<bool> requestArea(int slot, int areaId) override;
  Result<bool> LoadSceneSlotAsync(int slot) override;
  int loadingSlot() const override { return loadStep_ != 0 ? loadingSlot_ : -1; }
  Result<bool> setLinkedScene(int areaId, int sceneId) override;
  Result<bool> clearLinkedScene(int areaId, vm::TagContext* running) override;
  Result<bool> startScript(int kind, int slot, int subjectSlot) override;
  void forgetContext(vm::TagContext const* context) override;

  // Loading and unloading.
  Result<bool> loadArea(int areaId, int slot);
  Result<bool> loadLinkedScene(int slot, int sceneId);
  void unloadSlot(int slot);
  void releaseSlotContexts(int slot);
  bool enterOtherSlot(int areaId);
  // Makes a slot current without the slot-change path: the area switch
  // loads into slot 0 as the current one, then enters it from slot 1.
  void setCurrentSlot(int slot) {
    if (validSlot(slot)) current_ = slot;
  }

  // Scripts.
  Result<bool> startSlotScripts(int areaId, int slot);
  Result<bool> startRecordScript(int slot, formats::Scene const& record, ContextField field);

  // Lookups in the loaded records.
  formats::Area const* areaById(int id) const;
  formats::Scene const* sceneById(int id) const;
  Slot* slotOfScene(int sceneId);
  Slot const* slotOfScene(int sceneId) const;
  formats::ObjectPlacement const* findPlacement(int areaId, int objectId) const override;
  formats::ObjectPlacement const* findPlacementByField(int areaId, int value) const override;
  formats::ObjectPlacement const* findPlacementBySlot(int areaId, int objectSlot) const override;
  formats::CharacterPlacement const* findCharacterPlacement(int slot, int characterId) const override;
  formats::ScenePoint const* findAddress(int id) const override;
  Result<int16_t> characterSlot(int characterId, int areaId) const override;
  int characterSlotForKey(int key) const;
  Result<int> linkedSceneOf(int areaId) const;

  // State.
  Slot const& slot(int index) const { return slots_[static_cast<size_t>(index & 1)]; }
  int loadStep() const { return loadStep_; }
  void setLoadStep(int step) { loadStep_ = step; }
  int enteredArea() const { return enteredArea_; }
  vm::TagContext* areaContext(int slot);
  vm::TagContext* sceneContext(int slot);

  // The id tables: written by the characters and the scene objects.
  std::array<int16_t, kCharacterSlots>& characterIds() { return characterIds_; }
  std::array<int16_t, kObjectSlots>& objectIds() { return objectIds_; }
  // -1 outside the table.
  int16_t characterIdOfSlot(int characterSlot) const override;
  int16_t objectIdOfSlot(int objectSlot) const override;
  void setObjectIdOfSlot(int objectSlot, int16_t id) override;

  formats::ScenarioState& scenarioState() { return state_; }

 private:

  bool validSlot(int slot) const { return slot == 0 || slot == 1; }
  Slot* slotOfArea(int areaId);
  Slot const* slotOfArea(int areaId) const;
  Slot* slotWhere(int Slot::*field, int id);
  void freeContext(vm::TagContextRef& ref);
  Result<bool> startSlotScripts(int areaId, int slot, StartedScripts* started);
  // The scene linked to an area when it is loaded in a slot; null otherwise
  // (a failing link lookup included).
  formats::Scene const* loadedLinkedScene(int areaId) const;
  template <typename Match>
  formats::ObjectPlacement const* findPlacementWhere(int areaId, Match match) const;

  // Kept from game to game: the track the slots last started, which the
  // run-time reset sets to -1 itself; the sources, the scenario state, the
  // machine and the hooks, wired once; the game-wide tables.
  int musicTrack_ = 0;
  SceneSource& source_;
  formats::ScenarioState& state_;
  vm::TagVm& vm_;
  SceneHooks defaultHooks_;
  SceneHooks* hooks_;
  std::shared_ptr<formats::Global const> global_;
};

}  // namespace zalvern::game

#pragma once
// SceneObjects: the objects that lie in the loaded areas (keys, weapons,
// items), kept in 48 slots. Each is a model added as a group to the node tree
// of its area's scene entry: linked into the entry's main group while it is in
// the scene, hanging in its own group while stored. Characters carry, drop and
// put away objects; a weapon's "tir" node is its muzzle.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/scenario_state.h"
#include "formats/scene_records.h"
#include "game/scenario/object_lists.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_load_hooks.h"
#include "game/scene/scene_slots.h"
#include "game/scene/scene_sources.h"

namespace zalvern::game {

// What the scene objects read and write of a character that carries one:
// where its model lives (its scene entry, and its root and hand nodes in that
// entry's node tree, -1 none) and the object it carries.
struct ObjectCarrier {
  int32_t sceneEntry = -1;
  int32_t rootNode = -1;
  int32_t handNode = -1;
  int32_t carriedObject = -1;  // scene-object slot, -1 none
  uint8_t objectInHand = 0;
};

class SceneObjects : public ObjectHooks {
 public:
  static constexpr int kSlotCount = 48;
  // Nearest-object stepping stays within this distance of the character.
  static constexpr float kStepRange = 47.244095f;
  static constexpr uint32_t kObjectNodeFlag = 0x200000;

  enum State : uint8_t { kFree = 0, kStored = 1, kInScene = 2 };
  enum Carried : uint8_t { kTakeable = 0, kAddedToEntry = 1, kCarried = 2 };

  struct Slot {
    uint8_t state = kFree;
    uint8_t carried = kTakeable;
    uint8_t reserved = 0;
    int32_t entry = -1;
    int32_t group = -1;
    int32_t node = -1;
    int32_t fireNode = -1;
    std::array<float, 3> position{};
    std::array<float, 3> angles{};  // degrees
  };

  SceneObjects(SceneGraph& graph, SceneSlots& slots, formats::ScenarioState& state, ObjectModelSource& models)
      : graph_(&graph), slots_(&slots), state_(&state), models_(&models) {}

  // ObjectHooks.
  void sceneLoaded(int area, int scene, bool withArea) override;
  void placeSlotObjects(int slot, int area) override;
  void sceneUnloaded(int area, int scene, bool withArea) override;

  bool placeObjectInArea(int slot, std::string const& model, int area);
  bool placeObjectModel(int slot, std::string const& model, int entry, bool inArea);
  int addObjectToEntry(int16_t objectId, std::string const& model, int entry);
  int addObjectToArea(int16_t objectId, std::string const& model, int area);
  void removeObject(int slot);
  void linkToScene(int slot);
  void unlinkFromScene(int slot);
  void setObjectPose(int slot, std::array<float, 3> const& position, std::array<float, 3> const& anglesDeg);
  std::array<float, 3> objectPosition(int slot) const;
  float objectHeightOffset(int slot) const;
  formats::SceneObjectDefinition const* findDefinition(int16_t objectId) const;

  void attachToCharacter(ObjectCarrier& carrier, int slot);
  bool detachFromCharacter(ObjectCarrier& carrier, bool putAway);
  bool releaseCarriedObject(int area, ObjectCarrier& carrier);
  std::string carriedObjectName(ObjectCarrier const& carrier) const;
  bool attachFireNode(ObjectCarrier& carrier, std::array<float, 3>& muzzle);
  void detachFireNode(ObjectCarrier& carrier);
  // Steps through the takeable objects near the character by increasing
  // distance; see the header of the algorithm in the source.
  void findNearestObject(ObjectCarrier const& carrier, int& slot, float& distance, double& squared, int excluded) const;
  // Takes an object from the scene into the inventory (tag object list 0).
  bool releaseSlot(int slot, ObjectLists& lists);

  void reportError(std::string message);

  Slot const& slot(int index) const { return slots_array_[static_cast<size_t>(index)]; }
  std::vector<std::string> const& warnings() const { return warnings_; }

 private:
  static bool validSlot(int slot) { return slot >= 0 && slot < kSlotCount; }
  void placeObjects(int area, std::vector<formats::ObjectPlacement> const& rows);
  void removeObjects(std::vector<formats::ObjectPlacement> const& rows);
  bool detachTail(ObjectCarrier& carrier, bool putAway);
  SceneNodeTree* treeOf(Slot const& slot);
  SceneNodeTree const* treeOf(Slot const& slot) const;
  int freeObjectId() const;

  SceneGraph* graph_;
  SceneSlots* slots_;
  formats::ScenarioState* state_;
  ObjectModelSource* models_;
  std::array<Slot, kSlotCount> slots_array_{};
  std::vector<std::string> warnings_;
};

}  // namespace zalvern::game

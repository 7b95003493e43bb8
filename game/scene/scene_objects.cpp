/*
 * Keeps the objects of loaded areas and scenes in numbered slots, and moves each one's root node
 * between three places: its own model group (stored), group 0 (in the scene) and a character's
 * hand. One slot number indexes both the object ids in slots_ and slots_array_, which holds the
 * nodes, pose and state, so the two must change together. Loading walks the placement rows, claims
 * a slot per present object, adds its model to the area's tree and poses it. Unloading walks the
 * same rows and gives the slots back. Taking an object also clears its row's present bit, so later
 * loads skip it.
 */
#include "game/scene/scene_objects.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "math/rotation.h"

namespace zalvern::game {

namespace {

// Pi / 180, so 90 degrees becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;
// Bits of a placement's saved state: 3 places the object and shows it in the scene, 1 places it
// but leaves it stored in its own group, and 2 or 0 places nothing.
constexpr int kPresentBit = 1;
constexpr int kInSceneBit = 2;

SceneNodeTree::Mat3 rotationOf(std::array<float, 3> const& anglesDeg) {
  return math::eulerToMatrix(anglesDeg[0] * kDegreesToRadians, anglesDeg[1] * kDegreesToRadians,
                             anglesDeg[2] * kDegreesToRadians);
}

}  // namespace

// The message is logged before it is moved into warnings_, as it can't be read afterwards. Passing
// it as an argument to "{}" keeps braces in a model name from being parsed as a format.
void SceneObjects::reportError(std::string message) {
  spdlog::warn("{}", message);
  warnings_.push_back(std::move(message));
}

// Returns null when the slot's entry is outside the graph. Callers test this together with the
// node index before they touch a node.
SceneNodeTree* SceneObjects::treeOf(Slot const& slot) {
  if (slot.entry < 0 || slot.entry >= SceneGraph::kEntryCount) return nullptr;
  return &graph_->entry(slot.entry).tree;
}

SceneNodeTree const* SceneObjects::treeOf(Slot const& slot) const {
  return const_cast<SceneObjects*>(this)->treeOf(slot);
}

// Occupancy is decided by the id table alone: -1 is free, whatever the slot's state field says.
// The lowest free index wins, and it is not reserved here, so the caller must write an id into it
// before asking for another.
int SceneObjects::freeObjectId() const {
  auto const& ids = slots_->objectIds();
  for (int i = 0; i < SceneSlots::kObjectSlots; ++i) {
    if (ids[static_cast<size_t>(i)] == -1) return i;
  }
  return -1;
}

// ---- ObjectHooks ----------------------------------------------------------

void SceneObjects::sceneLoaded(int area, int scene, bool withArea) {
  if (area == -1) return;
  // The area's own rows go first and so get the lower free slots; the scene's rows follow. With
  // withArea false only the scene's rows are placed.
  if (withArea) {
    if (formats::Area const* record = slots_->areaById(area)) placeObjects(area, record->scene.objectPlacements);
  }
  if (scene != -1) {
    if (formats::Scene const* record = slots_->sceneById(scene)) placeObjects(area, record->objectPlacements);
  }
}

void SceneObjects::placeSlotObjects(int slot, int area) {
  // Only slots 0 and 1 are asked for a scene id; for another slot the -1 makes sceneLoaded place
  // the area's rows alone.
  int const scene = slot == 0 || slot == 1 ? slots_->slot(slot).sceneId : -1;
  sceneLoaded(area, scene, true);
}

void SceneObjects::sceneUnloaded(int area, int scene, bool withArea) {
  // Unlike loading, an area of -1 does not end the call: the scene's rows are still removed.
  if (withArea && area != -1) {
    if (formats::Area const* record = slots_->areaById(area)) removeObjects(record->scene.objectPlacements);
  }
  if (scene != -1) {
    if (formats::Scene const* record = slots_->sceneById(scene)) removeObjects(record->objectPlacements);
  }
}

void SceneObjects::placeObjects(int area, std::vector<formats::ObjectPlacement> const& rows) {
  for (formats::ObjectPlacement const& row : rows) {
    // The cast through uint16_t keeps a negative index from being sign-extended: -1 becomes 65535,
    // not 4294967295.
    auto placement = state_->placementState(static_cast<unsigned>(static_cast<uint16_t>(row.placementIndex)));
    if (!placement.ok() || (placement.value() & kPresentBit) == 0) continue;
    int const index = freeObjectId();
    if (index >= 0) slots_->objectIds()[static_cast<size_t>(index)] = row.objectId;
    // The slot is written back into the row, even though the row is const here, because
    // removeObjects later finds the object through it. It is -1 when no slot was free.
    row.slot = static_cast<int16_t>(index);
    formats::SceneObjectDefinition const* definition = findDefinition(row.objectId);
    if (index == -1) {
      reportError("Scene objects: object " + std::to_string(row.objectId) + ": no free slot");
      continue;
    }
    if (definition == nullptr) {
      reportError("Scene objects: object " + std::to_string(row.objectId) + ": definition not found");
      continue;
    }
    if (!placeObjectInArea(index, definition->modelName + ".3DO", area)) continue;
    // The pose is stored only after the model is placed, since placeObjectModel resets the whole
    // slot and would wipe it.
    Slot& slot = slots_array_[static_cast<size_t>(index)];
    slot.position = {static_cast<float>(row.position[0]), static_cast<float>(row.position[1]),
                     static_cast<float>(row.position[2])};
    slot.angles = {static_cast<float>(row.angles[0]), static_cast<float>(row.angles[1]),
                   static_cast<float>(row.angles[2])};
    SceneNodeTree* tree = treeOf(slot);
    if (tree == nullptr || !tree->valid(slot.node)) continue;
    tree->setPosition(slot.node, slot.position);
    tree->node(slot.node).extraRotation = rotationOf(slot.angles);
    tree->node(slot.node).extraRotationSet = true;
    // The model was added as a group of its own. Only this bit moves its root into group 0, the
    // group updateTransforms works on.
    if (placement.value() & kInSceneBit) {
      tree->detach(slot.node);
      tree->link(slot.node, 0, -1);
      slot.state = kInScene;
    }
  }
}

void SceneObjects::removeObjects(std::vector<formats::ObjectPlacement> const& rows) {
  for (formats::ObjectPlacement const& row : rows) {
    auto placement = state_->placementState(static_cast<unsigned>(static_cast<uint16_t>(row.placementIndex)));
    // The bit is read again at unload. An object taken in the meantime has had it cleared by
    // releaseSlot, so its row is skipped and a slot since reused by another object is not emptied.
    if (!placement.ok() || (placement.value() & kPresentBit) == 0) continue;
    if (!validSlot(row.slot)) continue;
    removeObject(row.slot);
    // removeObject leaves the id table alone, so the slot becomes free for freeObjectId only here.
    slots_->objectIds()[static_cast<size_t>(row.slot)] = -1;
  }
}

// ---- placing --------------------------------------------------------------

bool SceneObjects::placeObjectInArea(int slot, std::string const& model, int area) {
  int const entry = graph_->slotOfArea(area);
  if (entry < 0) {
    reportError("Scene objects: " + model + ": area " + std::to_string(area) + " has no scene entry");
    return false;
  }
  return placeObjectModel(slot, model, entry, true);
}

// Everything that can fail comes before the slot is reset, so a false return leaves the slot and
// the tree as they were. The id table is the caller's business: claim the id before the call and
// give it back on failure.
bool SceneObjects::placeObjectModel(int slot, std::string const& model, int entry, bool inArea) {
  if (!validSlot(slot)) {
    reportError("Scene objects: object " + std::to_string(slot) + " out of range");
    return false;
  }
  if (entry < 0 || entry >= SceneGraph::kEntryCount) {
    reportError("Scene objects: " + model + ": no scene entry " + std::to_string(entry));
    return false;
  }
  auto loaded = models_->load(model);
  if (!loaded.ok()) {
    reportError("Scene objects: " + model + ": " + loaded.error());
    return false;
  }
  Slot& s = slots_array_[static_cast<size_t>(slot)];
  s = Slot{};
  s.entry = entry;
  SceneNodeTree& tree = graph_->entry(entry).tree;
  // addModel can grow the tree's node vector, so node references have to be taken after it, not
  // before. Indices stay good.
  s.group = tree.addModel(loaded.value());
  s.node = tree.groupRoot(s.group);
  if (s.node >= 0) {
    tree.node(s.node).render = true;
    tree.node(s.node).flags |= kObjectNodeFlag;
  }
  // The search is limited to this object's group, so another model's node of the same name is not
  // picked up. The node is kept detached until attachFireNode hangs it on a hand.
  s.fireNode = tree.find("tir", s.group);
  if (s.fireNode >= 0) tree.detach(s.fireNode);
  // findNearestObject accepts only kTakeable, so an object added straight to an entry is not
  // offered until it has been carried and let go.
  s.carried = inArea ? kTakeable : kAddedToEntry;
  s.state = kStored;
  return true;
}

// Returns the slot, or -1 when none is free or the model can't be placed; in the latter case the
// claimed id is given back. The object starts stored, so linkToScene is needed to show it.
int SceneObjects::addObjectToEntry(int16_t objectId, std::string const& model, int entry) {
  int const index = freeObjectId();
  if (index < 0) return -1;
  slots_->objectIds()[static_cast<size_t>(index)] = objectId;
  if (!placeObjectModel(index, model, entry, false)) {
    slots_->objectIds()[static_cast<size_t>(index)] = -1;
    return -1;
  }
  return index;
}

// Works like addObjectToEntry, but finds the entry from the area and leaves the object takeable.
int SceneObjects::addObjectToArea(int16_t objectId, std::string const& model, int area) {
  int const index = freeObjectId();
  if (index < 0) return -1;
  slots_->objectIds()[static_cast<size_t>(index)] = objectId;
  if (!placeObjectInArea(index, model, area)) {
    slots_->objectIds()[static_cast<size_t>(index)] = -1;
    return -1;
  }
  return index;
}

// The nodes are not deleted: the root goes back to its own group, out of the scene or the hand.
// The id stays, so a caller that wants the slot reused must set it to -1 itself.
void SceneObjects::removeObject(int slot) {
  if (!validSlot(slot)) return;
  Slot& s = slots_array_[static_cast<size_t>(slot)];
  if (SceneNodeTree* tree = treeOf(s); tree != nullptr && tree->valid(s.node)) {
    tree->detach(s.node);
    tree->link(s.node, s.group, -1);
  }
  s.state = kFree;
  s.reserved = 0;
}

void SceneObjects::linkToScene(int slot) {
  if (!validSlot(slot)) return;
  Slot& s = slots_array_[static_cast<size_t>(slot)];
  SceneNodeTree* tree = treeOf(s);
  if (tree == nullptr || !tree->valid(s.node)) return;
  tree->detach(s.node);
  tree->link(s.node, 0, -1);
  s.state = kInScene;
}

// Returns the root to its own group but keeps the id and the pose, so linkToScene can show the
// object again.
void SceneObjects::unlinkFromScene(int slot) {
  if (!validSlot(slot)) return;
  Slot& s = slots_array_[static_cast<size_t>(slot)];
  SceneNodeTree* tree = treeOf(s);
  if (tree == nullptr || !tree->valid(s.node)) return;
  tree->detach(s.node);
  tree->link(s.node, s.group, -1);
  s.state = kStored;
}

void SceneObjects::setObjectPose(int slot, std::array<float, 3> const& position,
                                 std::array<float, 3> const& anglesDeg) {
  if (!validSlot(slot)) return;
  Slot& s = slots_array_[static_cast<size_t>(slot)];
  // The pose is kept in the slot as well as on the node, because detachTail restores it from there
  // after a carry. It is stored even when the slot has no node.
  s.position = position;
  s.angles = anglesDeg;
  SceneNodeTree* tree = treeOf(s);
  if (tree == nullptr || !tree->valid(s.node)) return;
  tree->setPosition(s.node, position);
  tree->node(s.node).extraRotation = rotationOf(anglesDeg);
  tree->node(s.node).extraRotationSet = true;
}

// A zero vector also stands for a bad slot or a missing node, so the result alone can't tell these
// from an object at the origin.
std::array<float, 3> SceneObjects::objectPosition(int slot) const {
  if (!validSlot(slot)) return {};
  Slot const& s = slots_array_[static_cast<size_t>(slot)];
  SceneNodeTree const* tree = treeOf(s);
  if (tree == nullptr || !tree->valid(s.node)) return {};
  return tree->node(s.node).position;
}

float SceneObjects::objectHeightOffset(int slot) const {
  if (!validSlot(slot)) return 0.0f;
  Slot const& s = slots_array_[static_cast<size_t>(slot)];
  SceneNodeTree const* tree = treeOf(s);
  if (tree == nullptr || !tree->valid(s.node)) return 0.0f;
  // The height comes from the model's own node record, not from the scene node, so posing the
  // object does not change it.
  auto const found = tree->modelNodeOf(s.node);
  return found.node != nullptr ? found.node->position[1] : 0.0f;
}

// Searches scene slot 0 before 1, and in each the area before its linked scene; the first match
// wins. A slot without an area is passed over together with its scene. The pointer leads into the
// loaded record and must not outlive it.
formats::SceneObjectDefinition const* SceneObjects::findDefinition(int16_t objectId) const {
  for (int s = 0; s < 2; ++s) {
    if (slots_->areaOf(s) == -1) continue;
    if (formats::Area const* area = slots_->area(s)) {
      for (auto const& row : area->scene.objectDefinitions) {
        if (row.objectId() == objectId) return &row;
      }
    }
    if (formats::Scene const* scene = slots_->linkedScene(s)) {
      for (auto const& row : scene->objectDefinitions) {
        if (row.objectId() == objectId) return &row;
      }
    }
  }
  return nullptr;
}

// ---- carrying -------------------------------------------------------------

void SceneObjects::attachToCharacter(ObjectCarrier& carrier, int slot) {
  if (!validSlot(slot)) return;
  Slot& s = slots_array_[static_cast<size_t>(slot)];
  // The carry is recorded before the node checks, so carrier and slot agree even when the node
  // can't be linked. The state field is left as it was; kCarried is what hides the object from
  // findNearestObject.
  carrier.carriedObject = slot;
  s.carried = kCarried;
  SceneNodeTree* tree = treeOf(s);
  if (tree == nullptr || !tree->valid(s.node)) return;
  tree->detach(s.node);
  // Node indices mean something only within one tree, so an object in one entry can't hang from a
  // character in another. In that case the node stays detached.
  if (carrier.sceneEntry == s.entry && tree->valid(carrier.rootNode)) {
    tree->link(s.node, tree->node(carrier.rootNode).group, carrier.handNode);
    // Switches off the extra rotation set by the placed angles while the object is in the hand;
    // setObjectPose switches it on again.
    tree->node(s.node).extraRotationSet = false;
  } else {
    reportError("Scene objects: object " + std::to_string(slot) + ": the character is not in the object's node pool");
  }
}

// Ends a carry. A true result means the carrier held a valid slot, even if its node is gone. Put
// away, the root returns to its own group; otherwise it becomes a root of the scene.
bool SceneObjects::detachTail(ObjectCarrier& carrier, bool putAway) {
  int const slot = carrier.carriedObject;
  if (!validSlot(slot)) return false;
  carrier.carriedObject = -1;
  Slot& s = slots_array_[static_cast<size_t>(slot)];
  SceneNodeTree* tree = treeOf(s);
  if (tree == nullptr || !tree->valid(s.node)) return true;
  tree->detach(s.node);
  if (putAway) {
    tree->link(s.node, s.group, -1);
    s.carried = kTakeable;
    s.reserved = 0;
    s.state = kFree;
  } else {
    tree->link(s.node, 0, -1);
    tree->resetTransform(s.node, 4);
    // The slot's pose was not touched by the carry, so the object returns to where it was last
    // posed. To drop it elsewhere, call setObjectPose afterwards.
    setObjectPose(slot, s.position, s.angles);
    s.carried = kTakeable;
  }
  return true;
}

bool SceneObjects::detachFromCharacter(ObjectCarrier& carrier, bool putAway) { return detachTail(carrier, putAway); }

bool SceneObjects::releaseCarriedObject(int area, ObjectCarrier& carrier) {
  int const slot = carrier.carriedObject;
  if (!validSlot(slot)) return false;
  // An object with no placement row is dropped into the scene. One with a row is put away when its
  // state can't be read or lacks the present bit: state 2 puts it away, state 3 drops it.
  bool putAway = false;
  if (formats::ObjectPlacement const* row = slots_->findPlacementBySlot(area, slot)) {
    auto placement = state_->placementState(static_cast<unsigned>(static_cast<uint16_t>(row->placementIndex)));
    putAway = !placement.ok() || (placement.value() & kPresentBit) == 0;
  }
  return detachTail(carrier, putAway);
}

std::string SceneObjects::carriedObjectName(ObjectCarrier const& carrier) const {
  if (!validSlot(carrier.carriedObject)) return {};
  Slot const& s = slots_array_[static_cast<size_t>(carrier.carriedObject)];
  SceneNodeTree const* tree = treeOf(s);
  if (tree == nullptr || !tree->valid(s.node)) return {};
  return tree->node(s.node).name;
}

// Hangs the object's fire node on the hand to read the muzzle's world position. The node stays
// linked until detachFireNode is called. On a false return muzzle is unchanged.
bool SceneObjects::attachFireNode(ObjectCarrier& carrier, std::array<float, 3>& muzzle) {
  if (!validSlot(carrier.carriedObject)) return false;
  Slot const& s = slots_array_[static_cast<size_t>(carrier.carriedObject)];
  SceneNodeTree* tree = treeOf(s);
  if (tree == nullptr || !tree->valid(s.fireNode) || s.entry != carrier.sceneEntry || !tree->valid(carrier.rootNode)) {
    return false;
  }
  if (!tree->link(s.fireNode, tree->node(carrier.rootNode).group, carrier.handNode)) {
    reportError("cant move object dans add Fire");
    return false;
  }
  // The pass starts at the character's root, because the hand's world transform depends on the
  // nodes above it. The muzzle is read only after this, or it would hold an older position.
  tree->applyTransforms(carrier.rootNode);
  muzzle = tree->node(s.fireNode).transformedPosition;
  return true;
}

void SceneObjects::detachFireNode(ObjectCarrier& carrier) {
  if (!validSlot(carrier.carriedObject)) return;
  Slot const& s = slots_array_[static_cast<size_t>(carrier.carriedObject)];
  SceneNodeTree* tree = treeOf(s);
  if (tree == nullptr || !tree->valid(s.fireNode)) return;
  tree->detach(s.fireNode);
}

// Candidates are the takeable objects in the scene; distances are horizontal.
// A call answers the nearest candidate farther than `squared` (the last
// answer) within kStepRange, or else the nearest of all, so that repeated
// calls step outwards through the objects around the character.
void SceneObjects::findNearestObject(ObjectCarrier const& carrier, int& slot, float& distance, double& squared,
                                     int excluded) const {
  // The origin is used when the carrier has no valid root node.
  std::array<float, 3> from{};
  if (carrier.sceneEntry >= 0 && carrier.sceneEntry < SceneGraph::kEntryCount) {
    SceneNodeTree const& tree = graph_->entry(carrier.sceneEntry).tree;
    if (tree.valid(carrier.rootNode)) from = tree.node(carrier.rootNode).position;
  }
  auto squaredTo = [&](Slot const& s) {
    std::array<float, 3> to{};
    SceneNodeTree const* tree = treeOf(s);
    if (tree != nullptr && tree->valid(s.node)) to = tree->node(s.node).position;
    // Height is left out: from (1, 5, 1) to (4, 9, 5) gives 3 * 3 + 4 * 4 = 25.
    double const dx = static_cast<double>(to[0]) - from[0];
    double const dz = static_cast<double>(to[2]) - from[2];
    return dx * dx + dz * dz;
  };
  int first = -1;
  for (int i = 0; i < kSlotCount && first < 0; ++i) {
    Slot const& s = slots_array_[static_cast<size_t>(i)];
    if (s.state == kInScene && s.carried == kTakeable) first = i;
  }
  if (first < 0) {
    // With no candidate, squared keeps the caller's value.
    slot = -1;
    distance = 0.0f;
    return;
  }
  double e = squaredTo(slots_array_[static_cast<size_t>(first)]);
  double g = e;
  int next = -1;
  slot = first;
  for (int i = first; i < kSlotCount; ++i) {
    Slot const& s = slots_array_[static_cast<size_t>(i)];
    if (s.state != kInScene || s.carried != kTakeable) continue;
    double const m = squaredTo(s);
    if (m <= g && m > squared && i != excluded) {
      next = i;
      g = m;
    } else if (m < e) {
      slot = i;
      e = m;
    }
  }
  distance = static_cast<float>(std::sqrt(g));
  if (next != -1 && static_cast<float>(std::sqrt(g)) <= kStepRange) {
    slot = next;
    squared = g;
  } else {
    distance = static_cast<float>(std::sqrt(e));
    squared = e;
  }
}

// Takes an object out of the scene into list 0. The list is dealt with first, so a full list or a
// failed push returns false with the object still in place.
bool SceneObjects::releaseSlot(int slot, ObjectLists& lists) {
  int16_t const objectId = slots_->objectIdOfSlot(slot);
  // An empty or out-of-range slot holds nothing to take.
  if (objectId == -1) return false;
  formats::SceneObjectDefinition const* definition = findDefinition(objectId);
  ObjectLists::Header header;
  if (definition != nullptr) header.values = definition->values;
  // An object without a definition skips admit and goes straight to the push. When admit returns
  // false nothing is pushed here, yet the object still leaves the scene and the call succeeds.
  if (definition == nullptr || lists.admit(0, header)) {
    if (lists.count(0) >= lists.capacity(0) || !lists.pushFront(0, objectId)) return false;
  }
  removeObject(slot);
  slots_->objectIds()[static_cast<size_t>(slot)] = -1;
  int const area = slots_->areaOf(slots_->currentSlot());
  if (formats::ObjectPlacement const* row = slots_->findPlacement(area, objectId)) {
    unsigned const index = static_cast<uint16_t>(row->placementIndex);
    auto placement = state_->placementState(index);
    if (placement.ok() && (placement.value() & kPresentBit) != 0) {
      row->slot = -1;
      // Only the present bit is cleared, so state 3 becomes 2. placeObjects and removeObjects both
      // skip the row from then on.
      state_->setPlacementState(index, placement.value() & ~kPresentBit);
    }
  }
  return true;
}

}  // namespace zalvern::game

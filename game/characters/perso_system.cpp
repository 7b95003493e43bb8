/*
 * Owns the character slots: fills them from the placement lists of areas and scenes, loads their
 * models, hands control from one character to another and empties them again.
 * `placeRecordCharacters` claims a slot, `loadModel` fills it, and `placeInScene` follows if the
 * scenario marks the character as placed. A slot number is shared with the id table of the scene
 * slots, and slot + 1 names the owner in the collision entries. Nodes belong to the tree of a
 * scene entry, so a character's node indices hold only for its `sceneEntry`; `releaseSceneSlot`
 * moves or clears them when that entry goes.
 */
#include "game/characters/perso_system.h"

#include <algorithm>
#include <limits>

#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"

namespace zalvern::game {

// Checks the range only: an empty entry still yields its tree, so callers test the node or ask
// `sceneSlotLoaded`.
SceneNodeTree* PersoSystem::treeOf(int sceneSlot) const {
  if (sceneGraph_ == nullptr || sceneSlot < 0 || sceneSlot >= SceneGraph::kEntryCount) return nullptr;
  return &sceneGraph_->entry(sceneSlot).tree;
}

bool PersoSystem::sceneSlotLoaded(int sceneSlot) const {
  return sceneGraph_ != nullptr && sceneSlot >= 0 && sceneSlot < SceneGraph::kEntryCount &&
         sceneGraph_->entry(sceneSlot).state != SceneGraph::kEmpty;
}

// Gives a character only if its root is valid in its tree, so callers can use that node without
// another check. `tree` is left unwritten on failure.
Perso* PersoSystem::boundPerso(int slot, SceneNodeTree** tree) {
  Perso* p = perso(slot);
  if (p == nullptr || p->rootNode < 0) return nullptr;
  SceneNodeTree* t = treeOf(p->sceneEntry);
  if (t == nullptr || !t->valid(p->rootNode)) return nullptr;
  if (tree != nullptr) *tree = t;
  return p;
}

// The nodes stay in the tree; only the root moves from where it was linked to the model's own
// group, away from group 0 that holds the placed characters.
void PersoSystem::unlinkToOwnGroup(Perso& p) {
  SceneNodeTree* tree = treeOf(p.sceneEntry);
  if (tree == nullptr || !tree->valid(p.rootNode)) return;
  tree->detach(p.rootNode);
  tree->link(p.rootNode, p.modelGroup, -1);
}

// --- Scene-slot events -------------------------------------------------------

void PersoSystem::placeCharacters(int area, int scene, bool withArea) {
  if (sceneSlots_ == nullptr) return;
  // The area's characters come first and so get the lower free slots.
  if (withArea) {
    if (formats::Area const* record = sceneSlots_->areaById(area)) {
      placeRecordCharacters(area, record->scene.characterPlacements);
    }
  }
  if (scene != -1) {
    if (formats::Scene const* record = sceneSlots_->sceneById(scene)) {
      placeRecordCharacters(area, record->characterPlacements);
    }
  }
}

void PersoSystem::placeSlotCharacters(int sceneSlot, int area) {
  if (sceneSlots_ == nullptr) return;
  placeCharacters(area, sceneSlots_->slot(sceneSlot).sceneId, true);
}

void PersoSystem::removeCharacters(int area, int scene, bool withArea) {
  if (sceneSlots_ == nullptr) return;
  if (withArea && area != -1) {
    if (formats::Area const* record = sceneSlots_->areaById(area)) {
      removeRecordCharacters(record->scene.characterPlacements);
    }
  }
  if (scene != -1) {
    if (formats::Scene const* record = sceneSlots_->sceneById(scene)) removeRecordCharacters(record->characterPlacements);
  }
}

void PersoSystem::placeRecordCharacters(int area, std::vector<formats::CharacterPlacement> const& list) {
  if (sceneSlots_ == nullptr) return;
  // With -1 `loadModel` chooses the current scene slot and leaves the character unpinned.
  int const target = area != -1 && sceneGraph_ != nullptr ? sceneGraph_->slotOfArea(area) : -1;
  auto& occupancy = sceneSlots_->characterIds();
  for (formats::CharacterPlacement const& row : list) {
    // -1 marks a free slot, and the index is the slot number: in a table of 7, -1, 3 the next
    // character gets slot 1.
    auto const free = std::find(occupancy.begin(), occupancy.end(), int16_t{-1});
    if (free == occupancy.end()) {
      row.slot = -1;
      warn("Perso: " + std::to_string(row.characterId) + ": no free slot");
      continue;
    }
    int const slot = static_cast<int>(free - occupancy.begin());
    // The slot is noted in the placement row because `removeRecordCharacters` finds the character
    // by it. The id is entered before `loadModel`, which reads it back from the table.
    row.slot = static_cast<int16_t>(slot);
    *free = row.characterId;
    formats::CharacterRecord const* record = findCharacterRecord(row.characterId);
    if (record == nullptr) {
      warn("Perso: " + std::to_string(row.characterId) + ": record not found");
      continue;
    }
    if (!loadModel(slot, record->modelName + ".3DO", target)) continue;

    Perso& p = persos_[static_cast<size_t>(slot)];
    p.position = {static_cast<float>(row.position[0]), static_cast<float>(row.position[1]),
                  static_cast<float>(row.position[2])};
    p.lastValidPosition = p.position;
    p.previousFloorHeight = Perso::kNoFloor;
    p.angles[1] = static_cast<float>(row.heading);
    SceneNodeTree* tree = treeOf(p.sceneEntry);
    if (p.rootNode >= 0 && tree != nullptr) tree->setPosition(p.rootNode, p.position);
    if (slot != controlled_) collisionEntries_.moveBody(p.bodyEntry, p.position);
    else clearMotion(p);
    rebuildRotation(p);
    // Comes after the position is set, because `placeInScene` creates the body there. Without the
    // placed bit the character stays loaded but out of the scene.
    if (scenarioState_ != nullptr) {
      auto placed = scenarioState_->characterPlaced(row.placedBit);
      if (placed.ok() && placed.value() != 0) placeInScene(slot);
    }
  }
}

void PersoSystem::removeRecordCharacters(std::vector<formats::CharacterPlacement> const& list) {
  for (formats::CharacterPlacement const& row : list) {
    int const slot = row.slot;
    // The controlled character outlives the area or scene it came from and keeps its slot and id.
    if (slot < 0 || slot >= kSlotCount || slot == controlled_) continue;
    Perso& p = persos_[static_cast<size_t>(slot)];
    // The body and the node link must go before the slot is reset, since the reset forgets their
    // indices.
    if (p.bodyEntry != -1) collisionEntries_.removeBody(slot + 1);
    if (p.rootNode >= 0 && p.sceneEntry >= 0) unlinkToOwnGroup(p);
    p = Perso{};
    if (sceneSlots_ != nullptr) sceneSlots_->characterIds()[static_cast<size_t>(slot)] = -1;
  }
}

// Each failure returns before the slot is touched, so whoever occupied it stays intact.
bool PersoSystem::loadModel(int slot, std::string const& file, int sceneSlot) {
  if (slot < 0 || slot >= kSlotCount) {
    warn("Perso: slot " + std::to_string(slot) + " out of range");
    return false;
  }
  int const target = sceneSlot < 0 ? currentSceneSlot() : sceneSlot;
  if (target < 0) {
    warn("Perso: " + file + ": no scene entry to receive the model");
    return false;
  }
  if (modelSource_ == nullptr) {
    warn("Perso: " + file + ": no model source");
    return false;
  }
  auto model = modelSource_->load(file);
  if (!model.ok()) {
    warn("Perso: " + file + ": " + model.error());
    return false;
  }
  Perso& p = persos_[static_cast<size_t>(slot)];
  p = Perso{};
  p.model = model.value();
  attachModel(p, target, false);
  // Stores the argument, not `target`: a caller that passed -1 gets an unpinned character even
  // though the model went into a definite entry.
  p.pinnedSceneSlot = sceneSlot;
  p.gravity = kCharacterGravity;
  p.previousFloorHeight = Perso::kNoFloor;
  if (p.model->touchSpheres.empty()) {
    // No spheres to measure: the bounds collapse onto the root, height 0.
    p.boundsMinY = p.boundsMaxY = 0.0f;
  } else {
    // The extremes make the first sphere set both bounds. Spheres at y 10 with radius 5 and y 40
    // with radius 8 give 5 and 48.
    p.boundsMinY = std::numeric_limits<float>::max();
    p.boundsMaxY = std::numeric_limits<float>::lowest();
    for (auto const& sphere : p.model->touchSpheres) {
      float const y = sphere.centre()[1];
      p.boundsMinY = std::min(p.boundsMinY, y - sphere.radius());
      p.boundsMaxY = std::max(p.boundsMaxY, y + sphere.radius());
    }
  }
  p.animator = std::make_unique<CharacterAnimator>(p.model.get());
  p.id = sceneSlots_ != nullptr ? sceneSlots_->characterIds()[static_cast<size_t>(slot)] : int16_t{-1};
  p.state = Perso::kLoaded;
  return true;
}

void PersoSystem::freePerso(int slot) {
  Perso* p = perso(slot);
  if (p == nullptr) return;
  // Control is given up first, while the character still has the nodes, mover and zone probe that
  // `activate` has to release.
  if (slot == controlled_) activate(-1);
  if (p->bodyEntry != -1) collisionEntries_.removeBody(slot + 1);
  if (p->rootNode >= 0 && p->sceneEntry >= 0) unlinkToOwnGroup(*p);
  *p = Perso{};
}

void PersoSystem::resetForNewGame() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (persos_[static_cast<size_t>(slot)].state != Perso::kFree) freePerso(slot);
  }
  // Assigns through the base, so only the `PersoSystemPlay` part returns to its defaults; members
  // outside it keep their values.
  static_cast<PersoSystemPlay&>(*this) = {};
}

// Releases the controlled character in full, then takes slot `n`. An `n` out of range or a free
// slot ends after the first half with nobody controlled.
void PersoSystem::activate(int n) {
  if (Perso* c = controlled()) {
    int const slot = controlled_;
    if (SceneNodeTree* tree = treeOf(c->sceneEntry); tree != nullptr && tree->valid(c->rootNode)) {
      tree->forEachInSubtree(c->rootNode, [tree](int node) { tree->node(node).flags |= kUncontrolledNodeFlags; });
    }
    if (zones_ != nullptr && c->zoneProbe >= 0) zones_->removeProbe(c->zoneProbe);
    c->zoneProbe = -1;
    c->inZone = 0;
    c->controlSlot = -1;
    c->control.reset();
    c->controlHost.reset();
    collisionEntries_.removeMover(c->moverEntry);
    c->moverEntry = -1;
    c->groupId = -1;
    // Control goes elsewhere: nothing that held this character gives it back.
    c->takes.clear();
    c->controlMode = Perso::kModeNone;
    // Comes after the takes are cleared, so there is no scene object's take left to give back and
    // the release cannot restore control.
    releaseScriptObject(slot);
    controlled_ = -1;
  }
  if (n < 0 || n >= kSlotCount || persos_[static_cast<size_t>(n)].state == Perso::kFree) return;
  Perso& p = persos_[static_cast<size_t>(n)];
  if (zones_ != nullptr) {
    int probe = -1;
    p.zoneProbe = zones_->addProbe(n + 1, probe) ? static_cast<int16_t>(probe) : int16_t{-1};
  }
  // The controlled character collides as a mover, so its body is removed before the mover is added
  // under the same owner number.
  if (p.bodyEntry != -1) {
    collisionEntries_.removeBody(n + 1);
    p.bodyEntry = -1;
  }
  p.moverEntry = static_cast<int16_t>(collisionEntries_.addMover(n + 1));
  p.groupId = static_cast<int16_t>(firstFreeGroupId());
  // The character walks under the player's control from now: what held it
  // before holds it no longer.
  p.takes.clear();
  p.controlMode = Perso::kModeControlFile;
  controlled_ = n;
  releaseScriptObject(n);
  if (SceneNodeTree* tree = treeOf(p.sceneEntry); tree != nullptr && tree->valid(p.rootNode)) {
    tree->forEachInSubtree(p.rootNode, [tree](int node) { tree->node(node).flags &= ~kUncontrolledNodeFlags; });
  }
}


// Gives the smallest id not in use: with 0, 1 and 3 taken the result is 2. The search ends because
// the number of characters is finite.
int PersoSystem::firstFreeGroupId() const {
  for (int id = 0;; ++id) {
    bool const taken = std::any_of(persos_.begin(), persos_.end(),
                                   [id](Perso const& p) { return p.state != Perso::kFree && p.groupId == id; });
    if (!taken) return id;
  }
}

// --- Lookups -----------------------------------------------------------------

formats::CharacterRecord const* PersoSystem::findCharacterRecord(int id) {
  if (scenarioState_ != nullptr && (id == -1 || id == scenarioState_->activeCharacterId())) {
    // A copy for reading, overwritten by the next such call. Changes to it do not reach the
    // scenario state.
    activeRecord_ = formats::toCharacterRecord(scenarioState_->activeCharacterRecord());
    return &activeRecord_;
  }
  if (sceneSlots_ == nullptr) return nullptr;
  for (int s = 0; s < 2; ++s) {
    formats::Area const* area = sceneSlots_->area(s);
    if (area == nullptr) continue;
    // The area's own scene is searched before the linked one, and the first match wins.
    for (formats::Scene const* record : {&area->scene, sceneSlots_->linkedScene(s)}) {
      if (record == nullptr) continue;
      for (formats::CharacterRecord const& character : record->characters) {
        if (character.characterId == static_cast<uint16_t>(id)) return &character;
      }
    }
  }
  return nullptr;
}

std::span<uint8_t const> PersoSystem::characterRow(int id) { return editableCharacterRow(id); }

std::span<uint8_t> PersoSystem::editableCharacterRow(int id) {
  // The active character is answered from the scenario state itself, because writing to the copy
  // made by `findCharacterRecord` would be lost.
  if (scenarioState_ != nullptr && (id == -1 || id == scenarioState_->activeCharacterId())) {
    return scenarioState_->activeCharacterRecord();
  }
  formats::CharacterRecord const* record = findCharacterRecord(id);
  return record != nullptr ? std::span<uint8_t>(record->row) : std::span<uint8_t>();
}

int PersoSystem::currentSceneSlot() const {
  if (sceneGraph_ == nullptr) return -1;
  // The first shown area decides; if it has no slot, the lowest loaded entry is used.
  if (!sceneGraph_->shownAreas().empty()) {
    int const slot = sceneGraph_->slotOfArea(sceneGraph_->shownAreas().front());
    if (slot >= 0) return slot;
  }
  for (int s = 0; s < SceneGraph::kEntryCount; ++s) {
    if (sceneSlotLoaded(s)) return s;
  }
  return -1;
}

int PersoSystem::findByRootNode(int sceneSlot, int node) const {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    Perso const& p = persos_[static_cast<size_t>(slot)];
    // The scene slot is compared as well, since each entry has its own tree and the same node
    // number can occur in several.
    if (p.state != Perso::kFree && p.sceneEntry == sceneSlot && p.rootNode == node) return slot;
  }
  return -1;
}

void PersoSystem::releaseSceneSlot(int s) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    Perso& p = persos_[static_cast<size_t>(slot)];
    if (s == 0 || s == 1) p.slotBindings[static_cast<size_t>(s)] = Perso::NodeBinding{};
    if (p.state == Perso::kFree || !p.model) continue;
    // The model is in another entry, so only the pin to the leaving one is dropped.
    if (p.pinnedSceneSlot == s && p.sceneEntry != s) {
      p.pinnedSceneSlot = -1;
      continue;
    }
    if (p.sceneEntry != s || p.rootNode < 0) continue;
    int other = -1;
    // The pinned slot is preferred, then the lowest loaded one. The leaving slot is excluded by
    // number because it may still count as loaded.
    if (p.pinnedSceneSlot >= 0 && p.pinnedSceneSlot != s && sceneSlotLoaded(p.pinnedSceneSlot)) {
      other = p.pinnedSceneSlot;
    } else {
      for (int candidate = 0; candidate < SceneGraph::kEntryCount; ++candidate) {
        if (candidate != s && sceneSlotLoaded(candidate)) {
          other = candidate;
          break;
        }
      }
    }
    if (other >= 0) {
      // `keepTree` leaves the departing tree alone, and the new nodes are set up from the
      // character's own state.
      moveModelToSlot(slot, other, true, false);
      p.pinnedSceneSlot = p.state == Perso::kPlaced ? other : -1;
      continue;
    }
    // No scene can receive the model. It stays loaded without nodes, and `attachToCurrentSlot` can
    // bind it again once there is a scene.
    p.rootNode = -1;
    p.modelGroup = -1;
    p.bodyPartNodes.fill(-1);
    p.handNode = -1;
    p.fireNodes.fill(-1);
    p.aimNode = -1;
    p.pinnedSceneSlot = -1;
  }
}

}  // namespace zalvern::game

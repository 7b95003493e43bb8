// Characters handed to scene-script objects and taken back.

#include <string>

#include "game/characters/character_control.h"
#include "game/characters/control_takes.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"

namespace zalvern::game {

namespace {
constexpr uint32_t kHiddenFlag = 0x2;
constexpr uint32_t kSparedFlag = 0x200000;
}  // namespace

void PersoSystem::releaseScriptObject(int slot) {
  Perso* p = perso(slot);
  if (p == nullptr) return;
  // Needs both ids, so the object is stopped before they are cleared.
  if (p->scriptObject >= 0 && sceneGraph_ != nullptr) sceneGraph_->stopSceneObject(p->scriptObject, p->scriptObjectArea);
  p->scriptObjectArea = -1;
  p->scriptObject = -1;
  // The object that held the character is gone: what it took comes back,
  // for whatever takes the character next (a duel, a speech) to take.
  if (p->takes.top() == TakeKind::sceneObject) {
    GivenBack const given = giveBackControl(*p, TakeKind::sceneObject);
    // Control is restored only when the give-back reports the outermost take; otherwise the
    // character's mode is left as it is.
    if (given.where == GivenBack::kOutermost) restoreControl(*p, given.taken);
  }
}

int PersoSystem::scriptObjectState(Perso const& p) {
  // -1 stands both for no object and for one the scene graph no longer finds.
  if (p.scriptObject < 0 || sceneGraph_ == nullptr) return -1;
  formats::ScxObject const* object = sceneGraph_->findSceneObject(p.scriptObject, p.scriptObjectArea);
  return object != nullptr ? object->active : -1;
}

bool PersoSystem::swapSceneObject(int slot, int objectId, int areaId, vm::TagContextRef waiting) {
  Perso* p = perso(slot);
  SceneNodeTree* tree = p != nullptr ? treeOf(p->sceneEntry) : nullptr;
  if (p == nullptr || p->state == Perso::kFree || tree == nullptr || !tree->valid(p->rootNode)) {
    warn("SwapSceneObject: character in slot " + std::to_string(slot) + " is not loaded");
    return false;
  }
  // Runs before the checks below, so when this function fails later the character is left without
  // any object, not with its old one.
  releaseScriptObject(slot);
  int const target = sceneGraph_->slotOfArea(areaId);
  if (target != p->sceneEntry) {
    // The object works on the character's root node, so the model must be in the tree of the
    // object's area, and that scene must be loaded.
    if (target < 0 || sceneGraph_->entry(target).state == SceneGraph::kEmpty) {
      warn("SwapSceneObject: no scene for area " + std::to_string(areaId) + " (character " + std::to_string(slot) +
           "'s model is in entry " + std::to_string(p->sceneEntry) + "'s node pool)");
      return false;
    }
    moveModelToSlot(slot, target, false, false);
    // The move changed `sceneEntry`, so the old tree pointer no longer belongs to this model.
    tree = treeOf(p->sceneEntry);
  }
  formats::ScxObject* object = sceneGraph_->SwapSceneObject(objectId, areaId, p->rootNode, waiting);
  if (object == nullptr) return false;
  p->scriptObjectArea = areaId;
  p->scriptObject = object->objectId;
  bool const controlled = slot == controlled_;
  // An object that takes over from another keeps what the first took.
  if (p->controlMode != Perso::kModeScripted) takeControl(*p, TakeKind::sceneObject);
  if (controlled && p->control) p->control->setInputEnabled(false);
  if (p->controlMode != Perso::kModeScripted) {
    if (controlled && tree != nullptr) {
      // Shows the controlled character for the scene; nodes with the spared flag keep their hidden
      // bit.
      tree->forEachInSubtree(p->rootNode, [tree](int node) {
        if (!(tree->node(node).flags & kSparedFlag)) tree->node(node).flags &= ~kHiddenFlag;
      });
    }
    // Set last, because the tests above must still see whether the character was already scripted.
    p->controlMode = Perso::kModeScripted;
  }
  if (controlled) clearMotion(*p);
  rebuildRotation(*p);
  return true;
}

}  // namespace zalvern::game

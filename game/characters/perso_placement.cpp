// Placing characters in the scene, moving them between scene slots and
// teleporting them; handing their poses to the nodes and reading the nodes
// back.
#include <vector>

#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"

namespace zalvern::game {

namespace {

constexpr math::Mat3 kPlacementIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

bool validPart(int part) { return part >= 0 && part < Perso::kBodyParts; }

}  // namespace

// Zeroes pitch (`angles[0]`), velocity and the fall state but leaves the heading alone. `rotation`
// still holds the old pitch afterwards, which is why each caller goes on to `rebuildRotation`.
void PersoSystem::clearMotion(Perso& p) {
  p.fallDrop = 0.0f;
  p.angles[0] = 0.0f;
  p.velocity = {0.0f, 0.0f, 0.0f};
  p.fallState = 0;
  p.fallHeight = 0.0f;
}

// Only `p.rotation` is recomputed here. The root node receives that matrix as its extra rotation
// in `applyPose`, or in `moveModelToSlot` when no node state is copied.
void PersoSystem::rebuildRotation(Perso& p) {
  p.rotation = math::eulerDegreesToMatrix(p.angles[0], p.angles[1], p.angles[2]);
  SceneNodeTree* tree = treeOf(p.sceneEntry);
  if (tree != nullptr && tree->valid(p.rootNode)) tree->applyTransforms(p.rootNode);
}

// --- Placement and slots -----------------------------------------------------

bool PersoSystem::placeInScene(int slot) {
  SceneNodeTree* tree = nullptr;
  Perso* p = boundPerso(slot, &tree);
  if (p == nullptr) return false;
  // A character that owns a mover gets no body: `activate` exchanges the body for a mover, and the
  // two must not exist together. The collision entries know the owner as slot + 1.
  if (p->moverEntry == -1 && p->bodyEntry == -1) {
    p->bodyEntry = static_cast<int16_t>(collisionEntries_.addBodyAt(slot + 1, p->position));
  }
  tree->detach(p->rootNode);
  // A pinned slot wins over the current one. A mismatch is only reported: the root is linked in
  // the tree that already holds the model, and moving it to another tree is the work of
  // `moveModelToSlot`.
  int const target = p->pinnedSceneSlot >= 0 ? p->pinnedSceneSlot : currentSceneSlot();
  if (target != p->sceneEntry) warn("Perso: " + std::to_string(slot) + ": target scene is not its model's");
  tree->link(p->rootNode, 0, -1);
  p->pinnedSceneSlot = target;
  p->state = Perso::kPlaced;
  return true;
}

// Undoes `placeInScene` but keeps the model loaded and its nodes in the same tree, so the
// character can be placed again without loading.
void PersoSystem::removeFromScene(int slot) {
  SceneNodeTree* tree = nullptr;
  Perso* p = boundPerso(slot, &tree);
  if (p == nullptr) return;
  if (p->bodyEntry != -1) {
    collisionEntries_.removeBody(slot + 1);
    // Must return to -1, because `placeInScene` adds a body only when there is neither a mover nor
    // a body.
    p->bodyEntry = -1;
  }
  unlinkToOwnGroup(*p);
  p->state = Perso::kLoaded;
}

// Rebinds the model to the tree of `target`. With `keepTree` the old tree is neither read nor
// changed; otherwise the root goes back to its own group there, and `copyNodes` carries the state
// of the nodes across.
void PersoSystem::moveModelToSlot(int slot, int target, bool keepTree, bool copyNodes) {
  Perso* p = perso(slot);
  if (p == nullptr || treeOf(target) == nullptr) return;
  std::vector<SceneNodeTree::Node> copied;
  if (!keepTree) {
    SceneNodeTree* old = treeOf(p->sceneEntry);
    if (old != nullptr && old->valid(p->rootNode)) {
      if (copyNodes && p->model && !p->model->nodes.empty()) {
        // The nodes are copied by value before `unlinkToOwnGroup` and `attachModel`, because
        // afterwards `rootNode` and `modelGroup` refer to the new tree.
        int const base = old->groupBase(p->modelGroup);
        for (std::size_t i = 0; i < p->model->nodes.size(); ++i) {
          if (old->valid(base + static_cast<int>(i))) copied.push_back(old->node(base + static_cast<int>(i)));
        }
      }
      unlinkToOwnGroup(*p);
    }
  }
  attachModel(*p, target, copyNodes);
  SceneNodeTree& tree = *treeOf(target);
  if (!tree.valid(p->rootNode)) return;
  if (copied.empty()) {
    // With no node state to carry over, the root is set up from the character's own position and
    // rotation.
    tree.setPosition(p->rootNode, p->position);
    SceneNodeTree::Node& root = tree.node(p->rootNode);
    root.extraRotation = p->useRotationOverride ? p->rotationOverride : p->rotation;
    root.extraRotationSet = true;
  } else {
    // The transform state moves; the links of the new tree stay.
    int const base = tree.groupBase(p->modelGroup);
    // Nodes are paired by their index within the model. With all nodes valid, an old base of 40
    // and a new base of 12, the state of node 43 is `copied[3]` and goes to node 15.
    for (std::size_t i = 0; i < copied.size(); ++i) {
      if (!tree.valid(base + static_cast<int>(i))) break;
      SceneNodeTree::Node& to = tree.node(base + static_cast<int>(i));
      SceneNodeTree::Node const& from = copied[i];
      to.flags = from.flags;
      to.position = from.position;
      to.offset = from.offset;
      to.transformedPosition = from.transformedPosition;
      to.rotation = from.rotation;
      to.worldRotation = from.worldRotation;
      to.scale = from.scale;
      to.extraRotation = from.extraRotation;
      to.extraRotationSet = from.extraRotationSet;
      to.characterRoot = from.characterRoot;
    }
  }
  // A placed character has its root in group 0, so that link has to be made again in the new tree.
  if (p->state == Perso::kPlaced) {
    tree.detach(p->rootNode);
    tree.link(p->rootNode, 0, -1);
  }
  // Skipped after a copy, since the pose would overwrite the rotations just carried over.
  if (copied.empty()) applyPose(*p);
}

void PersoSystem::attachToCurrentSlot(int slot) {
  Perso* p = perso(slot);
  // Acts only on a model that has lost its nodes, as `releaseSceneSlot` leaves it when no other
  // scene is loaded. There is no old tree to leave, hence `keepTree`.
  if (p == nullptr || p->state == Perso::kFree || !p->model || p->rootNode >= 0) return;
  int const current = currentSceneSlot();
  if (current >= 0) moveModelToSlot(slot, current, true, false);
}

// --- Movement and teleports --------------------------------------------------

void PersoSystem::setPosition(int slot, math::Vec3 const& point, float heading) {
  Perso* p = perso(slot);
  if (p == nullptr) return;
  // Both positions change together, so the last valid one does not keep pointing to where the
  // character stood before the teleport. The floor height is dropped below for the same reason.
  p->lastValidPosition = p->position = point;
  p->angles[1] = heading;
  p->previousFloorHeight = Perso::kNoFloor;
  placeModel(slot, point);
  // The controlled character has a mover instead of a body, so its motion is cleared; for the
  // others the body follows the new point.
  if (slot == controlled_) clearMotion(*p);
  else collisionEntries_.moveBody(p->bodyEntry, point);
  rebuildRotation(*p);
}

void PersoSystem::standAt(int slot, math::Vec3 const& point, float heading) {
  Perso* p = perso(slot);
  if (p == nullptr) return;
  // `point` is where the largest y of the model's bounds should come to rest. For a point at y 100
  // and a `boundsMaxY` of 90 the position becomes 10, and 10 + 90 is 100 again.
  math::Vec3 const target{point[0], point[1] - p->boundsMaxY, point[2]};
  p->angles[1] = heading;
  p->previousFloorHeight = Perso::kNoFloor;
  // Read before `position` is overwritten, since the shift of the root below is measured from it.
  math::Vec3 const old = p->position;
  p->lastValidPosition = p->position = target;
  SceneNodeTree* tree = nullptr;
  if (boundPerso(slot, &tree) != nullptr) {
    // Unlike `setPosition`, this keeps the distance between root and character position. With the
    // old x at 10, the root at 12 and the target at 50, the root ends at 52.
    math::Vec3 const root = tree->node(p->rootNode).position;
    tree->setPosition(p->rootNode,
                      {root[0] - old[0] + target[0], root[1] - old[1] + target[1], root[2] - old[2] + target[2]});
  }
  if (slot == controlled_) clearMotion(*p);
  else collisionEntries_.moveBody(p->bodyEntry, target);
  rebuildRotation(*p);
}

void PersoSystem::resetMovement(int slot) {
  Perso* p = perso(slot);
  if (p == nullptr) return;
  // Here the node leads and the character follows: whatever moved the root, such as
  // `translateModel`, becomes the character's position.
  p->lastValidPosition = p->position = modelPosition(slot);
  p->previousFloorHeight = Perso::kNoFloor;
  clearMotion(*p);
  rebuildRotation(*p);
}

void PersoSystem::placeModel(int slot, math::Vec3 const& point) {
  SceneNodeTree* tree = nullptr;
  if (Perso* p = boundPerso(slot, &tree)) tree->setPosition(p->rootNode, point);
}

// Moves the root node only. `position` and the collision entries stay behind until something like
// `resetMovement` reads the node back.
void PersoSystem::translateModel(int slot, math::Vec3 const& delta) {
  SceneNodeTree* tree = nullptr;
  if (Perso* p = boundPerso(slot, &tree)) {
    math::Vec3& position = tree->node(p->rootNode).position;
    for (std::size_t axis = 0; axis < 3; ++axis) position[axis] += delta[axis];
  }
}

// --- Poses and rotations -----------------------------------------------------

void PersoSystem::applyPose(Perso& p) {
  SceneNodeTree* tree = treeOf(p.sceneEntry);
  if (tree == nullptr || !tree->valid(p.rootNode)) return;
  int const head = p.bodyPartNodes[kHeadPart];
  // The head turn is refreshed only while its flag is set; `applyHeadRotation` sets that flag and
  // `releaseBodyPartRotation` clears it.
  if (tree->valid(head) && tree->node(head).extraRotationSet) tree->node(head).extraRotation = p.headRotation;
  if (!p.animator) return;
  NodePose const* pose = &p.animator->pose;
  // The speech is sampled onto a copy, so the animator's own pose stays as the animation left it.
  // The copy is declared outside the block because `pose` points to it until the end.
  NodePose spoken(nullptr);
  if (speechPose_ && speaker_ >= 0 && perso(speaker_) == &p) {
    spoken = *pose;
    spoken.sampleFrom(*speechPose_, 1.0f);
    pose = &spoken;
  }
  int const base = tree->groupBase(p.modelGroup);
  for (std::size_t i = 0; i < pose->rotations.size(); ++i) {
    int const node = base + static_cast<int>(i);
    if (tree->valid(node)) tree->node(node).rotation = pose->rotations[i];
  }
  SceneNodeTree::Node& root = tree->node(p.rootNode);
  root.extraRotation = p.useRotationOverride ? p.rotationOverride : p.rotation;
  root.extraRotationSet = true;
}

void PersoSystem::applyPoses() {
  for (Perso& p : persos_) {
    if (p.state == Perso::kPlaced && p.rootNode >= 0) applyPose(p);
  }
}

void PersoSystem::applyHeadRotation(int slot) {
  SceneNodeTree* tree = nullptr;
  Perso* p = boundPerso(slot, &tree);
  if (p == nullptr) return;
  int const head = p->bodyPartNodes[kHeadPart];
  if (!tree->valid(head)) return;
  tree->node(head).extraRotation = p->headRotation;
  tree->node(head).extraRotationSet = true;
}

// Clears the flag alone. The stored rotation remains in the node but `applyPose` no longer updates
// it for the head.
void PersoSystem::releaseBodyPartRotation(int slot, int part) {
  SceneNodeTree* tree = nullptr;
  Perso* p = boundPerso(slot, &tree);
  if (p == nullptr || !validPart(part)) return;
  int const node = p->bodyPartNodes[static_cast<size_t>(part)];
  if (tree->valid(node)) tree->node(node).extraRotationSet = false;
}

void PersoSystem::setSpeechPose(int slot, std::shared_ptr<formats::AnimBank const> pose) {
  // When a speech ends, its pose is written into the old speaker's animator so that the character
  // does not snap back. This needs the old `speaker_` and `speechPose_`, so it comes before both
  // are replaced.
  if (!pose && speechPose_) {
    Perso* old = perso(speaker_);
    if (old != nullptr && old->animator) old->animator->pose.sampleFrom(*speechPose_, 1.0f);
  }
  speaker_ = pose ? slot : -1;
  speechPose_ = std::move(pose);
}

// --- Reading nodes -----------------------------------------------------------

math::Vec3 PersoSystem::modelPosition(int slot) const {
  Perso const* p = perso(slot);
  // The origin also stands for a free slot or a model without nodes, so callers cannot tell these
  // apart from a real position at the origin.
  if (p == nullptr) return {0.0f, 0.0f, 0.0f};
  SceneNodeTree const* tree = treeOf(p->sceneEntry);
  if (tree == nullptr || !tree->valid(p->rootNode)) return {0.0f, 0.0f, 0.0f};
  return tree->node(p->rootNode).position;
}

std::array<float, 9> PersoSystem::worldRotation(int slot) {
  SceneNodeTree* tree = nullptr;
  Perso* p = boundPerso(slot, &tree);
  if (p == nullptr) return kPlacementIdentity;
  // The world rotation in the node may be older than the pose, so both are brought up to date
  // before it is read.
  applyPose(*p);
  tree->applyTransforms(p->rootNode);
  return tree->node(p->rootNode).worldRotation;
}

float PersoSystem::modelRadius(int slot) {
  SceneNodeTree* tree = nullptr;
  Perso* p = boundPerso(slot, &tree);
  if (p == nullptr) return 0.0f;
  SceneNodeTree::ModelNode const source = tree->modelNodeOf(p->rootNode);
  return source.node != nullptr ? source.node->boundingRadius() : 0.0f;
}

math::Vec3 PersoSystem::bodyPartPosition(int slot, int part) const {
  Perso const* p = perso(slot);
  if (p == nullptr || !validPart(part)) return {0.0f, 0.0f, 0.0f};
  SceneNodeTree const* tree = treeOf(p->sceneEntry);
  int const node = p->bodyPartNodes[static_cast<size_t>(part)];
  if (tree == nullptr || p->rootNode < 0 || !tree->valid(node)) return {0.0f, 0.0f, 0.0f};
  return tree->node(node).position;
}

bool PersoSystem::fireNodeFrame(int slot, int k, bool reapplyPose, FireNodeFrame& out) {
  SceneNodeTree* tree = nullptr;
  Perso* p = boundPerso(slot, &tree);
  if (p == nullptr || k < 0 || k >= Perso::kFireNodes) return false;
  int const fire = p->fireNodes[static_cast<size_t>(k)];
  if (!tree->valid(fire)) return false;
  // Without `reapplyPose` the frame is that of the last transform pass. `out` is written only when
  // the result is true.
  if (reapplyPose) {
    applyPose(*p);
    tree->applyTransforms(p->rootNode);
  }
  SceneNodeTree::Node const& node = tree->node(fire);
  out.position = node.transformedPosition;
  out.rotation = node.worldRotation;
  out.parentName = tree->valid(node.parent) ? tree->node(node.parent).name : std::string();
  return true;
}

bool PersoSystem::headFrames(int a, int b, HeadFrames& out) {
  SceneNodeTree* treeA = nullptr;
  SceneNodeTree* treeB = nullptr;
  Perso* pa = boundPerso(a, &treeA);
  Perso* pb = boundPerso(b, &treeB);
  if (pa == nullptr || pb == nullptr) return false;
  int const headA = pa->bodyPartNodes[kHeadPart];
  int const headB = pb->bodyPartNodes[kHeadPart];
  if (!treeA->valid(headA) || !treeB->valid(headB)) return false;
  applyPose(*pa);
  // Comes after `applyPose`, which would otherwise write the pose's head rotation back into the
  // node.
  treeA->resetTransform(headA, 4);
  if (pa->animator) {
    // The head's index in the pose is its distance from the group base, for example 45 - 40 = 5. A
    // node below the base would wrap to a huge index and fail the size test.
    std::size_t const index = static_cast<std::size_t>(headA - treeA->groupBase(pa->modelGroup));
    if (index < pa->animator->pose.rotations.size()) pa->animator->pose.rotations[index] = kPlacementIdentity;
  }
  // The frame is the head's without its own turn, which would otherwise
  // count twice: the look-at angles are measured from the unturned head.
  SceneNodeTree::Node& head = treeA->node(headA);
  bool const turned = head.extraRotationSet;
  head.extraRotationSet = false;
  treeA->applyTransforms(pa->rootNode);
  head.extraRotationSet = turned;
  // For a character looking at itself a second pass is left out: the head's flag is set again by
  // now, and the turn would return to the frame.
  if (b != a) {
    applyPose(*pb);
    treeB->applyTransforms(pb->rootNode);
  }
  out.rotation = treeA->node(headA).worldRotation;
  out.position = treeA->node(headA).transformedPosition;
  out.targetPosition = treeB->node(headB).transformedPosition;
  return true;
}

// --- Node flags --------------------------------------------------------------

void PersoSystem::setSubtreeFlags(int slot, uint32_t bits, bool set, uint32_t sparedBy) {
  SceneNodeTree* tree = nullptr;
  Perso* p = boundPerso(slot, &tree);
  if (p == nullptr) return;
  tree->forEachInSubtree(p->rootNode, [&](int node) {
    uint32_t& flags = tree->node(node).flags;
    // Leaves out this one node; the others are tested by their own flags. A `sparedBy` of 0 spares
    // none.
    if (flags & sparedBy) return;
    if (set) flags |= bits;
    else flags &= ~bits;
  });
}

void PersoSystem::setModelHiddenUnlessPinned(int slot, bool hidden) {
  setSubtreeFlags(slot, SceneNodeTree::kFlagHidden, hidden, SceneNodeTree::kFlagSparedByHide);
}

void PersoSystem::setModelRenderSuppressed(int slot, bool suppressed) {
  setSubtreeFlags(slot, SceneNodeTree::kFlagRenderSuppressed, suppressed, 0);
}

// Uses the same hidden bit as `setModelHiddenUnlessPinned` but spares no node, so a call to either
// changes what the other has set.
void PersoSystem::setModelSkipsRender(int slot, bool skips) {
  setSubtreeFlags(slot, SceneNodeTree::kFlagHidden, skips, 0);
}

}  // namespace zalvern::game

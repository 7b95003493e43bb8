/*
 * Carries out what the scene-script commands ask of the loaded world. Calls that work on the tree
 * look up the scripted area again and reach its nodes through entryTree, so a change of area takes
 * effect at the next call. The node calls fall back to the base class when that tree is missing,
 * while the collision test and the effects give up early. The sound calls share one owner tag
 * built from area and node: playSoundAt attaches it when a sound starts at a node, and
 * findSceneSoundInstance rebuilds it to find that sound later.
 */
#include "game/loop/scene_graph_effects.h"

#include <algorithm>
#include <optional>

#include "audio/game_audio.h"
#include "game/characters/character_physics.h"
#include "game/characters/perso_system.h"
#include "game/scene/effect_system.h"
#include "game/scene/scene_graph.h"

namespace zalvern::game {

namespace {

using Vec3 = std::array<float, 3>;

// Sets or clears the flag on the node and every node below it.
void markSubtree(SceneNodeTree& tree, int node, uint32_t flag, bool set) {
  tree.forEachInSubtree(node, [&tree, flag, set](int index) {
    uint32_t& flags = tree.node(index).flags;
    flags = set ? flags | flag : flags & ~flag;
  });
}

}  // namespace

// Packs the area into the upper 16 bits and node + 1 into the lower 16. Area 3 with node 5 gives
// 0x00030006. The added 1 keeps node 0 of area 0 apart from owner 0, which sounds without a node
// carry.
int32_t SceneGraphEffects::ownerTag(int area, int node) {
  uint32_t const tag = (static_cast<uint32_t>(area) << 16) | (static_cast<uint32_t>(node + 1) & 0xFFFFu);
  return static_cast<int32_t>(tag);
}

int SceneGraphEffects::scriptArea() const { return sceneGraph != nullptr ? sceneGraph->scriptArea() : -1; }

// An entry whose tree has no nodes counts as missing, so callers need a single null test before
// they search. The pointer refers to the tree inside the scene graph's entry, not to a copy.
SceneNodeTree* SceneGraphEffects::entryTree(int area) const {
  if (sceneGraph == nullptr || area < 0) return nullptr;
  int const entry = sceneGraph->slotOfArea(area);
  if (entry < 0) return nullptr;
  SceneNodeTree& tree = sceneGraph->entry(entry).tree;
  return tree.nodeCount() > 0 ? &tree : nullptr;
}

SceneNodeTree& SceneGraphEffects::nodeTree() {
  SceneNodeTree* tree = entryTree(scriptArea());
  return tree != nullptr ? *tree : ScriptEffects::nodeTree();
}

SceneNodeTree* SceneGraphEffects::otherNodeTree() {
  return sceneGraph != nullptr ? entryTree(sceneGraph->otherArea()) : nullptr;
}

int SceneGraphEffects::findOrAddNode(std::string const& name) {
  // With a loaded tree the name is just looked up and no node is added; a negative result reaches
  // the caller, which has to test it.
  if (SceneNodeTree* tree = entryTree(scriptArea())) return tree->find(name, 0);
  return ScriptEffects::findOrAddNode(name);
}

bool SceneGraphEffects::moveBlocked(std::string const& nodeName, std::array<float, 3> const& delta) {
  if (sceneGraph == nullptr || persos == nullptr || physics == nullptr) return false;
  int const controlled = persos->controlledSlot();
  Perso* character = persos->perso(controlled);
  if (character == nullptr) return false;
  SceneNodeTree* tree = entryTree(scriptArea());
  if (tree == nullptr) return false;
  int const node = tree->find(nodeName, 0);
  if (node < 0) return false;

  // The collision query below works on the real character and moves it. Position and model
  // position are kept here so that the trial can be undone before its result is judged.
  Vec3 const saved = character->position;
  Vec3 const savedModel = persos->modelPosition(controlled);
  // Collision queries pass over nodes with this flag; the object must be
  // found, and keeps the flag on its whole subtree afterwards.
  constexpr uint32_t kSkipped = SceneNodeTree::kFlagSharedWithShownArea;
  bool const skipped = (tree->node(node).flags & kSkipped) != 0;
  if (skipped) markSubtree(*tree, node, kSkipped, false);

  // The part number is 1 plus the tree's place in the list of collision trees, or 0 when the tree
  // is not in that list.
  int part = 0;
  if (physics->collisionTrees != nullptr) {
    auto const& trees = physics->collisionTrees->trees;
    auto const found = std::find(trees.begin(), trees.end(), tree);
    if (found != trees.end()) part = 1 + static_cast<int>(found - trees.begin());
  }
  ObjectRef const object{tree, node, part};
  // The object stands still and the character moves against its move: only
  // that object is tested.
  Vec3 const motion{-delta[0], -delta[1], -delta[2]};
  Vec3 result{};
  bool const hit = physics->resolveCharacterCollision(*character, motion, result, 6, 1, &object);

  // The flag goes back before the first return that follows the query, so later collision queries
  // pass over the object again whatever the outcome.
  if (skipped) markSubtree(*tree, node, kSkipped, true);
  Vec3 const resolved = character->position;
  character->position = saved;
  persos->placeModel(controlled, savedModel);

  ObjectRef const& last = physics->collision.lastHit;
  // A hit counts when the last one recorded is this very node in this very tree; otherwise the
  // object may move freely.
  if (!hit || last.tree != tree || last.node != node) return false;
  ResolvedObject const behind = physics->collision.resolveObject(object);
  uint32_t const flags = behind.modelNode != nullptr ? behind.modelNode->secondWord : 0;
  // The damage bit is tested first, so a surface with both bits hurts the character and does not
  // push it. The object's move goes on in either case.
  if ((flags & kSurfaceDamages) != 0) {
    if (damageCharacter) damageCharacter(controlled, -1, delta.data());
    return false;
  }
  if ((flags & kSurfacePushes) == 0) {
    ++blockedMoves;
    return true;
  }
  // The character takes the part of the move that the collision held back.
  Vec3 push{};
  // Worked on one axis: the object moves by 10, so the character is tried with -10. If it gets
  // from 100 to 96, it covered 4 of the 10, the push is 10 - (100 - 96) = 6 and it ends at 106. A
  // character that was not held back at all would get a push of 0.
  for (std::size_t axis = 0; axis < 3; ++axis) push[axis] = delta[axis] - (saved[axis] - resolved[axis]);
  for (std::size_t axis = 0; axis < 3; ++axis) character->position[axis] = saved[axis] + push[axis];
  character->lastValidPosition = character->position;
  persos->translateModel(controlled, push);
  return false;
}

std::function<int(int, std::array<float, 3>&)> SceneGraphEffects::nodePosition(SceneNodeTree& tree,
                                                                               int animatedNode) {
  // The returned function keeps a reference to the tree, so it must not be used after the tree is
  // gone. It searches again at each call and therefore follows changes to the nodes.
  return [&tree, animatedNode](int id, Vec3& position) {
    int match = -1;
    tree.forEachInSubtree(animatedNode, [&tree, id, &match](int index) {
      SceneNodeTree::ModelNode const behind = tree.modelNodeOf(index);
      if (behind.node != nullptr && behind.node->thirdWord == static_cast<uint32_t>(id)) match = index;
    });
    if (match < 0) return 0;
    if (!tree.valid(tree.node(match).parent)) {
      position = tree.node(match).position;
      return 1;
    }
    tree.applyTransforms(animatedNode);
    position = tree.node(match).transformedPosition;
    return 2;
  };
}

Perso* SceneGraphEffects::findCharacter(int node) {
  if (sceneGraph == nullptr || persos == nullptr) return nullptr;
  int const sceneSlot = sceneGraph->slotOfArea(scriptArea());
  if (sceneSlot < 0) return nullptr;
  return persos->perso(persos->findByRootNode(sceneSlot, node));
}

void SceneGraphEffects::syncCharacterCollision(Perso& character) {
  // The controlled character is left out; for the others the body in the collision entries is
  // moved to the character's new position.
  if (persos == nullptr || persos->slotOf(character) == persos->controlledSlot()) return;
  persos->collisionEntries().moveBody(character.bodyEntry, character.position);
}

void SceneGraphEffects::applyCharacterPose(Perso& character) {
  if (persos != nullptr) persos->applyPose(character);
}

bool SceneGraphEffects::updateSfx(unsigned long long bank, int node, std::array<float, 3> const& delta,
                                  float frameCount, float dt) {
  // The answer true lets runPlayBank carry on with the animation when there is nothing to play
  // effects on; false would end that command.
  if (effects == nullptr || sceneGraph == nullptr) return true;
  SceneNodeTree* tree = entryTree(scriptArea());
  if (tree == nullptr) return true;
  EffectSystem::CinematicRequest request;
  request.frameCount = frameCount;
  request.dt = dt;
  request.delta = delta;
  request.lookup = nodePosition(*tree, node);
  return effects->updateCinematicSfx(static_cast<unsigned>(scriptArea()), bank, request);
}

bool SceneGraphEffects::hasSceneSound(unsigned sound, std::size_t /*soundCount*/) {
  if (audio == nullptr || sceneGraph == nullptr) return false;
  return audio->sceneSound(static_cast<uint32_t>(scriptArea()), sound) != audio::GameAudio::kNoSound;
}

int SceneGraphEffects::playSceneSound(unsigned sound, bool flag, std::string const& nodeName) {
  return playSoundAt(sound, flag, nodeName, kSoundMinDistance, kSoundMaxDistance);
}

int SceneGraphEffects::playSceneSoundNear(unsigned sound, bool flag, std::string const& nodeName) {
  return playSoundAt(sound, flag, nodeName, kNearSoundMinDistance, kNearSoundMaxDistance);
}

int SceneGraphEffects::playSoundAt(unsigned sound, bool flag, std::string const& nodeName, float minDistance,
                                   float maxDistance) {
  if (audio == nullptr || sceneGraph == nullptr) return -1;
  int const area = scriptArea();
  uint16_t const handle = audio->sceneSound(static_cast<uint32_t>(area), sound);
  // Without a node name the sound has no position and no distances, and its owner is 0.
  // findSceneSoundInstance uses the same 0 for an empty name, so the two must stay in step.
  if (nodeName.empty()) return audio->playSound(handle, flag, std::nullopt, 0.0f, 0.0f, 0);
  int const node = findOrAddNode(nodeName);
  if (node < 0) return -1;
  // The position is read once, at the start of the sound; this function does not make the sound
  // follow the node afterwards.
  Vec3 const position = nodeTree().node(node).position;
  return audio->playSound(handle, flag, position, minDistance, maxDistance, ownerTag(area, node));
}

int SceneGraphEffects::findSceneSoundInstance(unsigned sound, std::string const& nodeName) {
  if (audio == nullptr || sceneGraph == nullptr) return -1;
  int const area = scriptArea();
  int32_t owner = 0;
  if (!nodeName.empty()) owner = ownerTag(area, findOrAddNode(nodeName));
  return audio->device().findInstance(audio->sceneSound(static_cast<uint32_t>(area), sound), owner);
}

bool SceneGraphEffects::stopSceneSoundInstance(int instance) {
  return audio != nullptr && audio->device().stopInstance(instance);
}

}  // namespace zalvern::game

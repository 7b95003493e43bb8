// Binding a character's model into a scene slot's node tree: the root, the
// body-part nodes, the hand a carried object hangs under, and the fire nodes
// with their directions and the aim node.
#include <cmath>

#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"

namespace zalvern::game {

namespace {

// The direction a fire node shoots along when its aim node stands on it.
constexpr math::Vec3 kDefaultFireDirection{0.0f, 0.0f, -1.0f};

}  // namespace

void PersoSystem::attachModel(Perso& p, int s, bool useBinding) {
  p.sceneEntry = s;
  if (useBinding && (s == 0 || s == 1) && p.slotBindings[static_cast<size_t>(s)].modelGroup >= 0) {
    Perso::NodeBinding const& binding = p.slotBindings[static_cast<size_t>(s)];
    p.modelGroup = binding.modelGroup;
    p.rootNode = binding.rootNode;
    p.bodyPartNodes = binding.bodyPartNodes;
    p.handNode = p.bodyPartNodes[kLeftHandPart];
    p.fireNodes = binding.fireNodes;
    p.aimNode = binding.aimNode;
    return;
  }
  SceneNodeTree* tree = treeOf(s);
  if (tree == nullptr) return;
  p.modelGroup = tree->addModel(p.model);

  // The root is the top-level node with the most faces; the first wins ties.
  uint64_t best = 0;
  bool chosen = false;
  int node = tree->groupRoot(p.modelGroup);
  for (int steps = 0; steps < tree->nodeCount() && tree->valid(node); ++steps) {
    SceneNodeTree::ModelNode const source = tree->modelNodeOf(node);
    uint64_t const faces = source.node != nullptr ? uint64_t{source.node->triangleCount} + source.node->quadCount : 0;
    if (!chosen || faces > best) {
      p.rootNode = node;
      best = faces;
      chosen = true;
    }
    node = tree->node(node).nextSibling;
  }
  if (p.rootNode >= 0 && tree->valid(p.rootNode)) tree->node(p.rootNode).characterRoot = 1;

  // Each part is the first node that holds its name: a head "Tete" may carry
  // nodes such as "D3Tete" below it, which must not take the head's turn.
  for (std::size_t i = 0; i < kBodyPartNames.size(); ++i) {
    p.bodyPartNodes[i] = tree->findSubstring(p.rootNode, kBodyPartNames[i], SceneNodeTree::Match::first);
  }
  p.handNode = p.bodyPartNodes[kLeftHandPart];
  installFireNodes(p, *tree);
  if (s == 0 || s == 1) p.slotBindings[static_cast<size_t>(s)] = {p.modelGroup, p.rootNode, p.bodyPartNodes, p.fireNodes, p.aimNode};
}

void PersoSystem::installFireNodes(Perso& p, SceneNodeTree& tree) {
  p.fireNodes.fill(-1);
  p.aimNode = -1;
  if (p.rootNode < 0) return;
  std::size_t found = 0;
  tree.forEachInSubtree(p.rootNode, [&](int node) {
    std::string const& name = tree.node(node).name;
    if (found < p.fireNodes.size() && name.size() >= 4 && name.compare(0, 4, "Tire") == 0) {
      p.fireNodes[found++] = node;
    }
  });
  auto hide = [&tree](int node) {
    tree.forEachInSubtree(node, [&tree](int n) { tree.node(n).flags |= SceneNodeTree::kFlagHidden; });
  };
  for (std::size_t k = 0; k < found; ++k) {
    int const fire = p.fireNodes[k];
    hide(fire);
    std::string aimName = tree.node(fire).name;
    aimName[0] = 'V';
    aimName[2] = 's';
    int const aim = tree.findSubstring(p.rootNode, aimName);
    if (aim < 0) {
      warn("LoadPersoModel: fire node \"" + tree.node(fire).name + "\" has no \"" + aimName + "\" node");
      continue;
    }
    hide(aim);
    if (p.aimNode < 0) p.aimNode = aim;
    math::Vec3 const& from = tree.node(fire).position;
    math::Vec3 const& to = tree.node(aim).position;
    math::Vec3 const d{from[0] - to[0], from[1] - to[1], from[2] - to[2]};
    float const length = static_cast<float>(
        std::sqrt(static_cast<double>(d[0]) * d[0] + static_cast<double>(d[1]) * d[1] + static_cast<double>(d[2]) * d[2]));
    // An aim node on the fire node gives no direction to divide out.
    p.fireDirections[k] = length > 0.0f && std::isfinite(length)
                              ? math::Vec3{d[0] / length, d[1] / length, d[2] / length}
                              : kDefaultFireDirection;
  }
}

}  // namespace zalvern::game

/*
 * Owns one node tree per scene id and hands out views that read a tree's root and can rotate it.
 */
#include "game/ui/ui_scenes.h"

namespace zalvern::game {

void UiScenes::set(int id, std::shared_ptr<formats::ThreeDoModel const> model) {
  if (model == nullptr) {
    trees_.erase(id);
    return;
  }
  trees_[id] = std::make_unique<SceneNodeTree>(std::move(model));
}

std::size_t UiScenes::remove(int id) { return trees_.erase(id); }

SceneNodeTree* UiScenes::find(int id) {
  auto it = trees_.find(id);
  return it == trees_.end() ? nullptr : it->second.get();
}

ui::UiScene UiScenes::view(int id) {
  ui::UiScene scene;
  SceneNodeTree* tree = find(id);
  if (tree == nullptr) return scene;
  // Set before the root is checked, so a tree without a usable root gives a view with an id that
  // is still not valid.
  scene.id = id;
  int const root = tree->groupCount() > 0 ? tree->groupRoot(0) : -1;
  if (!tree->valid(root)) return scene;
  scene.valid = true;
  scene.position = tree->node(root).position;
  // A root without a model part leaves the box at zero.
  if (SceneNodeTree::ModelNode const part = tree->modelNodeOf(root); part.node != nullptr) {
    scene.boxMin = part.node->boxMin();
    scene.boxMax = part.node->boxMax();
  }
  scene.setRotation = [tree, root](std::array<float, 9> const& rotation) { tree->setRotation(root, rotation); };
  return scene;
}

}  // namespace zalvern::game

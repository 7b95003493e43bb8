#include "game/scene/misc_meshes.h"

namespace zalvern::game {

namespace {

// Sky meshes are modelled small and far too high: they are scaled up and
// lowered, and drawn with the sky's mesh bits instead of the model's.
constexpr float kSkyScale = 12.5f;
constexpr float kSkyLowering = 2250.0f;
constexpr uint32_t kModelMeshBits = 0x3000;
constexpr uint32_t kSkyMeshBits = 0x30000;

}  // namespace

bool MiscMeshSlot::load(MiscMeshSource& source, std::string const& name) {
  if (root_ >= 0 && name_ == name) return true;
  clear();
  auto model = source.load(name);
  if (!model.ok()) return false;
  tree_ = SceneNodeTree(model.value());
  root_ = tree_.groupRoot(0);
  attached_ = kNothingPlaced;
  if (root_ < 0) return false;
  name_ = name;
  for (char axis : {'X', 'Y', 'Z'}) tree_.setScale(root_, axis, kSkyScale, 8);
  SceneNodeTree::Node& root = tree_.node(root_);
  root.position[1] -= kSkyLowering;
  root.flags = (root.flags & ~kModelMeshBits) | kSkyMeshBits;
  return true;
}

void MiscMeshSlot::clear() {
  tree_ = SceneNodeTree();
  root_ = -1;
  name_.clear();
  attached_ = kNothingPlaced;
}

void MiscMeshSlot::place(std::array<float, 3> const& point, bool shown, int area) {
  if (root_ < 0) return;
  if (!shown) {
    tree_.detach(root_);
    attached_ = kHidden;
    return;
  }
  if (area < 0) return;
  tree_.setPosition(root_, {point[0], tree_.node(root_).position[1], point[2]});
  tree_.detach(root_);
  tree_.link(root_, 0, -1);
  attached_ = area;
}

}  // namespace zalvern::game

#pragma once
// A misc mesh: a model from MESHES/MISC kept outside any decor, in a node
// tree of its own. The scene graph keeps one for the sky; each game step it is
// placed around a point and hung into the first shown area, or hidden.

#include <array>
#include <string>

#include "game/scene/scene_node_tree.h"
#include "game/scene/scene_sources.h"

namespace zalvern::game {

class MiscMeshSlot {
 public:
  static constexpr int kNothingPlaced = -2;
  static constexpr int kHidden = -1;

  // True when the mesh is loaded (or already was under that name).
  bool load(MiscMeshSource& source, std::string const& name);
  void clear();
  void place(std::array<float, 3> const& point, bool shown, int area);

  SceneNodeTree& tree() { return tree_; }
  SceneNodeTree const& tree() const { return tree_; }
  int root() const { return root_; }
  std::string const& name() const { return name_; }
  int attached() const { return attached_; }

 private:
  SceneNodeTree tree_;
  int root_ = -1;
  std::string name_;
  int attached_ = kNothingPlaced;
};

}  // namespace zalvern::game

#pragma once
// UiScenes: the 3D models the 2D screens show (an object turning in an
// inventory, a weapon on the Meca screen), one node tree per scene id, and
// the view of one such scene that the drawing reads: the root node's
// position, the box of the model part it draws and a hook that turns it.
// A view refers to its tree and must not outlive a replacement or removal
// of that tree. A view frames its model with a camera and turns it about its
// vertical axis; the element drawing places the framed scene in a rectangle
// of the 2D draw list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "formats/three_do_model.h"
#include "game/scene/scene_node_tree.h"
#include "game/ui/ui_scene_camera.h"

namespace zalvern::game {

namespace ui {

struct UiElementView;
struct PagePosition;
struct UiDrawContext;

struct UiScene {
  int32_t id = 0;  // 0 when the view is empty
  bool valid = false;  // a tree with a root node exists
  std::array<float, 3> position{};
  std::array<float, 3> boxMin{};
  std::array<float, 3> boxMax{};
  // Writes a 3 x 3 rotation, in the tree's row order, into the root node.
  std::function<void(std::array<float, 9> const&)> setRotation;

  // A camera looking along z at the root from `distance` in front of it;
  // a distance of 0 or less frames the box. All zero for an invalid view.
  UiSceneCamera camera(float distance) const;
  // Turns the model by `degrees` about its vertical axis.
  void setYaw(int degrees) const;
  // Camera, yaw from the context, then the scene command in the element's
  // rectangle: from far away with a narrow field of view, or from near.
  void drawFar(UiElementView const& view, PagePosition offset, UiDrawContext& ctx) const;
  void drawNear(UiElementView const& view, PagePosition offset, UiDrawContext& ctx) const;
};

}  // namespace ui

class UiScenes {
 public:
  // A null model removes the id.
  void set(int id, std::shared_ptr<formats::ThreeDoModel const> model);
  std::size_t remove(int id);
  SceneNodeTree* find(int id);
  ui::UiScene view(int id);

 private:
  std::map<int32_t, std::unique_ptr<SceneNodeTree>> trees_;
};

}  // namespace zalvern::game

/*
 * Turns a scene view into a draw-list command: camera first, then the model's yaw, then the
 * element's rectangle.
 */
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_kind_support.h"

namespace zalvern::game::ui {

using namespace kinds;

namespace {

constexpr float kFarFieldOfView = 20.0f;

}  // namespace

void UiElementView::drawScene(PagePosition offset, UiDrawContext& ctx, int sceneRef,
                              UiSceneCamera const& camera) const {
  if (sceneRef == 0 || ctx.list == nullptr) return;
  render::Ui2dUiScene command;
  // Position and size, not two corners; only the position takes the page offset.
  command.rect = {ctx.px(x + offset.x), ctx.py(y + offset.y), ctx.px(width), ctx.py(height)};
  command.sceneId = sceneRef;
  command.eye = camera.eye;
  command.target = camera.target;
  command.roll = camera.roll;
  command.fov = camera.fieldOfView;
  // One layer below the element's own.
  ctx.list->addUiScene(command, layer - 1);
}

void UiScene::drawFar(UiElementView const& view, PagePosition offset, UiDrawContext& ctx) const {
  UiSceneCamera camera = this->camera(kSceneFarDistance);
  // An invalid view keeps its all-zero camera; a valid one trades the default 50 degrees for 20.
  if (valid) camera.fieldOfView = kFarFieldOfView;
  setYaw(ctx.sceneYaw);
  view.drawScene(offset, ctx, id, camera);
}

void UiScene::drawNear(UiElementView const& view, PagePosition offset, UiDrawContext& ctx) const {
  drawSceneKind(*this, kSceneNearDistance, view, offset, ctx);
}

}  // namespace zalvern::game::ui

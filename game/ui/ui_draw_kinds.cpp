/*
 * Maps a kind key to the drawing of one element: drawElementOfKind switches on the key and passes
 * the view, page offset, context and hook state on to the matching function. The functions defined
 * here add entries to the context's draw list or hand a scene to the view, with ids, texts and
 * callbacks taken from the hook state. Where input that a drawing depends on is absent, it returns
 * without reporting it. The item display is composed of two other kinds, the item scene and the
 * session text.
 */
#include "game/ui/ui_draw_kinds.h"

#include <algorithm>
#include <utility>

#include "game/ui/text_layout.h"
#include "game/ui/ui_kind_support.h"

namespace zalvern::game::ui {

using namespace kinds;

namespace {

void drawBitmapKind(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks) {
  if (view.value == 0 || ctx.list == nullptr) return;
  // Without a size callback the source box is 0 by 0, but the bitmap is still added.
  auto const [width, height] = hooks.bitmapSize ? hooks.bitmapSize(view.value) : std::pair<int, int>{0, 0};
  PixelBox const box = scaledRect(view, offset, ctx);
  // One layer number under the element's own, which is the layer its text style uses.
  ctx.list->addBitmap({0, 0, width, height}, {box.left, box.top, box.right, box.bottom},
                      static_cast<uint32_t>(view.value), view.layer - 1);
}

void drawThumbnailKind(UiElementView const& view, PagePosition offset, UiDrawContext& ctx,
                       UiHookState const& hooks) {
  if (ctx.list == nullptr) return;
  PixelBox const box = scaledRect(view, offset, ctx);
  // A thumbnail is not clipped: one pixel over any edge drops it whole. In a frame 640 wide, a
  // right edge of 640 passes and 641 does not.
  bool const inside = box.left >= 0 && box.top >= 0 && box.right <= ctx.width() && box.bottom <= ctx.height();
  if (!inside) return;
  ctx.list->addThumbnail({box.left, box.top, box.right, box.bottom}, hooks.thumbnailId, view.layer);
}

void drawNoiseKind(UiElementView const& view, PagePosition offset, UiDrawContext& ctx) {
  if (ctx.list == nullptr) return;
  // This entry takes a position and a size, where the bitmap and thumbnail entries take two
  // corners.
  ctx.list->addNoise({ctx.px(view.x + offset.x), ctx.py(view.y + offset.y), ctx.px(view.width),
                      ctx.py(view.height)},
                     view.layer);
}

void drawMarkedRow(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks) {
  if (view.value == -1 || hooks.pageId != kMarkedRowsPage) return;
  bool marked = false;
  // With the flag set, the row's value is looked up among the marks; otherwise the one row whose
  // element id equals the tab element is highlighted.
  if (hooks.markFlag != 0) {
    auto const value = static_cast<uint32_t>(view.value);
    marked = std::find(hooks.marks.begin(), hooks.marks.end(), value) != hooks.marks.end();
  } else {
    marked = view.id == hooks.tabElementId;
  }
  if (marked) drawElementHighlight(view, offset, ctx);
}

void drawLiveView(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks) {
  // Goes straight to scene 1 with the live camera, so the context's scene yaw is not applied here
  // as it is in drawSceneKind.
  if (hooks.liveSceneShown != 0) view.drawScene(offset, ctx, 1, hooks.liveCamera);
}

}  // namespace

void drawSceneKind(UiScene const& scene, float distance, UiElementView const& view, PagePosition offset,
                   UiDrawContext& ctx) {
  UiSceneCamera const camera = scene.camera(distance);
  scene.setYaw(ctx.sceneYaw);
  view.drawScene(offset, ctx, scene.id, camera);
}

void drawItemScene(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks) {
  // Calling an empty std::function throws, so both callbacks are tested before the first is used.
  if (!hooks.sceneOfValue || !hooks.sceneView) return;
  int const id = hooks.sceneOfValue(view.value);
  if (id == -1) return;
  drawSceneKind(hooks.sceneView(id), 0.0f, view, offset, ctx);
}

void drawSessionText(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks) {
  if (view.value == -1) return;
  // Section -1 means the whole hook text; any other number picks that section out of it.
  std::string const text =
      view.textSection == -1 ? hooks.hookText : textSection(view.textSection, hooks.hookText.c_str());
  // The style gets the chosen section, not the whole hook text, so a scrolling box measures
  // exactly what is drawn.
  TextStyle const style = elementTextStyle(view, &text, ctx);
  PixelBox const box = scaledRect(view, offset, ctx);
  ctx.drawText(box.left, box.top, box.right, box.bottom, text, style);
}

// State 2 draws the item's scene and the text, 5 the picture and the text, and 4 the text alone;
// any other state draws nothing. A missing picture or scene does not hold back the text.
void drawItemDisplay(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks) {
  if (view.value == -1 || !hooks.itemState) return;
  int const state = hooks.itemState(view.value);
  if (state == 2) {
    drawItemScene(view, offset, ctx, hooks);
  } else if (state == 5) {
    if (hooks.pictureBitmap != 0 && ctx.list != nullptr) {
      PixelBox const box = scaledRect(view, offset, ctx);
      ctx.list->addBitmap({0, 0, static_cast<int32_t>(hooks.pictureWidth), static_cast<int32_t>(hooks.pictureHeight)},
                          {box.left, box.top, box.right, box.bottom}, hooks.pictureBitmap, view.layer - 1);
    }
  } else if (state != 4) {
    return;
  }
  drawSessionText(view, offset, ctx, hooks);
}

// True means that the key is known, not that something was drawn: a kind that returns early still
// counts as handled.
bool drawElementOfKind(unsigned kind, UiElementView& view, PagePosition offset, UiDrawContext& ctx,
                       UiHookState& hooks) {
  switch (kind) {
    case kKindSceneMedium:
      // The array starts at UI scene 2, so index 3 is scene 5. This is the one scene kind here
      // with a distance other than 0.
      drawSceneKind(hooks.sceneViews[3], kSceneMediumDistance, view, offset, ctx);
      return true;
    case kKindScene2:
      drawSceneKind(hooks.sceneViews[0], 0.0f, view, offset, ctx);
      return true;
    case kKindScene3:
      drawSceneKind(hooks.sceneViews[1], 0.0f, view, offset, ctx);
      return true;
    case kKindScene4:
      drawSceneKind(hooks.sceneViews[2], 0.0f, view, offset, ctx);
      return true;
    case kKindItemScene:
      drawItemScene(view, offset, ctx, hooks);
      return true;
    case kKindBitmap:
      drawBitmapKind(view, offset, ctx, hooks);
      return true;
    case kKindThumbnail:
      drawThumbnailKind(view, offset, ctx, hooks);
      return true;
    case kKindNoise:
      drawNoiseKind(view, offset, ctx);
      return true;
    case kKindSessionText:
      drawSessionText(view, offset, ctx, hooks);
      return true;
    case kKindItemDisplay:
      drawItemDisplay(view, offset, ctx, hooks);
      return true;
    case kKindLiveView:
      drawLiveView(view, offset, ctx, hooks);
      return true;
    case kKindTextInput:
      drawTextInputLine(view, offset, ctx, hooks);
      return true;
    case kKindSlotRows:
      drawSlotRows(view, offset, ctx, hooks);
      return true;
    case kKindSlotConnector:
      drawSlotConnector(view, offset, ctx, hooks);
      return true;
    case kKindOptionRow:
      drawOptionRow(view, offset, ctx, hooks);
      return true;
    case kKindMarkedRow:
      drawMarkedRow(view, offset, ctx, hooks);
      return true;
    case kKindCharacterSheet:
      drawCharacterSheet(view, offset, ctx, hooks);
      return true;
    case kKindCharacterStats:
      drawCharacterStats(view, offset, ctx, hooks);
      return true;
    case kKindDistrictMap:
      // The only drawing in this switch that is not given the page offset.
      drawDistrictMap(view, ctx, hooks);
      return true;
    case kKindScoreTable:
      drawScoreTable(view, offset, ctx, hooks);
      return true;
    default:
      return false;
  }
}

}  // namespace zalvern::game::ui

#include "game/ui/ui_kind_support.h"

namespace zalvern::game::ui::kinds {

// The element's colour, font and layer until the element drawing's own style
// and highlight are joined here.
TextStyle kindTextStyle(UiElementView const& view, std::string const*, UiDrawContext&) {
  TextStyle style;
  style.flags = kTextColour | kTextFont | kTextLayer;
  bool const white = (view.flags3 & 1u) != 0;
  style.red = white ? 255 : view.red;
  style.green = white ? 255 : view.green;
  style.blue = white ? 255 : view.blue;
  style.font = view.font;
  style.layer = view.layer;
  return style;
}

void kindHighlight(UiElementView const& view, PagePosition offset, UiDrawContext& ctx) {
  if (ctx.list == nullptr) return;
  PixelBox const box = scaledRect(view, offset, ctx);
  addBox(*ctx.list, box.left, box.top, box.right, box.bottom, viewColour(view, 200), 4, view.layer - 2);
}

}  // namespace zalvern::game::ui::kinds

#pragma once
// Shared arithmetic of the element draw kinds: the element rectangle in frame
// pixels (640 x 480 units plus the page offset, scaled once, truncating),
// colour words, and the quads and frames the kinds add to the draw list.

#include <cstdint>
#include <string>

#include "game/ui/text_layout.h"
#include "game/ui/ui_draw_context.h"
#include "game/ui/ui_element_drawing.h"
#include "render/ui2d_list.h"

namespace zalvern::game::ui::kinds {

inline bool blinkOn(UiDrawContext const& ctx) { return ctx.blinkPhase != 0; }

// The element rectangle plus offset in pixels.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
inline PixelBox scaledRect(UiElementView const& v, PagePosition offset, UiDrawContext const& ctx) {
  int const x = v.x + offset.x;
  int const y = v.y + offset.y;
  return {ctx.px(x), ctx.py(y), ctx.px(x + v.width), ctx.py(y + v.height)};
}

inline uint32_t argb(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
  return (alpha << 24) | (red << 16) | (green << 8) | blue;
}
inline uint32_t viewColour(UiElementView const& v, uint32_t alpha) { return argb(alpha, v.red, v.green, v.blue); }

// A quad of one colour over (x0, y0)-(x1, y1); its last corner may sit lower.
inline bool addBox(render::Ui2dList& list, int x0, int y0, int x1, int y1, uint32_t colour, uint32_t mode,
                   int layer) {
  render::Ui2dQuad quad;
  quad.points = {render::Ui2dPoint{x0, y0, colour}, render::Ui2dPoint{x1, y0, colour},
                 render::Ui2dPoint{x1, y1, colour}, render::Ui2dPoint{x0, y1, colour}};
  quad.flags = mode;
  return list.addQuad(quad, layer);
}

// Four strips of thickness t just outside (x0, y0)-(x1, y1), the top and
// bottom strips covering the corners; mode 4.
inline void drawFrameQuads(render::Ui2dList& list, int x0, int y0, int x1, int y1, uint32_t colour, int t,
                           int layer) {
  addBox(list, x0 - t, y0 - t, x1 + t, y0, colour, 4, layer);
  addBox(list, x0 - t, y1, x1 + t, y1 + t, colour, 4, layer);
  addBox(list, x0 - t, y0, x0, y1, colour, 4, layer);
  addBox(list, x1, y0, x1 + t, y1, colour, 4, layer);
}

}  // namespace zalvern::game::ui::kinds

#include "game/ui/ui_element_drawing.h"

#include <algorithm>

#include "game/ui/ui_flags.h"
#include "game/ui/ui_text_sources.h"
#include "render/effect_quads.h"
#include "render/ui2d_list.h"

namespace zalvern::game::ui {
namespace {

constexpr uint32_t kRedHighlight = 0xFF3232;

bool has(uint32_t word, int n) { return (word & bit(n)) != 0; }
bool isActive(UiElementView const& v) { return has(v.flags, 0); }
bool isCurrent(UiElementView const& v) { return has(v.flags, 1); }

uint32_t rgbOf(UiElementView const& v) {
  return static_cast<uint32_t>(v.red) << 16 | static_cast<uint32_t>(v.green) << 8 | v.blue;
}

uint32_t withAlpha(uint32_t rgb, uint8_t alpha) { return static_cast<uint32_t>(alpha) << 24 | (rgb & 0xFFFFFF); }

render::Ui2dPoint point(int x, int y, uint32_t colour) { return {x, y, colour}; }

void addBox(UiDrawContext& c, int x0, int y0, int x1, int y1, uint32_t colour, uint32_t mode, int layer) {
  render::Ui2dQuad q;
  q.points = {point(x0, y0, colour), point(x1, y0, colour), point(x1, y1, colour), point(x0, y1, colour)};
  q.flags = mode;
  c.list->addQuad(q, layer);
}

// A triangle given in 640 x 480 units.
void addUnitTriangle(UiDrawContext& c, int const (&p)[3][2], uint32_t colour, int layer) {
  render::Ui2dTriangle t;
  for (int i = 0; i < 3; ++i) t.points[static_cast<std::size_t>(i)] = point(c.px(p[i][0]), c.py(p[i][1]), colour);
  t.flags = 4;
  c.list->addTriangle(t, layer);
}

struct PixelBox {
  int x0, y0, x1, y1;
};

PixelBox scaledBox(UiElementView const& v, PagePosition o, UiDrawContext const& c) {
  return {c.px(v.x + o.x), c.py(v.y + o.y), c.px(v.x + o.x + v.width), c.py(v.y + o.y + v.height)};
}

// Whether the text is drawn at half brightness.
bool drawnDim(UiElementView const& v, UiDrawContext const& c) {
  if (has(v.flags2, 3)) return false;
  bool const blinkOff = c.blinkPhase == 0;
  if (has(v.flags2, 2)) return blinkOff;
  if (has(v.flags2, 1) && isCurrent(v)) return blinkOff;
  return !(isCurrent(v) && isActive(v));
}

uint32_t horizontalAlignment(uint32_t flags3) {
  constexpr uint32_t kCodes[4] = {kTextLeft, kTextRight, kTextCentred, kTextLeftLike};
  for (int i = 0; i < 4; ++i) {
    if (has(flags3, 2 + i)) return kCodes[i];
  }
  return kTextLeft;
}

uint32_t verticalAlignment(uint32_t flags3) {
  constexpr uint32_t kCodes[3] = {kTextTop, kTextBottom, kTextMiddle};
  for (int i = 0; i < 3; ++i) {
    if (has(flags3, 6 + i)) return kCodes[i];
  }
  return 0;
}

void drawFrame(UiElementView const& v, PagePosition o, UiDrawContext& c) {
  int const t = c.width() / 640;
  PixelBox const b = scaledBox(v, o, c);
  uint32_t const colour = withAlpha(rgbOf(v), has(v.flags2, 22) ? c.pulseAlpha : 0);
  addBox(c, b.x0 - t, b.y0 - t, b.x1 + t, b.y0, colour, 4, v.layer);
  addBox(c, b.x0 - t, b.y1, b.x1 + t, b.y1 + t, colour, 4, v.layer);
  addBox(c, b.x0 - t, b.y0, b.x0, b.y1, colour, 4, v.layer);
  addBox(c, b.x1, b.y0, b.x1 + t, b.y1, colour, 4, v.layer);
}

void drawParticles(UiElementView const& v, PagePosition o, UiDrawContext& c) {
  if (c.effectQuads == nullptr || !c.random) {
    c.countMissing("UpdateParticleElement");
    return;
  }
  render::EffectQuads::Description d;
  d.centreX = c.px(v.x + o.x + v.width / 2);
  d.centreY = c.py(v.y + o.y + v.height / 2);
  d.width = c.px(v.width);
  d.height = c.py(v.height);
  d.alpha = c.particleStyle;
  d.red = has(v.flags2, 25);
  d.colourRed = v.red;
  d.colourGreen = v.green;
  d.colourBlue = v.blue;
  d.perPoint = c.blend2 != 0;
  d.mode = static_cast<int32_t>(c.particleParam);
  d.rate = c.dt;
  d.random = c.random;
  for (render::Ui2dQuad const& q : c.effectQuads->advance(d)) {
    if (c.list != nullptr) c.list->addQuad(q, 8);
  }
}

void drawArrows(UiElementView const& v, PagePosition o, UiDrawContext& c) {
  int const x = v.x + o.x, y = v.y + o.y, w = v.width, h = v.height;
  int const m = y + h / 2, mid = x + w / 2;
  uint32_t const colour = withAlpha(rgbOf(v), c.pulseAlpha);
  int const arrows[4][3][2] = {
      {{x - 20, m}, {x - 5, m - 7}, {x - 5, m + 7}},
      {{x + w + 20, m}, {x + w + 5, m - 7}, {x + w + 5, m + 7}},
      {{mid - 7, y - 5}, {mid, y - 20}, {mid + 7, y - 5}},
      {{mid - 7, y + h + 5}, {mid, y + h + 20}, {mid + 7, y + h + 5}},
  };
  for (int i = 0; i < 4; ++i) {
    if (has(v.flags2, 18 + i)) addUnitTriangle(c, arrows[i], colour, v.layer);
  }
}

void drawCursor(UiElementView const& v, PagePosition o, UiDrawContext& c) {
  int const x = v.x + o.x, y = v.y + o.y, h = v.height;
  int const p[3][2] = {{x - h / 2 - 10, y}, {x - 10, y + h / 4}, {x - h / 2 - 10, y + h / 2}};
  addUnitTriangle(c, p, withAlpha(rgbOf(v), c.pulseAlpha), v.layer);
}

bool spriteLit(UiElementView const& v, UiDrawContext const& c) {
  if (has(v.flags2, 3)) return true;
  if (has(v.flags2, 2)) return c.blinkPhase != 0;
  if (has(v.flags2, 1)) {
    if (isActive(v)) return c.blinkPhase != 0;
    return isCurrent(v);
  }
  return isCurrent(v);
}

void drawSprite(UiElementView const& v, PagePosition o, UiDrawContext& c) {
  int const W = c.width(), H = c.height();
  if (W <= 0 || H <= 0) return;
  bool const lit = spriteLit(v, c);
  int const sx = lit ? v.spriteX : v.spriteAltX;
  int const sy = lit ? v.spriteY : v.spriteAltY;
  PixelBox d = scaledBox(v, o, c);
  render::Ui2dBox s{sx, sy, sx + v.width, sy + v.height};
  if (d.x1 <= 0 || d.y1 <= 0 || d.x0 >= W || d.y0 >= H) return;
  // An edge that crosses the frame cuts the source by the same share.
  if (d.x0 < 0) {
    s.x0 += -d.x0 * 640 / W;
    d.x0 = 0;
  }
  if (d.y0 < 0) {
    s.y0 += -d.y0 * 480 / H;
    d.y0 = 0;
  }
  if (d.x1 > W) {
    s.x1 -= (d.x1 - W) * 640 / W;
    d.x1 = W;
  }
  if (d.y1 > H) {
    s.y1 -= (d.y1 - H) * 480 / H;
    d.y1 = H;
  }
  c.list->addBitmap(s, {d.x0, d.y0, d.x1, d.y1}, c.backgroundBitmap, v.layer);
}

}  // namespace

TextStyle elementTextStyle(UiElementView const& view, std::string const* text, UiDrawContext& context) {
  TextStyle style;
  uint8_t r = view.red, g = view.green, b = view.blue;
  if (has(view.flags3, 0)) r = g = b = 255;
  if (drawnDim(view, context)) {
    r = static_cast<uint8_t>(r >> 1);
    g = static_cast<uint8_t>(g >> 1);
    b = static_cast<uint8_t>(b >> 1);
  }
  style.red = r;
  style.green = g;
  style.blue = b;
  style.font = view.font;
  style.layer = view.layer;
  uint32_t const alignment = horizontalAlignment(view.flags3) | verticalAlignment(view.flags3);
  style.flags = kTextColour | kTextFont | kTextLayer | alignment;
  if (has(view.flags3, 1)) {
    // The one scrolling box of the frame: its offset stays within the part
    // of the text that does not fit.
    PixelBox const box = scaledBox(view, {}, context);
    int textHeight = 0;
    if (text != nullptr) {
      TextStyle measure;
      measure.flags = kTextMeasure;
      textHeight = context.measureText(*text, box.x0, box.y0, box.x1, box.y1, measure);
    }
    int const spare = std::max(0, textHeight - (box.y1 - box.y0));
    context.scrollOffset = std::clamp(context.scrollOffset, 0, spare);
    style.flags |= kTextScroll;
    style.scrollX = 0;
    style.scrollY = context.scrollOffset;
  }
  if (has(view.flags3, 9) && view.textSection != -1) {
    style.flags |= kTextAlternate;
    style.selected = view.textSection;
    style.altFont = view.font;
    style.altRed = 255;
    style.altGreen = 0;
    style.altBlue = 0;
    style.altFlags = static_cast<int>(alignment);
  }
  return style;
}

void drawElementText(UiElementView const& view, PagePosition offset, UiDrawContext& context) {
  std::string const text = elementText(view, context);
  if (text.empty()) return;
  TextStyle const style = elementTextStyle(view, &text, context);
  PixelBox const b = scaledBox(view, offset, context);
  context.drawText(b.x0, b.y0, b.x1, b.y1, text, style);
}

void drawElementHighlight(UiElementView const& view, PagePosition offset, UiDrawContext& context) {
  if (context.list == nullptr) return;
  uint32_t const rgb = has(view.flags2, 25) ? kRedHighlight : rgbOf(view);
  uint8_t alpha = 0;
  uint32_t mode = 0;
  if (has(view.flags2, 5)) {
    mode = context.blend1 != 0 ? 1 : 0;
  } else if (has(view.flags2, 6)) {
    mode = context.blend3 != 0 ? 2 : 0;
  } else {
    alpha = has(view.flags2, 4) ? 200 : 100;
    mode = context.blend2 != 0 ? 4 : 0;
  }
  PixelBox const b = scaledBox(view, offset, context);
  addBox(context, b.x0, b.y0, b.x1, b.y1, withAlpha(rgb, alpha), mode, view.layer - 2);
}

void drawElement(UiElementView const& view, PagePosition offset, UiDrawContext& context) {
  if (context.preDrawHook) context.preDrawHook(view);
  if (view.drawKind != 0 && context.kindHook) {
    UiElementView kindView = view;
    context.kindHook(view.drawKind, kindView, offset);
  }
  drawElementText(view, offset, context);
  bool const hasList = context.list != nullptr;
  if (has(view.flags2, 4) || has(view.flags2, 26)) drawElementHighlight(view, offset, context);
  if (hasList && has(view.flags2, 7)) drawFrame(view, offset, context);
  if (has(view.flags2, 9) && isActive(view) && context.particlesEnabled != 0) drawParticles(view, offset, context);
  if (hasList) drawArrows(view, offset, context);
  if (hasList && has(view.flags2, 10) && isActive(view)) drawCursor(view, offset, context);
  if (hasList && has(view.flags2, 8) && context.backgroundBitmap != 0) drawSprite(view, offset, context);
}

}  // namespace zalvern::game::ui

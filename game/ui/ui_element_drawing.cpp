/*
 * Draws one element by testing its flag bits and adding a part for each that is set. Positions are
 * in 640 x 480 units and are scaled to pixels through the context before they reach the draw list.
 * Blink phase, pulse alpha and blend settings come from the context, so elements drawn with the
 * same values blink and pulse together. The context is also written to: the text goes through its
 * scratch buffer, and styling a scrolling box clamps its scroll offset.
 */
#include "game/ui/ui_element_drawing.h"

#include <algorithm>

#include "game/ui/ui_flags.h"
#include "game/ui/ui_kind_support.h"
#include "game/ui/ui_text_sources.h"
#include "render/effect_quads.h"
#include "render/ui2d_list.h"

namespace zalvern::game::ui {
namespace {

constexpr uint32_t kRedHighlight = 0xFF3232;

bool has(uint32_t word, int n) { return (word & bit(n)) != 0; }
bool isActive(UiElementView const& v) { return has(v.flags, 0); }
bool isCurrent(UiElementView const& v) { return has(v.flags, 1); }

// Replaces the top byte and keeps the colour: 0xFF3232 with alpha 200 (0xC8) gives 0xC8FF3232.
uint32_t withAlpha(uint32_t rgb, uint8_t alpha) { return static_cast<uint32_t>(alpha) << 24 | (rgb & 0xFFFFFF); }

render::Ui2dPoint point(int x, int y, uint32_t colour) { return {x, y, colour}; }

// A triangle given in 640 x 480 units.
void addUnitTriangle(UiDrawContext& c, int const (&p)[3][2], uint32_t colour, int layer) {
  render::Ui2dTriangle t;
  for (int i = 0; i < 3; ++i) t.points[static_cast<std::size_t>(i)] = point(c.px(p[i][0]), c.py(p[i][1]), colour);
  t.flags = 4;
  c.list->addTriangle(t, layer);
}

using kinds::PixelBox;

// Whether the text is drawn at half brightness.
bool drawnDim(UiElementView const& v, UiDrawContext const& c) {
  if (has(v.flags2, 3)) return false;
  bool const blinkOff = c.blinkPhase == 0;
  if (has(v.flags2, 2)) return blinkOff;
  if (has(v.flags2, 1) && isCurrent(v)) return blinkOff;
  return !(isCurrent(v) && isActive(v));
}

// Bits 2 to 5 are tested from the lowest, so the first one set wins: with bits 3 and 4 both set
// the text is right-aligned.
uint32_t horizontalAlignment(uint32_t flags3) {
  constexpr uint32_t kCodes[4] = {kTextLeft, kTextRight, kTextCentred, kTextLeftLike};
  for (int i = 0; i < 4; ++i) {
    if (has(flags3, 2 + i)) return kCodes[i];
  }
  return kTextLeft;
}

// Works on bits 6 to 8 in the same way, but with none set it returns 0 and adds no vertical flag
// to the style.
uint32_t verticalAlignment(uint32_t flags3) {
  constexpr uint32_t kCodes[3] = {kTextTop, kTextBottom, kTextMiddle};
  for (int i = 0; i < 3; ++i) {
    if (has(flags3, 6 + i)) return kCodes[i];
  }
  return 0;
}

void drawFrame(UiElementView const& v, PagePosition o, UiDrawContext& c) {
  // The thickness grows with the frame in whole steps: 1 pixel at 640 or 1279 wide, 3 at 1920.
  int const t = c.width() / 640;
  PixelBox const b = kinds::scaledRect(v, o, c);
  uint32_t const colour = kinds::viewColour(v, has(v.flags2, 22) ? c.pulseAlpha : 0);
  kinds::drawFrameQuads(*c.list, b.left, b.top, b.right, b.bottom, colour, t, v.layer);
}

void drawParticles(UiElementView const& v, PagePosition o, UiDrawContext& c) {
  // Both the quad source and the random source are needed; a context without them has the skipped
  // drawing counted.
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
  // A frame drawn again without a step between (no time to move by) shows
  // the swarm where the last step left it.
  std::vector<render::Ui2dQuad> const quads = c.dt > 0.0f ? c.effectQuads->advance(d) : c.effectQuads->current(d);
  for (render::Ui2dQuad const& q : quads) {
    // The list is tested only here, after the step, so the swarm moves on even when there is
    // nothing to draw into. The quads use layer 8 whatever the element's own layer is.
    if (c.list != nullptr) c.list->addQuad(q, 8);
  }
}

void drawArrows(UiElementView const& v, PagePosition o, UiDrawContext& c) {
  int const x = v.x + o.x, y = v.y + o.y, w = v.width, h = v.height;
  int const m = y + h / 2, mid = x + w / 2;
  uint32_t const colour = kinds::viewColour(v, c.pulseAlpha);
  // The rows are left, right, up and down, and must stay in the order of flag bits 18 to 21, since
  // the loop pairs row i with bit 18 + i. With x = 100 the left arrow has its tip at 80 and its
  // base at 95.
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
  // A triangle pointing right, left of the element and as tall as its upper half. With x = 100 and
  // h = 20 its back edge is at 80 and its tip at 90, 5 units below y.
  int const p[3][2] = {{x - h / 2 - 10, y}, {x - 10, y + h / 4}, {x - h / 2 - 10, y + h / 2}};
  addUnitTriangle(c, p, kinds::viewColour(v, c.pulseAlpha), v.layer);
}

// Uses the same bits as the text brightness, but not the same rules: under bit 1 an active sprite
// blinks and an inactive one is lit while current, and without any of the bits being current is
// enough.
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
  // Width and height are divisors in the clipping below.
  if (W <= 0 || H <= 0) return;
  bool const lit = spriteLit(v, c);
  int const sx = lit ? v.spriteX : v.spriteAltX;
  int const sy = lit ? v.spriteY : v.spriteAltY;
  PixelBox d = kinds::scaledRect(v, o, c);
  // The source box has the element's unscaled size, so one bitmap pixel stands for one 640 x 480
  // unit.
  render::Ui2dBox s{sx, sy, sx + v.width, sy + v.height};
  // Boxes wholly outside leave before the clipping, which therefore always keeps some of the
  // target box.
  if (d.right <= 0 || d.bottom <= 0 || d.left >= W || d.top >= H) return;
  // An edge that crosses the frame cuts the source by the same share.
  if (d.left < 0) {
    // In a frame 1280 wide, a left edge at -20 moves the source start by 20 * 640 / 1280 = 10.
    s.x0 += -d.left * 640 / W;
    d.left = 0;
  }
  if (d.top < 0) {
    s.y0 += -d.top * 480 / H;
    d.top = 0;
  }
  if (d.right > W) {
    s.x1 -= (d.right - W) * 640 / W;
    d.right = W;
  }
  if (d.bottom > H) {
    s.y1 -= (d.bottom - H) * 480 / H;
    d.bottom = H;
  }
  c.list->addBitmap(s, {d.left, d.top, d.right, d.bottom}, c.backgroundBitmap, v.layer);
}

}  // namespace

TextStyle elementTextStyle(UiElementView const& view, std::string const* text, UiDrawContext& context) {
  TextStyle style;
  uint8_t r = view.red, g = view.green, b = view.blue;
  if (has(view.flags3, 0)) r = g = b = 255;
  // Dimming comes after the override to white, so a dimmed white text is drawn at 127.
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
    PixelBox const box = kinds::scaledRect(view, {}, context);
    int textHeight = 0;
    if (text != nullptr) {
      TextStyle measure;
      measure.flags = kTextMeasure;
      textHeight = context.measureText(*text, box.left, box.top, box.right, box.bottom, measure);
    }
    int const spare = std::max(0, textHeight - (box.bottom - box.top));
    // The clamped value is stored back in the context. A text 300 high in a box of 200 allows 0 to
    // 100, so an offset of 130 becomes 100; a null text or one that fits resets it to 0.
    context.scrollOffset = std::clamp(context.scrollOffset, 0, spare);
    style.flags |= kTextScroll;
    style.scrollX = 0;
    style.scrollY = context.scrollOffset;
  }
  // The selected section is drawn in red, with the font and alignment of the rest.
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
  // This is the context's shared buffer, not a copy; the text is good only until the buffer is
  // filled again.
  std::string& text = context.scratch.text;
  elementText(view, context, text);
  // Leaving before the style is built also leaves the scroll offset untouched.
  if (text.empty()) return;
  TextStyle const style = elementTextStyle(view, &text, context);
  PixelBox const b = kinds::scaledRect(view, offset, context);
  context.drawText(b.left, b.top, b.right, b.bottom, text, style);
}

void drawElementHighlight(UiElementView const& view, PagePosition offset, UiDrawContext& context) {
  if (context.list == nullptr) return;
  uint8_t alpha = 0;
  uint32_t mode = 0;
  // Bit 5 takes precedence over bit 6, and both pass alpha 0. Otherwise bit 4 gives the stronger
  // alpha of 200, and the rest, such as bit 26 alone, get 100. A blend setting of 0 turns the mode
  // to 0 in each case.
  if (has(view.flags2, 5)) {
    mode = context.blend1 != 0 ? 1 : 0;
  } else if (has(view.flags2, 6)) {
    mode = context.blend3 != 0 ? 2 : 0;
  } else {
    alpha = has(view.flags2, 4) ? 200 : 100;
    mode = context.blend2 != 0 ? 4 : 0;
  }
  PixelBox const b = kinds::scaledRect(view, offset, context);
  uint32_t const colour = has(view.flags2, 25) ? withAlpha(kRedHighlight, alpha) : kinds::viewColour(view, alpha);
  // Two layers under the element, so also one under the picture of a bitmap kind.
  kinds::addBox(*context.list, b.left, b.top, b.right, b.bottom, colour, mode, view.layer - 2);
}

void drawElement(UiElementView const& view, PagePosition offset, UiDrawContext& context) {
  if (context.preDrawHook) context.preDrawHook(view);
  if (view.drawKind != 0 && context.kindHook) {
    // The hook works on a copy, so a field it changes does not affect the parts drawn after it.
    UiElementView kindView = view;
    context.kindHook(view.drawKind, kindView, offset);
  }
  drawElementText(view, offset, context);
  bool const hasList = context.list != nullptr;
  // The highlight tests the list itself, and the particles below must run without one, so neither
  // depends on hasList.
  if (has(view.flags2, 4) || has(view.flags2, 26)) drawElementHighlight(view, offset, context);
  if (hasList && has(view.flags2, 7)) drawFrame(view, offset, context);
  if (has(view.flags2, 9) && isActive(view) && context.particlesEnabled != 0) drawParticles(view, offset, context);
  if (hasList) drawArrows(view, offset, context);
  if (hasList && has(view.flags2, 10) && isActive(view)) drawCursor(view, offset, context);
  if (hasList && has(view.flags2, 8) && context.backgroundBitmap != 0) drawSprite(view, offset, context);
}

}  // namespace zalvern::game::ui

/*
 * Draws the parts of a slot screen: the line where a name is typed, the scrolling list of slots,
 * and the line that links the selected slot to what stands beside the list. The list and the link
 * both get the top of the visible window from firstSlotRow, so they agree on where the selected
 * slot is. Selection, counts and texts come from UiHookState. The list also writes to the UI
 * system, where it switches the arrows element.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "game/ui/text_layout.h"
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_kind_support.h"
#include "game/ui/ui_system.h"
#include "game/ui/ui_tables.h"

namespace zalvern::game::ui {

using namespace kinds;

namespace {

constexpr int kSlotWindowRows = 9;
constexpr float kRowFactor = 0.1111111f;        // one ninth
constexpr float kFirstRowFactor = 0.1388889f;   // 1.25 ninths

std::string slotsMenuTextOf(UiHookState const& hooks, int entry) {
  return hooks.menuText ? hooks.menuText(entry) : std::string();
}

uint32_t frameAlpha(UiElementView const& view, UiDrawContext const& ctx) {
  return (view.flags2 & (1u << 22)) != 0 ? ctx.pulseAlpha : 0u;
}

// The colour of an element of the system, or the default when it is missing.
uint32_t elementColour(System const* system, uint32_t id, uint32_t alpha) {
  Element const* element = system != nullptr ? system->elementAt(system->elementIndex(id)) : nullptr;
  if (element == nullptr) return argb(alpha, 20, 165, 250);
  return argb(alpha, element->red, element->green, element->blue);
}

}  // namespace

// The window begins at -1, a row ahead of slot 0, until the selection passes 3. After that the
// selection is held at the fifth line until the end nears. With 20 slots, 4 gives 0 and 14 gives
// 10; from 15 on the answer stays 10, so the window stops scrolling.
int firstSlotRow(int selected, int count) {
  if (count <= kSlotWindowRows || selected <= 3) return -1;
  if (selected < count - 5) return selected - 4;
  return count - 10;
}

void drawTextInputLine(UiElementView const& view, PagePosition offset, UiDrawContext& ctx,
                       UiHookState const& hooks) {
  std::string label = slotsMenuTextOf(hooks, 13);
  if (label.size() > 63) label.resize(63);
  std::string text = label + " : " + hooks.typedName;
  if (text.size() > 127) text.resize(127);
  TextStyle style = elementTextStyle(view, &text, ctx);
  style.flags |= kTextRaw;
  PixelBox const box = scaledRect(view, offset, ctx);
  ctx.drawText(box.left, box.top, box.right, box.bottom, text, style);
  if (!blinkOn(ctx)) return;
  std::size_t const before =
      std::min(text.size(), static_cast<std::size_t>(std::max(0, static_cast<int>(label.size()) + hooks.cursorPos + 3)));
  int const penX = ctx.text.fonts != nullptr ? ctx.text.fonts->textWidth(std::string_view(text).substr(0, before), view.font) : 0;
  int const x = view.x + offset.x;
  int const y = view.y + offset.y;
  ctx.drawText(penX + box.left, box.top, ctx.px(x + view.width + 20), ctx.py(y + 20), "_", style);
}

void drawSlotRows(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks) {
  int const selected = hooks.slotSelected;
  int const first = firstSlotRow(selected, hooks.slotCount);
  if (hooks.system != nullptr) {
    int const arrows = hooks.system->elementIndex(kSlotArrowsElement);
    bool const shown = selected == -1 && hooks.slotListRows > 1;
    // The flag is set to hide the arrows, hence the negation. They show only while row -1 is
    // selected and the list has more than one row. This comes before the early return below, so an
    // empty list hides them too.
    if (arrows >= 0) hooks.system->setElementFlags(arrows, kFlags2 | 0x1u, !shown);
  }
  PixelBox const box = scaledRect(view, offset, ctx);
  // An empty list shows a red notice in place of the rows, except on screen 30, which goes on to
  // the rows.
  if (hooks.slotListRows == 0 && hooks.screenId != 30) {
    std::string const text = slotsMenuTextOf(hooks, 11);
    TextStyle style = elementTextStyle(view, &text, ctx);
    style.flags |= kTextColour;
    style.red = 192;
    style.green = 0;
    style.blue = 0;
    ctx.drawText(box.left, box.top, box.right, box.bottom, text, style);
    return;
  }
  int const rowStep = view.height / kSlotWindowRows;
  int const width = ctx.px(view.width);
  int const height = ctx.py(view.height);
  int row = 0;
  for (int k = first; k <= hooks.slotLast && row < kSlotWindowRows; ++k, ++row) {
    int const top = ctx.py(view.y + offset.y + row * rowStep);
    bool const isSelected = k == selected;
    uint8_t grey = 128;
    // The selected row is bright; while the list has the focus it drops to the common grey in the
    // off phase of the blink.
    if (isSelected) grey = (!blinkOn(ctx) && hooks.slotListFocused != 0) ? 128 : 255;
    if (isSelected && k != -1 && ctx.list != nullptr) {
      // The frame is half a row high: with an element 180 high, rows are 20 apart and the frame
      // takes 10. Row -1 gets no frame.
      int const rowBottom = top + ctx.py(view.height / 18);
      drawFrameQuads(*ctx.list, box.left, top, box.left + width, rowBottom,
                     elementColour(hooks.system, kSlotHighlightElement, frameAlpha(view, ctx)), ctx.px(1),
                     view.layer);
    }
    std::string const text = hooks.slotText ? hooks.slotText(k) : std::string();
    TextStyle style;
    style.flags = kTextColour;
    style.red = style.green = style.blue = grey;
    ctx.drawText(box.left, top, box.left + width, top + height, text, style);
  }
}

void drawSlotConnector(UiElementView const& view, PagePosition offset, UiDrawContext& ctx,
                       UiHookState const& hooks) {
  if (hooks.slotSelected == -1 || ctx.list == nullptr || hooks.system == nullptr) return;
  // The system's element index is also used as a row of the design table, so both must keep the
  // same order; the bounds test covers a missing element.
  int const listRow = hooks.system->elementIndex(kSlotListElement);
  if (listRow < 0 || listRow >= static_cast<int>(kUiElementDesignTable.size())) return;
  UiElementDesign const& list = kUiElementDesignTable[static_cast<std::size_t>(listRow)];
  int const first = firstSlotRow(hooks.slotSelected, hooks.slotCount);
  int const i = hooks.slotSelected - first;
  int const H = ctx.height();
  int const W = ctx.width();
  auto const rowAt = [&](float factor) { return static_cast<int>(std::floor(factor * list.height)); };
  int const t = (offset.y + list.y + rowAt((static_cast<float>(i) + 0.25f) * kRowFactor)) * H / 480;
  int const r = (offset.y + list.y + rowAt(kFirstRowFactor)) * H / 480;
  int const u = H / 480;
  PixelBox const box = scaledRect(view, offset, ctx);
  int const l = box.left;
  int const a = box.right;
  int const m = (l + a) / 2;
  uint32_t const colour = viewColour(view, frameAlpha(view, ctx));
  constexpr uint32_t kMode = 4;
  addBox(*ctx.list, l, t, m + u, t + u, colour, kMode, view.layer);
  render::Ui2dQuad riser;
  riser.points = {render::Ui2dPoint{m, r, colour}, render::Ui2dPoint{m + W / 640, r, colour},
                  render::Ui2dPoint{m + W / 640, t, colour}, render::Ui2dPoint{m, t + u, colour}};
  riser.flags = kMode;
  ctx.list->addQuad(riser, view.layer);
  addBox(*ctx.list, m, r, a, r + u, colour, kMode, view.layer);
}

}  // namespace zalvern::game::ui

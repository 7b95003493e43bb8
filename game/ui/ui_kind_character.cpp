/*
 * Draws a character's figures in two forms: a column of labelled bars, and a sheet of labels and
 * values laid out in rows and columns. Texts and numbers are fetched through the callbacks in
 * UiHookState on each draw, and an unset callback gives an empty text or 0, so the layout holds
 * without a game behind it. Text goes through ctx.drawText, while the bars go to ctx.list and are
 * left out when there is no list. Nothing is kept between calls.
 */
#include <cstdio>
#include <string>

#include "game/ui/text_layout.h"
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_kind_support.h"
#include "game/ui/ui_system.h"

namespace zalvern::game::ui {

using namespace kinds;

namespace {

constexpr int kStatsLayer = 6;
constexpr int kNumberFont = 74;
constexpr int kStatsFont = 67;

std::string menuTextOf(UiHookState const& hooks, int entry) {
  return hooks.menuText ? hooks.menuText(entry) : std::string();
}
std::string playerTextOf(UiHookState const& hooks, int n) {
  return hooks.playerText ? hooks.playerText(n) : std::string();
}
int statOf(UiHookState const& hooks, int n) { return hooks.playerStat ? hooks.playerStat(n) : 0; }

std::string number(int n) { return std::to_string(n); }

TextStyle withColour(TextStyle style, uint8_t red, uint8_t green, uint8_t blue) {
  style.flags |= kTextColour;
  style.red = red;
  style.green = green;
  style.blue = blue;
  return style;
}

TextStyle withFont(TextStyle style, int font) {
  style.flags |= kTextFont;
  style.font = font;
  return style;
}

// One bar of the stats: the number, the outline, the tip and the fill.
void drawStatBar(int start, int rowTop, int value, uint32_t colour, TextStyle& style, UiDrawContext& ctx) {
  int const W = ctx.width();
  int const H = ctx.height();
  style = withFont(style, kNumberFont);
  ctx.drawText(start + 5, rowTop, start + 5 + ctx.px(100), rowTop + H * 20 / 480, number(value), style);
  style = withFont(style, kStatsFont);
  if (ctx.list == nullptr) return;
  int const barHeight = H * 20 / 480;
  int const g = 2 * H / 480;
  int const mid = rowTop + barHeight / 2;
  int const end = start + ctx.px(200);
  // The outline lies one pixel outside the fill. At a height of 480 and rowTop 100, mid is 110 and
  // g is 2: the fill spans 108 to 112, the outline 107 to 113.
  int const upper = mid - g - 1;
  int const lower = mid + g + 1;
  constexpr uint32_t kOutline = 0x64323232;
  auto const line = [&](int x0, int y0, int x1, int y1) {
    render::Ui2dLine l;
    // The first end carries the colour and the second is 0, so swapping the ends would reverse the
    // fade.
    l.points = {render::Ui2dPoint{x0, y0, kOutline}, render::Ui2dPoint{x1, y1, 0}};
    l.flags = 20;
    ctx.list->addLine(l, kStatsLayer);
  };
  line(start, upper, end, upper);
  line(start, lower, end, lower);
  line(start, upper, start, lower);
  line(end, upper, end, lower);
  // One unit of value is one 640th of the screen width: a value of 100 reaches 200 pixels at a
  // width of 1280. The fill stops at reach - 1, where the tip takes over and fades out over five
  // pixels.
  int const reach = start + value * W / 640;
  render::Ui2dQuad tip;
  tip.points = {render::Ui2dPoint{reach - 1, mid - g, colour}, render::Ui2dPoint{reach + 4, mid - g, 0},
                render::Ui2dPoint{reach + 4, mid + g, 0}, render::Ui2dPoint{reach - 1, mid + g, colour}};
  tip.flags = 12;
  ctx.list->addQuad(tip, kStatsLayer);
  render::Ui2dQuad fill;
  fill.points = {render::Ui2dPoint{start + 1, mid - g, colour}, render::Ui2dPoint{reach - 1, mid - g, colour},
                 render::Ui2dPoint{reach - 1, mid + g, 0}, render::Ui2dPoint{start + 1, mid + g, 0}};
  fill.flags = 4;
  ctx.list->addQuad(fill, kStatsLayer);
}

}  // namespace

// Splits 0-204 into five bands of 41: 0-40 gives entry 36, 41-81 gives 37, and 164-204 gives 40.
// Anything outside falls back to 27, the entry that also labels the rank row.
int rankTextEntry(int stat) { return stat >= 0 && stat <= 204 ? 36 + stat / 41 : 27; }

void drawCharacterStats(UiElementView const& view, PagePosition offset, UiDrawContext& ctx,
                        UiHookState const& hooks) {
  int const W = ctx.width();
  int const H = ctx.height();
  int const left = ctx.px(view.x + offset.x);
  int const top = ctx.py(view.y + offset.y);
  int const boxWidth = ctx.px(view.width);
  // Scaled by the screen width, not the height, so text boxes keep their proportions when the
  // screen is not 4:3. The row step below does follow the height.
  int const boxHeight = view.height * W / 640;
  int const half = ctx.px(view.width / 2);
  uint32_t const barColour = viewColour(view, 100);
  TextStyle style = elementTextStyle(view, nullptr, ctx);
  struct StatRow {
    int label;
    int stat;  // -1: the rank text
  };
  constexpr StatRow kRows[] = {{25, 1}, {26, 16}, {27, -1}, {28, 17}, {29, 3}, {30, 18}, {31, 2}};
  int rowTop = top;
  for (StatRow const& row : kRows) {
    ctx.drawText(left, rowTop, left + boxWidth, rowTop + boxHeight, menuTextOf(hooks, row.label), style);
    if (row.stat == -1) {
      // Without the callback the entry is 36, the same as for a stat of 0.
      int const entry = hooks.playerStat ? rankTextEntry(hooks.playerStat(19)) : 36;
      ctx.drawText(left + half, rowTop, left + boxWidth, rowTop + boxHeight, menuTextOf(hooks, entry), style);
    } else {
      drawStatBar(left + half, rowTop, statOf(hooks, row.stat), barColour, style, ctx);
    }
    rowTop += H * 30 / 480;
  }
}

void drawCharacterSheet(UiElementView const& view, PagePosition offset, UiDrawContext& ctx,
                        UiHookState const& hooks) {
  // Values take the colour of element 0 of the system, so they follow a change to that element;
  // the constants serve when there is no system or no such element.
  Element const* first = hooks.system != nullptr ? hooks.system->elementAt(0) : nullptr;
  uint8_t const red = first != nullptr ? first->red : 20;
  uint8_t const green = first != nullptr ? first->green : 165;
  uint8_t const blue = first != nullptr ? first->blue : 250;
  TextStyle const base = elementTextStyle(view, nullptr, ctx);
  TextStyle const labelStyle = withColour(base, 255, 255, 255);
  TextStyle const valueStyle = withColour(base, red, green, blue);
  int const width = ctx.px(view.width);
  int const height = view.height * ctx.width() / 640;
  // Columns are in element units from the element's left edge and rows are 20 units apart. Each
  // box has the element's full width from its own column, so boxes in one row overlap and only the
  // column offsets keep the texts apart.
  auto const put = [&](int row, int column, std::string const& text, TextStyle const& style) {
    int const x = ctx.px(view.x + offset.x + column);
    int const y = ctx.py(view.y + offset.y + 20 * row);
    ctx.drawText(x, y, x + width, y + height, text, style);
  };
  auto const label = [&](int row, int column, int n) { put(row, column, menuTextOf(hooks, n), labelStyle); };
  auto const value = [&](int row, int column, int n) { put(row, column, playerTextOf(hooks, n), valueStyle); };
  label(0, 0, 15);
  value(0, 100, 6);
  label(1, 0, 16);
  put(1, 60, number(statOf(hooks, 8)), valueStyle);
  label(1, 100, 17);
  value(1, 170, 0);
  label(1, 200, 18);
  value(1, 330, 13);
  label(2, 0, 19);
  value(2, 60, 9);
  label(2, 100, 20);
  value(2, 170, 10);
  label(2, 200, 21);
  value(2, 280, 12);
  label(3, 0, 22);
  value(3, 100, 11);
  char colour[16];
  // Each part is padded to three digits for the colour mark inside the text: 20, 165, 250 becomes
  // "020165250". A uint8_t has at most three digits, so nine characters and the terminator fit.
  // The mark with 255255255 after the line break brings back white for the second label.
  std::snprintf(colour, sizeof colour, "%03d%03d%03d", red, green, blue);
  std::string const c(colour);
  put(4, 0,
      menuTextOf(hooks, 23) + " : {I" + c + "} " + playerTextOf(hooks, 15) + "\n{I255255255}" +
          menuTextOf(hooks, 24) + " : {I" + c + "} " + playerTextOf(hooks, 14),
      labelStyle);
}

}  // namespace zalvern::game::ui

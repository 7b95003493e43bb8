/*
 * Draws the best times screen from top to bottom: a title, the heading of the chosen table, its
 * rows and an optional footer. A running top position carries the layout, with distances given in
 * 480ths of the screen height.
 */
#include <cstdio>
#include <string>

#include "game/ui/text_layout.h"
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_kind_support.h"
#include "game/ui/ui_text_sources.h"

namespace zalvern::game::ui {

using namespace kinds;

namespace {

constexpr int kScoreFont = 67;

std::string scoresMenuTextOf(UiHookState const& hooks, int entry) {
  return hooks.menuText ? hooks.menuText(entry) : std::string();
}

}  // namespace

// Minutes wrap at 60 and hours are dropped, and hundredths are cut, not rounded: 3725678 ms gives
// 2'05"67.
std::string scoreTimeText(uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%u'%02u\"%02u", (ms / 60000u) % 60u, (ms / 1000u) % 60u, (ms % 1000u) / 10u);
  return text;
}

void drawScoreTable(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks) {
  int const H = ctx.height();
  int const left = ctx.px(view.x + offset.x);
  int const right = left + ctx.px(view.width);
  int const rowHeight = view.height * ctx.width() / 640;
  TextStyle style = elementTextStyle(view, nullptr, ctx);
  style.flags |= kTextFont;
  style.font = kScoreFont;
  auto const line = [&](int top, int x0, int x1, std::string const& text) {
    ctx.drawText(x0, top, x1, top + rowHeight, text, style);
  };
  int top = ctx.py(view.y + offset.y) + 2 * (H * 50 / 480);
  line(top, left, right, scoresMenuTextOf(hooks, 3));
  top += H * 30 / 480;
  // Table 0 has a heading of its own; the others share one followed by their number.
  line(top, left, right,
       hooks.highScoreTable != 0 ? scoresMenuTextOf(hooks, 5) + " " + std::to_string(hooks.highScoreTable)
                                 : scoresMenuTextOf(hooks, 6));
  top += H * 50 / 480;
  // Starts one row above the first, so that with no rows the footer still has a place just under
  // the heading.
  int last = top - H * 30 / 480;
  if (hooks.highScoreTable >= 0 && hooks.highScoreTable < formats::GameSettingsBlock::kBestTimeTables &&
      hooks.options != nullptr) {
    auto const& table = hooks.options->bestTimes[static_cast<std::size_t>(hooks.highScoreTable)];
    // Half the element's width: names fill the left half and times start at the middle.
    int const nameRight = left + view.width * ctx.width() / 1280;
    for (std::size_t k = 0; k < table.size(); ++k) {
      int const rowTop = top + static_cast<int>(k) * (H * 30 / 480);
      line(rowTop, left, nameRight, std::to_string(k + 1) + ".- " + bestTimeName(table[k]));
      line(rowTop, nameRight, right, scoreTimeText(static_cast<uint32_t>(table[k].time)));
      last = rowTop;
    }
  }
  if (hooks.footerShown != 0) line(last + H * 20 / 480, left, right, hooks.footerText);
}

}  // namespace zalvern::game::ui

/*
 * Times and places the message line and draws the game timer's text. show measures the text once
 * to fix its top and expiry, and draw reuses both until the time runs out.
 */
#include "game/ui/screen_message.h"

#include <cmath>

namespace zalvern::game {
namespace {

constexpr int kShortDurationMs = 2000;
constexpr int kMsPerCharacter = 80;
constexpr int kShortLimit = 1984;

TextStyle fontStyle(int font, uint32_t extraFlags) {
  TextStyle style;
  style.flags = kTextFont | extraFlags;
  style.font = font;
  return style;
}

}  // namespace

int ScreenMessage::show(std::string const& message, int nowMs, TextContext const& ctx) {
  text = message;
  visible = 1;
  int64_t spread = int64_t(kMsPerCharacter) * int64_t(text.size());
  // 24 bytes spread to 1920 ms and are raised to 2000; 26 bytes last 2080 ms.
  int64_t duration = spread <= kShortLimit ? kShortDurationMs : spread;
  expiry = static_cast<int32_t>(int64_t(nowMs) + duration);
  TextBox box;
  TextStyle style = fontStyle(kFont, kTextMeasure);
  int height = drawTextBox(box, ctx, kMargin, 0, ctx.width - kMargin, ctx.height, text, &style);
  // A 40 pixel text in a 480 pixel frame starts at 480 - 40 - 16 = 424.
  top = ctx.height - height - kMargin;
  return height;
}

bool ScreenMessage::draw(int nowMs, bool suppressed, TextContext const& ctx, bool drawEnabled) {
  if (visible == 0 || suppressed) return false;
  if (!drawEnabled) {
    // The message still expires while drawing is off, but a suppressed step returns earlier and
    // leaves it pending.
    if (nowMs >= expiry) visible = 0;
    return false;
  }
  TextBox box;
  TextStyle style = fontStyle(kFont, 0);
  drawTextBox(box, ctx, kMargin, top, ctx.width - kMargin, ctx.height, text, &style);
  if (nowMs >= expiry) visible = 0;
  return true;
}

void drawGameTimerText(std::string const& text, TextContext const& ctx) {
  double scale = ctx.fonts != nullptr ? ctx.fonts->scale() : 1.0;
  TextBox box;
  TextStyle style = fontStyle(kFontComputer, kTextCentred);
  // The band grows with the font scale: at scale 2 it runs from 20 to 80.
  drawTextBox(box, ctx, 0, 20, ctx.width, int(std::lround(scale * 30)) + 20, text, &style);
}

}  // namespace zalvern::game

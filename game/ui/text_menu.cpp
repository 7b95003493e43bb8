/*
 * Draws a dialogue menu as a frame quad, a column of text entries and up to two scroll arrows. The
 * menu's frame style decides the quad's flags and how far the whole menu is lifted. Each entry
 * goes through drawTextBox, whose returned height places the next one, so entries must be drawn in
 * order.
 */
#include "game/ui/text_menu.h"

namespace zalvern::game {

void TextMenu::draw(DialogueTextMenu const& menu, int x, int y, int scrollY, int bottom, unsigned arrows,
                    unsigned timeMs, TextContext const& ctx, render::Ui2dList& list, Options options) {
  uint32_t colour = menu.frameStyle;
  bool choiceFrame = colour == DialogueTextMenu::kChoiceFrame;
  bool greyFrame = colour == DialogueTextMenu::kGreyFrame;
  int const lift = choiceFrame ? DialogueTextMenu::kChoiceFrameLift : (greyFrame ? DialogueTextMenu::kGreyFrameLift : 0);
  int y0 = y - lift;
  uint32_t flags = choiceFrame ? 4 : (greyFrame ? 2 : 0);
  // Without the option the grey frame turns colourless, but its quad is still added and the lift
  // stays.
  if (options[0] == 0 && greyFrame) {
    flags = 0;
    colour = 0;
  }
  if (options[1] == 0) flags &= ~4u;

  render::Ui2dQuad frame;
  int const inset = DialogueTextMenu::kFrameInset;
  int const top = y0 - DialogueTextMenu::kFrameMargin;
  frame.points = {render::Ui2dPoint{inset, top, colour}, render::Ui2dPoint{inset, ctx.height - inset, colour},
                  render::Ui2dPoint{ctx.width - inset, ctx.height - inset, colour},
                  render::Ui2dPoint{ctx.width - inset, top, colour}};
  frame.flags = flags;
  list.addQuad(frame, kFrameLayer);

  int running = y0;
  for (auto const& line : menu.menuLines) {
    TextStyle style;
    style.flags = kTextColour | kTextFont | kTextScroll;
    // Entry colours are packed with red in bits 16 to 23 and blue lowest.
    style.red = uint8_t(line.colour >> 16);
    style.green = uint8_t(line.colour >> 8);
    style.blue = uint8_t(line.colour);
    style.font = kFontDialogue;
    style.scrollX = 0;
    style.scrollY = scrollY;
    int left = x + line.left;
    int top = running + line.top;
    TextBox box;
    // Scrolling shifts only the drawing, so the heights summed here do not depend on it.
    running += drawTextBox(box, ctx, left, top, left + line.width, top + line.height, line.text, &style);
  }

  // Alpha climbs from 0 to 255 within each second, then drops back: 500 ms gives 127.
  uint32_t alpha = (timeMs % 1000) * 255 / 999;
  uint32_t arrowColour = alpha << 24 | 0xFF0000;
  if (arrows & DialogueTextMenu::kMoreAbove) drawArrow(y0 + 7, y0, arrowColour, ctx, list);
  if (arrows & DialogueTextMenu::kMoreBelow) drawArrow(bottom - 7, bottom, arrowColour, ctx, list);
}

// The tip may lie on either side of the base, so one routine serves both directions.
void TextMenu::drawArrow(int baseY, int tipY, uint32_t colour, TextContext const& ctx, render::Ui2dList& list) {
  render::Ui2dTriangle arrow;
  arrow.points = {render::Ui2dPoint{ctx.width - 32, baseY, colour}, render::Ui2dPoint{ctx.width - 25, baseY, colour},
                  render::Ui2dPoint{ctx.width - 29, tipY, colour}};
  arrow.flags = 4;
  list.addTriangle(arrow, kArrowLayer);
}

}  // namespace zalvern::game

#pragma once
// The drawing of one element of a 2D screen into the context's draw list, in
// this order: the pre-draw hook, the element's draw kind (through the
// context's kind hook), its text with the screen-image copies of the text
// runs, the highlight quad, the frame, the particles, the arrows, the cursor
// and the sprite from the screen bitmap. The element kinds use the text style
// and the highlight of this file as well.

#include <string>

#include "game/ui/text_layout.h"
#include "game/ui/ui_draw_context.h"

namespace zalvern::game::ui {

void drawElement(UiElementView const& view, PagePosition offset, UiDrawContext& context);
void drawElementText(UiElementView const& view, PagePosition offset, UiDrawContext& context);
void drawElementHighlight(UiElementView const& view, PagePosition offset, UiDrawContext& context);
// The style the element's text is drawn with; `text` (may be null) is the
// text a scrolling box measures.
TextStyle elementTextStyle(UiElementView const& view, std::string const* text, UiDrawContext& context);

}  // namespace zalvern::game::ui

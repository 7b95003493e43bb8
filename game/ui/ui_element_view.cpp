/*
 * Flattens an element's design row and live record into one value that the drawing code can read
 * without access to the system.
 */
#include "game/ui/ui_system.h"
#include "game/ui/ui_tables.h"

namespace zalvern::game::ui {

UiElementView System::elementView(int element) const {
  UiElementView view{};
  Element const* e = elementAt(element);
  // An unknown element gives a zeroed view, not an error.
  if (e == nullptr) return view;
  // The design row first, then every value the live record holds.
  if (element < kElementCount) {
    UiElementDesign const& l = kUiElementDesignTable[static_cast<std::size_t>(element)];
    view.drawKind = l.drawKind;
    view.fixedText = l.fixedText;
  }
  // One word packs two signed halves: 0xFFFF0005 gives index 5 and section -1, the value the
  // drawing code takes as no section.
  view.textIndex = static_cast<int16_t>(e->textWord & 0xFFFF);
  view.textSection = static_cast<int16_t>((static_cast<uint32_t>(e->textWord) >> 16) & 0xFFFF);
  view.textSource = e->textSource;
  view.font = static_cast<uint8_t>(e->fontWord & 0xFF);
  view.flags = e->flags;
  view.flags2 = e->flags2;
  view.flags3 = e->flags3;
  view.value = e->value;
  view.x = e->x;
  view.y = e->y;
  view.width = e->width;
  view.height = e->height;
  view.red = e->red;
  view.green = e->green;
  view.blue = e->blue;
  view.layer = e->layer;
  view.spriteX = e->spriteX;
  view.spriteY = e->spriteY;
  view.spriteAltX = e->spriteAltX;
  view.spriteAltY = e->spriteAltY;
  view.id = e->id;
  return view;
}

}  // namespace zalvern::game::ui

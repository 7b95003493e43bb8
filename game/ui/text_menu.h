#pragma once
// The dialogue's choice menu on screen: a frame quad behind the entries, each
// entry's text laid out downwards from the menu's top, and arrows at the right
// edge that pulse once a second while the menu can scroll. The entries and
// the frame colour come from the dialogue system's text menu record; the
// caller passes the position, the scroll and the arrows.

#include <array>
#include <cstdint>

#include "game/scene/dialogue_system.h"
#include "game/ui/text_layout.h"
#include "render/ui2d_list.h"

namespace zalvern::game {

class TextMenu {
 public:
  static constexpr int kFrameLayer = 10;
  static constexpr int kArrowLayer = 11;

  // Caller options: byte 0 keeps the grey frame, byte 1 keeps the frame's
  // flag 4; byte 2 is unused. The session passes {1, 1, 1}.
  using Options = std::array<uint8_t, 3>;

  // `arrows`: mask 1 shows the up arrow, mask 2 the down arrow.
  static void draw(DialogueTextMenu const& menu, int x, int y, int scrollY, int bottom, unsigned arrows,
                   unsigned timeMs, TextContext const& ctx, render::Ui2dList& list, Options options = {1, 1, 1});

  // One arrow triangle with its base line at baseY and its tip at tipY.
  static void drawArrow(int baseY, int tipY, uint32_t colour, TextContext const& ctx, render::Ui2dList& list);
};

}  // namespace zalvern::game

#pragma once
// A solid axis-aligned quad of the 2D draw list, the shape most UI renderer
// tests draw.

#include <cstdint>

#include "render/ui2d_list.h"

namespace zalvern::render::testing {

inline Ui2dQuad rectQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                                 uint32_t flags = 0) {
  Ui2dQuad q;
  q.points = {Ui2dPoint{x0, y0, colour}, Ui2dPoint{x1, y0, colour},
              Ui2dPoint{x1, y1, colour}, Ui2dPoint{x0, y1, colour}};
  q.flags = flags;
  return q;
}

}  // namespace zalvern::render::testing

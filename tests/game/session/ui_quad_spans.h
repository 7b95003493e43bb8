#pragma once
// Where the 2D list draws quads of one colour: the vertical span they cover
// on the frame, for tests that check a gauge, a bar or a highlight frame
// lies within its place.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "render/ui2d_list.h"

namespace zalvern::testing {

// The lowest and highest y of the visible quads whose colour (without its
// alpha) is `colour`; none when no such quad is drawn.
inline std::optional<std::pair<int, int>> quadSpanOfColour(render::Ui2dList const& list, uint32_t colour) {
  std::optional<std::pair<int, int>> span;
  for (render::Ui2dCommand const* command : list.visibleInOrder()) {
    auto const* quad = std::get_if<render::Ui2dQuad>(&command->payload);
    if (quad == nullptr || (quad->points[0].colour & 0xFFFFFF) != colour) continue;
    for (render::Ui2dPoint const& p : quad->points) {
      if (!span) span = std::pair{p.y, p.y};
      span->first = std::min(span->first, p.y);
      span->second = std::max(span->second, p.y);
    }
  }
  return span;
}

}  // namespace zalvern::testing

#include "platform/window_fit.h"

#include <algorithm>
#include <cstdint>

namespace zalvern {

WindowRect fitWindow(int width, int height, WindowRect const& usable) {
  if (usable.width <= 0 || usable.height <= 0 || width <= 0 || height <= 0) {
    return {usable.x, usable.y, width, height};
  }
  int fittedWidth = width;
  int fittedHeight = height;
  if (width > usable.width || height > usable.height) {
    // The tighter of the two sides sets the scale; the other follows from
    // the shape, rounded down so that it stays inside.
    bool const widthTighter = int64_t{usable.width} * height <= int64_t{usable.height} * width;
    if (widthTighter) {
      fittedWidth = usable.width;
      fittedHeight = static_cast<int>(int64_t{usable.width} * height / width);
    } else {
      fittedHeight = usable.height;
      fittedWidth = static_cast<int>(int64_t{usable.height} * width / height);
    }
    fittedWidth = std::max(fittedWidth, 1);
    fittedHeight = std::max(fittedHeight, 1);
  }
  return {usable.x + (usable.width - fittedWidth) / 2, usable.y + (usable.height - fittedHeight) / 2, fittedWidth,
          fittedHeight};
}

}  // namespace zalvern

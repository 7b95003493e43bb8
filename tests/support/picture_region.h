#pragma once
// A region of a picture (a screenshot, the screen of a test's display) and
// the colour match by which checks count its pixels.

#include <cstdint>
#include <cstdlib>

namespace zalvern {

// Whether each channel is within `tolerance` of the colour's (film grain and
// the blended edges of multisampling move them a little).
inline bool nearColour(uint32_t pixel, uint32_t colour, int tolerance = 24) {
  for (int shift = 0; shift < 24; shift += 8) {
    int const a = static_cast<int>((pixel >> shift) & 0xFF);
    int const b = static_cast<int>((colour >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

struct PictureRegion {
  int x0, y0, x1, y1;
};

}  // namespace zalvern

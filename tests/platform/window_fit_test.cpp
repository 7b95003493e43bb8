// The first window's place on screens large and small.
#include "platform/window_fit.h"

#include <gtest/gtest.h>

namespace zalvern {
namespace {

// The shape is 4 to 3 and 1280 x 960 is the upper bound. On 1366 x 768 the height limits: 768 * 4
// / 3 = 1024 wide, and (1366 - 1024) / 2 = 171 centres it. The usable area's own corner is added
// last, as in 1920 + 160 = 2080 for the second screen.
TEST(WindowFitTest, TheWindowKeepsItsShapeInsideTheUsableAreaAndStandsCentred) {
  struct Case {
    char const* what;
    WindowRect usable;
    WindowRect placed;
  };
  Case const cases[] = {
      {"a screen that holds it", {0, 0, 1920, 1080}, {320, 60, 1280, 960}},
      {"exactly as large", {0, 0, 1280, 960}, {0, 0, 1280, 960}},
      {"a laptop's screen: the height sets the size", {0, 0, 1366, 768}, {171, 0, 1024, 768}},
      {"a panel above: the usable area starts lower", {0, 27, 1366, 741}, {189, 27, 988, 741}},
      {"a narrow screen: the width sets the size", {0, 0, 1024, 1280}, {0, 256, 1024, 768}},
      {"a second screen to the right", {1920, 0, 1280, 720}, {2080, 0, 960, 720}},
      {"a display that did not answer", {0, 0, 0, 0}, {0, 0, 1280, 960}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    WindowRect const placed = fitWindow(1280, 960, c.usable);
    EXPECT_EQ(placed, c.placed) << placed.x << ", " << placed.y << ", " << placed.width << " x " << placed.height;
    // An empty area falls back to the full size at the origin, which could not pass these bounds.
    if (c.usable.width > 0) {
      EXPECT_GE(placed.x, c.usable.x);
      EXPECT_GE(placed.y, c.usable.y);
      EXPECT_LE(placed.x + placed.width, c.usable.x + c.usable.width);
      EXPECT_LE(placed.y + placed.height, c.usable.y + c.usable.height);
    }
  }
}

}  // namespace
}  // namespace zalvern

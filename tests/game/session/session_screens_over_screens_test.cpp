// Screens drawn over the world and over each other in the session's frame:
// the pause menu over the shooting mode's screen keeps the world it dims.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SessionFixture;
using testing::SyntheticGame;

// Opaque black quads over the whole frame: a page's background clearing it.
int framesCleared(render::Ui2dList const& list, int width, int height) {
  int cleared = 0;
  for (render::Ui2dCommand const* command : list.visibleInOrder()) {
    auto const* quad = std::get_if<render::Ui2dQuad>(&command->payload);
    if (quad == nullptr || quad->flags != 0 || quad->points[0].colour != 0) continue;
    auto const [lowX, highX] = std::minmax({quad->points[0].x, quad->points[1].x, quad->points[2].x, quad->points[3].x});
    auto const [lowY, highY] = std::minmax({quad->points[0].y, quad->points[1].y, quad->points[2].y, quad->points[3].y});
    if (lowX <= 0 && lowY <= 0 && highX >= width && highY >= height) ++cleared;
  }
  return cleared;
}

struct ScreensOverScreensTest : SessionFixture {
  // Opens a screen as the scenario or the shooting mode does and lets the
  // steps run it.
  void open(int screen) {
    ASSERT_TRUE(session->screens.open(screen, -1, -1)) << screen;
    for (int i = 0; i < 3; ++i) step();
  }
};

// The pause menu's page dims the world under it; over another screen it also
// clears the frame to black, which must leave a shown world alone (the world
// is drawn before the 2D picture) and still blanks a frame without one.
TEST_F(ScreensOverScreensTest, ThePauseMenuKeepsTheWorldItDims) {
  struct Case {
    char const* what;
    int under;  // the screen under the pause menu, 0 none
    bool worldShown;
    int cleared;  // full-frame black quads of the frame
  };
  Case const cases[] = {
      {"alone over the world", 0, true, 0},
      {"over the shoot screen and the world", I2dScreens::kShootScreen, true, 0},
      {"over the shoot screen without a world", I2dScreens::kShootScreen, false, 1},
      {"over a terminal, which clears its own page", SyntheticGame::kTerminalScreen, true, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(makeAndStart());
    step();
    ASSERT_GT(session->worldLayerCount, 0);
    if (c.under != 0) open(c.under);
    open(I2dScreens::kPauseMenuScreen);
    ASSERT_TRUE(session->screens.isOpen(I2dScreens::kPauseMenuScreen));
    if (!c.worldShown) session->worldLayerCount = 0;
    session->buildUiFrame();
    auto const [width, height] = session->screenSize();
    EXPECT_EQ(framesCleared(session->uiDrawList, width, height), c.cleared);
    session.reset();
  }
}

}  // namespace
}  // namespace zalvern::game


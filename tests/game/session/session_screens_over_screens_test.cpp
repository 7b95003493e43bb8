// Screens drawn over the world and over each other in the session's frame:
// the pause menu over the shooting mode's screen keeps the world it dims, the
// pause menu over a terminal stands apart from the terminal's keys, the
// pointer of a menu stands beside its chosen entry, and the load page shows
// arrows beside the game's name when more than one game is saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/games_writer.h"

namespace zalvern::game {
namespace {

using testing::SessionFixture;
using testing::SyntheticGame;

constexpr int kPauseLayer = 13;
constexpr int kScreenLayer = 11;
// The screens' input bits.
constexpr uint32_t kKeyRight = 0x2;
constexpr uint32_t kKeyDown = 0x8;
constexpr uint32_t kKeyValidate = 0x10;

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool meets(PixelRect const& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

// The rectangle around the visible text runs of a layer; nothing when the
// layer has none.
std::optional<PixelRect> runsAround(std::vector<TextRun> const& runs, int layer) {
  std::optional<PixelRect> around;
  for (TextRun const& run : runs) {
    if (!run.visible || run.layer != layer) continue;
    PixelRect const r{run.left, run.top, run.right, run.bottom};
    if (!around) {
      around = r;
      continue;
    }
    around = PixelRect{std::min(around->left, r.left), std::min(around->top, r.top),
                       std::max(around->right, r.right), std::max(around->bottom, r.bottom)};
  }
  return around;
}

std::vector<render::Ui2dTriangle> trianglesOn(render::Ui2dList const& list, int layer) {
  std::vector<render::Ui2dTriangle> out;
  for (render::Ui2dCommand const* command : list.visibleInOrder()) {
    auto const* triangle = std::get_if<render::Ui2dTriangle>(&command->payload);
    if (triangle != nullptr && command->layer == layer) out.push_back(*triangle);
  }
  return out;
}

// Opaque black quads over the whole frame: a page's background clearing it.
int framesCleared(render::Ui2dList const& list, int width, int height) {
  int cleared = 0;
  for (render::Ui2dCommand const* command : list.visibleInOrder()) {
    auto const* quad = std::get_if<render::Ui2dQuad>(&command->payload);
    if (quad == nullptr || quad->flags != 0 || quad->points[0].colour != 0) continue;
    auto const& q = quad->points;
    auto const [lowX, highX] = std::minmax({q[0].x, q[1].x, q[2].x, q[3].x});
    auto const [lowY, highY] = std::minmax({q[0].y, q[1].y, q[2].y, q[3].y});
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
  // The step's frame; the session's text runs of it.
  std::vector<TextRun> const& frame() {
    session->buildUiFrame();
    return session->screenFrame.runs;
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

// Over a terminal the pause menu's entries stand in a place of their own, not
// among the terminal's keys that its dimming leaves readable.
TEST_F(ScreensOverScreensTest, ThePauseMenuOverATerminalStandsApartFromItsKeys) {
  ASSERT_TRUE(makeAndStart());
  open(SyntheticGame::kTerminalScreen);
  std::optional<PixelRect> const keys = runsAround(frame(), kScreenLayer);
  ASSERT_TRUE(keys.has_value());
  open(I2dScreens::kPauseMenuScreen);
  std::vector<TextRun> const& runs = frame();
  std::optional<PixelRect> const pause = runsAround(runs, kPauseLayer);
  ASSERT_TRUE(pause.has_value()) << "the pause menu's entries are drawn";
  for (TextRun const& run : runs) {
    if (!run.visible || run.layer != kScreenLayer) continue;
    EXPECT_FALSE(pause->meets({run.left, run.top, run.right, run.bottom}))
        << "the terminal's \"" << run.text << "\" at " << run.left << ", " << run.top << " among the pause menu's";
  }
}

// The pointer of a menu stands just left of its chosen entry's text and at
// its height, wherever the page puts the entry.
TEST_F(ScreensOverScreensTest, ThePointerStandsBesideTheChosenEntry) {
  struct Case {
    char const* what;
    int screen;
    std::vector<uint32_t> keys;  // pressed one after the other
    int layer;
    std::string entry;
  };
  Case const cases[] = {
      {"the pause menu's resume", I2dScreens::kPauseMenuScreen, {}, kPauseLayer, "Pause 71"},
      {"the pause menu's confirmation, on no", I2dScreens::kPauseMenuScreen, {kKeyDown, kKeyValidate}, kPauseLayer,
       "Pause 76"},
      {"the save menu's save", I2dScreens::kSaveMenuScreen, {}, kScreenLayer, "Save 98"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(makeAndStart());
    step();
    open(c.screen);
    for (uint32_t key : c.keys) {
      step(key);
      for (int i = 0; i < 3; ++i) step();
    }
    std::vector<TextRun> const& runs = frame();
    auto const chosen = std::find_if(runs.begin(), runs.end(), [&](TextRun const& run) {
      return run.visible && run.layer == c.layer && run.text == c.entry;
    });
    ASSERT_NE(chosen, runs.end());
    std::vector<render::Ui2dTriangle> const pointers = trianglesOn(session->uiDrawList, c.layer);
    ASSERT_EQ(pointers.size(), 1u);
    render::Ui2dPoint const tip = *std::max_element(
        pointers[0].points.begin(), pointers[0].points.end(),
        [](render::Ui2dPoint const& a, render::Ui2dPoint const& b) { return a.x < b.x; });
    int const unit = session->screenFrame.context.px(1);
    EXPECT_GE(chosen->left - tip.x, 0) << "the pointer left of the text";
    EXPECT_LE(chosen->left - tip.x, 16 * unit) << "and next to it";
    EXPECT_GE(tip.y, chosen->top);
    EXPECT_LE(tip.y, chosen->bottom);
    session.reset();
  }
}

// The particle highlight's quads (layer 8) of a frame.
std::size_t particleQuads(render::Ui2dList const& list) {
  std::size_t n = 0;
  for (render::Ui2dCommand const* command : list.visibleInOrder()) {
    n += command->layer == 8 && std::holds_alternative<render::Ui2dQuad>(command->payload) ? 1 : 0;
  }
  return n;
}

// The shop's list entered, its chosen row glows with the particle
// highlight; paused, the shop stays drawn under the pause menu, which has the
// focus now, and its row's highlight no longer glides: only the focused
// screen draws particles.
TEST_F(ScreensOverScreensTest, OnlyTheFocusedScreenDrawsItsParticleHighlight) {
  ASSERT_TRUE(makeAndStart());
  step();
  // The shop offers the one object of a list.
  session->world.objects().clear(1);
  ASSERT_TRUE(session->world.objects().pushFront(1, SyntheticGame::kObjectId));
  session->setObjectList(1);
  open(SyntheticGame::kBuyShopScreen);
  step(kKeyValidate);  // the buy mode: into the list
  for (int i = 0; i < 3; ++i) step();
  auto const shopRows = [this] {
    std::vector<TextRun> const& runs = frame();
    return std::count_if(runs.begin(), runs.end(),
                         [](TextRun const& run) { return run.visible && run.layer == kScreenLayer; });
  };
  ASSERT_GT(shopRows(), 0);
  EXPECT_GT(particleQuads(session->uiDrawList), 0u) << "the chosen row of the focused shop glows";

  open(I2dScreens::kPauseMenuScreen);
  auto const& shown = session->screens.instances;
  auto const shop = std::find_if(shown.begin(), shown.end(), [](ui::Instance const& instance) {
    return instance.screenId == SyntheticGame::kBuyShopScreen;
  });
  ASSERT_NE(shop, shown.end());
  EXPECT_EQ(shop->active, 0);
  EXPECT_GT(shopRows(), 0) << "the shop is still drawn under the pause menu";
  EXPECT_EQ(particleQuads(session->uiDrawList), 0u);
}

// The highlight's quads of a frame, in drawing order.
std::vector<render::Ui2dQuad> highlightOf(render::Ui2dList const& list) {
  std::vector<render::Ui2dQuad> quads;
  for (render::Ui2dCommand const* command : list.visibleInOrder()) {
    auto const* quad = std::get_if<render::Ui2dQuad>(&command->payload);
    if (command->layer == 8 && quad != nullptr) quads.push_back(*quad);
  }
  return quads;
}

bool samePlaces(std::vector<render::Ui2dQuad> const& a, std::vector<render::Ui2dQuad> const& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](render::Ui2dQuad const& p, render::Ui2dQuad const& q) {
    for (std::size_t i = 0; i < p.points.size(); ++i) {
      if (p.points[i].x != q.points[i].x || p.points[i].y != q.points[i].y) return false;
    }
    return true;
  });
}

// The highlight of the shop's chosen row glides at the game's pace: however
// many frames the window draws between two steps, each shows it where the
// last step left it, and the next step moves it on.
TEST_F(ScreensOverScreensTest, TheHighlightMovesOncePerStepHoweverManyFramesAreDrawn) {
  ASSERT_TRUE(makeAndStart());
  step();
  session->world.objects().clear(1);
  ASSERT_TRUE(session->world.objects().pushFront(1, SyntheticGame::kObjectId));
  session->setObjectList(1);
  open(SyntheticGame::kBuyShopScreen);
  step(kKeyValidate);  // the buy mode: into the list
  for (int i = 0; i < 3; ++i) step();
  frame();
  std::vector<render::Ui2dQuad> const shown = highlightOf(session->uiDrawList);
  ASSERT_FALSE(shown.empty()) << "the chosen row glows";
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_TRUE(samePlaces(highlightOf(session->uiDrawList), shown)) << "frame " << i + 2 << " of the step";
  }
  bool moved = false;
  for (int i = 0; i < 10 && !moved; ++i) {
    step();
    frame();
    moved = !samePlaces(highlightOf(session->uiDrawList), shown);
  }
  EXPECT_TRUE(moved) << "the steps move it on";
}

// The start menu's page title.
constexpr uint32_t kPageTitle = 0x4CEFE8;

// The load page lists one game's slots under a row with the game's name;
// Left and Right on that row go to the other games, and the arrows left and
// right of the row say so whenever there is another game to go to.
TEST_F(ScreensOverScreensTest, TheLoadPageShowsArrowsBesideTheNameOfOneOfSeveralGames) {
  for (std::vector<std::string> const& games : {std::vector<std::string>{"FIRST", "SECOND"}, {"FIRST"}}) {
    SCOPED_TRACE(games.size());
    testing::SessionWorld world;
    testing::writeSyntheticGame(world.folder, {.startMenu = true, .savedGame = true});
    std::vector<testing::SaveSlotLayout> slots;
    for (std::string const& name : games) slots.push_back({.slot = static_cast<int>(slots.size()), .name = name});
    std::filesystem::path const saves =
        world.folder.write("saves/GAMES", testing::writeSaveGamesImage(testing::writeOptionBlock({}), slots));
    ASSERT_TRUE(world.make());
    GameSession& s = *world.session;
    s.setSavePathOverride(saves);
    s.start();
    for (int i = 0; i < 3; ++i) world.step();
    ASSERT_TRUE(s.startMenuOpen());
    // A key as the player presses it; a frame drawn after each step moves
    // the pages' slides on.
    auto const press = [&](uint32_t key) {
      for (int i = 0; i < 16; ++i) {
        world.step(i == 0 ? key : 0);
        s.buildUiFrame();
      }
    };
    // The arrows of the frame, and whether they stand left and right of the
    // list's row that names the game.
    auto const arrowsBeside = [&](std::string const& name) -> std::size_t {
      std::vector<render::Ui2dTriangle> const arrows = trianglesOn(s.uiDrawList, kScreenLayer);
      if (arrows.empty()) return 0;
      // The highest text naming the game, but for the page's title, which
      // names it too.
      ui::UiElementView const title = s.screens.system.elementView(s.screens.system.elementIndex(kPageTitle));
      int const titleTop = title.y * s.screenSize().second / 480;
      int const titleBottom = (title.y + title.height) * s.screenSize().second / 480;
      auto const inTitle = [&](TextRun const& run) { return run.bottom > titleTop && run.top < titleBottom; };
      TextRun const* row = nullptr;
      for (TextRun const& run : s.screenFrame.runs) {
        if (!run.visible || run.text.find(name) == std::string::npos || inTitle(run)) continue;
        if (row == nullptr || run.top < row->top) row = &run;
      }
      if (row == nullptr) {
        ADD_FAILURE() << "no row names " << name;
        return arrows.size();
      }
      int const height = row->bottom - row->top;
      for (render::Ui2dTriangle const& arrow : arrows) {
        bool const left = arrow.points[0].x < row->left;
        bool const right = arrow.points[0].x > row->right;
        EXPECT_TRUE(left || right) << "an arrow over the name";
        for (render::Ui2dPoint const& p : arrow.points) {
          EXPECT_GE(p.y, row->top - height) << "an arrow away from the name row";
          EXPECT_LE(p.y, row->bottom + height) << "an arrow away from the name row";
        }
      }
      auto const leftOfRow = std::count_if(arrows.begin(), arrows.end(), [&](render::Ui2dTriangle const& a) {
        return a.points[0].x < row->left;
      });
      EXPECT_EQ(leftOfRow, 1);
      return arrows.size();
    };
    press(kKeyDown);
    press(kKeyValidate);
    ASSERT_EQ(s.screens.currentPageId(I2dScreens::kStartMenuScreen), 0x4CF2E8u) << "the load page";
    if (games.size() == 1) {
      EXPECT_EQ(arrowsBeside(games.front()), 0u) << "no other game to go to";
      continue;
    }
    EXPECT_EQ(arrowsBeside(games.front()), 2u);
    press(kKeyRight);
    EXPECT_EQ(arrowsBeside(games.back()), 2u) << "the second game";
    press(kKeyDown);
    EXPECT_EQ(arrowsBeside(games.back()), 0u) << "on the game's slot";
  }
}

}  // namespace
}  // namespace zalvern::game


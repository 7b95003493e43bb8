// Screens as a player reads them, on an X display of the test's own: the
// terminal's keypad played by the arrows, each key's outcome seen on the
// screen before the next, and the start menu's page over the whole window
// at the window's first size and dragged to a wide one, and a shop's chosen
// row read through its particle highlight.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/game_run.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/x_display.h"

namespace zalvern::screens_by_keys {
namespace {

using namespace std::chrono_literals;
using testing::inWindow;
using testing::kSelectedEntry;
using testing::SyntheticGame;
using testing::XDisplay;

// The program on the synthetic game with the display's environment.
testing::RunningProgram startOn(XDisplay const& display, testing::GameRun const& game,
                                std::vector<std::string> const& args) {
  std::vector<std::string> all{"--game-dir", game.game.path().string(), "--nofmv"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::string> environment = testing::programRunEnvironment(game.temporary);
  environment.push_back(display.environment());
  return testing::RunningProgram(all, game.home.path(), environment);
}

// The window once it is shown.
std::optional<PictureRegion> shownWindow(XDisplay& display) {
  if (!testing::waitUntil([&] { return !display.windows().empty(); }, 120s)) return std::nullopt;
  return display.windows().front();
}

// Where the selected key's text shows: the box of the pixels in the
// selected entries' colour, in the window's pixels; none when none shows.
struct Box {
  int x0, y0, x1, y1;
  int centreX() const { return (x0 + x1) / 2; }
  int centreY() const { return (y0 + y1) / 2; }
};
std::optional<Box> selectedText(XDisplay& display, PictureRegion const& r) {
  std::vector<uint32_t> const pixels = display.picture(r);
  int const width = r.x1 - r.x0;
  std::optional<Box> box;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (!nearColour(pixels[i], kSelectedEntry, 6)) continue;
    int const x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
    if (!box) box = Box{x, y, x + 1, y + 1};
    box->x0 = std::min(box->x0, x);
    box->y0 = std::min(box->y0, y);
    box->x1 = std::max(box->x1, x + 1);
    box->y1 = std::max(box->y1, y + 1);
  }
  return box;
}

// The terminal opened by automation over the saved game: the arrows move
// the selection from key to key, and each key the selection lands on is
// drawn next to the one it left, the way of the arrow; left and right move
// it along a row, up and down along a column (from the tenth key down to
// the close key, and back, it moves one row).
TEST(ScreensByKeysTest, TheTerminalsArrowsLeadToTheKeyDrawnBesideTheOneLeft) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  testing::GameRun const game({.startMenu = true, .savedGame = true});
  testing::RunningProgram program =
      startOn(display, game, {"--slot", "0", "--open-screen", "18", "--open-screen-after", "10", "--frames", "100000"});
  ASSERT_TRUE(program.started());
  std::optional<PictureRegion> const window = shownWindow(display);
  ASSERT_TRUE(window.has_value());
  display.pointAt((window->x0 + window->x1) / 2, (window->y0 + window->y1) / 2);
  // The keypad's corner of the page, the text box on its right left out.
  PictureRegion const keypad = inWindow(*window, {20, 30, 320, 200});
  bool const shown = testing::waitUntil(
      [&] {
        return display.share(inWindow(*window, {200, 200, 440, 440}), SyntheticGame::kTerminalColour) > 0.5 &&
               selectedText(display, keypad).has_value();
      },
      120s);
  bool const still = shown && testing::waitForStill(display, keypad, 60s);

  struct Tap {
    char const* key;
    int dx, dy;     // the way the selection goes
    bool straight;  // onto the key straight that way
  };
  Tap const taps[] = {{"Down", 0, 1, true},  {"Right", 1, 0, true},  {"Down", 0, 1, true},
                      {"Down", 0, 1, true},  {"Down", 0, 1, false}, {"Up", 0, -1, false},
                      {"Up", 0, -1, true},   {"Left", -1, 0, true},  {"Up", 0, -1, true},
                      {"Right", 1, 0, true}, {"Up", 0, -1, true}};
  std::vector<std::string> misread;
  testing::MenuWatch keys(display, keypad);
  std::optional<Box> before = still ? selectedText(display, keypad) : std::nullopt;
  for (Tap const& tap : taps) {
    if (!before) break;
    if (!keys.tap(tap.key, 60s)) {
      misread.push_back(std::string(tap.key) + ": no move seen");
      break;
    }
    std::optional<Box> const after = selectedText(display, keypad);
    if (!after) {
      misread.push_back(std::string(tap.key) + ": no key selected");
      break;
    }
    // The texts of a column start at one x, those of a row stand on one
    // line; their lengths differ.
    bool const vertical = tap.dy != 0;
    int const along = vertical ? (after->centreY() - before->centreY()) * tap.dy : (after->x0 - before->x0) * tap.dx;
    int const across = vertical ? std::abs(after->x0 - before->x0) : std::abs(after->centreY() - before->centreY());
    if (along <= 0 || (tap.straight && across > 3)) {
      misread.push_back(std::string(tap.key) + ": the selection went " + std::to_string(along) + " that way, " +
                        std::to_string(across) + " across");
    }
    before = after;
  }
  program.signal(SIGTERM);
  testing::ProgramRun const ended = program.finish(60s);
  ASSERT_TRUE(shown) << "the terminal's keypad never showed\n" << ended.output;
  ASSERT_TRUE(still) << ended.output;
  EXPECT_TRUE(misread.empty()) << ::testing::PrintToString(misread) << "\n" << ended.output;
  EXPECT_TRUE(testing::engineProblems(ended).empty()) << ended.output;
}

// The share of the edge's pixels that show what the pixels a few columns
// (or rows) inside show: the page's picture runs on to the edge. The world
// under a page, left uncovered along an edge, shows other colours there.
double edgeLikeInside(XDisplay& display, PictureRegion const& window) {
  int const w = window.x1 - window.x0, h = window.y1 - window.y0;
  std::vector<uint32_t> const right = display.picture({window.x1 - 1, window.y0, window.x1, window.y1});
  std::vector<uint32_t> const rightInside = display.picture({window.x1 - 8, window.y0, window.x1 - 7, window.y1});
  std::vector<uint32_t> const bottom = display.picture({window.x0, window.y1 - 1, window.x1, window.y1});
  std::vector<uint32_t> const bottomInside = display.picture({window.x0, window.y1 - 8, window.x1, window.y1 - 7});
  if (right.size() != static_cast<std::size_t>(h) || bottom.size() != static_cast<std::size_t>(w) ||
      rightInside.size() != right.size() || bottomInside.size() != bottom.size()) {
    return 0.0;
  }
  std::size_t alike = 0;
  for (std::size_t i = 0; i < right.size(); ++i) alike += nearColour(right[i], rightInside[i], 40) ? 1 : 0;
  for (std::size_t i = 0; i < bottom.size(); ++i) alike += nearColour(bottom[i], bottomInside[i], 40) ? 1 : 0;
  return static_cast<double>(alike) / static_cast<double>(right.size() + bottom.size());
}

// The share of the right and bottom edges' pixels that nothing has drawn
// yet: a window grown on the screen shows black where the program has not
// drawn at its new size, alike at the edge and inside it.
double unpaintedEdge(XDisplay& display, PictureRegion const& window) {
  std::vector<uint32_t> edges = display.picture({window.x1 - 1, window.y0, window.x1, window.y1});
  std::vector<uint32_t> const bottom = display.picture({window.x0, window.y1 - 1, window.x1, window.y1});
  edges.insert(edges.end(), bottom.begin(), bottom.end());
  if (edges.empty()) return 1.0;
  return static_cast<double>(std::count(edges.begin(), edges.end(), 0u)) / static_cast<double>(edges.size());
}

// The start menu over its clouds covers the whole window: on a 1024 x 768
// screen, where the window opens 1024 x 768, and once dragged to a wide
// window of 1366 x 768. Its last columns and rows show the clouds, as the
// columns and rows next to them do, never the world drawn under the page.
TEST(ScreensByKeysTest, TheStartMenuCoversTheWholeWindowAtEachSize) {
  XDisplay display("1366x768x24");
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  testing::GameRun const game(testing::wholeGameVariant());
  testing::RunningProgram program = startOn(display, game, {"--frames", "100000"});
  ASSERT_TRUE(program.started());
  std::optional<PictureRegion> const first = shownWindow(display);
  ASSERT_TRUE(first.has_value());
  display.pointAt((first->x0 + first->x1) / 2, (first->y0 + first->y1) / 2);
  // The start menu's entries where it draws them at the window's size, the
  // first one selected.
  auto const menuShown = [&](PictureRegion const& window) {
    return testing::startMenuShown(display.screen(), 0, window);
  };
  struct Size {
    PictureRegion window;
    char const* what;
  };
  std::vector<std::string> uncovered;
  bool shown = false;
  for (Size const& size : {Size{*first, "1024 x 768"}, Size{{0, 0, 1366, 768}, "1366 x 768"}}) {
    if (size.window.x1 - size.window.x0 != first->x1 - first->x0) {
      display.placeWindow(size.window);
      testing::waitUntil(
          [&] {
            std::vector<PictureRegion> const now = display.windows();
            return !now.empty() && now.front().x1 - now.front().x0 == size.window.x1 - size.window.x0;
          },
          60s);
    }
    std::vector<PictureRegion> const now = display.windows();
    PictureRegion const window = now.empty() ? size.window : now.front();
    shown = testing::waitUntil([&] { return menuShown(window); }, 120s);
    if (!shown) break;
    // The edges drawn, in a picture of the menu at the window's size: a page
    // that covers the window shows it within a few frames; a strip left
    // uncovered keeps showing the world, and one not drawn yet at the new
    // size, black.
    bool const covered = testing::waitUntil(
        [&] {
          return edgeLikeInside(display, window) > 0.9 && unpaintedEdge(display, window) < 0.01 && menuShown(window);
        },
        30s);
    if (!covered) {
      uncovered.push_back(std::string(size.what) + ": " + std::to_string(edgeLikeInside(display, window)) +
                          " of the edge like the page inside it, " + std::to_string(unpaintedEdge(display, window)) +
                          " not drawn");
    }
  }
  program.signal(SIGTERM);
  testing::ProgramRun const ended = program.finish(60s);
  ASSERT_EQ(first->x1 - first->x0, 1024) << ended.output;
  ASSERT_TRUE(shown) << "the start menu never showed\n" << ended.output;
  EXPECT_TRUE(uncovered.empty()) << ::testing::PrintToString(uncovered) << "\n" << ended.output;
  EXPECT_TRUE(testing::engineProblems(ended).empty()) << ended.output;
}

// The share of `pixels` that show `colour` within `tolerance`, counting only
// those whose mask entry is `inMask`.
double shareNear(std::vector<uint32_t> const& pixels, std::vector<bool> const& mask, bool inMask, uint32_t colour,
                 int tolerance) {
  std::size_t counted = 0, near = 0;
  for (std::size_t i = 0; i < pixels.size() && i < mask.size(); ++i) {
    if (mask[i] != inMask) continue;
    ++counted;
    near += nearColour(pixels[i], colour, tolerance) ? 1 : 0;
  }
  return counted == 0 ? 0.0 : static_cast<double>(near) / static_cast<double>(counted);
}

// The buying shop that area 0's script opens over the saved game: Return on
// its buy mode enters the list, whose chosen row (the lantern's) now glows
// with the particle highlight, a swarm that glides and changes shape from
// frame to frame. The row's name, drawn in the row's own colour, reads
// through it in every picture: its letters keep their pixels, and the
// pixels between them never take the letters' colour.
TEST(ScreensByKeysTest, TheShopsChosenRowReadsThroughItsHighlight) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  testing::GameRun const game({.startMenu = true, .savedGame = true, .sneak = true, .shop = true});
  testing::RunningProgram program = startOn(display, game, {"--slot", "0", "--frames", "100000"});
  ASSERT_TRUE(program.started());
  std::optional<PictureRegion> const window = shownWindow(display);
  ASSERT_TRUE(window.has_value());
  display.pointAt((window->x0 + window->x1) / 2, (window->y0 + window->y1) / 2);
  // The list's first row, where the lantern's name stands, and the page's
  // modes on its left.
  PictureRegion const row = inWindow(*window, {200, 95, 500, 125});
  PictureRegion const page = inWindow(*window, {20, 40, 620, 360});
  auto const nameMask = [&](std::vector<uint32_t> const& pixels) {
    std::vector<bool> mask(pixels.size(), false);
    for (std::size_t i = 0; i < pixels.size(); ++i) mask[i] = nearColour(pixels[i], kSelectedEntry, 6);
    return mask;
  };
  // The shop's page stands over the world (the room and the player show
  // through it), with the lantern's name in its row.
  bool const shown = testing::waitUntil(
      [&] { return testing::letterBlocks(display.screen(), row, kSelectedEntry) >= testing::kWordLetters; }, 120s);
  bool const still = shown && testing::waitForStill(display, page, 60s);
  std::vector<uint32_t> const before = still ? display.picture(row) : std::vector<uint32_t>{};
  std::vector<bool> const mask = nameMask(before);

  // Return on the buy mode: the list takes the focus and its row glows.
  bool glows = false;
  std::vector<std::string> unreadable;
  if (still) {
    display.press("Return");
    glows = testing::waitUntil(
        [&] {
          std::vector<uint32_t> const now = display.picture(row);
          std::size_t changed = 0;
          for (std::size_t i = 0; i < now.size() && i < before.size(); ++i) {
            changed += !mask[i] && !nearColour(now[i], before[i], 12) ? 1 : 0;
          }
          return static_cast<double>(changed) > 0.3 * static_cast<double>(now.size());
        },
        60s);
    for (int look = 0; glows && look < 10; ++look) {
      if (!testing::waitForFrames(display, row, 1, 30s)) break;
      std::vector<uint32_t> const now = display.picture(row);
      double const kept = shareNear(now, mask, true, kSelectedEntry, 6);
      double const taken = shareNear(now, mask, false, kSelectedEntry, 12);
      if (kept < 0.95 || taken > 0.2) {
        unreadable.push_back("look " + std::to_string(look) + ": " + std::to_string(kept) +
                             " of the letters in their colour, " + std::to_string(taken) +
                             " of the pixels between them in it too");
      }
    }
  }
  program.signal(SIGTERM);
  testing::ProgramRun const ended = program.finish(60s);
  ASSERT_TRUE(shown) << "the shop's list never showed\n" << ended.output;
  ASSERT_TRUE(still) << ended.output;
  ASSERT_TRUE(glows) << "the chosen row never glowed\n" << ended.output;
  EXPECT_TRUE(unreadable.empty()) << ::testing::PrintToString(unreadable) << "\n" << ended.output;
  EXPECT_TRUE(testing::engineProblems(ended).empty()) << ended.output;
}

}  // namespace
}  // namespace zalvern::screens_by_keys

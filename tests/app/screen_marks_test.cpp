// The marks by which the runs played by keys wait for a screen, each read
// from a picture of every screen of the synthetic game that such a run
// passes, or that draws at the same places: each mark is met by its own
// screen's picture and by no other's. The pictures are screenshots of
// automated runs over the saved game, laid where the window stands on a
// test display's screen, as a keyed run reads them.

#include "tests/support/screen_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/app/screenshot_pixels.h"
#include "tests/support/game_run.h"
#include "tests/support/input_script.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::screen_marks {
namespace {

using testing::InputScript;
using testing::ScreenPicture;
using testing::SyntheticGame;

struct Mark {
  char const* screen;
  std::function<bool(ScreenPicture const&)> shown;
};

std::vector<Mark> const& marks() {
  static std::vector<Mark> const all = {
      {"the start menu, entry 0", [](ScreenPicture const& s) { return testing::startMenuShown(s, 0); }},
      {"the start menu, entry 1", [](ScreenPicture const& s) { return testing::startMenuShown(s, 1); }},
      {"the start menu, entry 2", [](ScreenPicture const& s) { return testing::startMenuShown(s, 2); }},
      {"the start menu, entry 3", [](ScreenPicture const& s) { return testing::startMenuShown(s, 3); }},
      {"the save menu, save chosen", [](ScreenPicture const& s) { return testing::saveMenuShown(s, 0); }},
      {"the save menu, buy chosen", [](ScreenPicture const& s) { return testing::saveMenuShown(s, 1); }},
      {"the save menu, close chosen", [](ScreenPicture const& s) { return testing::saveMenuShown(s, 2); }},
      {"the save menu", testing::saveMenuOpen},
      {"the save menu's slot page", testing::slotPageShown},
      {"the pause menu's page", testing::pauseMenuShown},
      {"a terminal", testing::terminalShown},
      {"the shoot screen", testing::shootScreenShown},
      {"the duel's gauges", testing::duelGaugesShown},
  };
  return all;
}

// The menus' keys as held masks.
constexpr uint32_t kUp = 0x4;
constexpr uint32_t kDown = 0x8;
constexpr uint32_t kValidate = 0x10;
constexpr uint32_t kMenuKey = 0x80000000;

// The keys pressed in turn, 20 frames apart, from the 10th held frame on.
InputScript keys(std::vector<uint32_t> const& masks) {
  InputScript script;
  uint32_t frame = 10;
  for (uint32_t mask : masks) {
    if (mask == kMenuKey)
      script.menuKey(frame);
    else
      script.press(mask, frame);
    frame += 20;
  }
  return script;
}

// A screen as a run over the saved game shows it: opened by the automation
// or by keys, then taken to the page or the entry by keys.
struct Screen {
  char const* label;
  testing::SyntheticGameVariant variant;
  std::vector<std::string> open;  // the automation that opens it (--open-screen)
  std::vector<uint32_t> keys;
  std::vector<char const*> meets;  // the marks its picture meets
};

void PrintTo(Screen const& screen, std::ostream* out) { *out << screen.label; }

// A page's slide is drawn over this many frames at most: the screenshot run
// draws as many before the picture.
constexpr uint32_t kSlideFrames = 20;

std::vector<Screen> screens() {
  std::vector<std::string> const startMenu = {"--open-screen", std::to_string(SyntheticGame::kStartMenuScreen)};
  std::vector<std::string> const saveMenu = {"--open-screen", std::to_string(SyntheticGame::kSaveMenuScreen)};
  std::vector<std::string> const terminal = {"--open-screen", std::to_string(SyntheticGame::kTerminalScreen)};
  testing::SyntheticGameVariant const saved{};
  return {
      {"TheStartMenu", saved, startMenu, {}, {"the start menu, entry 0"}},
      {"TheStartMenuItsLoadEntryChosen", saved, startMenu, {kDown}, {"the start menu, entry 1"}},
      {"TheStartMenusNamePageItsOkChosen", saved, startMenu, {kValidate, kDown}, {}},
      {"TheStartMenusLoadPage", saved, startMenu, {kDown, kValidate}, {}},
      {"TheOptionsScreen", saved, startMenu, {kDown, kDown, kValidate}, {}},
      {"TheStartMenusQuitPage", saved, startMenu, {kUp, kValidate}, {}},
      {"TheSaveMenu", saved, saveMenu, {}, {"the save menu, save chosen", "the save menu"}},
      {"TheSaveMenuItsBuyEntryChosen", saved, saveMenu, {kDown}, {"the save menu, buy chosen", "the save menu"}},
      {"TheSaveMenuItsCloseEntryChosen", saved, saveMenu, {kUp}, {"the save menu, close chosen", "the save menu"}},
      {"TheSaveMenusSlotPage", saved, saveMenu, {kValidate}, {"the save menu's slot page"}},
      {"TheSaveMenusButtons", saved, saveMenu, {kValidate, kValidate}, {}},
      {"ThePauseMenu", saved, {}, {kMenuKey}, {"the pause menu's page"}},
      {"ThePauseMenuItsQuitEntryChosen", saved, {}, {kMenuKey, kDown}, {"the pause menu's page"}},
      {"ThePauseMenusConfirmation", saved, {}, {kMenuKey, kDown, kValidate}, {}},
      {"ATerminal", saved, terminal, {}, {"a terminal"}},
      {"ThePauseMenuOverATerminal", {.terminal = true}, {}, {kMenuKey}, {"the pause menu's page"}},
      {"TheSneak", saved, {"--open-screen", "7"}, {}, {}},
      {"TheGame", saved, {}, {}, {}},
      {"TheShootScreen", {.shooting = true}, {}, {}, {"the shoot screen"}},
      {"ADuel", {.duel = true, .duelFight = true}, {}, {}, {"the duel's gauges"}},
  };
}

class ScreenMarksTest : public ::testing::TestWithParam<Screen> {};

// The screen's picture meets the marks of its own and none of the others.
TEST_P(ScreenMarksTest, EachMarkIsMetByItsOwnScreenAlone) {
  Screen const& screen = GetParam();
  testing::SavedGameRun const game(screen.variant);
  InputScript const script = keys(screen.keys);
  // The keys from the 60th frame after the load's request (the first), the
  // picture 60 frames after the last key.
  uint32_t const frames = 61 + script.lastFrame() + 60;
  std::vector<std::string> args = screen.open;
  args.insert(args.end(), {"--screenshot-sequence", std::to_string(kSlideFrames)});
  testing::ProgramRun const run = game.play(script, frames, "screen.bmp", args);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(testing::engineProblems(run).empty()) << run.output;
  ScreenshotPixels const shot(game.run.path("screen.bmp"));
  ASSERT_EQ(shot.width, 1280);
  ScreenPicture const picture = testing::laidOnTheWindow(shot.pixels, shot.width, shot.height);
  for (Mark const& mark : marks()) {
    bool const own =
        std::find(screen.meets.begin(), screen.meets.end(), std::string_view(mark.screen)) != screen.meets.end();
    EXPECT_EQ(mark.shown(picture), own) << mark.screen;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenMarksTest, ::testing::ValuesIn(screens()),
                         [](::testing::TestParamInfo<Screen> const& info) { return info.param.label; });

}  // namespace
}  // namespace zalvern::screen_marks

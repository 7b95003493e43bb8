// The waits of the runs played by keys, on an X display of the test's own,
// over the saved game. The walk to a save point and its save (walkAndSave):
// the save is made whichever entry the save menu has chosen when the walk
// first sees it, and where no save menu comes the walk ends with what it
// never saw, the walking key let go and the save file as it was. The pause
// by the menu key (pauseByKey): met by the pause menu over the game, and
// over the start menu, which takes the key as its own and shows its name
// page, it ends with what it never saw. The intro's title image, gone by
// itself before the key (skipIntro): met by the start menu after it.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/games_file.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/game_run.h"
#include "tests/support/intro_movies.h"
#include "tests/support/screen_marks.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/x_display.h"

namespace zalvern::keyed_waits {
namespace {

using namespace std::chrono_literals;
using testing::SyntheticGame;
using testing::XDisplay;

// The menus' Up as a held input.
constexpr uint32_t kMenuUp = 0x4;
// A load's fade from white is over within this much game time.
constexpr uint32_t kLoadsFadeMs = 1000;

std::string savedName(std::vector<uint8_t> const& saves, int slot) {
  auto const parsed =
      formats::parseSaveSlot(std::span(saves).subspan(formats::saveSlotOffset(slot), formats::kSaveSlotSize));
  return parsed.ok() ? parsed.value().name : std::string("(unreadable)");
}

// Waits until the run's recording shows the saved game's area, loaded.
bool loaded(std::filesystem::path const& record) {
  return testing::waitUntil(
      [&record] {
        std::optional<testing::RecordedFrame> const last = testing::lastRecordedFrame(record);
        return last && last->area == SyntheticGame::kArea;
      },
      120s);
}

// The saved game loaded from the start menu on the display, recorded as it
// goes; `args` follow.
testing::RunningProgram start(XDisplay const& display, testing::SavedGameRun const& game,
                              std::filesystem::path const& record, std::vector<std::string> const& args) {
  std::vector<std::string> all = {"--game-dir",
                                  game.run.game.path().string(),
                                  "--nofmv",
                                  "--save",
                                  game.saves.string(),
                                  "--slot",
                                  "0",
                                  "--record",
                                  record.string(),
                                  "--frames",
                                  "100000"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::string> environment = testing::programRunEnvironment(game.run.temporary);
  environment.push_back(display.environment());
  return testing::RunningProgram(all, game.run.home.path(), environment);
}

// The save menu over the saved game with its choice moved on to close, as
// the walk's Up held on in the menu moves it a second after the menu opens:
// a walk that sees the menu only then still saves, into the first free slot.
TEST(KeyedWaitsTest, TheSaveIsMadeWhicheverEntryTheMenuHasChosenWhenTheWalkSeesIt) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  testing::SavedGameRun const game({});
  std::filesystem::path const record = game.run.home.path() / "walk";
  // The menu opens 50 steps after the load's request, the held inputs start
  // 60 after it: Up 20 steps later moves the choice from save on to close.
  testing::RunningProgram program = start(display, game, record,
                                          {"--open-screen", std::to_string(SyntheticGame::kSaveMenuScreen), "--hold",
                                           "0", "20", "--hold", testing::hexMask(kMenuUp), "1"});
  ASSERT_TRUE(program.started());
  display.pointAt(600, 400);
  bool const onClose =
      display.waitForMark([](testing::ScreenPicture const& s) { return testing::saveMenuShown(s, 2); }, 120s);
  bool const saved = onClose && testing::walkAndSave(display, game.saves);
  program.signal(SIGTERM);
  testing::ProgramRun const run = program.finish(60s);
  ASSERT_TRUE(onClose) << "the save menu with close chosen\n" << run.output;
  EXPECT_TRUE(saved) << run.output;
  std::vector<uint8_t> const saves = testing::readFile(game.saves);
  ASSERT_EQ(saves.size(), formats::kGamesFileSize);
  EXPECT_EQ(savedName(saves, SyntheticGame::kSavedSlot), SyntheticGame::kSavedName) << "the old game stays";
  EXPECT_EQ(savedName(saves, 1), SyntheticGame::kSavedName) << "the game saved into the first free slot";
  EXPECT_TRUE(testing::engineProblems(run).empty()) << run.output;
}

// Area 0 of the saved game has no save point: the walk never sees a save
// menu. It ends at its ceiling, says what it never saw, lets go of Up and
// leaves the save file as it was.
TEST(KeyedWaitsTest, AWalkToNoSaveMenuEndsSayingSoWithTheKeyLetGo) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  testing::SavedGameRun const game({});
  std::vector<uint8_t> const before = testing::readFile(game.saves);
  std::filesystem::path const record = game.run.home.path() / "walk";
  testing::RunningProgram program = start(display, game, record, {});
  ASSERT_TRUE(program.started());
  display.pointAt(600, 400);
  bool const inArea = loaded(record);
  ::testing::internal::CaptureStderr();
  bool const saved = inArea && testing::walkAndSave(display, game.saves, 20s);
  std::string const said = ::testing::internal::GetCapturedStderr();
  bool const held = display.held("Up");
  program.signal(SIGTERM);
  testing::ProgramRun const run = program.finish(60s);
  ASSERT_TRUE(inArea) << "the saved game never loaded\n" << run.output;
  EXPECT_FALSE(saved);
  EXPECT_NE(said.find("XDisplay: not seen: the save point's save menu"), std::string::npos) << said;
  EXPECT_FALSE(held) << "Up let go";
  EXPECT_EQ(testing::readFile(game.saves), before) << "nothing saved";
  EXPECT_TRUE(testing::engineProblems(run).empty()) << run.output;
}

// The pause by the menu key over a screen of the saved game, once that
// screen shows.
struct PauseCase {
  char const* label;
  std::vector<std::string> open;                             // the automation that opens the screen
  std::function<bool(testing::ScreenPicture const&)> ready;  // the screen, shown
  bool paused;                                               // whether the pause menu comes
};

// Over the game the pause menu comes. Over the start menu the menu key is
// the menu's own: its name page shows, which the wait does not take for the
// pause menu, and the wait ends saying so.
TEST(KeyedWaitsTest, ThePauseIsMetByThePauseMenuAloneAndSaysWhenItNeverCame) {
  std::vector<PauseCase> const cases = {
      {"the game", {}, [](testing::ScreenPicture const&) { return true; }, true},
      {"the start menu",
       {"--open-screen", std::to_string(SyntheticGame::kStartMenuScreen)},
       [](testing::ScreenPicture const& s) { return testing::startMenuShown(s, 0); },
       false},
  };
  for (PauseCase const& row : cases) {
    SCOPED_TRACE(row.label);
    XDisplay display;
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    testing::SavedGameRun const game({});
    std::filesystem::path const record = game.run.home.path() / "pause";
    testing::RunningProgram program = start(display, game, record, row.open);
    ASSERT_TRUE(program.started());
    display.pointAt(600, 400);
    // The key once the screen it is meant for shows, the load's fade over.
    bool const ready = loaded(record) && testing::waitForGameTime(record, kLoadsFadeMs, 60s) &&
                       display.waitForMark(row.ready, 120s) && testing::waitForStill(display, testing::kMenuArea, 60s);
    ::testing::internal::CaptureStderr();
    bool const paused = ready && testing::pauseByKey(display, row.paused ? 120s : 20s);
    std::string const said = ::testing::internal::GetCapturedStderr();
    bool const startMenuLeft = !testing::startMenuShown(display.screen(), 0);
    program.signal(SIGTERM);
    testing::ProgramRun const run = program.finish(60s);
    ASSERT_TRUE(ready) << "the screen never showed\n" << run.output;
    EXPECT_EQ(paused, row.paused) << said;
    if (!row.paused) {
      EXPECT_NE(said.find("XDisplay: not seen: the pause menu"), std::string::npos) << said;
      EXPECT_TRUE(startMenuLeft) << "the start menu took the menu key";
    }
    EXPECT_TRUE(testing::engineProblems(run).empty()) << run.output;
  }
}

// The title image left to end by itself (it shows for five seconds of real
// time), as a key that comes six seconds late finds it: the wait for the
// image is met by what follows it, the start menu, and no key goes to that
// menu.
TEST(KeyedWaitsTest, TheTitleImageIsMetWhenTheKeyComesAfterItsEnd) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  testing::GameRun const game({.startMenu = true});
  ASSERT_TRUE(testing::writeIntroMovies(game.game)) << "ffmpeg made no intro movies";
  std::vector<std::string> environment = testing::programRunEnvironment(game.temporary);
  environment.push_back(display.environment());
  testing::RunningProgram program({"--game-dir", game.game.path().string(), "--frames", "100000"}, game.home.path(),
                                  environment);
  bool const movie = testing::skipIntroMovie(display, program);
  // The image shown, then gone by itself.
  bool const ended =
      movie && program.waitForOutput(testing::kTitleImageLine, 120s) &&
      testing::waitUntil(
          [&] { return testing::titleImageShown(display) || testing::startMenuShown(display.screen(), 0); }, 60s) &&
      testing::waitUntil([&] { return !testing::titleImageShown(display); }, 60s);
  ::testing::internal::CaptureStderr();
  bool const met = ended && testing::skipTitleImage(display, program);
  std::string const said = ::testing::internal::GetCapturedStderr();
  program.signal(SIGTERM);
  testing::ProgramRun const run = program.finish(60s);
  ASSERT_TRUE(movie) << "the intro movie never stopped\n" << run.output;
  ASSERT_TRUE(ended) << "the title image never showed and went\n" << run.output;
  EXPECT_TRUE(met) << said;
  EXPECT_FALSE(testing::printed(run, testing::kTitleImageSkipped)) << "the image ended by itself";
  EXPECT_TRUE(testing::engineProblems(run).empty()) << run.output;
}

}  // namespace
}  // namespace zalvern::keyed_waits

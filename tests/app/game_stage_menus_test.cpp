// The synthetic game's start, its settings and its saved game played through
// the program as a player plays them: the whole game's intro movie skipped by
// a key, the start menu, a new game with a typed name, a save at the save
// point, the game's first area with its script's terminal, the quit to the
// title, the program ended, then started again on that save; rain, the load's
// fade, the pause menu, the options screen writing engine.ini and the start
// menu's quit. The runs that need a player's keys are interactive, on an X
// display of the test's own, the keys sent through the XTest extension. Each
// run is checked from outside: the log's lines, the display's picture or the
// screenshot, the GAMES file's slots, engine.ini, the recorded frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

#include "formats/games_file.h"
#include "tests/app/screenshot_pixels.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/game_run.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"
#include "tests/support/intro_movies.h"
#include "tests/support/x_display.h"

namespace zalvern::game_stage_menus {

using namespace std::chrono_literals;
using testing::SyntheticGame;
using testing::kSelectedEntry;
using testing::startMenuEntry;
using testing::XDisplay;

std::string slotName(std::vector<uint8_t> const& saves, int slot) {
  auto const parsed = formats::parseSaveSlot(std::span(saves).subspan(formats::saveSlotOffset(slot), formats::kSaveSlotSize));
  return parsed.ok() ? parsed.value().name : std::string("(unreadable)");
}

formats::ScenarioState slotState(std::vector<uint8_t> const& saves, int slot) {
  auto const parsed = formats::parseSaveSlot(std::span(saves).subspan(formats::saveSlotOffset(slot), formats::kSaveSlotSize));
  if (!parsed.ok()) return {};
  auto state = formats::parseScenarioState(parsed.value().state);
  return state.ok() ? state.value() : formats::ScenarioState{};
}

// The player's statistic 4 as its record in a state keeps it.
int statistic4(formats::ScenarioState const& state) {
  std::span<uint8_t const> const record = state.activeCharacterRecord();
  return record.size() > 173 ? record[172] | record[173] << 8 : -1;
}

bool holdsObject(formats::ScenarioState const& state, int list, int object) {
  for (std::size_t i = 0;; ++i) {
    int const entry = state.objectListEntry(list, i);
    if (entry < 0) return false;
    if (entry == object) return true;
  }
}

// Where the first run's walk ended: of its recorded frames, the farthest
// from the start along z, the walk's way.
std::array<float, 3> walkEnd(std::vector<testing::RecordedFrame> const& frames) {
  float const startZ = testing::worldPlace(SyntheticGame::kTitleStartPosition)[2];
  std::array<float, 3> farthest = testing::worldPlace(SyntheticGame::kTitleStartPosition);
  for (testing::RecordedFrame const& frame : frames) {
    if (std::abs(frame.position[2] - startZ) > std::abs(farthest[2] - startZ)) farthest = frame.position;
  }
  return farthest;
}

// The game the first run starts: the whole game, whose title script starts a
// new game chosen on the start menu.
testing::SyntheticGameVariant startedGame() {
  testing::SyntheticGameVariant variant = testing::wholeGameVariant();
  variant.newGame = true;
  return variant;
}

constexpr int kNewSlot = 1;  // the first free slot of the GAMES file
std::string const kTypedName = "Aldric";

// The first run, shared by the stages it starts: the player starts the
// program, skips the intro, chooses a new game on the start menu, types its
// name, walks a few steps and saves at the save point, then quits through the
// pause menu (back to the title) and the start menu.
class GameStageMenusTest : public ::testing::Test {
 protected:
  struct FirstRun {
    FirstRun() : game(startedGame()) {}

    testing::GameRun game;
    std::filesystem::path saves;
    std::filesystem::path record;
    testing::ProgramRun run;
    // The start menu's entries on the screen once the intro was skipped.
    std::array<double, 4> selectedShare{};
    std::array<double, 4> entryShare{};
    bool terminalShown = false;   // area 0's terminal, once the game was saved
    bool startMenuAgain = false;  // after the quit to the title
    std::string skipped;           // why the run could not be played, if it could not
  };

  static void SetUpTestSuite() { first_ = playFirstRun().release(); }
  static void TearDownTestSuite() {
    delete first_;
    first_ = nullptr;
  }
  void SetUp() override {
    if (!first_->skipped.empty()) GTEST_SKIP() << first_->skipped;
  }

  static std::unique_ptr<FirstRun> playFirstRun();
  static FirstRun* first_;
};

GameStageMenusTest::FirstRun* GameStageMenusTest::first_ = nullptr;

std::unique_ptr<GameStageMenusTest::FirstRun> GameStageMenusTest::playFirstRun() {
  auto first = std::make_unique<FirstRun>();
  if (!testing::ffmpegAvailable()) {
    first->skipped = "ffmpeg is not installed";
    return first;
  }
  XDisplay display;
  if (!display.ready()) {
    ADD_FAILURE() << "Xvfb did not start";
    first->skipped = "no display";
    return first;
  }
  if (!testing::writeIntroMovies(first->game.game)) {
    ADD_FAILURE() << "ffmpeg made no intro movies";
    first->skipped = "no intro movies";
    return first;
  }
  first->saves =
      first->game.home.write("GAMES", testing::syntheticSavesFile(SyntheticGame::kSavedSlot, startedGame()));
  first->record = first->game.home.path() / "runs" / "start";

  std::vector<std::string> environment = testing::programRunEnvironment(first->game.temporary);
  environment.push_back(display.environment());
  testing::RunningProgram program({"--game-dir", first->game.game.path().string(), "--save", first->saves.string(),
                                   "--record", first->record.string(), "--frames", "100000"},
                                  first->game.home.path(), environment);
  // The step that did not see what it waited for, if one did not.
  auto played = [&]() -> std::string {
    if (!testing::skipIntro(display, program)) return "the intro skipped up to the start menu";
    for (int row = 0; row < 4; ++row) {
      first->selectedShare[static_cast<std::size_t>(row)] = display.share(startMenuEntry(row), kSelectedEntry);
      first->entryShare[static_cast<std::size_t>(row)] = display.share(startMenuEntry(row), testing::kEntry);
    }
    if (!testing::nameNewGame(display, kTypedName)) return "the new game named";
    if (!testing::walkAndSave(display, first->saves)) return "the walk and the save";
    // The game proper: area 0, whose script opens the terminal.
    first->terminalShown = display.waitForMark(testing::terminalShown, 60s);
    if (!first->terminalShown) return "area 0's terminal shown";
    first->startMenuAgain = testing::quitThroughTheMenus(display, first->record);
    if (!first->startMenuAgain) return "the quit through the pause menu and the start menu";
    return {};
  };
  std::string const failedStep = played();
  first->run = program.finish(60s);
  EXPECT_EQ(failedStep, "") << "the run stopped early at that step:\n" << first->run.output;
  if (!failedStep.empty()) first->skipped = "the first run stopped early at: " + failedStep;
  return first;
}

// The intro movie skipped by a key, then the start menu; a new game named by
// the player's typing, saved at the save point with what the new game gave.
TEST_F(GameStageMenusTest, TheIntroIsSkippedAndANewGameIsNamedAndSaved) {
  FirstRun const& first = *first_;
  testing::ProgramRun const& run = first.run;
  EXPECT_EQ(run.exitCode, 0) << "the start menu's quit ended the program\n" << run.output;
  EXPECT_TRUE(first.startMenuAgain) << "the pause menu's quit leads back to the title";

  // The first movie stopped by the key long before its end, the others played.
  std::size_t const skipped = run.output.find("Movie: FLIS/KORVA.mpg: ");
  ASSERT_NE(skipped, std::string::npos) << run.output;
  std::size_t const stopped = run.output.find(" frame(s), stopped\n", skipped);
  ASSERT_NE(stopped, std::string::npos) << run.output;
  std::size_t const shownFrames = std::stoul(run.output.substr(run.output.rfind(": ", stopped) + 2));
  EXPECT_LT(shownFrames, 1500u);
  EXPECT_NE(run.output.find("Movie: FLIS/GAME.mpg: 10 frame(s), finished", stopped), std::string::npos);
  EXPECT_NE(run.output.find("Splash: IMAGES/zalvern.BMP: skipped", stopped), std::string::npos);
  // Then the start menu, its first entry (a new game) selected.
  EXPECT_GT(first.selectedShare[0], 0.2);
  for (std::size_t row = 1; row < 4; ++row) {
    EXPECT_GT(first.entryShare[row], 0.2) << "entry " << row;
    EXPECT_EQ(first.selectedShare[row], 0.0) << "entry " << row;
  }

  std::vector<uint8_t> const saves = testing::readFile(first.saves);
  ASSERT_EQ(saves.size(), formats::kGamesFileSize);
  EXPECT_EQ(slotName(saves, kNewSlot), kTypedName);
  EXPECT_EQ(slotName(saves, SyntheticGame::kSavedSlot), SyntheticGame::kSavedName) << "the old game stays";
  formats::ScenarioState const saved = slotState(saves, kNewSlot);
  EXPECT_TRUE(holdsObject(saved, SyntheticGame::kNewGameList, SyntheticGame::kNewGameObject));
  EXPECT_EQ(statistic4(saved), SyntheticGame::kNewGameStatValue);
  EXPECT_EQ(saved.currentArea(), SyntheticGame::kTitleArea);
  // The player walked before saving: the recording shows it, the save keeps it.
  std::vector<testing::RecordedFrame> const frames = testing::recordedFrames(first.record);
  ASSERT_FALSE(frames.empty());
  std::array<float, 3> const start = testing::worldPlace(SyntheticGame::kTitleStartPosition);
  EXPECT_NEAR(frames.front().position[2], start[2], 1.0f);
  EXPECT_GT(std::abs(walkEnd(frames)[2] - start[2]), 50.0f) << "the walk";
  EXPECT_NEAR(frames.back().position[2], start[2], 1.0f) << "the quit to the title started the game over";
  EXPECT_NE(saved.activeCharacterPosition(2), SyntheticGame::kTitleStartPosition[2]);

  // Saved, the new game goes on into the game's first area: area 0, whose
  // script opens the terminal, with the player carried over its floor where
  // the walk left it (at the save point, at the title floor's height) and
  // held there by the terminal until the quit.
  EXPECT_TRUE(first.terminalShown) << "area 0's terminal on the screen";
  auto const isArea0 = [](testing::RecordedFrame const& frame) { return frame.area == SyntheticGame::kArea; };
  auto const entered = std::find_if(frames.begin(), frames.end(), isArea0);
  ASSERT_NE(entered, frames.end()) << "the new game reached area 0";
  ASSERT_NE(entered, frames.begin());
  std::array<float, 3> const walked = std::prev(entered)->position;
  EXPECT_EQ(std::prev(entered)->area, SyntheticGame::kTitleArea);
  EXPECT_NEAR(walked[2], SyntheticGame::kTitleWallDistance + 13.0f, 0.01f) << "stopped by the title's wall";
  auto const left = std::find_if_not(entered, frames.end(), isArea0);
  ASSERT_NE(left, frames.end()) << "the quit to the title";
  EXPECT_EQ(left->area, SyntheticGame::kTitleArea);
  EXPECT_GE(left->gameTime - entered->gameTime, 8000u)
      << "the terminal's opening pause (seven seconds of game time), then the pause menu's keys, in area 0";
  EXPECT_TRUE(std::none_of(left, frames.end(), isArea0)) << "the game started over on the title";
  for (auto frame = entered; frame != left; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame - frames.begin() + 1);
    ASSERT_NEAR(frame->position[0], walked[0], 0.01f);
    ASSERT_NEAR(frame->position[2], walked[2], 0.01f);
    ASSERT_NEAR(frame->position[1], SyntheticGame::kTitleFloorHeight - SyntheticGame::kHipHeight, 0.01f)
        << "as the title's floor held it";
  }
  EXPECT_FALSE(testing::printed(run, "Game view: error:")) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: warning:")) << run.output;

  // The run's recording, typed name included, replays identically.
  std::string const frameCount = std::to_string(frames.size());
  testing::ProgramRun const replayed = first.game.run({"--replay", first.record.string(), "--screenshot",
                                                       first.game.path("replayed.bmp"), "--run-frames", frameCount});
  EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_TRUE(testing::printed(replayed, "Replay: end of recording at frame " + frameCount + ", all identical"))
      << replayed.output;
}

// The game saved in the first run, loaded by the program started again with
// --slot: the player stands where it was saved, and a save made through the
// save menu (its keys once the opening pause of area 0's terminal, which the
// loaded game goes on to, is over) holds the loaded game's objects and
// statistics.
TEST_F(GameStageMenusTest, TheSavedGameLoadsWhereItWasSaved) {
  FirstRun const& first = *first_;
  std::vector<uint8_t> const before = testing::readFile(first.saves);
  ASSERT_EQ(slotName(before, kNewSlot), kTypedName) << "the first run saved";
  std::filesystem::path const record = first.game.home.path() / "runs" / "loaded";
  std::string const validate = testing::hexMask(0x10);
  testing::ProgramRun const run = first.game.run(
      {"--save", first.saves.string(), "--slot", std::to_string(kNewSlot), "--record", record.string(),
       "--open-screen", "30", "--hold", "0", "230", "--hold", validate, "1", "--hold", "0", "40", "--hold", validate,
       "1", "--hold", "0", "10", "--hold", validate, "1", "--screenshot", first.game.path("loaded.bmp"),
       "--run-frames", "400"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::size_t const requested = run.output.find(": save 1 requested from the start menu");
  ASSERT_NE(requested, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Game: area 2 loaded", requested), std::string::npos) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: error:")) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: warning:")) << run.output;

  // From the load on, the player stands where the save put it: where the
  // first run's player had walked to, far from the new game's start: the
  // load puts it a unit short of the saved place, into the title wall's
  // reach, which sets it back (and a little aside) where the walk stopped.
  // The title's script, for a game saved at its save point, goes on into
  // area 0 at once.
  formats::ScenarioState const saved = slotState(before, kNewSlot);
  std::array<int32_t, 3> const file{saved.activeCharacterPosition(0), saved.activeCharacterPosition(1),
                                    saved.activeCharacterPosition(2)};
  std::array<float, 3> const place = testing::worldPlace(file);
  std::vector<testing::RecordedFrame> const loaded = testing::recordedFrames(record);
  std::vector<testing::RecordedFrame> const walked = testing::recordedFrames(first.record);
  ASSERT_EQ(loaded.size(), 400u);
  ASSERT_FALSE(walked.empty());
  std::array<float, 3> const walkedTo = walkEnd(walked);
  for (std::size_t i = 5; i < loaded.size(); ++i) {
    ASSERT_EQ(loaded[i].area, SyntheticGame::kArea) << "frame " << i + 1;
    ASSERT_NEAR(loaded[i].position[0], place[0], 0.1f) << "frame " << i + 1;
    ASSERT_NEAR(loaded[i].position[2], SyntheticGame::kTitleWallDistance + 13.0f, 0.01f) << "frame " << i + 1;
  }
  // There, the player stands as a load of the whole game's saved game of
  // area 0 stands its player, facing the same way.
  // Along x the walk stopped a file unit or two beside that game's saved
  // place, which the load keeps (its quotient by 256 is no longer cut to a
  // whole number).
  std::array<float, 3> const areaGame = testing::worldPlace(SyntheticGame::kSavedPosition);
  float const twoFileUnits = 2.0f * 100.0f / 256.0f * 0.39370078f;
  for (std::size_t axis : {0u, 1u, 2u}) {
    EXPECT_NEAR(loaded.back().position[axis], areaGame[axis], axis == 0 ? twoFileUnits : 0.1f) << axis;
  }
  EXPECT_NEAR(loaded.back().yaw, static_cast<float>(SyntheticGame::kSavedHeading) * 360.0f / 4096.0f, 1e-3f);
  // The load's unit short of the saved place, and the player's settling
  // after the walk, part the two by a few units of a walk of some 180.
  for (std::size_t axis : {0u, 2u}) EXPECT_NEAR(loaded.back().position[axis], walkedTo[axis], 5.0f) << axis;
  std::array<float, 3> const start = testing::worldPlace(SyntheticGame::kTitleStartPosition);
  EXPECT_GT(std::abs(loaded.back().position[2] - start[2]), 50.0f);

  // The save menu's save of the loaded game, in the next free slot: the
  // game's name, the object and the statistic the new game gave, the place.
  std::vector<uint8_t> const after = testing::readFile(first.saves);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(formats::saveSlotOffset(kNewSlot)),
                         before.begin() + static_cast<std::ptrdiff_t>(formats::saveSlotOffset(kNewSlot + 1)),
                         after.begin() + static_cast<std::ptrdiff_t>(formats::saveSlotOffset(kNewSlot))))
      << "the loaded slot stays as it was";
  EXPECT_EQ(slotName(after, kNewSlot + 1), kTypedName);
  formats::ScenarioState const resaved = slotState(after, kNewSlot + 1);
  EXPECT_TRUE(holdsObject(resaved, SyntheticGame::kNewGameList, SyntheticGame::kNewGameObject));
  EXPECT_EQ(statistic4(resaved), SyntheticGame::kNewGameStatValue);
  // Until the player first moves in area 0, the title, whose floor it stood
  // on, stays the current area: the save names it, and its load goes on into
  // area 0 as this one did.
  EXPECT_EQ(resaved.currentArea(), SyntheticGame::kTitleArea);
  // A load places the player one world unit short of the saved place on each
  // axis, as the game's own conversion does: 6.5 file units.
  for (int axis : {0, 2}) EXPECT_NEAR(resaved.activeCharacterPosition(axis), file[static_cast<std::size_t>(axis)], 9);
}

// Rain, a fade, the pause menu and the options screen: the saved game of the
// rain variant loaded from the start menu.
testing::SyntheticGameVariant const kRainGame{.weather = 1, .startMenu = true, .savedGame = true};

// The rain area with its weather at full strength (--force-weather: the
// weather's own cycle waits eight minutes of game time before it starts):
// slanted streaks in front of the camera, lighter than what they cross. And
// the fade from white that every load starts: the picture white at first.
TEST(GameStageSettingsTest, RainFallsAndALoadFadesFromWhite) {
  testing::GameRun const game(kRainGame);
  std::string const rain = game.path("rain.bmp");
  std::string const plain = game.path("plain.bmp");
  std::string const fading = game.path("fading.bmp");
  testing::ProgramRun const rainy = game.run({"--slot", "0", "--force-weather", "--screenshot", rain, "--run-frames", "120"});
  testing::ProgramRun const dry = game.run({"--slot", "0", "--screenshot", plain, "--run-frames", "120"});
  testing::ProgramRun const loading = game.run({"--slot", "0", "--screenshot", fading, "--run-frames", "6"});
  for (testing::ProgramRun const* run : {&rainy, &dry, &loading}) {
    ASSERT_EQ(run->exitCode, 0) << run->output;
    EXPECT_FALSE(testing::printed(*run, "Game view: error:")) << run->output;
    EXPECT_FALSE(testing::printed(*run, "Game view: warning:")) << run->output;
  }
  ScreenshotPixels const wet(rain);
  ScreenshotPixels const dryPicture(plain);
  ScreenshotPixels const white(fading);
  ASSERT_EQ(wet.width, 1280);
  ASSERT_EQ(dryPicture.width, 1280);
  ASSERT_EQ(white.width, 1280);
  PictureRegion const whole{0, 0, 1280, 720};
  // 200 streaks of some ten pixels; the rest of the picture is the same.
  EXPECT_GT(changedShare(wet, dryPicture, whole), 0.0005);
  EXPECT_LT(changedShare(wet, dryPicture, whole), 0.01);
  std::size_t lighter = 0;
  std::size_t changed = 0;
  auto brightness = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
  for (std::size_t i = 0; i < wet.pixels.size(); ++i) {
    if (wet.pixels[i] == dryPicture.pixels[i]) continue;
    ++changed;
    if (brightness(wet.pixels[i]) > brightness(dryPicture.pixels[i])) ++lighter;
  }
  EXPECT_GT(lighter, changed * 2 / 3) << "rain streaks are mostly lighter than what they cross";
  EXPECT_GT(colourShare(white, whole, {0xFFFFFF}), 0.95) << "the load's fade from white";
  EXPECT_LT(colourShare(dryPicture, whole, {0xFFFFFF}), 0.05) << "and it is over";
  EXPECT_GT(colourShare(dryPicture, whole, {SyntheticGame::kFloorColour}), 0.2);
}

// The menu key opens the pause menu over the game, which stands still with
// the forward action held; the menu key again closes it and the player walks.
// (TheMenuKeyShowsThePauseMenuAndThePlayerStands shows the menu's picture.)
TEST(GameStageSettingsTest, ThePauseMenuFreezesTheGameUntilTheMenuKeyResumesIt) {
  testing::GameRun const game(kRainGame);
  std::filesystem::path const record = game.home.path() / "runs" / "pause";
  constexpr uint32_t kMenuKey = 0x80000000;
  std::string const menuForward = testing::hexMask(kMenuKey | SyntheticGame::kForwardInput);
  std::string const forward = testing::hexMask(SyntheticGame::kForwardInput);
  // The held inputs start 60 frames after the slot's request (frame 1).
  testing::ProgramRun const run =
      game.run({"--slot", "0", "--record", record.string(), "--hold", menuForward, "1", "--hold", forward, "60", "--hold",
                menuForward, "1", "--hold", forward, "60", "--screenshot", game.path("resumed.bmp"), "--run-frames",
                "250"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::size_t const paused = run.output.find("Game view: frame 62: game suspended (pause)");
  ASSERT_NE(paused, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Game view: frame 123: game resumed", paused), std::string::npos) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: error:")) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: warning:")) << run.output;
  std::vector<testing::RecordedFrame> const frames = testing::recordedFrames(record);
  ASSERT_EQ(frames.size(), 250u);
  // Frozen from the pause to the resume, forward held all along: the player
  // stands, and the game draws no random number (area 0's sparks, which draw
  // them as they rise, rise no more).
  for (std::size_t frame = 62; frame <= 122; ++frame) {
    EXPECT_EQ(frames[frame - 1].position, frames[60].position) << "frame " << frame;
    EXPECT_EQ(frames[frame - 1].random, frames[61].random) << "frame " << frame;
  }
  EXPECT_NE(frames[182].random, frames[122].random) << "the game draws again once resumed";
  EXPECT_NE(frames[59].random, frames[29].random) << "as it did before the pause";
  // Then the walk: a stride a frame.
  float const walked = std::abs(frames[182].position[2] - frames[122].position[2]);
  EXPECT_NEAR(walked, 60 * SyntheticGame::kWalkStride, 2 * SyntheticGame::kWalkStride);
}

// The options screen, reached from the whole game's start menu as a player
// reaches it: the Interface Enhancement page's first setting (subtitles)
// switched off, the change saved on the confirmation page, then back to the
// start menu and its quit entry, which ends the program. `atStartMenu` runs
// once the start menu shows, before any key.
struct OptionsRun {
  bool optionsDone = false;
  bool quitSelected = false;
  bool quitAsked = false;
  testing::ProgramRun run;
};

OptionsRun subtitlesOffThenQuit(testing::GameRun const& game, std::function<void()> const& atStartMenu) {
  OptionsRun out;
  XDisplay display;
  EXPECT_TRUE(display.ready()) << "Xvfb did not start";
  if (!display.ready()) return out;
  std::vector<std::string> environment = testing::programRunEnvironment(game.temporary);
  environment.push_back(display.environment());
  testing::RunningProgram program({"--game-dir", game.game.path().string(), "--nofmv", "--frames", "100000"},
                                  game.home.path(), environment);
  EXPECT_TRUE(program.started());
  bool const started = program.started() && testing::waitForStartMenu(display, 0, 120s);
  EXPECT_TRUE(started) << "the start menu";
  if (started) {
    atStartMenu();
    display.pointAt(600, 400);
    out.optionsDone = testing::subtitlesOffOnTheOptionsScreen(display);
    // The start menu's quit entry, its page and yes.
    testing::MenuWatch menu(display, testing::kMenuArea);
    out.quitSelected = out.optionsDone && testing::moveOnStartMenu(menu, "Down", 3);
    out.quitAsked = out.quitSelected && menu.tap("Return", 60s) && menu.tap("Up", 60s);
    if (out.quitAsked) display.press("Return");
  }
  out.run = program.finish(60s);
  EXPECT_TRUE(out.quitAsked) << "the quit entry's page, its yes selected";
  EXPECT_EQ(out.run.exitCode, 0) << "the quit entry ended the program\n" << out.run.output;
  EXPECT_TRUE(out.optionsDone) << "the options entry, then back on the start menu";
  EXPECT_TRUE(out.quitSelected) << "back on the start menu";
  return out;
}

// engine.ini holds the setting.
TEST(GameStageSettingsTest, TheOptionsScreenWritesItsSettingToEngineIni) {
  testing::GameRun const game(testing::wholeGameVariant());
  std::filesystem::path const engineIni = game.home.path() / "data" / "Zalvern" / "new-zalvern" / "engine.ini";
  OptionsRun const options =
      subtitlesOffThenQuit(game, [&engineIni] { EXPECT_FALSE(std::filesystem::exists(engineIni)); });
  testing::ProgramRun const& run = options.run;
  EXPECT_FALSE(testing::printed(run, "Game view: error:")) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: warning:")) << run.output;

  std::vector<uint8_t> const bytes = testing::readFile(engineIni);
  std::string const text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("\nsubtitles = off "), std::string::npos) << text;
  EXPECT_NE(text.find("\nloading_logo = on "), std::string::npos) << "the others keep their defaults\n" << text;
}

// The same change over an engine.ini in UTF-16, whose settings the game could
// not read (it runs on the defaults and says so): the save leaves the file
// as the player wrote it, saying once that the settings are not written into
// it, where it wrote the defaults with the one change over the player's MSAA
// and widescreen.
TEST(GameStageSettingsTest, AnEngineIniItCouldNotReadIsKeptAsItIs) {
  testing::GameRun const game(testing::wholeGameVariant());
  std::filesystem::path const engineIni =
      game.home.write("data/Zalvern/new-zalvern/engine.ini", testing::utf16Text("msaa = 8\r\nwidescreen = on\r\n"));
  std::vector<uint8_t> const before = testing::readFile(engineIni);
  testing::ProgramRun const run = subtitlesOffThenQuit(game, [] {}).run;
  EXPECT_EQ(testing::readFile(engineIni), before) << "engine.ini as the player wrote it";
  EXPECT_EQ(testing::timesPrinted(run, "Engine settings: " + engineIni.string() +
                                           " could not be read; the settings are not written into it"),
            1u)
      << run.output;
}

}  // namespace zalvern::game_stage_menus

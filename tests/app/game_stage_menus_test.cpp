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

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>

#include "formats/games_file.h"
#include "tests/app/screenshot_pixels.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/game_run.h"
#include "tests/support/synthetic_game.h"

extern char** environ;

namespace zalvern::game_stage_menus {

using namespace std::chrono_literals;
using testing::SyntheticGame;

// An X server of the test's own (Xvfb on a free display, without access
// control) with a client connection for the keys a player presses and for
// pictures of the screen.
class XDisplay {
 public:
  XDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::string const displayFd = std::to_string(fds[1]);
    char const* argv[] = {"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", "1280x1024x24",
                          "-nolisten", "tcp", "-ac", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) server_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (server_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    // A key held for long is one press, as the player meant it.
    if (display_ != nullptr) XAutoRepeatOff(display_);
  }
  ~XDisplay() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }
  XDisplay(XDisplay const&) = delete;
  XDisplay& operator=(XDisplay const&) = delete;

  bool ready() const { return display_ != nullptr; }
  // The environment entry that puts a program on this display.
  std::string environment() const { return "DISPLAY=" + name_; }

  // A key held for `held`, then let go. The game reads the keyboard once a
  // step: the key is held for longer than a step of a loaded machine.
  void press(KeySym key, std::chrono::milliseconds held = 1000ms) {
    KeyCode const code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(held);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }
  // Each letter pressed in turn, apart by more than a step of a loaded
  // machine (the game takes one typed character a step).
  void type(std::string const& text) {
    for (char c : text) {
      bool const upper = c >= 'A' && c <= 'Z';
      KeyCode const shift = XKeysymToKeycode(display_, XK_Shift_L);
      if (upper) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
      press(XStringToKeysym(std::string(1, static_cast<char>(upper ? c - 'A' + 'a' : c)).c_str()), 120ms);
      if (upper) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
      XFlush(display_);
      std::this_thread::sleep_for(750ms);
    }
  }
  // The pointer onto the window: without a window manager the keyboard's
  // focus follows the pointer.
  void pointAt(int x, int y) {
    XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
    XFlush(display_);
  }
  // The share of the region's pixels that show `colour`, on the screen now.
  double share(PictureRegion const& r, uint32_t colour) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), r.x0, r.y0, static_cast<unsigned>(r.x1 - r.x0),
                              static_cast<unsigned>(r.y1 - r.y0), AllPlanes, ZPixmap);
    if (image == nullptr) return 0.0;
    size_t shown = 0;
    for (int y = 0; y < r.y1 - r.y0; ++y) {
      for (int x = 0; x < r.x1 - r.x0; ++x) {
        if (nearColour(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF, colour)) ++shown;
      }
    }
    XDestroyImage(image);
    return static_cast<double>(shown) / ((r.x1 - r.x0) * (r.y1 - r.y0));
  }
  // Waits until the region shows `colour` on at least `least` of its pixels.
  bool waitForColour(PictureRegion const& r, uint32_t colour, double least, std::chrono::seconds timeout) {
    auto const end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (share(r, colour) >= least) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

 private:
  pid_t server_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// The intro movies: a long first one (for the key to skip), two short ones.
void writeIntroMovies(testing::TempGameFolder const& game) {
  testing::ClipSpec spec;
  spec.video = "testsrc=size=32x32:rate=25";
  spec.frames = 1500;
  std::vector<uint8_t> const longClip = testing::ffmpegMake(game.path(), clipArgs(spec), "long.mpg");
  spec.frames = 10;
  std::vector<uint8_t> const shortClip = testing::ffmpegMake(game.path(), clipArgs(spec), "short.mpg");
  ASSERT_FALSE(longClip.empty());
  ASSERT_FALSE(shortClip.empty());
  game.write("FLIS/KORVA.mpg", longClip);
  game.write("FLIS/BRENTIX.mpg", shortClip);
  game.write("FLIS/GAME.mpg", shortClip);
  testing::BmpFixture title;
  title.width = 64;
  title.height = 48;
  title.storedPixels.assign(64 * 48, 0x336699);
  game.write("IMAGES/zalvern.BMP", testing::writeBmp(title).data());
}

// The menu's entries as the screen shows them: the selected one bright, the
// others dim, four rows down the left of the window (which Xvfb's screen
// holds centred, from y 32).
constexpr uint32_t kSelectedEntry = 0xE6D2A0;
constexpr uint32_t kEntry = 0x736950;
PictureRegion startMenuEntry(int row) { return {170, 320 + 160 * row, 345, 355 + 160 * row}; }
// The save menu's first entry, over the game.
PictureRegion const saveMenuEntry{255, 190, 420, 210};
// The time a screen takes to take a key and settle before the next: its
// pages slide for half a second of game time, longer on a loaded machine.
constexpr std::chrono::milliseconds kKeyGap{1500};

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
  float const startZ = testing::worldPlace(SyntheticGame::kStartPosition)[2];
  std::array<float, 3> farthest = testing::worldPlace(SyntheticGame::kStartPosition);
  for (testing::RecordedFrame const& frame : frames) {
    if (std::abs(frame.position[2] - startZ) > std::abs(farthest[2] - startZ)) farthest = frame.position;
  }
  return farthest;
}

// The middle of the game's picture on the screen, where a 2D screen's
// background shows.
PictureRegion const gamePicture{200, 300, 1080, 700};
// A terminal's opening pause (eight seconds of game time) with a margin for a
// loaded machine.
constexpr std::chrono::seconds kTerminalPause{12};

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
  writeIntroMovies(first->game.game);
  first->saves =
      first->game.home.write("GAMES", testing::syntheticSavesFile(SyntheticGame::kSavedSlot, startedGame()));
  first->record = first->game.home.path() / "runs" / "start";

  std::vector<std::string> environment = testing::programRunEnvironment(first->game.temporary);
  environment.push_back(display.environment());
  testing::RunningProgram program({"--game-dir", first->game.game.path().string(), "--save", first->saves.string(),
                                   "--record", first->record.string(), "--frames", "100000"},
                                  first->game.home.path(), environment);
  auto played = [&]() {
    if (!program.started() || !program.waitForOutput("Movie: FLIS/KORVA.mpg: 32 x 32", 120s)) return false;
    display.pointAt(600, 400);
    std::this_thread::sleep_for(1s);
    display.press(XK_space);  // the first movie skipped
    if (!program.waitForOutput("Splash: IMAGES/zalvern.BMP: 64 x 48", 120s)) return false;
    std::this_thread::sleep_for(1s);
    display.press(XK_space);  // and the title image
    if (!program.waitForOutput("Splash: IMAGES/zalvern.BMP: skipped", 60s)) return false;
    (void)display.waitForColour(startMenuEntry(0), kSelectedEntry, 0.2, 60s);
    for (int row = 0; row < 4; ++row) {
      first->selectedShare[static_cast<std::size_t>(row)] = display.share(startMenuEntry(row), kSelectedEntry);
      first->entryShare[static_cast<std::size_t>(row)] = display.share(startMenuEntry(row), kEntry);
    }
    std::this_thread::sleep_for(kKeyGap);
    display.press(XK_Return);  // new game: the name page
    std::this_thread::sleep_for(kKeyGap);
    display.type(kTypedName);
    std::this_thread::sleep_for(kKeyGap);
    display.press(XK_Return);  // the name is done: to the OK button
    std::this_thread::sleep_for(kKeyGap);
    display.press(XK_Return);  // OK: the new game starts
    std::this_thread::sleep_for(500ms);
    display.press(XK_Up, 3000ms);  // a walk before the save point
    // The save menu, its first entry (save) selected.
    if (!display.waitForColour(saveMenuEntry, kSelectedEntry, 0.2, 60s)) return false;
    std::this_thread::sleep_for(kKeyGap);
    display.press(XK_Return);  // save: the slot list
    std::this_thread::sleep_for(kKeyGap);
    display.press(XK_Return);  // the new-save row: to the buttons
    std::this_thread::sleep_for(kKeyGap);
    display.press(XK_Return);  // save
    // The game proper: area 0, whose script opens the terminal.
    first->terminalShown = display.waitForColour(gamePicture, SyntheticGame::kTerminalColour, 0.3, 60s);
    if (!first->terminalShown) return false;
    // The terminal's opening pause holds the keys of every screen.
    std::this_thread::sleep_for(kTerminalPause);
    // Quit: the pause menu's second entry and its yes lead back to the title
    // and its start menu, whose last entry and its yes end the program.
    for (KeySym key : {XK_Escape, XK_Down, XK_Return, XK_Up, XK_Return}) {
      display.press(key);
      std::this_thread::sleep_for(kKeyGap);
    }
    if (!display.waitForColour(startMenuEntry(0), kSelectedEntry, 0.2, 60s)) return false;
    first->startMenuAgain = true;
    for (KeySym key : {XK_Down, XK_Down, XK_Down, XK_Return, XK_Up, XK_Return}) {
      std::this_thread::sleep_for(kKeyGap);
      display.press(key);
    }
    return true;
  };
  bool const complete = played();
  first->run = program.finish(60s);
  EXPECT_TRUE(complete) << "the run stopped early:\n" << first->run.output;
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
  EXPECT_TRUE(holdsObject(saved, 0, SyntheticGame::kNewGameObject));
  EXPECT_EQ(statistic4(saved), SyntheticGame::kNewGameStatValue);
  EXPECT_EQ(saved.currentArea(), SyntheticGame::kTitleArea);
  // The player walked before saving: the recording shows it, the save keeps it.
  std::vector<testing::RecordedFrame> const frames = testing::recordedFrames(first.record);
  ASSERT_FALSE(frames.empty());
  std::array<float, 3> const start = testing::worldPlace(SyntheticGame::kStartPosition);
  EXPECT_NEAR(frames.front().position[2], start[2], 1.0f);
  EXPECT_GT(std::abs(walkEnd(frames)[2] - start[2]), 50.0f) << "the walk";
  EXPECT_NEAR(frames.back().position[2], start[2], 1.0f) << "the quit to the title started the game over";
  EXPECT_NE(saved.activeCharacterPosition(2), SyntheticGame::kStartPosition[2]);

  // Saved, the new game goes on into the game's first area: area 0, whose
  // script opens the terminal, with the player carried onto its floor where
  // the walk left it (at the title's wall, its radius and a unit short) and
  // held there by the terminal until the quit.
  EXPECT_TRUE(first.terminalShown) << "area 0's terminal on the screen";
  auto const isArea0 = [](testing::RecordedFrame const& frame) { return frame.area == SyntheticGame::kArea; };
  auto const entered = std::find_if(frames.begin(), frames.end(), isArea0);
  ASSERT_NE(entered, frames.end()) << "the new game reached area 0";
  ASSERT_NE(entered, frames.begin());
  std::array<float, 3> const walked = std::prev(entered)->position;
  EXPECT_EQ(std::prev(entered)->area, SyntheticGame::kTitleArea);
  EXPECT_NEAR(walked[2], SyntheticGame::kTitleWallDistance - 13.0f, 0.01f) << "stopped by the title's wall";
  auto const left = std::find_if_not(entered, frames.end(), isArea0);
  ASSERT_NE(left, frames.end()) << "the quit to the title";
  EXPECT_EQ(left->area, SyntheticGame::kTitleArea);
  EXPECT_GT(left - entered, 300) << "the terminal's opening pause and the pause menu, in area 0";
  EXPECT_TRUE(std::none_of(left, frames.end(), isArea0)) << "the game started over on the title";
  for (auto frame = entered; frame != left; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame - frames.begin() + 1);
    ASSERT_NEAR(frame->position[0], walked[0], 0.01f);
    ASSERT_NEAR(frame->position[2], walked[2], 0.01f);
    ASSERT_NEAR(frame->position[1], SyntheticGame::kFloorHeight - SyntheticGame::kHipHeight, 0.01f)
        << "on area 0's floor";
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
// --slot: the player stands where it was saved, and a save made at once
// through the save menu holds the loaded game's objects and statistics.
TEST_F(GameStageMenusTest, TheSavedGameLoadsWhereItWasSaved) {
  FirstRun const& first = *first_;
  std::vector<uint8_t> const before = testing::readFile(first.saves);
  ASSERT_EQ(slotName(before, kNewSlot), kTypedName) << "the first run saved";
  std::filesystem::path const record = first.game.home.path() / "runs" / "loaded";
  std::string const validate = testing::hexMask(0x10);
  testing::ProgramRun const run = first.game.run(
      {"--save", first.saves.string(), "--slot", std::to_string(kNewSlot), "--record", record.string(),
       "--open-screen", "30", "--hold", "0", "30", "--hold", validate, "1", "--hold", "0", "40", "--hold", validate, "1",
       "--hold", "0", "10", "--hold", validate, "1", "--screenshot", first.game.path("loaded.bmp"), "--run-frames",
       "200"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::size_t const requested = run.output.find(": save 1 requested from the start menu");
  ASSERT_NE(requested, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Game: area 2 loaded", requested), std::string::npos) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: error:")) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: warning:")) << run.output;

  // From the load on, the player stands where the save put it: where the
  // first run's player had walked to, far from the new game's start.
  formats::ScenarioState const saved = slotState(before, kNewSlot);
  std::array<int32_t, 3> const file{saved.activeCharacterPosition(0), saved.activeCharacterPosition(1),
                                    saved.activeCharacterPosition(2)};
  std::array<float, 3> const place = testing::worldPlace(file);
  std::vector<testing::RecordedFrame> const loaded = testing::recordedFrames(record);
  std::vector<testing::RecordedFrame> const walked = testing::recordedFrames(first.record);
  ASSERT_EQ(loaded.size(), 200u);
  ASSERT_FALSE(walked.empty());
  std::array<float, 3> const walkedTo = walkEnd(walked);
  for (std::size_t i = 5; i < loaded.size(); ++i) {
    ASSERT_EQ(loaded[i].area, SyntheticGame::kTitleArea) << "frame " << i + 1;
    for (std::size_t axis : {0u, 2u}) {
      ASSERT_NEAR(loaded[i].position[axis], place[axis], 0.01f) << "frame " << i + 1 << ", axis " << axis;
    }
  }
  // The load's unit short of the saved place, and the player's settling
  // after the walk, part the two by a few units of a walk of some 180.
  for (std::size_t axis : {0u, 2u}) EXPECT_NEAR(loaded.back().position[axis], walkedTo[axis], 5.0f) << axis;
  std::array<float, 3> const start = testing::worldPlace(SyntheticGame::kStartPosition);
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
  EXPECT_TRUE(holdsObject(resaved, 0, SyntheticGame::kNewGameObject));
  EXPECT_EQ(statistic4(resaved), SyntheticGame::kNewGameStatValue);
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
  // Frozen from the pause to the resume, forward held all along.
  for (std::size_t frame = 62; frame <= 122; ++frame) {
    EXPECT_EQ(frames[frame - 1].position, frames[60].position) << "frame " << frame;
  }
  // Then the walk: a stride a frame.
  float const walked = std::abs(frames[182].position[2] - frames[122].position[2]);
  EXPECT_NEAR(walked, 60 * SyntheticGame::kWalkStride, 2 * SyntheticGame::kWalkStride);
}

// The options screen, reached from the whole game's start menu as a player
// reaches it: the Interface Enhancement page's first setting (subtitles)
// switched off, the change saved on the confirmation page, then back to the
// start menu and its quit entry, which ends the program. engine.ini holds the
// setting.
TEST(GameStageSettingsTest, TheOptionsScreenWritesItsSettingToEngineIni) {
  XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  testing::GameRun const game(testing::wholeGameVariant());
  std::filesystem::path const engineIni = game.home.path() / "data" / "Zalvern" / "new-zalvern" / "engine.ini";
  std::vector<std::string> environment = testing::programRunEnvironment(game.temporary);
  environment.push_back(display.environment());
  testing::RunningProgram program({"--game-dir", game.game.path().string(), "--nofmv", "--frames", "100000"},
                                  game.home.path(), environment);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(display.waitForColour(startMenuEntry(0), kSelectedEntry, 0.2, 120s));
  EXPECT_FALSE(std::filesystem::exists(engineIni));
  display.pointAt(600, 400);
  auto keys = [&display](std::vector<KeySym> const& presses) {
    for (KeySym key : presses) {
      std::this_thread::sleep_for(kKeyGap);
      display.press(key);
    }
  };
  keys({XK_Down, XK_Down});  // the options entry
  bool const optionsSelected = display.waitForColour(startMenuEntry(2), kSelectedEntry, 0.2, 30s);
  keys({XK_Return});                                            // the options screen's main page
  keys({XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Down});  // Interface Enhancement
  keys({XK_Return, XK_Right});                                  // its page; subtitles: off
  keys({XK_Down, XK_Down, XK_Down, XK_Down, XK_Return});        // back: the confirmation page
  keys({XK_Up, XK_Return});                                     // save
  keys({XK_space});                                             // back to the start menu
  keys({XK_Down});                                              // its quit entry
  bool const quitSelected = display.waitForColour(startMenuEntry(3), kSelectedEntry, 0.2, 30s);
  keys({XK_Return, XK_Up, XK_Return});  // quit: yes
  testing::ProgramRun const run = program.finish(60s);
  EXPECT_EQ(run.exitCode, 0) << "the quit entry ended the program\n" << run.output;
  EXPECT_TRUE(optionsSelected);
  EXPECT_TRUE(quitSelected) << "back on the start menu";
  EXPECT_FALSE(testing::printed(run, "Game view: error:")) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: warning:")) << run.output;

  std::vector<uint8_t> const bytes = testing::readFile(engineIni);
  std::string const text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("\nsubtitles = off "), std::string::npos) << text;
  EXPECT_NE(text.find("\nloading_logo = on "), std::string::npos) << "the others keep their defaults\n" << text;
}

}  // namespace zalvern::game_stage_menus

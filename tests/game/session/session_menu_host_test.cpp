// The menu host on a running session: the start menu's typed name, quit and
// statistics, the pause menu's clock and bindings, the options screen's
// reach into the window through the view's hooks, and the pause itself as
// the menu key drives it.

#include <gtest/gtest.h>

#include <bit>
#include <span>
#include <string>

#include "formats/games_file.h"
#include "game/session/game_session.h"
#include "game/ui/display_modes.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SessionFixture;

struct SessionMenuHostTest : SessionFixture {};

TEST_F(SessionMenuHostTest, TypedCharactersAreTakenOnceAndOnlyWhileCaptureIsOn) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  GameSession::MenuHost& host = s.menuHost;
  struct Step {
    char const* what;
    std::function<void()> act;
    char taken;
  };
  std::vector<Step> const steps = {
      {"capture off: a typed character is not handed out", [&] { s.setTypedChar('a'); }, 0},
      {"capture on clears what came before", [&] { host.setTextInput(true); }, 0},
      {"a character while capturing", [&] { s.setTypedChar('Z'); }, 'Z'},
      {"taken once", [] {}, 0},
      {"a second character", [&] { s.setTypedChar('7'); }, '7'},
      {"capture off again", [&] {
         s.setTypedChar('q');
         host.setTextInput(false);
       },
       0},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(host.takeTypedChar(), step.taken);
  }
  host.setTextInput(true);
  EXPECT_TRUE(s.wantsTextInput());
  host.setTextInput(false);
  EXPECT_FALSE(s.wantsTextInput());
}

// A fast typist's letters arrive between two steps: each is kept, and the
// name entry takes them one at a time in the order they were typed.
TEST_F(SessionMenuHostTest, CharactersTypedBetweenTwoTakesAllComeOutInOrder) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  GameSession::MenuHost& host = s.menuHost;
  host.setTextInput(true);
  for (char c : std::string("Carlaz")) s.setTypedChar(c);
  EXPECT_EQ(host.takeTypedChar(), 'C');
  s.setTypedChar(13);
  std::string taken;
  for (char c = host.takeTypedChar(); c != 0; c = host.takeTypedChar()) taken.push_back(c);
  EXPECT_EQ(taken, "arlaz\r");

  s.setTypedChar('x');
  host.setTextInput(false);
  host.setTextInput(true);
  EXPECT_EQ(host.takeTypedChar(), 0) << "a new capture starts empty";
}

// A new game's name typed on the start menu's name page of a running game,
// then saved: a byte of the game's text (Windows-1252) is kept; a code
// beyond a byte (the code point of a letter the code page lacks) and a
// control byte are refused, never kept as some other byte, a key or a
// control in the save-games file.
TEST(SessionTypedNameTest, TheSavedNameHoldsTheTypedBytesOfTheGamesTextAndNothingElse) {
  testing::SessionWorld world({.startMenu = true, .savedGame = true});
  ASSERT_TRUE(world.make());
  GameSession& s = *world.session;
  s.setWritesAllowed(false, true);  // as the game view allows it: saves go into the file
  s.start();
  ASSERT_TRUE(world.stepUntil([&s] { return s.startMenuOpen(); }, 10));
  // The main page's first entry, a new game, leads to the name page.
  for (int i = 0; i < 20 && !s.wantsTextInput(); ++i) {
    world.step(testing::SyntheticGame::kActionInput);
    for (int k = 0; k < 10; ++k) world.step();
  }
  ASSERT_TRUE(s.wantsTextInput()) << "the name page";

  struct Typed {
    char const* what;
    int code;
    char const* kept;
  };
  Typed const typed[] = {
      {"a letter", 'A', "A"},
      {"c caron's code point, whose low byte is Enter", 0x10D, ""},
      {"e acute", 0xE9, "\xE9"},
      {"l stroke's code point, whose low byte is B", 0x142, ""},
      {"the euro sign's byte", 0x80, "\x80"},
      {"Cyrillic a's, whose low byte is the digit 0", 0x430, ""},
      {"c acute's, whose low byte is a control byte", 0x107, ""},
      {"e caron's, whose low byte is Escape", 0x11B, ""},
      {"a control byte", 0x07, ""},
      {"a byte the code page leaves undefined", 0x81, ""},
      {"a negative code", -0xF5, ""},
      {"u diaeresis", 0xFC, "\xFC"},
  };
  std::string expected;
  for (Typed const& t : typed) {
    SCOPED_TRACE(t.what);
    s.setTypedChar(t.code);
    world.step();
    expected += t.kept;
    EXPECT_EQ(s.screens.startMenu.typedName, expected);
    EXPECT_TRUE(s.wantsTextInput()) << "still on the name page";
  }

  // Enter takes the focus to OK, and the validation there starts the game.
  s.setTypedChar(13);
  for (int i = 0; i < 20 && s.startMenuOpen(); ++i) {
    world.step(testing::SyntheticGame::kActionInput);
    for (int k = 0; k < 10; ++k) world.step();
  }
  ASSERT_FALSE(s.startMenuOpen());
  EXPECT_EQ(s.menuHost.gameName(), expected);

  constexpr int kSlot = 7;
  ASSERT_TRUE(s.menuHost.saveToSlot(kSlot).ok()) << (s.engineErrors().empty() ? "" : s.engineErrors().front());
  auto const saves = formats::readGamesFile(world.folder.path() / "IAM" / "GAMES");
  ASSERT_TRUE(saves.ok()) << saves.error();
  auto const slot = formats::parseSaveSlot(
      std::span(saves.value()).subspan(formats::saveSlotOffset(kSlot), formats::kSaveSlotSize));
  ASSERT_TRUE(slot.ok()) << slot.error();
  EXPECT_EQ(slot.value().name, expected) << "the name in the save-games file";
}

TEST_F(SessionMenuHostTest, TheSpareStatisticPaysForWhatItHoldsAndNoMore) {
  ASSERT_TRUE(makeAndStart());
  GameSession::MenuHost& host = session->menuHost;
  struct Case {
    int have;
    int cost;
    bool paid;
    int left;
  };
  for (Case const c : {Case{30, 30, true, 0}, Case{30, 12, true, 18}, Case{30, 31, false, 30}, Case{0, 0, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.have) + " for " + std::to_string(c.cost));
    host.setPlayerStat(5, c.have);
    ASSERT_EQ(host.playerStat(5), c.have);
    EXPECT_EQ(host.spendStat5(c.cost), c.paid);
    EXPECT_EQ(host.playerStat(5), c.left);
  }
}

TEST_F(SessionMenuHostTest, WithoutAPlayerStatisticsReadZeroAndNothingIsSpent) {
  ASSERT_TRUE(make());
  GameSession::MenuHost& host = session->menuHost;
  host.setPlayerStat(5, 40);
  EXPECT_EQ(host.playerStat(5), 0);
  EXPECT_FALSE(host.spendStat5(0));
  // The pause menu's hold on the player does nothing without one.
  host.resetPlayerControl();
  host.setPlayerControlEnabled(false);
}

// Pausing keeps the scripts' time; resuming answers how far the scripts'
// clock now runs behind the game's.
TEST_F(SessionMenuHostTest, TheClockPausesAndResumingAnswersHowFarTheScriptsClockIsBehind) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  GameSession::MenuHost& host = s.menuHost;
  s.setGameClockMs(5000);
  EXPECT_EQ(host.resumeClock(), 5000) << "without a pause, the time since the stale mark (0)";
  EXPECT_FALSE(s.world.paused());
  EXPECT_EQ(s.world.nowMs(), 0u);

  s.setGameClockMs(6000);
  host.pauseClock();
  EXPECT_TRUE(s.world.paused());
  EXPECT_EQ(s.world.pauseMs(), 1000u) << "the scripts' time as the pause began";
  host.pauseClock();
  EXPECT_EQ(s.world.pauseMs(), 1000u) << "a second call while paused keeps it";
  s.setGameClockMs(6750);
  EXPECT_EQ(s.world.nowMs(), 1000u);
  EXPECT_EQ(host.resumeClock(), 5750);
  EXPECT_FALSE(s.world.paused());
  EXPECT_EQ(s.world.pauseMs(), 5750u);
  EXPECT_EQ(s.world.nowMs(), 1000u);

  host.addDelay(500);
  host.addDelay(250);
  EXPECT_EQ(host.pauseDelayMs, 750);
  s.characters.pollCounter = 9;
  uint32_t const restarts = s.characters.globals.restartCounter;
  host.clearPauseRequest();
  host.countPause();
  EXPECT_EQ(s.characters.pollCounter, 0u);
  EXPECT_EQ(s.characters.globals.restartCounter, restarts + 1);
}

TEST_F(SessionMenuHostTest, TheOptionsReachTheWindowOnlyThroughTheViewsHooks) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  GameSession::MenuHost& host = s.menuHost;

  // No hooks: the neutral answers.
  unsigned code = 77;
  EXPECT_TRUE(host.supportsMsaa(8));
  EXPECT_FALSE(host.pollBindingInput(1, code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(host.displayModes().empty());
  EXPECT_EQ(host.gpuDriverName(), "");
  host.setDisplayMode(800, 600);

  std::vector<std::pair<int, int>> resized;
  WindowDisplayModes const window{{{1920, 1080}, {320, 200}, {1280, 720}, {1920, 1080}, {2560, 1440}}, 1920, 1080};
  ViewHooks hooks;
  hooks.displayModes = [&window] { return window; };
  hooks.resizeWindow = [&resized](int width, int height) { resized.emplace_back(width, height); };
  hooks.gpuBackendName = [] { return std::string("vulkan"); };
  hooks.supportsSampleCount = [](int samples) { return samples <= 4; };
  hooks.captureBindingInput = [](int device, int& captured) {
    captured = device == 1 ? 0x1E : 0;
    return device == 1;
  };
  s.setViewHooks(hooks);

  std::vector<OptionsScreen::Host::DisplayMode> const modes = host.displayModes();
  EXPECT_EQ(modes, listDisplayModes(window.modes, window.desktopWidth, window.desktopHeight));
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.front().width, 1280) << "too small and too large sizes are left out, smallest first";
  EXPECT_EQ(modes.back().width, 1920);
  host.setDisplayMode(1280, 720);
  EXPECT_EQ(resized, (std::vector<std::pair<int, int>>{{1280, 720}}));
  EXPECT_EQ(host.gpuDriverName(), "vulkan");
  EXPECT_TRUE(host.supportsMsaa(4));
  EXPECT_FALSE(host.supportsMsaa(8));
  code = 5;
  EXPECT_TRUE(host.pollBindingInput(1, code));
  EXPECT_EQ(code, 0x1Eu);
  EXPECT_FALSE(host.pollBindingInput(2, code));
  EXPECT_EQ(code, 0u);
}

TEST_F(SessionMenuHostTest, QuitBindingsAndTheSneakReleaseReachTheFrontEndAndTheScenario) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  GameSession::MenuHost& host = s.menuHost;
  EXPECT_FALSE(s.quitRequested());
  host.requestQuit();
  EXPECT_TRUE(s.quitRequested());

  // The bindings the front end reads are the option block's of the mode
  // the pause menu and the options screen apply.
  host.applyInputBindings(2);
  EXPECT_EQ(s.bindingSet(), 2);
  EXPECT_EQ(host.inputBindingMode(), 2);
  s.options.keyboardBindings[2 * ControlBindings::kActions + 3] = 0x2C;
  s.options.gamepadBindings[2 * ControlBindings::kActions + 3] = 7;
  s.options.mouseBindings[2 * ControlBindings::kActions + 3] = 13;
  ControlBindings const bindings = s.controlBindings(s.bindingSet());
  EXPECT_EQ(bindings.keyboard[3], 0x2C);
  EXPECT_EQ(bindings.gamepad[3], 7);
  EXPECT_EQ(bindings.mouse[3], 13);
  EXPECT_EQ(s.controlBindings(0).keyboard[3], formats::GameSettingsBlock::binding(s.options.keyboardBindings, 0, 3));
  host.applyInputBindings();
  EXPECT_EQ(s.bindingSet(), 2) << "the options screen applies the current mode again";

  EXPECT_FALSE(s.screenHost.sneakReleased());
  host.setSneakReleased();
  EXPECT_TRUE(s.screenHost.sneakReleased());
  EXPECT_TRUE(s.loop->engine().restartRequested()) << "the scenario restarts on its next step";
}

// Every input the synthetic game's modes read is bound in the control set its
// mode applies, by the option block its save file holds: walking (0), the
// shooting sequence (2) and the duel (3), on the keyboard, and the shot also
// on a mouse button.
TEST(SessionBindingsTest, TheSaveFilesBlockBindsEveryInputOfTheGamesModes) {
  testing::SessionWorld world({.startMenu = true, .savedGame = true});
  ASSERT_TRUE(world.makeAndStart());
  ASSERT_EQ(world.session->options.kept.size(), formats::GameSettingsBlock::kSize) << "the block read from the file";
  using testing::SyntheticGame;
  struct Case {
    char const* what;
    int set;
    uint32_t input;
    int32_t key;  // DirectInput key code
  };
  Case const cases[] = {
      {"forward: Up", 0, SyntheticGame::kForwardInput, 0xC8},
      {"action: Return", 0, SyntheticGame::kActionInput, 0x1C},
      {"the Sneak: Tab", 0, SyntheticGame::kSneakInput, 0x0F},
      {"fire: Space", 2, SyntheticGame::kFireInput, 0x39},
      {"turn left: Left", 2, SyntheticGame::kTurnLeftInput, 0xCB},
      {"turn right: Right", 2, SyntheticGame::kTurnRightInput, 0xCD},
      {"punch: Q", 3, SyntheticGame::kPunchInput, 0x10},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::popcount(c.input), 1);
    ControlBindings const bindings = world.session->controlBindings(c.set);
    EXPECT_EQ(bindings.keyboard[static_cast<std::size_t>(std::countr_zero(c.input))], c.key);
  }
  ControlBindings const shooting = world.session->controlBindings(2);
  EXPECT_EQ(shooting.mouse[static_cast<std::size_t>(std::countr_zero(SyntheticGame::kFireInput))], 13)
      << "the right mouse button fires";
}

TEST_F(SessionMenuHostTest, ThePriceIsTheVariableTheGlobalDataNames) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  int const variable = s.global->zoneQueryVariable();
  ASSERT_TRUE(s.world.state().setVariable(variable, 65));
  EXPECT_EQ(s.menuHost.AddZoneAndGetVariable(), 65);
  EXPECT_TRUE(s.engineErrors().empty());
}

// The menu key opens the pause menu, which freezes dt from the next step,
// the world clock, the audio and the player's control; a second press
// closes it and every one of them comes back.
TEST_F(SessionMenuHostTest, TheMenuKeyPausesTheGameAndASecondPressResumesIt) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  auto stepWithKey = [&](bool key) {
    s.setStepFlags(key, false);
    step();
  };
  stepWithKey(false);
  ASSERT_FALSE(s.paused());
  EXPECT_EQ(s.dt, 1.0f);

  stepWithKey(true);
  EXPECT_TRUE(s.paused());
  EXPECT_TRUE(s.screens.isOpen(I2dScreens::kPauseMenuScreen));
  EXPECT_EQ(s.pauseCounter(), 1);
  EXPECT_EQ(s.dt, 1.0f) << "the step that pauses runs with its dt";
  EXPECT_TRUE(s.world.paused());
  stepWithKey(true);
  EXPECT_EQ(s.dt, 0.0f);
  EXPECT_EQ(s.rawDt, 1.0f);
  EXPECT_EQ(s.pauseCounter(), 1) << "a held key counts once";

  stepWithKey(false);
  stepWithKey(true);
  for (int i = 0; i < 30 && s.paused(); ++i) stepWithKey(false);
  EXPECT_FALSE(s.paused());
  EXPECT_FALSE(s.screens.isOpen(I2dScreens::kPauseMenuScreen));
  EXPECT_EQ(s.pauseCounter(), 1) << "the second press closed the menu rather than pausing again";
  EXPECT_FALSE(s.world.paused());
  EXPECT_EQ(s.menuHost.pauseDelayMs, PauseMenu::kResumeDelayMs);
  stepWithKey(false);
  stepWithKey(false);
  EXPECT_EQ(s.dt, 1.0f);
}

}  // namespace
}  // namespace zalvern::game

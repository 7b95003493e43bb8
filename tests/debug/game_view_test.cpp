/*
 * Drives the game view step by step without window or GPU and checks what reaches the session,
 * what the log says and when automated actions fire. A test gives the view a session factory and a
 * clock, and init() then creates the session and passes it the seed, the first game time and the
 * hooks. Input goes in through handleEvent() and shows after the next step() in stepRecord() and
 * in the lists the fake session keeps. A few tests leave the factory out and run the real session
 * on a made-up game. finish() ends the session, so references to it must not be used afterwards.
 */
#include "debug/game_view.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>

#include "game/session/game_session.h"
#include "platform/input_map.h"
#include "tests/debug/fake_session.h"
#include "tests/platform/virtual_pad.h"
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern::debug {
namespace {

using testing::FakeSession;
using testing::LogCapture;
using testing::TempGameFolder;

// How many logged lines equal `text` exactly, at any level.
size_t linesEqual(LogCapture const& log, std::string_view text) {
  size_t n = 0;
  // The comparison covers the whole text, so a line with a different frame number does not count.
  for (auto const& line : log.lines()) n += line.text == text ? 1 : 0;
  return n;
}

// Searches all levels, which makes a negative result strong: the text was not logged as an error,
// a warning or information.
bool anyLineContains(LogCapture const& log, std::string_view part) {
  for (auto const& line : log.lines()) {
    if (line.text.find(part) != std::string::npos) return true;
  }
  return false;
}

// A view running a FakeSession on a synthetic game folder, without window or GPU.
class GameViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
    // Hints hold for the whole process and have to be set before init() tries to open the audio
    // device.
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    game_.writeInstallationMarkers();
  }

  // Starts view_ on a new fake and returns it. The defaults give the fixed clock, no save slot, no
  // forced seed and 30 frames per second. The view owns the fake, so the reference ends with the
  // session.
  FakeSession& start(bool fixedStep = true, int slot = -1, std::optional<uint32_t> seed = std::nullopt,
                     int rate = 30) {
    auto owned = std::make_unique<FakeSession>();
    FakeSession* fake = owned.get();
    // Set before init(), because the measured clock takes its frame rate from the session there.
    fake->rate = rate;
    view_.setSessionFactory([&owned](GameFiles const&) -> Result<std::unique_ptr<game::ViewSession>> {
      return std::unique_ptr<game::ViewSession>(std::move(owned));
    });
    view_.startClock(fixedStep, seed);
    // A non-fatal check, since a fatal one cannot be used in a function that returns a value.
    EXPECT_TRUE(view_.init(nullptr, nullptr, game_.path(), slot, "", true, false)) << view_.lastError();
    return *fake;
  }

  // Calls step() directly, so exactly this many steps run, whatever number update() would find
  // due. The time passed in matters for the measured clock alone.
  void steps(int count) {
    for (int i = 0; i < count; ++i) view_.step(steadyNowUs());
  }

  testing::TempFolder home_;
  TempGameFolder game_;
  // Declared last and so destroyed first, while the folders it uses still exist.
  GameView view_;
};

// The log shows each of the session's warnings once a run, collected or
// logged only: a new one every 100 steps, the last ones when the run ends.
TEST_F(GameViewTest, EachWarningOfTheSessionIsLoggedOnce) {
  LogCapture log;
  FakeSession& fake = start();
  // The two lists differ in the log by their word: these become "error", the log-only ones
  // "warning". Both are logged at the warning level.
  fake.warnings = {"Engine: first"};
  fake.logOnlyWarnings = {"Script: object \"door\", command 0x6000017: parameter 0 outside the pool"};
  view_.runFrames(99);
  EXPECT_FALSE(anyLineContains(log, "Engine: first")) << "nothing before the 100th step";
  view_.runFrames(1);
  // Added after the 100th step, so the 200th step logs it. The next one comes after step 350 and
  // is left for finish() at step 360.
  fake.warnings.push_back("Duel: d");
  view_.runFrames(250);
  fake.warnings.push_back("Passers: b");
  view_.runFrames(10);
  view_.finish();
  std::vector<std::string> warned;
  for (std::string const& line : log.at(spdlog::level::warn)) {
    // Other parts of the program may warn too, so just the view's own lines are compared.
    if (line.rfind("Game view: ", 0) == 0) warned.push_back(line);
  }
  EXPECT_EQ(warned, (std::vector<std::string>{
                        "Game view: error: Engine: first",
                        "Game view: warning: Script: object \"door\", command 0x6000017: parameter 0 outside the pool",
                        "Game view: error: Duel: d", "Game view: error: Passers: b"}));
  EXPECT_TRUE(anyLineContains(log, "Game view: frame 300: ")) << "the frame lines stay";
}

TEST_F(GameViewTest, InitWithoutGameFolderFails) {
  EXPECT_FALSE(view_.init(nullptr, nullptr, {}, -1, "", true, false));
  EXPECT_EQ(view_.lastError(), "Game view: no game installation given");
  EXPECT_EQ(view_.session(), nullptr);
  // Without a session an update must do nothing, even with a full second due.
  view_.update(1000.0f);
  EXPECT_EQ(view_.stepCount(), 0u);
}

TEST_F(GameViewTest, InitReportsTheSessionCreationError) {
  // The factory's message has to arrive unchanged in lastError().
  view_.setSessionFactory([](GameFiles const&) -> Result<std::unique_ptr<game::ViewSession>> {
    return Failure{"IAM/GLOBAL: IAM: truncated page directory"};
  });
  EXPECT_FALSE(view_.init(nullptr, nullptr, game_.path(), -1, "", true, false));
  EXPECT_EQ(view_.lastError(), "IAM/GLOBAL: IAM: truncated page directory");
  EXPECT_EQ(view_.session(), nullptr);
}

TEST_F(GameViewTest, TheGameSessionNeedsTheStartFiles) {
  // A folder without the installation markers that SetUp() writes, so the real session finds no
  // start files.
  TempGameFolder empty;
  EXPECT_FALSE(view_.init(nullptr, nullptr, empty.path(), -1, "", true, false));
  EXPECT_EQ(view_.lastError().rfind("IAM/START: Game files: ", 0), 0u) << view_.lastError();

  LogCapture log;
  // The same view is used again: a failed init() must not prevent a later one.
  ASSERT_TRUE(view_.init(nullptr, nullptr, game_.path(), -1, "", true, false)) << view_.lastError();
  view_.runFrames(3);
  EXPECT_EQ(view_.stepCount(), 3u);
  view_.finish();
  EXPECT_EQ(view_.session(), nullptr);
}

TEST_F(GameViewTest, InitSetsUpTheSessionInOrder) {
  LogCapture log;
  FakeSession& fake = start(true, 4, 77u);
  EXPECT_TRUE(fake.exactEnd);
  EXPECT_TRUE(fake.hud);
  EXPECT_TRUE(fake.settingsWritable);
  EXPECT_TRUE(fake.slotsWritable);
  EXPECT_EQ(fake.seed, 77u);
  // One time, handed over during init() before any step. The fixed clock begins at 0.
  EXPECT_EQ(fake.clocks, std::vector<uint32_t>{0});
  EXPECT_EQ(fake.starts, 1);
  EXPECT_TRUE(fake.noMovies);
  EXPECT_EQ(fake.movieCalls, std::vector<bool>{false});
  EXPECT_EQ(fake.engineIni.filename(), "engine.ini");
  EXPECT_EQ(fake.engineIni.parent_path().filename(), "new-zalvern");
  // The save override belongs to replays, so a normal run leaves it empty.
  EXPECT_TRUE(fake.saveOverride.empty());
  ASSERT_TRUE(fake.hooks.captureBindingInput);
  ASSERT_TRUE(fake.hooks.supportsSampleCount);
  // The view was given no device, so the hook has to answer without one.
  EXPECT_FALSE(fake.hooks.supportsSampleCount(4)) << "no device";
  EXPECT_EQ(fake.hooks.gpuBackendName(), "");
  EXPECT_EQ(linesEqual(log, "Clock: deterministic (dt = 1, seed 77)"), 1u);
  EXPECT_EQ(linesEqual(log, "Engine settings: filtering bilinear, supersampling 1x, MSAA 1x"), 1u);
  EXPECT_EQ(linesEqual(log, "Audio: continuing without sound"), 1u);
}

TEST_F(GameViewTest, MeasuredClockStartsAtTheSteadyClockAndFollowsTheFrameRate) {
  LogCapture log;
  // The fake asks for 60 frames per second, and the clock must take that over.
  FakeSession& fake = start(false, -1, std::nullopt, 60);
  EXPECT_FALSE(fake.exactEnd);
  EXPECT_FALSE(fake.seed.has_value());
  EXPECT_EQ(view_.clock().frameRate(), 60);
  ASSERT_EQ(fake.clocks.size(), 1u);
  // With no seed given, the log names the first game time as the seed.
  EXPECT_EQ(linesEqual(log, "Clock: original (measured dt, 60 fps, seed " + std::to_string(fake.clocks[0]) + ")"), 1u);
}

TEST_F(GameViewTest, UpdateRunsTheClocksStepsUnlessPaused) {
  FakeSession& fake = start();
  // 200 ms hold six steps of 33.3 ms, but one update runs four at most. The other two stay due,
  // and the next update runs them although no time is added.
  view_.update(200.0f);
  EXPECT_EQ(view_.stepCount(), 4u);
  view_.update(0.0f);
  EXPECT_EQ(view_.stepCount(), 6u);

  view_.setPaused(true);
  view_.update(200.0f);
  // Time passed while paused is dropped. Otherwise these 5.2 seconds would come back as a burst of
  // steps on resuming.
  view_.update(5000.0f);
  EXPECT_EQ(view_.stepCount(), 6u);
  view_.setPaused(false);
  // Two halves of a step: 16.7 ms is too little, and 33.4 ms passes the 33.3 needed for one step.
  view_.update(16.7f);
  view_.update(16.7f);
  EXPECT_EQ(view_.stepCount(), 7u) << "the paused time is not caught up";
  EXPECT_EQ(fake.steps, std::vector<float>(7, 1.0f));
}

TEST_F(GameViewTest, FixedStepRecordContents) {
  FakeSession& fake = start();
  steps(300);
  StepRecord const& record = view_.stepRecord();
  // 300 steps of 1000/30 ms make exactly 10000 ms, so the fractions are not lost from step to
  // step.
  EXPECT_EQ(record.gameTime, 10000u);
  EXPECT_EQ(record.dt, 1.0f);
  EXPECT_EQ(record.inputMask, 0u);
  EXPECT_EQ(record.firstQueuedMask, 0u);
  EXPECT_FALSE(record.pauseKey);
  EXPECT_FALSE(record.padStart);
  EXPECT_TRUE(record.typedChars.empty());
  EXPECT_TRUE(record.bindingCaptures.empty());
  EXPECT_EQ(fake.clocks.back(), 10000u);
  // Entry 0 is the time from init(), so the first step has index 1.
  EXPECT_EQ(fake.clocks[1], 33u);
  // The queue is filled even with nothing pressed, with 16 entries of the current mask.
  EXPECT_EQ(fake.inputQueues().masks.size(), 16u);

  SDL_Event escape{};
  escape.type = SDL_EVENT_KEY_DOWN;
  escape.key.key = SDLK_ESCAPE;
  // No release follows yet, so the key counts as held in the next step.
  view_.handleEvent(escape);
  steps(1);
  EXPECT_TRUE(view_.stepRecord().pauseKey);
  EXPECT_TRUE(fake.flags.back().first);
  escape.type = SDL_EVENT_KEY_UP;
  view_.handleEvent(escape);
  steps(1);
  EXPECT_FALSE(view_.stepRecord().pauseKey);
}

TEST_F(GameViewTest, MeasuredStepRecordUsesTheTimestamp) {
  FakeSession& fake = start(false);
  uint32_t const startMs = fake.clocks[0];
  uint64_t const now = steadyNowUs();
  // A time two seconds ahead stands in for waiting. The tolerance of 50 ms covers what passed
  // between the start and the reading above.
  view_.step(now + 2'000'000);
  EXPECT_NEAR(static_cast<double>(view_.stepRecord().gameTime - startMs), 2000.0, 50.0);
  // The first measured step has no earlier one to measure from, so its dt is 1 in spite of the two
  // seconds.
  EXPECT_EQ(view_.stepRecord().dt, 1.0f);
}

TEST_F(GameViewTest, AutomationWaitsForTheSlotRequest) {
  LogCapture log;
  // No slot is given, so no request is ever made, and the delays of all the automation below count
  // from that request.
  FakeSession& fake = start();
  AutomationSettings& a = view_.automation();
  a.holds = {{0x4, 30}};
  a.speakPending = true;
  a.speakText = "hello";
  a.tagMessageId = 12;
  a.openScreen = 3;
  a.openScreenDelay = 0;
  a.forceFade = a.forceFadeNoise = a.forceWeather = true;
  steps(300);
  EXPECT_TRUE(fake.loads.empty());
  EXPECT_TRUE(fake.speeches.empty());
  EXPECT_TRUE(fake.tagMessages.empty());
  EXPECT_TRUE(fake.screens.empty());
  EXPECT_TRUE(fake.fades.empty());
  EXPECT_EQ(fake.fadeNoiseStarts, 0);
  EXPECT_TRUE(fake.weatherStarts.empty());
  // The holds are held back as well: not one of the 300 steps sees their mask.
  EXPECT_EQ(fake.masks, std::vector<uint32_t>(300, 0u));
}

// --open-screen due while the game stands under the pause menu: the screen
// waits for the menu to go, since nothing may come over it (a terminal there
// would never take a key on the standing time); the pause menu itself opens.
TEST_F(GameViewTest, AScreenDueUnderThePauseMenuOpensOnceTheMenuIsGone) {
  FakeSession& fake = start(true, 0);
  // The fake's start menu is open from the beginning, so the first step makes the request and the
  // screen's delay counts from there.
  steps(5);
  ASSERT_EQ(fake.loads, std::vector<int>{0}) << "the slot is requested";
  AutomationSettings& a = view_.automation();
  a.openScreenDelay = 10;
  for (int const screen : {7, 11, 31}) {
    SCOPED_TRACE(screen);
    fake.screens.clear();
    a.openScreen = screen;
    fake.gamePaused = true;
    // Well past the delay of 10, so the screen is due and the pause menu alone holds it back.
    steps(30);
    if (screen == 31) {
      EXPECT_EQ(fake.screens, std::vector<int>{31}) << "the pause menu opens when due";
      continue;
    }
    EXPECT_TRUE(fake.screens.empty()) << "nothing over the pause menu";
    fake.gamePaused = false;
    steps(1);
    EXPECT_EQ(fake.screens, std::vector<int>{screen}) << "opened in the first step after the menu";
    // The request is used up by opening, so further steps must not open the screen again.
    steps(30);
    EXPECT_EQ(fake.screens.size(), 1u) << "once";
  }
}

// A slot that no start menu lets the run request: one warning once 300
// steps have passed without it, which the end of an automated run does not
// repeat.
TEST_F(GameViewTest, ASlotNeverRequestedIsReportedOnceAfterThreeHundredSteps) {
  LogCapture log;
  FakeSession& fake = start(true, 2);
  // Keeps the start menu shut, so the view never gets to request the slot.
  fake.menuOpenFrom = false;
  steps(299);
  EXPECT_FALSE(anyLineContains(log, "not requested"));
  steps(1);
  EXPECT_EQ(linesEqual(log, "Game view: frame 300: save 2 not requested: no start menu has opened"), 1u);
  steps(100);
  // Asking at the end of a run also reports a slot not yet reported. Here the warning is already
  // out, so the answer is true without a second line.
  EXPECT_TRUE(view_.slotNotRequested());
  EXPECT_FALSE(anyLineContains(log, "frame 400"));
}

// An automated run ending before step 300 reports the slot at its end.
TEST_F(GameViewTest, AShortRunReportsItsSlotAtItsEnd) {
  LogCapture log;
  FakeSession& fake = start(true, 2);
  fake.menuOpenFrom = false;
  steps(60);
  // This call writes the warning checked below, since 60 steps are too few for the one at step
  // 300.
  EXPECT_TRUE(view_.slotNotRequested());
  EXPECT_EQ(linesEqual(log, "Game view: frame 60: save 2 not requested: no start menu has opened"), 1u);
}

// A slot requested from the start menu is never reported.
TEST_F(GameViewTest, ARequestedSlotIsNotReported) {
  LogCapture log;
  FakeSession& fake = start(true, 2);
  steps(300);
  EXPECT_EQ(fake.loads, std::vector<int>{2});
  EXPECT_FALSE(view_.slotNotRequested());
  EXPECT_FALSE(anyLineContains(log, "not requested"));
}

// Follows the automation along one timeline. The request falls in step 5, counted from 0, and the
// rest is measured from it: speech at once, the tag message 10 steps later, the screen after its
// default of 50 and the fade after 150.
TEST_F(GameViewTest, AutomationTiming) {
  LogCapture log;
  FakeSession& fake = start(true, 3);
  fake.menuOpenFrom = false;
  AutomationSettings& a = view_.automation();
  a.speakPending = true;
  a.speakText = "bonjour";
  a.tagMessageId = 0x2A;
  a.tagMessageDelay = 10;
  a.openScreen = 7;
  a.forceFade = true;
  a.forceWeather = true;
  a.forceFadeNoise = true;

  steps(5);
  EXPECT_TRUE(fake.loads.empty()) << "the start menu is not open yet";
  // Set after five steps, numbered 0 to 4, so the request comes in step 5.
  fake.menuOpenFrom = true;
  steps(1);  // step 5: the request, and the speech with delay 0
  EXPECT_EQ(fake.loads, std::vector<int>{3});
  EXPECT_EQ(linesEqual(log, "Game view: frame 5: save 3 requested from the start menu"), 1u);
  ASSERT_EQ(fake.speeches.size(), 1u);
  EXPECT_EQ(fake.speeches[0], (std::pair<int, std::string>{9, "bonjour"}));
  EXPECT_EQ(linesEqual(log, "Game view: frame 5: --speak: character 9 says bonjour"), 1u);
  EXPECT_EQ(fake.fadeNoiseStarts, 1);
  EXPECT_EQ(fake.weatherStarts, std::vector<uint32_t>{1234});

  steps(9);  // steps 6..14
  EXPECT_TRUE(fake.tagMessages.empty());
  steps(1);  // step 15
  EXPECT_EQ(fake.tagMessages, std::vector<int>{42});
  EXPECT_EQ(linesEqual(log, "Game view: frame 15: --tag-message: DisplayTagMessage(42)"), 1u);

  steps(39);  // steps 16..54
  EXPECT_TRUE(fake.screens.empty());
  steps(1);  // step 55
  EXPECT_EQ(fake.screens, std::vector<int>{7});

  // The effects re-arm when they end.
  fake.fadeNoise = false;
  fake.weather = 0;
  fake.worldMs = 5000;
  steps(1);
  EXPECT_EQ(fake.fadeNoiseStarts, 2);
  EXPECT_EQ(fake.weatherStarts, (std::vector<uint32_t>{1234, 5000}));

  // The type of the fade already there, which the log line reports as the previous one.
  fake.fade = 2;
  steps(154 - 56);  // steps 57..154
  EXPECT_TRUE(fake.fades.empty());
  steps(1);  // step 155 = request + 150
  // The order counts: the curtain closes before the fade starts.
  EXPECT_EQ(fake.fades, (std::vector<std::string>{"curtain", "1/3368601/60/0"}));
  EXPECT_EQ(linesEqual(log, "Game view: frame 155: --force-fade: curtain closed, blue fade armed (previous type: 2)"), 1u);
  // Long enough for anything that wrongly repeats to show up in the counts below.
  steps(200);
  EXPECT_EQ(fake.fades.size(), 2u);
  EXPECT_EQ(fake.loads.size(), 1u);
  EXPECT_EQ(fake.speeches.size(), 1u);
  EXPECT_EQ(fake.tagMessages.size(), 1u);
  EXPECT_EQ(fake.screens.size(), 1u);
}

TEST_F(GameViewTest, ForceFadeRefusedWhileAnotherFadeRuns) {
  LogCapture log;
  FakeSession& fake = start(true, 0);
  // The fake refuses the fade. The curtain is still closed, and the log has to say that the fade
  // was refused.
  fake.fadeStarts = false;
  view_.automation().forceFade = true;
  // Steps 0 to 150: the request is made in step 0, so the fade is due in the last one.
  steps(151);
  EXPECT_EQ(linesEqual(log, "Game view: frame 150: --force-fade: curtain closed, blue fade refused (previous type: 0)"), 1u);
}

TEST_F(GameViewTest, HoldsRunInOrderSixtyStepsAfterTheRequest) {
  FakeSession& fake = start(true, 1);
  // Each hold is a mask with its length in steps. The first covers steps 60 to 89, the second
  // follows at once and covers 90 to 99.
  view_.automation().holds = {{0x4, 30}, {0x80000008, 10}};
  steps(120);
  std::vector<uint32_t> expected(120, 0u);
  for (int i = 60; i < 90; ++i) expected[i] = 0x4;
  // Bit 31 does not reach the game's mask, so 0x80000008 arrives as 0x8. It becomes the pause flag
  // instead.
  for (int i = 90; i < 100; ++i) expected[i] = 0x8;
  EXPECT_EQ(fake.masks, expected);
  for (int i = 0; i < 120; ++i) {
    EXPECT_EQ(fake.flags[i].first, i >= 90 && i < 100) << "bit 31 is the pause key, step " << i;
  }
}

TEST_F(GameViewTest, HoldFillsTheInputQueue) {
  FakeSession& fake = start(true, 1);
  view_.automation().holds = {{0x2001, 1}, {0x5, 0}};
  // Steps 0 to 60, so the last one is the first held step.
  steps(61);
  EXPECT_EQ(view_.stepRecord().inputMask, 0x2001u);
  EXPECT_EQ(view_.stepRecord().firstQueuedMask, 0x2001u);
  EXPECT_EQ(testing::queuedValues(fake.inputQueues().masks), std::vector<uint32_t>(16, 0x2001u));
  steps(1);
  EXPECT_EQ(view_.stepRecord().inputMask, 0x5u) << "an empty hold still holds one step";
  steps(1);
  EXPECT_EQ(view_.stepRecord().inputMask, 0u);
}

TEST_F(GameViewTest, MouseMotionKeepsItsRemainder) {
  FakeSession& fake = start();
  SDL_Event motion{};
  motion.type = SDL_EVENT_MOUSE_MOTION;
  // The fractions add up from step to step: 0.6 is cut to 0, 1.2 gives 1 and leaves 0.2. The cut
  // goes towards zero, so -0.6 gives 0 and not -1.
  motion.motion.xrel = 0.6f;
  motion.motion.yrel = -0.6f;

  view_.handleEvent(motion);
  steps(1);
  EXPECT_EQ(view_.stepRecord().mouseDx, 0);
  EXPECT_TRUE(fake.inputQueues().mouse.empty());

  view_.handleEvent(motion);
  steps(1);
  EXPECT_EQ(view_.stepRecord().mouseDx, 1);
  EXPECT_EQ(view_.stepRecord().mouseDy, -1);
  ASSERT_EQ(fake.inputQueues().mouse.size(), 1u);
  EXPECT_EQ(fake.inputQueues().mouse.front(), (std::pair<int32_t, int32_t>{1, -1}));

  // Deltas the characters have not consumed yet add up in the oldest pair.
  motion.motion.xrel = 2.5f;
  motion.motion.yrel = 0.0f;
  view_.handleEvent(motion);
  steps(1);
  EXPECT_EQ(view_.stepRecord().mouseDx, 2);
  EXPECT_EQ(view_.stepRecord().mouseDy, 0);
  ASSERT_EQ(fake.inputQueues().mouse.size(), 1u);
  EXPECT_EQ(fake.inputQueues().mouse.front(), (std::pair<int32_t, int32_t>{3, -1}));
}

TEST_F(GameViewTest, MouseYFollowsTheFrameRateInMeasuredMode) {
  start(false, -1, std::nullopt, 60);
  SDL_Event motion{};
  motion.type = SDL_EVENT_MOUSE_MOTION;
  motion.motion.xrel = 0.6f;
  motion.motion.yrel = 0.6f;
  view_.handleEvent(motion);
  steps(1);
  EXPECT_EQ(view_.stepRecord().mouseDx, 0);
  // Both axes got 0.6, but y is scaled up with the frame rate before it is cut. Doubled for 60
  // instead of 30 frames per second it would be 1.2, which gives 1, while x stays below 1.
  EXPECT_EQ(view_.stepRecord().mouseDy, 1);
}

// Bound actions are looked up by scancode and the menu and text keys by key code, so a test fills
// in what its key needs.
SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode key = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.scancode = scancode;
  event.key.key = key;
  return event;
}

// A key pressed and let go between two steps (a tap at a low frame rate) is
// down for the next step, in its input mask and in the recording's view of
// it, and for that step only; the menu key's tap pauses the same way.
TEST_F(GameViewTest, ATapBetweenTwoStepsIsSeenByTheNextStep) {
  FakeSession& fake = start();
  // Index 3 in the bindings is bit 3 of the input mask.
  fake.bindings.keyboard[3] = 0xD0;  // the Down arrow
  steps(1);
  EXPECT_EQ(view_.stepRecord().inputMask, 0u);

  view_.handleEvent(keyEvent(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_DOWN));
  // The release arrives before any step, so reading the keys at the time of the step would find
  // nothing. The press has to be remembered from the event.
  view_.handleEvent(keyEvent(SDL_EVENT_KEY_UP, SDL_SCANCODE_DOWN));
  steps(1);
  EXPECT_EQ(view_.stepRecord().inputMask, 1u << 3);
  EXPECT_EQ(fake.masks.back(), 1u << 3);
  steps(1);
  EXPECT_EQ(view_.stepRecord().inputMask, 0u) << "one press, one step";

  view_.handleEvent(keyEvent(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
  view_.handleEvent(keyEvent(SDL_EVENT_KEY_UP, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
  steps(1);
  EXPECT_TRUE(view_.stepRecord().pauseKey);
  EXPECT_TRUE(fake.flags.back().first);
  steps(1);
  EXPECT_FALSE(view_.stepRecord().pauseKey);

  // A key the options screen waits for is latched too.
  view_.handleEvent(keyEvent(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_A));
  view_.handleEvent(keyEvent(SDL_EVENT_KEY_UP, SDL_SCANCODE_A));
  int code = 0;
  // Asked between two steps, while the press is still remembered. The code is the keyboard scan
  // code of A, in the same numbering as the bindings.
  EXPECT_TRUE(view_.captureBindingInput(1, code));
  EXPECT_EQ(code, 0x1E);
  steps(1);
  EXPECT_FALSE(view_.captureBindingInput(1, code)) << "taken by the step";
}

// Shimmering and scrolling materials follow the game's time: they move while
// the game runs, stand still under the pause menu that the menu key opens,
// and go on once it is closed.
TEST_F(GameViewTest, MaterialsStandStillUnderThePauseMenu) {
  // No factory is set, so the real session runs and its own pause menu is tested.
  testing::writeSyntheticGame(game_);
  view_.startClock(true, std::nullopt);
  ASSERT_TRUE(view_.init(nullptr, nullptr, game_.path(), -1, "", true, false)) << view_.lastError();
  // Returns a copy of the values. The view hands out a reference, which would change with the next
  // step and make every comparison equal.
  auto const shown = [this] {
    render::EnvironmentAnimation const& e = view_.environmentAnimation();
    return std::array<float, 3>{e.x, e.y, e.z};
  };
  auto const tapMenuKey = [this] {
    view_.handleEvent(keyEvent(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    view_.handleEvent(keyEvent(SDL_EVENT_KEY_UP, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
  };
  steps(3);
  std::array<float, 3> const running = shown();
  steps(1);
  EXPECT_NE(shown(), running) << "the materials move while the game runs";

  tapMenuKey();
  steps(1);
  ASSERT_TRUE(view_.session()->paused());
  steps(1);  // the step that paused ran with its dt
  std::array<float, 3> const paused = shown();
  steps(10);
  EXPECT_EQ(shown(), paused) << "the materials moved under the pause menu";

  tapMenuKey();
  // Closing the menu may take several steps. The bound lets the test fail instead of running for
  // ever.
  for (int i = 0; i < 60 && view_.session()->paused(); ++i) steps(1);
  ASSERT_FALSE(view_.session()->paused());
  steps(2);
  EXPECT_NE(shown(), paused) << "the materials move again";
}

// The press of the pad's bottom button that resumes the game from the pause
// menu, held on, reaches neither the player nor the picture that the entry
// script shows under the menu: the button acts again once let go and pressed
// anew, and then ends the picture.
TEST_F(GameViewTest, ThePadsPressThatResumesActsOnlyOnceLetGo) {
  // Turns off SDL's HIDAPI drivers, so pads connected to the machine are not opened that way.
  SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
  testing::VirtualPad pad;
  ASSERT_TRUE(pad.plugIn()) << SDL_GetError();
  auto const button = [&pad](SDL_GamepadButton b, bool down) { pad.button(b, down); };
  // SDL passes on the virtual pad's buttons when the joysticks are updated, so each step needs an
  // update before it.
  auto const padSteps = [this](int count) {
    for (int i = 0; i < count; ++i) {
      SDL_UpdateJoysticks();
      steps(1);
    }
  };

  // Adds a command to the entry script that shows a picture, which the button could end by
  // mistake.
  testing::writeSyntheticGame(game_, {.cutsceneCommand = true});
  view_.startClock(true, std::nullopt);
  ASSERT_TRUE(view_.init(nullptr, nullptr, game_.path(), -1, "", true, false)) << view_.lastError();
  auto& s = dynamic_cast<game::GameSession&>(*view_.session());
  game::GameSession::CutsceneImage const& picture = s.tagMessageState.cutscene;
  // The picture is up from the time it is shown until it is freed. The reference above follows the
  // session's state, so each call sees the current values.
  auto const pictureUp = [&picture] { return picture.shown != 0 && picture.freed == 0; };
  for (int i = 0; i < 30 && !pictureUp(); ++i) padSteps(1);
  ASSERT_TRUE(pictureUp()) << "the entry script shows its picture";
  padSteps(5);

  button(SDL_GAMEPAD_BUTTON_START, true);
  padSteps(1);
  button(SDL_GAMEPAD_BUTTON_START, false);
  padSteps(3);
  ASSERT_TRUE(s.paused()) << "the pad's Start paused";

  button(SDL_GAMEPAD_BUTTON_SOUTH, true);
  // The button stays down through this loop and the next. It is the same press that resumes the
  // game and must then be ignored.
  for (int i = 0; i < 10 && s.paused(); ++i) padSteps(1);
  ASSERT_FALSE(s.paused()) << "the bottom button on resume resumed";
  for (int i = 0; i < 10; ++i) {
    padSteps(1);
    EXPECT_EQ(view_.stepRecord().inputMask, 0u) << "the held press reaches no one";
  }
  EXPECT_TRUE(pictureUp()) << "the picture is still up";

  // Steps have to run while the button is up, or the view would not notice the release and would
  // go on ignoring it.
  button(SDL_GAMEPAD_BUTTON_SOUTH, false);
  padSteps(2);
  button(SDL_GAMEPAD_BUTTON_SOUTH, true);
  padSteps(1);
  EXPECT_NE(view_.stepRecord().inputMask, 0u) << "pressed anew, it counts";
  button(SDL_GAMEPAD_BUTTON_SOUTH, false);
  padSteps(2);
  EXPECT_FALSE(pictureUp()) << "and ends the picture";

  // The session ends first, then the pad goes, and SDL's gamepad part is shut down last.
  view_.finish();
  pad.unplug();
  InputMap::pollGamepad(8000);  // forget the pad while SDL still runs
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

// The event keeps the pointer and not a copy, so the text has to live until the event is handled.
// String literals do.
SDL_Event textEvent(char const* text) {
  SDL_Event event{};
  event.type = SDL_EVENT_TEXT_INPUT;
  event.text.text = text;
  return event;
}

TEST_F(GameViewTest, TextInputGoesToTheGameWhileItWantsText) {
  FakeSession& fake = start();
  // Text that the game does not want is dropped and not kept for later, as the next check would
  // show.
  view_.handleEvent(textEvent("a"));
  EXPECT_TRUE(fake.typed.empty());

  fake.textWanted = true;
  view_.handleEvent(textEvent("\xC3\xA9"));  // é
  EXPECT_EQ(fake.typed, std::vector<int>{233});
  fake.typed.clear();
  // The literal is split because a hexadecimal escape takes every hex digit after it: unsplit, the
  // letter b would become part of \xAC.
  view_.handleEvent(textEvent("a\xE2\x82\xAC" "b\xF0\x9F\x98\x80\x7F\x80" "c"));  // a € b 😀 DEL stray c
  EXPECT_EQ(fake.typed, (std::vector<int>{'a', 0x80, 'b', 'c'})) << "the euro sign as its Windows-1252 byte";
  fake.typed.clear();
  // The low byte of U+010D, the c with caron, is 13, which would reach the game as Return.
  view_.handleEvent(textEvent("\xDF\xBF\xC4\x8D\xC3"));  // U+07FF, c caron, then a lead byte cut short
  EXPECT_TRUE(fake.typed.empty()) << "characters Windows-1252 lacks are refused, not handed on as their low byte";
  fake.typed.clear();

  struct Key {
    SDL_Keycode key;
    int code;
  };
  for (Key k : {Key{SDLK_BACKSPACE, 8}, Key{SDLK_TAB, 9}, Key{SDLK_RETURN, 13}, Key{SDLK_KP_ENTER, 13},
                Key{SDLK_ESCAPE, 27}, Key{SDLK_A, -1}}) {
    SDL_Event down{};
    down.type = SDL_EVENT_KEY_DOWN;
    down.key.key = k.key;
    // Held editing keys repeat, and the repeats must count for typing.
    down.key.repeat = true;
    view_.handleEvent(down);
  }
  // The letter key adds nothing, because letters come as text events. Taking both would type each
  // of them twice.
  EXPECT_EQ(fake.typed, (std::vector<int>{8, 9, 13, 13, 27}));
}

TEST_F(GameViewTest, NothingReachesTheGameWhileTheOverlayHasTheKeyboard) {
  FakeSession& fake = start();
  fake.textWanted = true;
  // The other tests run with no ImGui context at all, so the view has to work with and without
  // one.
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::GetIO().WantCaptureKeyboard = true;
  view_.handleEvent(textEvent("abc"));
  SDL_Event down{};
  down.type = SDL_EVENT_KEY_DOWN;
  down.key.key = SDLK_BACKSPACE;
  view_.handleEvent(down);
  // Starts at -1 to show that a refused capture still sets the code to 0.
  int code = -1;
  bool const captured = view_.captureBindingInput(4, code);
  ImGui::DestroyContext(context);
  EXPECT_TRUE(fake.typed.empty());
  EXPECT_FALSE(captured);
  EXPECT_EQ(code, 0);

  // With the context gone nothing claims the keyboard, and the same text gets through.
  view_.handleEvent(textEvent("abc"));
  EXPECT_EQ(fake.typed, (std::vector<int>{'a', 'b', 'c'}));
}

TEST_F(GameViewTest, BindingCaptureWithNothingPressed) {
  start();
  // Includes 0, which the view must answer like the others: nothing captured, and the code set to
  // 0.
  for (int device : {1, 2, 3, 4, 0}) {
    int code = -1;
    EXPECT_FALSE(view_.captureBindingInput(device, code)) << device;
    EXPECT_EQ(code, 0);
  }
  EXPECT_EQ(view_.mouseButtons(), 0u);
}

TEST_F(GameViewTest, PauseChangesAreLogged) {
  LogCapture log;
  FakeSession& fake = start();
  steps(2);
  // Changed after two steps, so step 3 is the first to see it. Steps 4 and 5 stay paused and log
  // nothing, and step 6 sees the game resumed.
  fake.gamePaused = true;
  steps(3);
  fake.gamePaused = false;
  steps(1);
  EXPECT_EQ(linesEqual(log, "Game view: frame 3: game suspended (pause)"), 1u);
  EXPECT_EQ(linesEqual(log, "Game view: frame 6: game resumed"), 1u);
}

// A quit event (Ctrl+C and termination signals arrive as one) stops a batch
// run before its next step; it stays seen, so the benchmark after stops too.
TEST_F(GameViewTest, AQuitEventStopsTheBatchSteps) {
  // Pushing an event needs SDL's event queue, which no other part of this test starts.
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS)) << SDL_GetError();
  FakeSession& fake = start();
  EXPECT_TRUE(view_.runFrames(5));
  EXPECT_FALSE(view_.stopped());
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  ASSERT_TRUE(SDL_PushEvent(&quit));
  // The event is seen before the first of the 1000 steps, so the step count stays at 5.
  EXPECT_FALSE(view_.runFrames(1000));
  EXPECT_TRUE(view_.stopped());
  EXPECT_EQ(fake.steps.size(), 5u);
  // Nothing new is pushed here: the view remembers the quit and refuses the benchmark.
  EXPECT_FALSE(view_.bench(10, 64, 64, ""));
  EXPECT_EQ(view_.lastError(), "Bench: stopped");
  EXPECT_EQ(fake.steps.size(), 5u);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(GameViewTest, ClockStatisticsOnlyForMoreThanOneMeasuredStep) {
  {
    LogCapture log;
    start(true);
    steps(50);
    view_.finish();
    EXPECT_FALSE(anyLineContains(log, " frames in "));
  }
  GameView measured;
  auto owned = std::make_unique<FakeSession>();
  measured.setSessionFactory([&owned](GameFiles const&) -> Result<std::unique_ptr<game::ViewSession>> {
    return std::unique_ptr<game::ViewSession>(std::move(owned));
  });
  measured.startClock(false, 5u);
  ASSERT_TRUE(measured.init(nullptr, nullptr, game_.path(), -1, "", true, false));
  uint64_t const t = steadyNowUs();
  // A single step has no interval, so there is nothing to average.
  measured.step(t);
  // Stays in place for the third view too, whose line is looked for at the end.
  LogCapture log;
  measured.finish();
  EXPECT_FALSE(anyLineContains(log, " frames in ")) << "one step only";

  GameView twice;
  auto second = std::make_unique<FakeSession>();
  twice.setSessionFactory([&second](GameFiles const&) -> Result<std::unique_ptr<game::ViewSession>> {
    return std::unique_ptr<game::ViewSession>(std::move(second));
  });
  twice.startClock(false, 5u);
  ASSERT_TRUE(twice.init(nullptr, nullptr, game_.path(), -1, "", true, false));
  uint64_t const u = steadyNowUs();
  twice.step(u);
  twice.step(u + 100'000);
  twice.step(u + 2'000'000);
  twice.finish();
  // dt: 1 for the first two steps, then 30 / (1000 / 50) from the 100 ms interval
  // averaged with nothing before it.
  EXPECT_EQ(linesEqual(log, "Clock: 3 frames in 2.0 s (1.50 per second), mean dt 1.167 (1.00 to 1.50), game time 5.8 %"),
            1u);
}

// Runs one script of steps in which each bit of a mask is an action. Actions held when the pause
// state changes are suppressed until they are let go, and a press made after the change counts at
// once.
TEST(ActionSuppressionTest, HeldActionsWaitForTheirRelease) {
  struct Step {
    int counter;
    bool paused;
    uint32_t down;
    uint32_t suppressed;
  };
  std::vector<Step> const script = {
      {0, false, 0x3, 0x0},  // no change of the pause counter: nothing suppressed
      {1, true, 0x3, 0x3},   // the pause menu opens with both held
      {1, true, 0x7, 0x3},   // a new press counts
      {1, true, 0x5, 0x1},   // action 1 released
      {1, true, 0x6, 0x0},   // action 0 released, action 1 pressed again: it counts
      {1, false, 0x6, 0x6},  // the menu closes, the counter as it was: the press that resumed waits too
      {1, false, 0x4, 0x4},
      {1, false, 0x0, 0x0},  // released
      {1, false, 0x4, 0x0},  // and pressed again: it counts
      {2, false, 0x0, 0x0},
  };
  // One object for all rows: it remembers what is suppressed, so each row depends on those before
  // it and their order matters. From 0x3, a step with 0x5 down leaves 0x1.
  ActionSuppression suppression;
  for (size_t i = 0; i < script.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(suppression.update(script[i].counter, script[i].paused, script[i].down), script[i].suppressed);
  }
}

}  // namespace
}  // namespace zalvern::debug

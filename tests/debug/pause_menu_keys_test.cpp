// The pause menu answers its keys whatever screen it opens over: over a
// terminal within its opening input pause, over a solved lock waiting to
// close and over the high-score screen's timed close, Down and Up move its
// pointer and Return on resume resumes the game, from the keyboard and from
// the pad alone, whose buttons the front end's own pad mapping reads. The
// screen under it keeps the rest of its timer: the terminal still refuses
// keys until its input pause has run its whole length of the World's time,
// the lock closes once its delay is over, and the high-score screen, removed
// as the menu opens, leaves no timer behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/debug/pause_menu_pad.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::Device;
using testing::pauseEntry;
using testing::SessionWorld;
using testing::stepUntilOpen;
using testing::SyntheticGame;
using Keys = testing::MenuKeys;

constexpr uint32_t kStepMs = 33;  // SessionWorld::step's clock
constexpr uint32_t kTerminalInputPauseMs = 7000;
constexpr uint32_t kWheelLockCloseMs = 2000;
constexpr int kResumeEntry = testing::kPauseResumeEntry;
constexpr int kConfirmEntry = testing::kPauseConfirmEntry;

void pause(SessionWorld& world, Device device) { testing::pauseBy(world, device); }
void press(SessionWorld& world, uint32_t mask) { testing::pressMenuKey(world, mask); }

// On the pause menu's first page: Down to the confirm entry, Up back to
// resume, and validate there; a few steps for the menu to go.
void moveAndResume(SessionWorld& world, Device device) {
  GameSession& s = *world.session;
  Keys const keys = Keys::of(s, device);
  press(world, keys.down);
  EXPECT_EQ(pauseEntry(s), kConfirmEntry) << "Down moves to the confirm entry";
  press(world, keys.up);
  EXPECT_EQ(pauseEntry(s), kResumeEntry) << "Up moves back to resume";
  testing::validateAndLeave(world, keys);
}

// The screen that is up when the player pauses, with a timer of its own
// armed. `bringUp` answers the World's time at which that timer runs out
// (0 when none is left to run); `afterResume` checks what the screen does
// with the rest of it.
struct Under {
  char const* what;
  testing::SyntheticGameVariant variant;
  std::function<uint32_t(SessionWorld&)> bringUp;
  std::function<void(SessionWorld&, uint32_t runsOutAt)> afterResume;
};

// Area 0's entry script opens terminal 5, whose keys wait 7 s of the
// World's time.
uint32_t terminalUp(SessionWorld& world) {
  GameSession& s = *world.session;
  EXPECT_TRUE(stepUntilOpen(world, SyntheticGame::kTerminalScreen));
  uint32_t const openedAt = s.world.timeMs();
  for (int i = 0; i < 30; ++i) world.step();
  EXPECT_TRUE(s.screens.inputPause.armed) << "the terminal's input pause";
  return openedAt + kTerminalInputPauseMs;
}

// The close key, pressed every other step: the terminal takes it once its
// input pause is over, and not before.
void terminalAfterResume(SessionWorld& world, uint32_t runsOutAt) {
  GameSession& s = *world.session;
  uint32_t closedAt = 0;
  for (int i = 0; i < 400 && closedAt == 0; ++i) {
    world.step(i % 2 == 0 ? ui::kInputClose : 0);
    if (!s.screens.isOpen(SyntheticGame::kTerminalScreen)) closedAt = s.world.timeMs();
  }
  ASSERT_NE(closedAt, 0u) << "the close key closed the terminal";
  EXPECT_GE(closedAt, runsOutAt) << "not before its input pause was over";
  EXPECT_LE(closedAt, runsOutAt + 3 * kStepMs) << "but as soon as it was";
}

// Area 0's entry script opens the wheel lock; its keys solve it (7, 2, 1,
// 3), and it closes 2 s of the World's time after.
uint32_t lockUp(SessionWorld& world) {
  return testing::solveWheelLock(world) + kWheelLockCloseMs;
}

void lockAfterResume(SessionWorld& world, uint32_t runsOutAt) {
  GameSession& s = *world.session;
  EXPECT_TRUE(s.screens.isOpen(SyntheticGame::kLockScreen)) << "the lock's close waited under the menu";
  uint32_t closedAt = 0;
  for (int i = 0; i < 200 && closedAt == 0; ++i) {
    world.step();
    if (!s.screens.isOpen(SyntheticGame::kLockScreen)) closedAt = s.world.timeMs();
  }
  ASSERT_NE(closedAt, 0u) << "the solved lock closed";
  EXPECT_GE(closedAt, runsOutAt) << "not before its delay was over";
  EXPECT_LE(closedAt, runsOutAt + kStepMs) << "but once it was";
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_EQ(s.world.state().variable(SyntheticGame::kLockVariable).value(), SyntheticGame::kLockSolved)
      << "and handed its answer to the script";
}

// The high-score screen as a timed run shows it: a table with a message,
// closing itself after 10 s.
uint32_t highScoreUp(SessionWorld& world) {
  GameSession& s = *world.session;
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_TRUE(s.screens.openHighScore(-1, 2));
  for (int i = 0; i < 10; ++i) world.step();
  EXPECT_TRUE(s.screens.isOpen(I2dScreens::kHighScoreScreen));
  EXPECT_TRUE(s.screens.delayedClose.armed) << "its close after 10 s";
  return 0;
}

void highScoreAfterResume(SessionWorld& world, uint32_t) {
  GameSession& s = *world.session;
  EXPECT_FALSE(s.screens.isOpen(I2dScreens::kHighScoreScreen)) << "the pause menu's open removed it";
  EXPECT_FALSE(s.screens.delayedClose.armed) << "and its close with it";
  EXPECT_TRUE(s.screens.instances.empty());
}

// The screen brought up, the pause menu opened over it within its timer and
// left open long after that timer would have run out on the game's clock;
// then its keys, and what the screen under it does after.
void pauseAndResume(Under const& under, Device device) {
  SessionWorld world(under.variant);
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  uint32_t const runsOutAt = under.bringUp(world);

  pause(world, device);
  ASSERT_TRUE(s.paused());
  ASSERT_TRUE(s.screens.isOpen(I2dScreens::kPauseMenuScreen));
  uint32_t const standing = s.world.timeMs();
  ASSERT_TRUE(runsOutAt == 0 || standing < runsOutAt) << "paused within the screen's timer";
  for (int i = 0; i < 5; ++i) world.step();
  world.clockMs += 10000;
  world.step();
  ASSERT_EQ(pauseEntry(s), kResumeEntry);

  ASSERT_EQ(Keys::of(s, device).validate, ui::kInputValidate) << "the pad's south button validates in the menu";
  moveAndResume(world, device);
  ASSERT_FALSE(s.paused()) << "Return on resume resumes the game";
  EXPECT_FALSE(s.screens.isOpen(I2dScreens::kPauseMenuScreen));
  EXPECT_EQ(s.world.timeMs(), standing) << "the World's time took up where it stood";
  world.step();
  EXPECT_EQ(s.world.timeMs(), standing + kStepMs) << "and moves again";

  under.afterResume(world, runsOutAt);
}

TEST(SessionPauseMenuKeysTest, ThePauseMenuOverATimedScreenAnswersItsKeysAndResumes) {
  Under const unders[] = {
      {"terminal 5 within its input pause", {.terminal = true}, terminalUp, terminalAfterResume},
      {"the wheel lock solved, before it closes", {.lock = true}, lockUp, lockAfterResume},
      {"the high-score screen's timed close", {}, highScoreUp, highScoreAfterResume},
  };
  for (Under const& under : unders) {
    for (Device device : {Device::keyboard, Device::pad}) {
      SCOPED_TRACE(std::string(under.what) + (device == Device::keyboard ? ", by the keyboard" : ", by the pad"));
      pauseAndResume(under, device);
    }
  }
}

// Every kind of screen the game opens over the world, opened as the
// scenario, the shooting mode or the Sneak key opens it: the pause menu over
// it moves by Down and Up and resumes by validate, by the keyboard and by the
// pad, and the screen under it has the focus back.
TEST(SessionPauseMenuKeysTest, ThePauseMenuOverEveryKindOfScreenAnswersAndGivesTheFocusBack) {
  struct Kind {
    char const* what;
    int screen;
    bool scriptOpensIt;  // the shops' stage: area 0's entry script opens them
  };
  Kind const kinds[] = {
      {"the Sneak main screen", I2dScreens::kSneakMain, false},
      {"the Sneak's slider call", I2dScreens::kSliderCallScreen, false},
      {"the Sneak with its options", I2dScreens::kSneakScreen, false},
      {"the multiplan", I2dScreens::kMultiplanScreen, false},
      {"the lift keypad", I2dScreens::kLift, false},
      {"a terminal", 11, false},
      {"the grid lock", 12, false},
      {"the symbol lock", 14, false},
      {"the Meca screen", I2dScreens::kMecaScreen, false},
      {"the Shoot screen", I2dScreens::kShootScreen, false},
      {"the buying shop", SyntheticGame::kBuyShopScreen, true},
  };
  for (Kind const& kind : kinds) {
    for (Device device : {Device::keyboard, Device::pad}) {
      SCOPED_TRACE(std::string(kind.what) + (device == Device::keyboard ? ", by the keyboard" : ", by the pad"));
      SessionWorld world({.sneak = true, .shop = kind.scriptOpensIt});
      ASSERT_TRUE(world.makeAndStart());
      GameSession& s = *world.session;
      if (!kind.scriptOpensIt) {
        for (int i = 0; i < 5; ++i) world.step();
        ASSERT_TRUE(s.screens.instances.empty());
        ASSERT_TRUE(s.screens.open(kind.screen, -1, -1));
      }
      ASSERT_TRUE(stepUntilOpen(world, kind.screen));
      for (int i = 0; i < 10; ++i) world.step();
      ASSERT_TRUE(s.screens.isOpen(kind.screen)) << "the screen stays up by itself";

      pause(world, device);
      ASSERT_TRUE(s.paused());
      for (int i = 0; i < 3; ++i) world.step();
      ASSERT_EQ(pauseEntry(s), kResumeEntry);
      moveAndResume(world, device);
      ASSERT_FALSE(s.paused()) << "validate on resume resumes the game";
      ASSERT_FALSE(s.screens.instances.empty());
      // The topmost screen of its own: the Sneak's options screen stacked on
      // it stays undrawn and unfocused.
      auto const top = std::find_if(s.screens.instances.rbegin(), s.screens.instances.rend(),
                                    [](ui::Instance const& instance) { return instance.stacked == 0; });
      ASSERT_NE(top, s.screens.instances.rend());
      EXPECT_EQ(top->screenId, kind.screen) << "the screen under the menu is on top again";
      EXPECT_NE(top->active, 0) << "with the focus";
    }
  }
}

// ---- The game stands under the pause menu ---------------------------------

// The pad's Start on one step, then let go.
void pauseByThePad(SessionWorld& world) { pause(world, Device::pad); }
using testing::resumeByThePad;

// Long under the menu: steps, then a jump of the game's clock.
void stayUnderTheMenu(SessionWorld& world) {
  for (int i = 0; i < 30; ++i) world.step();
  world.clockMs += 20000;
  for (int i = 0; i < 30; ++i) world.step();
}

// The pad's Start pressed in the very step in which area 0's entry script
// would open terminal 5: the script waits under the menu, the pad's bottom
// button resumes, and only then does the terminal open, its keys waiting
// their whole input pause of the World's time.
TEST(SessionPauseMenuHoldsTheGameTest, ATerminalTheEntryScriptOpensWaitsForTheResume) {
  SessionWorld world({.terminal = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  pauseByThePad(world);
  ASSERT_TRUE(s.paused());
  stayUnderTheMenu(world);
  EXPECT_FALSE(s.screens.isOpen(SyntheticGame::kTerminalScreen)) << "no script runs under the menu";
  EXPECT_EQ(s.screens.instances.size(), 1u);

  resumeByThePad(world);
  ASSERT_FALSE(s.paused()) << "the pad resumed the game";
  ASSERT_TRUE(stepUntilOpen(world, SyntheticGame::kTerminalScreen)) << "the entry script went on";
  terminalAfterResume(world, s.world.timeMs() + kTerminalInputPauseMs - kStepMs);
}

// The pad's Start pressed in the very step in which the entry script would
// start the shooting sequence: the sequence and its Shoot screen wait for the
// resume, and then play in the shooting's control set.
TEST(SessionPauseMenuHoldsTheGameTest, AShootingSequenceTheEntryScriptStartsWaitsForTheResume) {
  SessionWorld world({.shooting = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  pauseByThePad(world);
  ASSERT_TRUE(s.paused());
  stayUnderTheMenu(world);
  EXPECT_FALSE(s.shooter.active) << "no script runs under the menu";
  EXPECT_FALSE(s.screens.isOpen(I2dScreens::kShootScreen));
  EXPECT_EQ(s.bindingSet(), 0) << "the menu's keys";

  resumeByThePad(world);
  ASSERT_FALSE(s.paused()) << "the pad resumed the game";
  for (int i = 0; i < 5 && !s.shooter.active; ++i) world.step();
  ASSERT_TRUE(s.shooter.active) << "the entry script went on";
  EXPECT_TRUE(s.screens.isOpen(I2dScreens::kShootScreen));
  EXPECT_EQ(s.bindingSet(), 2) << "the shooting's control set";
  EXPECT_EQ(s.persos.controlled()->controlMode, 3);
}

// A door taken, its load under way when the pad's Start pauses: the load and
// the new area's scripts wait under the menu, and go on after the resume.
TEST(SessionPauseMenuHoldsTheGameTest, ADoorsLoadWaitsUnderTheMenu) {
  SessionWorld world({.savedGame = true, .door = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  testing::walkIntoTheDoor(world);
  if (HasFatalFailure()) return;

  int const stage = s.tagVm.transition().stage;
  std::vector<int> const shown = s.sceneGraph.shownAreas();
  pauseByThePad(world);
  ASSERT_TRUE(s.paused());
  stayUnderTheMenu(world);
  EXPECT_EQ(s.tagVm.transition().stage, stage) << "the load stands under the menu, from the step that paused";
  EXPECT_EQ(s.sceneGraph.shownAreas(), shown) << "the hall is not shown under the menu";

  resumeByThePad(world);
  ASSERT_FALSE(s.paused()) << "the pad resumed the game";
  for (int i = 0; i < 300 && s.sceneSlots.enteredArea() != SyntheticGame::kNeighbourArea; ++i) {
    world.step(SyntheticGame::kForwardInput);
  }
  EXPECT_EQ(s.sceneSlots.enteredArea(), SyntheticGame::kNeighbourArea) << "the load went on and the hall was entered";
}

// The control set: the pause menu's keys stay its own under it, whatever set
// the game applies meanwhile (a fight or a swim ending in the step the menu
// opened), and the game comes back in the set it last applied, not in the one
// that was in force when the menu opened; a restart under the menu comes back
// in the walking set.
TEST(SessionPauseMenuHoldsTheGameTest, TheGameComesBackInTheControlSetItLastApplied) {
  struct Case {
    char const* what;
    testing::SyntheticGameVariant variant;  // the stage the menu opens over
    int before;                             // its control set
    std::function<void(GameSession&)> underTheMenu;
    int after;
  };
  auto const restart = [](GameSession& s) { s.resetRuntimeState(); };
  Case const cases[] = {
      {"shooting, nothing applied", {.shooting = true}, 2, [](GameSession&) {}, 2},
      {"shooting, the walking set applied", {.shooting = true}, 2,
       [](GameSession& s) { s.characterHost.ApplyInputBindings(0); }, 0},
      {"shooting, the duel's set applied", {.shooting = true}, 2,
       [](GameSession& s) { s.characterHost.ApplyInputBindings(3); }, 3},
      {"shooting, a restart", {.shooting = true}, 2, restart, 0},
      {"a duel, a restart", {.duel = true}, 3, restart, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    SessionWorld world(c.variant);
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    for (int i = 0; i < 30 && s.bindingSet() != c.before; ++i) world.step();
    ASSERT_EQ(s.bindingSet(), c.before) << "the stage's set";
    pauseByThePad(world);
    ASSERT_TRUE(s.paused());
    c.underTheMenu(s);
    if (!s.paused()) {
      EXPECT_EQ(s.bindingSet(), c.after);
      continue;
    }
    world.step();
    EXPECT_EQ(s.bindingSet(), 0) << "the menu keeps its keys";
    EXPECT_EQ(Keys::of(s, Device::pad).validate, ui::kInputValidate) << "the pad's bottom button chooses";
    resumeByThePad(world);
    ASSERT_FALSE(s.paused());
    EXPECT_EQ(s.bindingSet(), c.after);
  }
}

// A move group that starts on the player under the menu (a put-away, a
// fight's end) does not let the menu's keys drive the player: the menu holds
// the player until it closes.
TEST(SessionPauseMenuHoldsTheGameTest, AMoveGroupStartedUnderTheMenuLeavesThePlayerHeld) {
  SessionWorld world;
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int i = 0; i < 5; ++i) world.step();
  Perso& player = *s.persos.controlled();
  ASSERT_NE(player.control, nullptr);
  pauseByThePad(world);
  ASSERT_TRUE(s.paused());
  world.step();
  player.control->startMoveGroup(player.ctlFile->startGroupIndex());
  std::array<float, 3> const standing = player.position;
  for (int i = 0; i < 30; ++i) world.step(SyntheticGame::kForwardInput);
  EXPECT_EQ(player.position, standing) << "the forward key did not walk the player under the menu";
  EXPECT_TRUE(s.paused());
  // The forward key is the menu's Up: back to the resume entry.
  for (int i = 0; i < 4 && pauseEntry(s) != kResumeEntry; ++i) press(world, Keys::of(s, Device::pad).up);

  resumeByThePad(world);
  ASSERT_FALSE(s.paused());
  for (int i = 0; i < 30 && player.position == standing; ++i) world.step(SyntheticGame::kForwardInput);
  EXPECT_NE(player.position, standing) << "it walks once the menu is gone";
}

}  // namespace
}  // namespace zalvern::game

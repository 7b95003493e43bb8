// The game timer of a new game, whichever way the game began: it is off, so
// the script of the timer's end (zone kind 18) waits for a countdown that the
// scripts set, runs when that countdown runs out, and runs once.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_fixture.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SessionWorld;
using testing::SyntheticGame;
using testing::SyntheticGameVariant;
using testing::TagAssembler;
using vm::TagOpcode;

// What the old game leaves in the variable of the timer's end, which a new
// game's start data and saved game hold as 0.
constexpr int16_t kOldGameMark = 7;
constexpr int16_t kCountdownSeconds = 1;
constexpr int32_t kCountdownFlags = 0x0C;  // counts down, shown
constexpr int32_t kCountdownUnits = kCountdownSeconds * 1000;

int32_t timesUp(GameSession& s) { return s.world.state().variable(SyntheticGame::kTimeUpVariable).value(); }

// A key pressed for one step, then let go for `steps` steps at least and
// until the menus take keys again (a list lets a key repeat only after a
// while).
void press(SessionWorld& world, uint32_t key, int steps = 5) {
  world.step(key);
  for (int i = 1; i < steps; ++i) world.step();
  ASSERT_TRUE(world.stepUntil([&] { return !world.session->screens.repeatGuard.armed; }, 30));
}

// The pause menu brought up by its key.
void pause(SessionWorld& world) {
  world.session->setStepFlags(true, false);
  world.step();
  world.session->setStepFlags(false, false);
  ASSERT_TRUE(world.stepUntil([&] { return world.session->paused(); }, 5));
}

struct Way {
  char const* what;
  SyntheticGameVariant variant;
  bool markOldGame;  // a game runs before the new one
  std::function<void(SessionWorld&)> take;
};

// The new game once it runs: area 0 with its player, nothing over it.
bool newGameRuns(GameSession& s) {
  return !s.paused() && s.screens.instances.empty() && s.persos.controlled() != nullptr &&
         s.sceneSlots.areaOf(s.sceneSlots.currentSlot()) == SyntheticGame::kArea && s.loop->engine().pendingSaveSlot() == -1;
}

TEST(SessionGameTimerTest, ANewGamesTimerIsOffUntilTheScriptsSetACountdown) {
  Way const ways[] = {
      {"the first start", {.timeUp = true}, false, [](SessionWorld&) {}},
      {"a restart from the pause menu", {.timeUp = true}, true,
       [](SessionWorld& world) {
         pause(world);
         press(world, ui::kInputDown);  // the restart's entry
         press(world, ui::kInputValidate);
         press(world, ui::kInputUp);  // "yes"
         press(world, ui::kInputValidate);
       }},
      {"a load from the start menu", {.startMenu = true, .savedGame = true, .timeUp = true}, false,
       [](SessionWorld& world) {
         ASSERT_TRUE(world.stepUntil([&] { return world.session->startMenuOpen(); }, 10));
         press(world, 0, 16);
         press(world, ui::kInputDown, 16);  // load
         press(world, ui::kInputValidate, 16);
         press(world, ui::kInputDown);  // the game's save
         press(world, ui::kInputValidate);
         press(world, ui::kInputValidate);  // its load
       }},
      {"a load asked for under the pause menu", {.savedGame = true, .timeUp = true}, true,
       [](SessionWorld& world) {
         pause(world);
         world.session->menuHost.requestLoad(SyntheticGame::kSavedSlot);
         press(world, ui::kInputValidate);  // resume
       }},
      {"the scenario's own restart", {.timeUp = true}, true,
       [](SessionWorld& world) {
         TagAssembler script;
         script.op(TagOpcode::StartTagCinematicScene);
         world.runScript(script);
         world.step();
       }},
  };
  for (Way const& way : ways) {
    SCOPED_TRACE(way.what);
    SessionWorld world(way.variant);
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    if (way.markOldGame) {
      ASSERT_TRUE(world.stepUntil([&] { return newGameRuns(s); }, 20));
      TagAssembler mark;
      mark.op(TagOpcode::SetTagVariableShort).v(SyntheticGame::kTimeUpVariable).v(kOldGameMark);
      world.runScript(mark);
      ASSERT_TRUE(world.stepUntil([&] { return timesUp(s) == kOldGameMark; }, 5));
    }
    way.take(world);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(world.stepUntil([&] { return newGameRuns(s) && timesUp(s) != kOldGameMark; }, 100))
        << "the new game never ran";

    // The new game's first steps: the timer is off, its end does not come.
    for (int i = 0; i < 30; ++i) world.step();
    EXPECT_EQ(timesUp(s), 0) << "the timer's end came at the start";

    // A countdown the scripts set, as a timed sequence does, without
    // resetting the timer first.
    TagAssembler countdown;
    countdown.op(TagOpcode::SetTagTimerLimitSeconds).v(kCountdownSeconds);
    countdown.op(TagOpcode::SetTagGameTimerFlags).v(static_cast<int16_t>(kCountdownFlags));
    countdown.op(TagOpcode::ReactivateTagGameTimer);
    world.runScript(countdown);
    world.step();
    ASSERT_FALSE(s.world.timer().stopped()) << "the countdown did not start";
    int64_t const set = s.world.timer().startClock();
    ASSERT_TRUE(world.stepUntil([&] { return timesUp(s) != 0; }, 200)) << "the countdown never ran out";
    EXPECT_GT(s.characters.globals.clock - set, kCountdownUnits) << "the end came before the countdown ran out";
    for (int i = 0; i < 100; ++i) world.step();
    EXPECT_EQ(timesUp(s), 1) << "the end came once";
  }
}

}  // namespace
}  // namespace zalvern::game

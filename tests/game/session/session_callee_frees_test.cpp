// Scripts run from inside a caller, on a running session: a dialogue's line
// or condition script that starts another dialogue, the save menu's price
// script that opens a screen under the menu's own handler, and the wake-ups
// that a script run at once asks for or that a script gone since asked for,
// which reach only the script that waits for them, or nobody.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_fixture.h"
#include "vm/tag_context.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SessionWorld;
using testing::SyntheticGame;
using testing::SyntheticGameVariant;
using testing::TagAssembler;
using vm::TagOpcode;

// Scenario variables the synthetic game leaves to the tests.
constexpr int16_t kWokenVariable = SyntheticGame::kFirstFreeVariable;           // the waiting script went on
constexpr int16_t kIntruderVariable = SyntheticGame::kFirstFreeVariable + 1;     // the script that took the freed place ran
constexpr int16_t kSaveResultVariable = SyntheticGame::kFirstFreeVariable + 2;  // the save menu's answer to its script
// An object no scene holds: a script waiting for its activation waits for good.
constexpr int16_t kMissingObject = 99;

SyntheticGameVariant actingDialogues() { return {.dialogue = true, .scriptedStages = true, .actingDialogues = true}; }

int32_t variable(GameSession& s, int index) { return s.world.state().variable(index).value(); }

// The first free place of the Tag machine's pool: the next script allocated
// takes it.
int firstFreeContext(GameSession& s) {
  for (int slot = 0; slot < vm::kTagContextCount; ++slot) {
    if (s.tagVm.context(slot) == nullptr) return slot;
  }
  return -1;
}

// One press: the keys for a step, then none.
void tap(SessionWorld& world, uint32_t keys) {
  world.step(keys);
  world.step();
}

// Starts dialogue `id` from a script and steps until its first line shows.
bool startDialogue(SessionWorld& world, int id) {
  world.runScript(TagAssembler().op(TagOpcode::LoadTagDialog).v(static_cast<int16_t>(id)));
  int32_t const& state = world.session->characters.globals.textMenuState;
  return world.stepUntil([&state] { return state == 2; }, 30);
}

// From a shown line: validates it, then steps until the answers are offered.
bool untilTheAnswers(SessionWorld& world) {
  int32_t const& state = world.session->characters.globals.textMenuState;
  world.step(ui::kInputValidate);
  return world.stepUntil([&state] { return state == 4; }, 30);
}

// The answer of a dialogue that starts another dialogue (its line script), or
// is offered by a script that does (its condition script), is read from the
// dialogue that ran it; the new dialogue takes over from its first line.
TEST(SessionCalleeFreesTest, ADialogueStartedByTheDialoguesOwnScriptTakesOver) {
  struct Case {
    char const* name;
    int dialogue;
  };
  for (Case const c : {Case{"an answer's line script", SyntheticGame::kAnswerStartsDialogue},
                       Case{"an answer's condition script", SyntheticGame::kConditionStartsDialogue}}) {
    SCOPED_TRACE(c.name);
    SessionWorld world(actingDialogues());
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    ASSERT_TRUE(startDialogue(world, c.dialogue));
    ASSERT_EQ(s.dialogues.currentText, SyntheticGame::kActingLine);
    if (c.dialogue == SyntheticGame::kAnswerStartsDialogue) {
      ASSERT_TRUE(untilTheAnswers(world));
      world.step(ui::kInputValidate);  // the answer: its script starts the other dialogue
    } else {
      world.step(ui::kInputValidate);  // the line is done: the answer's condition runs
    }
    // Every text shown from here on.
    std::vector<std::string> shown;
    auto watch = [&] {
      if (shown.empty() || shown.back() != s.dialogues.currentText) shown.push_back(s.dialogues.currentText);
    };
    watch();
    int32_t const& state = s.characters.globals.textMenuState;
    for (int i = 0; i < 30 && state != 2; ++i) {
      world.step();
      watch();
    }
    ASSERT_EQ(state, 2);
    EXPECT_EQ(s.dialogues.currentText, SyntheticGame::kFollowingLine) << "the dialogue started runs";
    EXPECT_EQ(s.loop->engine().state(), 3);

    // Its one answer ends it, and nothing of the first dialogue comes back.
    ASSERT_TRUE(untilTheAnswers(world));
    watch();
    world.step(ui::kInputValidate);
    for (int i = 0; i < 3; ++i) {
      world.step();
      watch();
    }
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(s.dialogues.menu.menuActive);
    EXPECT_EQ(s.dialogues.dialogue(), nullptr);
    EXPECT_EQ(s.loop->engine().state(), 1) << "the dialogue is over";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), SyntheticGame::kLeadOnLine), 0)
        << "the first dialogue's next line never shows";
  }
}

// A script that opens the save menu and waits for it, as a save point's does:
// once the menu has closed it goes on and marks kWokenVariable.
TagAssembler savePointScript() {
  TagAssembler script;
  script.op(TagOpcode::ShowTagI2DBitmap).v(SyntheticGame::kSaveMenuScreen).v(0).v(kSaveResultVariable);
  script.op(TagOpcode::SetTagVariableShort).v(kWokenVariable).v(1);
  return script;
}

// A script that marks kIntruderVariable when it runs.
TagAssembler intruderScript() {
  return std::move(TagAssembler().op(TagOpcode::SetTagVariableShort).v(kIntruderVariable).v(1));
}

// A script that waits (for an activation that never ends, or for a camera
// travel longer than the test), then marks kIntruderVariable.
TagAssembler waitingIntruderScript(uint16_t wait) {
  TagAssembler script;
  if (wait == vm::kTagWaitCamera) {
    script.op(TagOpcode::WaitTagCameraEntity).v(SyntheticGame::kCameraId).v(SyntheticGame::kCameraWaitTicks).v(0);
  } else {
    script.op(TagOpcode::LoadTagAreaScene).w(kMissingObject).v(0).v(1);
  }
  script.op(TagOpcode::SetTagVariableShort).v(kIntruderVariable).v(1);
  return script;
}

// Closes the open screens by their keys, top first: the close key, or the
// back key (the save menu's main page closes by it); false when one stays.
bool closeTheScreens(SessionWorld& world) {
  GameSession& s = *world.session;
  for (int i = 0; i < 800 && !s.screens.instances.empty(); ++i) {
    world.step(i % 4 == 0 ? ui::kInputClose : i % 4 == 2 ? ui::kInputBack : 0);
  }
  return s.screens.instances.empty();
}

// A screen opened by a script that runs at once (the save menu's price
// script, of kind 25, and an answer's line script), and the waits such a
// script asks for (a track, an object's activation, an area's load, a
// camera's travel): the script is gone once its run returns, and another
// script takes its place in the pool. What it asked for wakes nobody; a
// script that waited before (the save point's, for the save menu) is woken
// by the close it waits for.
TEST(SessionCalleeFreesTest, WhatAScriptRunAtOnceWaitsForWakesNobodyElse) {
  enum class Run { priceScript, answerScript };
  struct Case {
    char const* name;
    Run run;
    int dialogue;             // with an answer's script
    uint16_t intruderState;   // the script that takes the freed place: never started, or waiting itself
  };
  constexpr uint16_t kIdle = vm::kTagIdle;
  constexpr uint16_t kActivation = vm::kTagWaitActivation;
  for (Case const c :
       {Case{"the save menu's price script opens a screen", Run::priceScript, -1, kIdle},
        Case{"an answer's script opens a screen", Run::answerScript, SyntheticGame::kAnswerOpensScreen, kIdle},
        Case{"an answer's script waits for a track", Run::answerScript, SyntheticGame::kAnswerAwaitsTrack, kActivation},
        Case{"an answer's script waits for the door", Run::answerScript, SyntheticGame::kAnswerAwaitsObject, kActivation},
        Case{"an answer's script waits for an area", Run::answerScript, SyntheticGame::kAnswerLoadsArea, kIdle},
        Case{"an answer's script waits for a camera", Run::answerScript, SyntheticGame::kAnswerAwaitsCamera,
             vm::kTagWaitCamera}}) {
    SCOPED_TRACE(c.name);
    SyntheticGameVariant variant = actingDialogues();
    variant.priceOpensScreen = true;
    SessionWorld world(variant);
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    int place = -1;  // the place in the Tag machine's pool of the script run at once
    if (c.run == Run::priceScript) {
      world.runScript(savePointScript());
      ASSERT_TRUE(world.stepUntil([&s] { return s.screens.isOpen(SyntheticGame::kSaveMenuScreen); }, 30));
      place = firstFreeContext(s);
      // What the buy page asks when it is entered.
      EXPECT_EQ(s.menuHost.AddZoneAndGetVariable(), SyntheticGame::kSavePrice);
      EXPECT_TRUE(s.screens.isOpen(SyntheticGame::kTerminalScreen)) << "the price script opened its screen";
    } else {
      ASSERT_TRUE(startDialogue(world, c.dialogue));
      ASSERT_TRUE(untilTheAnswers(world));
      place = firstFreeContext(s);
      world.step(ui::kInputValidate);  // the answer's script runs
    }
    // Another script takes the place: never started, as a scene's script
    // placed in the pool, or waiting for something of its own.
    bool const waits = c.intruderState != kIdle;
    vm::TagContext const* intruder =
        world.placeScript(waits ? waitingIntruderScript(c.intruderState) : intruderScript());
    ASSERT_NE(intruder, nullptr);
    ASSERT_EQ(intruder->slot, place) << "the script that took the freed place";
    if (waits) ASSERT_TRUE(s.tagVm.postEvent(*s.tagVm.context(place), vm::kTagEventStart));

    // The screens close by their keys; a track, the door's path, the area's
    // load or the camera's first travel ends.
    if (c.run == Run::answerScript) {
      for (int i = 0; i < 60; ++i) world.step();
    }
    EXPECT_TRUE(closeTheScreens(world));
    for (int i = 0; i < 5; ++i) world.step();
    EXPECT_EQ(variable(s, kIntruderVariable), 0) << "the script that took the place was not woken";
    ASSERT_EQ(s.tagVm.context(intruder->slot), intruder);
    EXPECT_EQ(intruder->state, c.intruderState);
    if (c.run == Run::priceScript) {
      EXPECT_EQ(variable(s, kWokenVariable), 1) << "the save point's script, which waited for the menu, went on";
    }
  }
}

// A script waits for a camera travel and its scene goes (the pool frees the
// scene's scripts) before the travel ends; another script takes its place in
// the pool and asks for a camera travel of its own, which cuts the first one
// short. The end of the first travel wakes nobody: the second script waits
// until its own travel ends, then goes on.
TEST(SessionCalleeFreesTest, AnEndedCameraTravelWakesOnlyTheScriptThatAskedForIt) {
  SessionWorld world(actingDialogues());
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  auto waitsFor = [](int16_t ticks, int16_t mark) {
    TagAssembler script;
    script.op(TagOpcode::WaitTagCameraEntity).v(SyntheticGame::kCameraId).v(ticks).v(0);
    script.op(TagOpcode::SetTagVariableShort).v(mark).v(1);
    return script;
  };
  constexpr int kOtherSceneSlot = 1;
  vm::TagContext* first = world.placeScript(waitsFor(SyntheticGame::kCameraWaitTicks, kWokenVariable), kOtherSceneSlot);
  ASSERT_NE(first, nullptr);
  int const place = first->slot;
  ASSERT_TRUE(s.tagVm.postEvent(*first, vm::kTagEventStart));
  ASSERT_TRUE(world.stepUntil([&] { return first->state == vm::kTagWaitCamera; }, 10));
  ASSERT_EQ(s.sceneCamera->travel().active, 1) << "the first script's travel";

  s.sceneSlots.releaseSlotContexts(kOtherSceneSlot);
  ASSERT_EQ(s.tagVm.context(place), nullptr) << "the first script is gone";
  vm::TagContext* second = world.placeScript(waitsFor(SyntheticGame::kCameraTravel, kIntruderVariable));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->slot, place) << "the second script takes the freed place";
  ASSERT_TRUE(s.tagVm.postEvent(*second, vm::kTagEventStart));
  // It waits, or (woken by the end of the travel it cut short) runs on.
  ASSERT_TRUE(world.stepUntil(
      [&] { return second->state == vm::kTagWaitCamera || variable(s, kIntruderVariable) == 1; }, 10));
  world.step();
  EXPECT_EQ(variable(s, kIntruderVariable), 0) << "the end of the travel it cut short does not wake it";
  EXPECT_EQ(second->state, vm::kTagWaitCamera);
  EXPECT_EQ(s.sceneCamera->travel().active, 1) << "its own travel runs";

  EXPECT_TRUE(world.stepUntil([&] { return variable(s, kIntruderVariable) == 1; }, 3 * SyntheticGame::kCameraTravel))
      << "its own travel's end wakes it";
  EXPECT_EQ(s.sceneCamera->travel().active, 0);
  EXPECT_EQ(variable(s, kWokenVariable), 0) << "the first script never ran on";
}

// A script that asked for the door (scene-script object kDoorObject) and
// waits for its end is gone before the door ends: a waiting script freed by
// the pool, as its scene's release frees it, or a script run at once that
// hands the player to the door. Another script takes its place in the pool
// and waits for an activation of its own (of an object no scene holds, so
// it waits for good). The door's end wakes nobody.
TEST(SessionCalleeFreesTest, AnEndedActivationWakesOnlyTheScriptThatAskedForIt) {
  enum class Gone { freedWhileWaiting, ranAtOnce };
  struct Case {
    char const* name;
    Gone gone;
  };
  for (Case const c : {Case{"a waiting script freed", Gone::freedWhileWaiting},
                       Case{"a script run at once hands the player to the door", Gone::ranAtOnce}}) {
    SCOPED_TRACE(c.name);
    SessionWorld world(actingDialogues());
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    auto door = [&s] { return s.sceneGraph.findSceneObject(SyntheticGame::kDoorObject, SyntheticGame::kArea); };
    ASSERT_NE(door(), nullptr);
    int place = -1;
    if (c.gone == Gone::freedWhileWaiting) {
      TagAssembler script;
      script.op(TagOpcode::LoadTagAreaScene).w(SyntheticGame::kDoorObject).v(0).v(1);
      script.op(TagOpcode::SetTagVariableShort).v(kWokenVariable).v(1);
      vm::TagContext* first = world.placeScript(std::move(script));
      ASSERT_NE(first, nullptr);
      place = first->slot;
      ASSERT_TRUE(s.tagVm.postEvent(*first, vm::kTagEventStart));
      ASSERT_TRUE(world.stepUntil([&] { return first->state == vm::kTagWaitActivation; }, 10));
      s.tagVm.freeContext(first);
    } else {
      vm::TagContext* first = world.placeScript(TagAssembler().op(TagOpcode::SwapTagCameraObject).w(SyntheticGame::kDoorObject).v(0));
      ASSERT_NE(first, nullptr);
      place = first->slot;
      ASSERT_TRUE(s.tagVm.runAtOnce(*first).run.ok());
    }
    ASSERT_EQ(s.tagVm.context(place), nullptr) << "the first script is gone";
    ASSERT_NE(door()->active, 0) << "the door plays";

    vm::TagContext* second = world.placeScript(waitingIntruderScript(vm::kTagWaitActivation));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->slot, place) << "the second script takes the freed place";
    ASSERT_TRUE(s.tagVm.postEvent(*second, vm::kTagEventStart));
    ASSERT_TRUE(world.stepUntil(
        [&] { return second->state == vm::kTagWaitActivation || variable(s, kIntruderVariable) == 1; }, 10));
    ASSERT_NE(door()->active, 0) << "the door still plays";

    ASSERT_TRUE(world.stepUntil([&] { return door()->active == 0; }, 200)) << "the door ends";
    for (int i = 0; i < 5; ++i) world.step();
    EXPECT_EQ(variable(s, kIntruderVariable), 0) << "the door's end does not wake the script that took the place";
    ASSERT_EQ(s.tagVm.context(place), second);
    EXPECT_EQ(second->state, vm::kTagWaitActivation);
    EXPECT_EQ(variable(s, kWokenVariable), 0) << "the first script never ran on";
  }
}

// The save menu's buy page asks its price when it is entered, and the price
// script (kind 25, run at once inside the page's handler) opens a screen:
// the menu, whose handler is still running, lives on under the new screen,
// and both close by their keys as usual; the save point's script, which
// waits for the menu, goes on.
TEST(SessionCalleeFreesTest, TheBuyPagesPriceScriptOpensAScreenOverTheSaveMenu) {
  SessionWorld world({.priceOpensScreen = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  constexpr uint32_t kSaveMainPage = 0x4E2ED8;
  constexpr uint32_t kBuyPage = 0x4E3018;
  world.runScript(savePointScript());
  ASSERT_TRUE(world.stepUntil([&s] { return s.screens.currentPageId(SyntheticGame::kSaveMenuScreen) == kSaveMainPage; }, 30));
  // The main page's second button leads to the buy page.
  tap(world, ui::kInputDown);
  for (int i = 0; i < 20 && s.screens.currentPageId(SyntheticGame::kSaveMenuScreen) != kBuyPage; ++i) {
    tap(world, ui::kInputValidate);
  }
  ASSERT_EQ(s.screens.currentPageId(SyntheticGame::kSaveMenuScreen), kBuyPage);
  EXPECT_EQ(s.screens.startMenu.saveCost, SyntheticGame::kSavePrice) << "the price the script set";
  ASSERT_TRUE(s.screens.isOpen(SyntheticGame::kTerminalScreen)) << "the screen the price script opened";
  EXPECT_EQ(s.screens.instances.back().screenId, SyntheticGame::kTerminalScreen) << "over the menu";

  // The terminal closes by its key; the menu stays on its buy page.
  for (int i = 0; i < 400 && s.screens.isOpen(SyntheticGame::kTerminalScreen); ++i) {
    world.step(i % 2 == 0 ? ui::kInputClose : 0);
  }
  ASSERT_FALSE(s.screens.isOpen(SyntheticGame::kTerminalScreen));
  EXPECT_EQ(s.screens.currentPageId(SyntheticGame::kSaveMenuScreen), kBuyPage);
  EXPECT_EQ(variable(s, kWokenVariable), 0) << "the menu the script waits for is still open";

  // Back to the main page, and the menu closes.
  EXPECT_TRUE(closeTheScreens(world));
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_EQ(variable(s, kWokenVariable), 1) << "the save point's script went on";
}

}  // namespace
}  // namespace zalvern::game

// A shooting sequence that a script starts while the player has a screen up:
// the whole game's order, where the script's pause after the dialogue ends
// in the sequence, and the player opens the Sneak in that pause. Played on a
// game session over the synthetic game by the keyboard's keys, or by the
// pad's buttons alone (through the control set's pad bindings, as the front
// end turns them into the step's input).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/debug/pause_menu_pad.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/synthetic_whole.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game::sequence_over_screens {
namespace {

using testing::Device;
using testing::SessionWorld;
using testing::SyntheticGame;

// The whole game's order: the dialogue, then the script's pause, then the
// sequence; the player can open the Sneak.
testing::SyntheticGameVariant const kGame{.dialogue = true, .sneak = true, .shooting = true, .chained = true};

// The open screens, bottom first, the one with the focus starred.
std::string openScreens(GameSession& s) {
  std::string out;
  for (ui::Instance const& in : s.screens.instances) {
    if (!out.empty()) out += " ";
    out += std::to_string(in.screenId) + (in.active != 0 ? "*" : "");
  }
  return out;
}

// The rounds the player's weapon holds (statistic 35's first element).
constexpr int kRoundsStat = 35;

// The dialogue's text menu: its spoken line shown, its answers offered.
constexpr int32_t kLineShown = 2;
constexpr int32_t kAnswersShown = 4;

// The dialogue's spoken line ended and its first answer taken by the
// device's validation, each once it shows, and the player let go.
bool answerTheDialogue(SessionWorld& world, Device device) {
  GameSession& s = *world.session;
  int32_t const& menu = s.characters.globals.textMenuState;
  for (int32_t shown : {kLineShown, kAnswersShown}) {
    if (!world.stepUntil([&] { return menu == shown; }, 300)) return false;
    world.step(testing::actionBy(s, device, ui::kInputValidate));
  }
  Perso const& player = *s.persos.controlled();
  return world.stepUntil([&] { return menu == 0 && player.controlMode == Perso::kModeControlFile; }, 60);
}

// Let go after the dialogue, the player opens the Sneak in the script's
// pause; the pause ends and the script starts the shooting sequence, whose
// shoot screen takes the focus and no input. The Sneak goes as the
// sequence starts, by its own close (the options screen under it too), and
// so does its hold on the game: the shoot screen stands alone, the player
// fights in the sequence's mode, and the device's fire button fires. By the
// keyboard, and by the pad alone.
TEST(SequenceOverScreensTest, TheSneakUpAsASequenceStartsIsPutAwayAndThePlayerFights) {
  for (Device device : {Device::keyboard, Device::pad}) {
    SCOPED_TRACE(device == Device::keyboard ? "by the keyboard" : "by the pad");
    SessionWorld world(kGame);
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    Perso const& player = *s.persos.controlled();
    ASSERT_TRUE(answerTheDialogue(world, device)) << "mode " << player.controlMode;
    uint32_t const sneak = testing::actionBy(s, device, SyntheticGame::kSneakInput);
    ASSERT_NE(sneak, 0u) << "a pad button opens the Sneak";
    // Pressed again until it opens: the player first steps clear of the
    // speaker, a move that takes no key.
    for (int press = 0; press < 10 && !s.screens.isOpen(I2dScreens::kSneakScreen); ++press) {
      world.step(sneak);
      world.stepUntil([&s] { return s.screens.isOpen(I2dScreens::kSneakScreen); }, 10);
    }
    ASSERT_TRUE(s.screens.isOpen(I2dScreens::kSneakScreen));
    ASSERT_FALSE(s.shooter.active) << "the script's pause goes on";

    ASSERT_TRUE(world.stepUntil([&s] { return s.shooter.active; }, 400)) << "the script started the sequence";
    EXPECT_EQ(openScreens(s), "34*") << "the shoot screen alone, with the focus";
    EXPECT_EQ(player.controlMode, Perso::kModeNoHudStats) << "the sequence's mode";
    CharacterGlobals const& globals = s.characters.globals;
    EXPECT_EQ(globals.scriptedScreenState, CharacterGlobals::kScreenNone) << "the Sneak's hold ended";
    EXPECT_EQ(globals.voicesPaused, 1) << "the voices go on";

    uint32_t const fire = testing::actionBy(s, device, SyntheticGame::kFireInput);
    ASSERT_NE(fire, 0u) << "a pad button fires";
    int const rounds = s.screenHost.playerStat(kRoundsStat);
    ASSERT_EQ(rounds, SyntheticGame::kPlayerAmmunition);
    for (int i = 0; i < 3; ++i) world.step(fire);
    EXPECT_TRUE(world.stepUntil([&] { return s.screenHost.playerStat(kRoundsStat) < rounds; }, 30)) << "a shot fired";
    EXPECT_EQ(openScreens(s), "34*");
  }
}

// A script opens the terminal and waits for its answer; another starts the
// shooting sequence meanwhile. The terminal goes as the sequence starts, as
// when the player leaves it: the waiting script gets the answer of a
// terminal left unread; the shoot screen stands alone and the player fights.
TEST(SequenceOverScreensTest, ATerminalAScriptWaitsOnIsLeftWhenASequenceStartsOverIt) {
  SessionWorld world({.shooting = true, .scriptedStages = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int i = 0; i < 5; ++i) world.step();
  constexpr int32_t kWaiting = 12345;
  // What the terminal answers when none of its texts was read.
  constexpr int32_t kNothingRead = 0;
  ASSERT_TRUE(s.world.state().setVariable(SyntheticGame::kTerminalVariable, kWaiting));
  testing::TagAssembler terminal;
  terminal.op(vm::TagOpcode::ShowTagI2DBitmap)
      .v(SyntheticGame::kTerminalScreen)
      .v(-1)
      .v(SyntheticGame::kTerminalVariable);
  world.runScript(terminal);
  ASSERT_TRUE(world.stepUntil([&s] { return s.screens.isOpen(SyntheticGame::kTerminalScreen); }, 10));
  auto const answer = [&s] { return s.world.state().variable(SyntheticGame::kTerminalVariable).value(); };
  for (int i = 0; i < 5; ++i) world.step();
  ASSERT_EQ(answer(), kWaiting) << "the script waits";

  testing::TagAssembler sequence;
  testing::startShootingSequence(sequence);
  world.runScript(sequence);
  ASSERT_TRUE(world.stepUntil([&s] { return s.shooter.active; }, 10)) << "the script started the sequence";
  EXPECT_EQ(openScreens(s), "34*") << "the shoot screen alone, with the focus";
  EXPECT_EQ(answer(), kNothingRead) << "the waiting script answered";
  EXPECT_EQ(s.characters.globals.scriptedScreenState, CharacterGlobals::kScreenNone);
  EXPECT_EQ(s.persos.controlled()->controlMode, Perso::kModeNoHudStats) << "the sequence's mode";
}

}  // namespace
}  // namespace zalvern::game::sequence_over_screens

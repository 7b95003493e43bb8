// The Sneak key as the player presses it, from the keyboard or from the
// pad, on a session over the synthetic game's Sneak stage: one press opens
// the Sneak, one press closes it, however long each is held.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/characters/mode_commands.h"
#include "game/session/game_session.h"
#include "tests/debug/pause_menu_pad.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::Device;
using testing::SyntheticGame;

// The Sneak key held for several steps on an open Sneak closes it and
// nothing more: the Sneak stays closed while the key is held and after, and
// the player's Sneak command does not run. Let go and pressed again, the key
// opens it again.
TEST(SessionSneakKeyTest, TheSneakKeyHeldOnAnOpenSneakClosesItOnce) {
  for (Device const device : {Device::keyboard, Device::pad}) {
    SCOPED_TRACE(device == Device::pad ? "by the pad" : "by the keyboard");
    testing::SessionWorld world({.savedGame = true, .sneak = true});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    s.menuHost.requestLoad(SyntheticGame::kSavedSlot);
    for (int i = 0; i < 10; ++i) world.step();
    uint32_t const key = testing::actionBy(s, device, SyntheticGame::kSneakInput);
    ASSERT_EQ(key, SyntheticGame::kSneakInput) << "the device gives the Sneak key";
    int runs = 0;
    s.characters.commandTrace = [&runs](int index, bool before, Perso&) {
      if (before && index == kSneakCommand) ++runs;
    };
    auto const sneakOpen = [&s] { return s.screens.isOpen(I2dScreens::kSneakScreen); };

    world.step(key);
    ASSERT_TRUE(world.stepUntil(sneakOpen, 30)) << "a press opens the Sneak";
    ASSERT_EQ(runs, 1);
    for (int i = 0; i < 10; ++i) world.step();
    ASSERT_TRUE(sneakOpen());

    for (int i = 0; i < 6; ++i) {
      world.step(key);
      EXPECT_FALSE(sneakOpen()) << "held, step " << i;
    }
    for (int i = 0; i < 10; ++i) world.step();
    EXPECT_FALSE(sneakOpen()) << "let go";
    EXPECT_EQ(runs, 1) << "the press that closed the Sneak opened nothing";

    world.step(key);
    EXPECT_TRUE(world.stepUntil(sneakOpen, 30)) << "the next press opens it again";
    EXPECT_EQ(runs, 2);
  }
}

}  // namespace
}  // namespace zalvern::game

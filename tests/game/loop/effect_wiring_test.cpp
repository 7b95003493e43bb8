// The part of a character's control that the effect system reads.

#include "game/loop/effect_wiring.h"

#include <gtest/gtest.h>

#include "game/characters/perso.h"
#include "tests/game/characters/control_fixture.h"

namespace zalvern::game {
namespace {

TEST(EffectWiring, CharacterMovesCopyTheControlAndTakeAGroupStartOnce) {
  auto ctl = entryGroups(2);
  Perso perso;
  CharacterControl& control = giveControl(perso, ctl);
  control.flags |= CharacterControl::kSuspended;  // the walk without a host
  ASSERT_TRUE(control.startMoveGroup(1));
  control.previous = {1, 0};
  control.frame = 4.0f;
  control.prevFrame = 3.0f;
  EffectSystem::CharacterMoves const moves = takeCharacterMoves(control);
  EXPECT_EQ(moves.current, (formats::CtlRef{1, 0}));
  EXPECT_EQ(moves.previous, (formats::CtlRef{1, 0}));
  EXPECT_EQ(moves.frame, 4.0f);
  EXPECT_EQ(moves.prevFrame, 3.0f);
  EXPECT_TRUE(moves.groupStarted);
  EXPECT_FALSE(takeCharacterMoves(control).groupStarted) << "taken once";
  // A group start is forgotten once another move is entered.
  ASSERT_TRUE(control.startMoveGroup(0));
  ASSERT_TRUE(control.jumpTo({1, 0}, 1.0f, false));
  EXPECT_FALSE(takeCharacterMoves(control).groupStarted);
}

}  // namespace
}  // namespace zalvern::game

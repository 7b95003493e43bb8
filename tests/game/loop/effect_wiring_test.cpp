// The part of a character's control that the effect system reads.

#include "game/loop/effect_wiring.h"

#include <gtest/gtest.h>

#include "game/characters/perso.h"
#include "tests/game/characters/control_fixture.h"

namespace zalvern::game {
namespace {

TEST(EffectWiring, CharacterMovesCopyTheControl) {
  auto ctl = entryGroups(2);
  Perso perso;
  CharacterControl& control = giveControl(perso, ctl);
  control.current = {1, 0};
  control.previous = {0, 0};
  control.frame = 4.0f;
  control.prevFrame = 3.0f;
  EffectSystem::CharacterMoves const moves = characterMovesOf(control);
  EXPECT_EQ(moves.current, (formats::CtlRef{1, 0}));
  EXPECT_EQ(moves.previous, (formats::CtlRef{0, 0}));
  EXPECT_EQ(moves.frame, 4.0f);
  EXPECT_EQ(moves.prevFrame, 3.0f);
}

}  // namespace
}  // namespace zalvern::game

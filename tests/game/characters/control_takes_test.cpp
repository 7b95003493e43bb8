// The takes of a character's control: given back in any order, the last to
// end leaves the character as it was before the first, and a take that ends
// under a later one hands what it took to that one.

#include "game/characters/control_takes.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/characters/perso.h"
#include "tests/game/characters/control_fixture.h"

namespace zalvern::game::control_takes_test {
namespace {

// Takes the character into `mode` for `kind`, as the takes do.
void take(Perso& p, TakeKind kind, int32_t mode) {
  takeControl(p, kind);
  p.controlMode = mode;
}

TEST(ControlTakesTest, TakesGivenBackInAnyOrderLeaveTheCharacterAsBeforeTheFirst) {
  struct Case {
    char const* name;
    std::vector<TakeKind> endOrder;
    // Where each end finds its take, and the mode after it.
    std::vector<GivenBack::Where> where;
    std::vector<int32_t> modeAfter;
  };
  // A dialogue (mode 16), a screen its answer opened (9), a picture a
  // script showed over it (10).
  Case const cases[] = {
      {"latest first",
       {TakeKind::picture, TakeKind::screen, TakeKind::dialogue},
       {GivenBack::kNested, GivenBack::kNested, GivenBack::kOutermost},
       {9, 16, 16}},
      {"earliest first",
       {TakeKind::dialogue, TakeKind::screen, TakeKind::picture},
       {GivenBack::kUnder, GivenBack::kUnder, GivenBack::kOutermost},
       {10, 10, 10}},
      {"the middle first",
       {TakeKind::screen, TakeKind::picture, TakeKind::dialogue},
       {GivenBack::kUnder, GivenBack::kNested, GivenBack::kOutermost},
       {10, 16, 16}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Perso p;
    giveControl(p);
    p.controlMode = Perso::kModeControlFile;
    p.control->flags |= CharacterControl::kInputDriven;
    p.control->setInputHeld(true);
    // As the dialogue lets the held input go, and the picture turns the
    // input off.
    take(p, TakeKind::dialogue, Perso::kModeDialogue);
    p.control->setInputHeld(false);
    take(p, TakeKind::screen, Perso::kModeScriptMachine);
    take(p, TakeKind::picture, Perso::kModeCutscene);
    p.control->setInputEnabled(false);
    p.control->flags &= ~static_cast<uint32_t>(CharacterControl::kInputDriven);
    ASSERT_EQ(p.takes.entries().size(), 3u);
    for (std::size_t i = 0; i < c.endOrder.size(); ++i) {
      GivenBack const given = giveBackControl(p, c.endOrder[i]);
      EXPECT_EQ(given.where, c.where[i]) << i;
      EXPECT_EQ(p.controlMode, c.modeAfter[i]) << i;
      if (given.where == GivenBack::kOutermost) {
        // The last take gives back the state from before the first.
        EXPECT_EQ(given.taken.mode, Perso::kModeControlFile);
        restoreControl(p, given.taken);
      }
    }
    EXPECT_TRUE(p.takes.empty());
    EXPECT_EQ(p.controlMode, Perso::kModeControlFile);
    EXPECT_EQ(p.control->flags & ControlTakes::kInputBits,
              uint32_t{CharacterControl::kInputDriven | CharacterControl::kInputHeld})
        << "input on, input-driven, held again";
  }
}

TEST(ControlTakesTest, AModeSetSinceTheTakeStaysAndATakeNotHeldIsSaid) {
  Perso p;
  p.controlMode = Perso::kModeControlFile;
  EXPECT_EQ(giveBackControl(p, TakeKind::screen).where, GivenBack::kNotHeld);
  take(p, TakeKind::dialogue, Perso::kModeDialogue);
  take(p, TakeKind::screen, Perso::kModeScriptMachine);
  EXPECT_EQ(p.savedControlMode, Perso::kModeDialogue) << "the previous mode notes the latest take's";
  // The player's own move set another mode under the screen.
  p.controlMode = Perso::kModeSliderExit;
  GivenBack const given = giveBackControl(p, TakeKind::screen);
  EXPECT_EQ(given.where, GivenBack::kNested);
  EXPECT_FALSE(given.stillHeld);
  ASSERT_TRUE(given.below.has_value());
  EXPECT_EQ(*given.below, TakeKind::dialogue);
  EXPECT_EQ(p.controlMode, Perso::kModeSliderExit);
}

TEST(ControlTakesTest, EarlierTakesOfAKindEndUnderTheLatestAndAFullStackDropsItsOldest) {
  ControlTakes takes;
  takes.push(TakeKind::screen, {1, false, 0, 0});
  takes.push(TakeKind::dialogue, {9, false, 0, CharacterControl::kInputHeld});
  takes.push(TakeKind::screen, {17, false, 0, 0});
  takes.endEarlier(TakeKind::screen);
  ASSERT_EQ(takes.entries().size(), 2u);
  EXPECT_EQ(takes.entries()[0].kind, TakeKind::dialogue);
  EXPECT_EQ(takes.entries()[0].taken.mode, 1) << "the dialogue gives back what the first screen took";
  EXPECT_EQ(takes.entries()[0].taken.changes, uint32_t{CharacterControl::kInputHeld}) << "and what it changes itself";
  EXPECT_EQ(takes.count(TakeKind::screen), 1u);

  ControlTakes full;
  for (std::size_t i = 0; i < ControlTakes::kCapacity + 2; ++i) {
    full.push(TakeKind::picture, {static_cast<int32_t>(i), false, 0, 0});
  }
  ASSERT_EQ(full.entries().size(), ControlTakes::kCapacity);
  EXPECT_EQ(full.entries()[0].taken.mode, 0) << "the oldest's state stays at the bottom";
  EXPECT_EQ(full.entries().back().taken.mode, static_cast<int32_t>(ControlTakes::kCapacity + 1));
}

}  // namespace
}  // namespace zalvern::game::control_takes_test

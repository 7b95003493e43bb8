#include "game/characters/perso_system.h"

#include <gtest/gtest.h>

namespace zalvern::game {
namespace {

TEST(PersoSystemTest, ControlMovesTheZoneProbe) {
  ZoneBroadphase broadphase(4, 1);
  PersoSystem persos;
  persos.setZoneBroadphase(&broadphase);
  EXPECT_EQ(persos.controlledSlot(), -1);
  EXPECT_EQ(persos.controlled(), nullptr);

  persos.activate(3);
  ASSERT_NE(persos.controlled(), nullptr);
  EXPECT_EQ(persos.slotOf(*persos.controlled()), 3);
  EXPECT_EQ(persos.perso(3)->zoneProbe, 0);

  // The only probe passes to the new character.
  persos.perso(3)->inZone = true;
  persos.activate(7);
  EXPECT_EQ(persos.perso(3)->zoneProbe, -1);
  EXPECT_FALSE(persos.perso(3)->inZone);
  EXPECT_EQ(persos.perso(7)->zoneProbe, 0);

  persos.activate(-1);
  EXPECT_EQ(persos.controlledSlot(), -1);
  EXPECT_EQ(persos.perso(7)->zoneProbe, -1);
  persos.activate(100);
  EXPECT_EQ(persos.controlledSlot(), -1);
  EXPECT_EQ(persos.perso(100), nullptr);
}

TEST(PersoSystemTest, WithoutBroadphaseTheControlledCharacterHasNoProbe) {
  PersoSystem persos;
  persos.activate(0);
  EXPECT_EQ(persos.controlledSlot(), 0);
  EXPECT_EQ(persos.controlled()->zoneProbe, -1);
}

TEST(PersoSystemTest, ScriptedMoveGroupIsRecordedInTheGlobals) {
  PersoSystem persos;
  CharacterGlobals globals;
  Perso& perso = *persos.perso(0);
  perso.control = std::make_unique<CharacterControl>();
  persos.startScriptedMoveGroup(perso, globals, 12, 5);
  EXPECT_EQ(globals.trackValue, 13);
  EXPECT_EQ(globals.waitingSlot, 5);
  EXPECT_EQ(perso.control->currentMoveGroup, 12);
}

}  // namespace
}  // namespace zalvern::game

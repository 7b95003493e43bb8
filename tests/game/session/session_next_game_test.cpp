// What the last game leaves to the next: a restart (the pause menu's "yes")
// and a load of a saved game start the new game as a fresh session starts
// its first, whatever the last game left set: its music's fades, a jump in
// the air, a screen's message line, a boss's weak points, the shooting
// sequence's suspended AI, weapon set and truce, the health gauge's slide,
// a game timer on the screen, the object snapshot a script saved, and the
// picture a message held the player with.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "vm/tag_host.h"

namespace zalvern::game {
namespace {

using testing::SessionWorld;
using testing::SyntheticGame;

enum class NewGame { fresh, restart, load };

char const* nameOf(NewGame how) {
  switch (how) {
    case NewGame::fresh: return "a fresh session";
    case NewGame::restart: return "a restart";
    case NewGame::load: return "a load";
  }
  return "";
}

// A value of the scenario state that only the last game wrote: the new game
// reads its own state again.
constexpr int32_t kLastGameOnlyValue = 12345;

// The new game as the player asks for it, on the next step: "yes" on the
// pause menu restarts the scenario, the start menu's load loads the saved
// game. A fresh session plays its first game.
void startNewGame(SessionWorld& world, NewGame how) {
  GameSession& s = *world.session;
  if (how == NewGame::fresh) return;
  ASSERT_TRUE(s.world.state().setVariable(SyntheticGame::kTerminalVariable, kLastGameOnlyValue));
  if (how == NewGame::restart) {
    s.menuHost.setSneakReleased();  // the pause menu's "yes"
  } else {
    s.menuHost.requestLoad(SyntheticGame::kSavedSlot);
  }
  world.step();
  ASSERT_NE(s.world.state().variable(SyntheticGame::kTerminalVariable).value(), kLastGameOnlyValue)
      << "the new game's state";
  if (how == NewGame::load) {
    ASSERT_EQ(s.savedGames.currentSave.name, SyntheticGame::kSavedName);
  }
}

// The tree of the scene-graph entry that holds area 0, the last game's and the new one's.
SceneNodeTree& areaTree(GameSession& s) {
  return s.sceneGraph.entry(s.sceneGraph.slotOfArea(SyntheticGame::kArea)).tree;
}

// The host command a script runs, with its arguments.
void hostCommand(GameSession& s, int code, std::vector<int32_t> const& args) {
  vm::TagContext caller;
  caller.ownerKind = s.sceneSlots.currentSlot();
  ASSERT_TRUE(s.loopHost->hostCommand(code, args, caller));
}

// A host instruction of the Tag machine on the session's world, as a script runs it.
void tagCall(GameSession& s, vm::TagOpcode opcode) {
  vm::TagHostCall call;
  call.callId = vm::tagCallId(opcode);
  call.machine = &s.tagVm;
  ASSERT_TRUE(s.world.hostCall(call).ok());
}

// The bytes of the active character's record that the object snapshot keeps.
std::vector<uint8_t> snapshotRecordBytes(GameSession const& s) {
  std::span<uint8_t const> const record = s.world.state().activeCharacterRecord();
  return {record.begin() + 260, record.begin() + 270};
}

// Steps until the new game's shooting sequence runs (area 0's entry script starts it).
void untilTheSequenceRuns(SessionWorld& world) {
  for (int i = 0; i < 5 && !world.session->shooter.active; ++i) world.step();
  ASSERT_TRUE(world.session->shooter.active) << "the new game's sequence";
}

// Counts what the HUD draws.
struct HudDraws : Hud::Host {
  void drawGauge(HudGaugeDraw const&) override { ++count; }
  void drawLevelBar(HudLevelBarDraw const&) override { ++count; }
  void drawStatsPanel(HudStatsPanelDraw const&) override { ++count; }
  int count = 0;
};

// The node the weak point below stands on: a node of area 0's decor.
constexpr int kWeakPointNode = 2;

TEST(SessionNextGameTest, TheNewGameStartsAsAFreshSessionsFirstGame) {
  struct Case {
    char const* what;
    testing::SyntheticGameVariant variant;
    std::function<void(SessionWorld&)> leave;  // what the last game leaves set
    std::function<void(SessionWorld&)> fresh;  // what the new game shows, as a fresh session's first
  };
  // The area's track, once its fade-in is over, plays at full level.
  auto const musicAtFullLevel = [](SessionWorld& world) {
    GameSession& s = *world.session;
    for (int i = 0; i < 65; ++i) world.step();
    EXPECT_EQ(s.audio.musicTrack(), SyntheticGame::kMusicTrack);
    EXPECT_EQ(s.audio.musicVolume(), 0) << "millibels";
  };
  std::vector<Case> const cases = {
      {"music a script faded out (host command 131)", {.savedGame = true},
       [](SessionWorld& world) {
         hostCommand(*world.session, 131, {100, 1});
         world.step();
         ASSERT_EQ(world.session->audio.musicVolume(), -10000);
       },
       musicAtFullLevel},
      {"a fade-out under way", {.savedGame = true},
       [](SessionWorld& world) {
         hostCommand(*world.session, 131, {100, 200});
         for (int i = 0; i < 20; ++i) world.step();
       },
       musicAtFullLevel},
      {"music lowered for a dialogue", {.savedGame = true},
       [](SessionWorld& world) {
         world.session->characterHost.setMusicVolumeTarget(10);  // as a dialogue's start does
         for (int i = 0; i < 15; ++i) world.step();
       },
       musicAtFullLevel},
      // Lifted above the floor, the player falls (its fall reaction), as it
      // does off a ledge; a jump's landing would take it down instead.
      {"a jump in the air", {.savedGame = true},
       [](SessionWorld& world) { world.session->characters.modeState.jumping = 1; },
       [](SessionWorld& world) {
         GameSession& s = *world.session;
         world.step();
         Perso& player = *s.persos.controlled();
         ASSERT_EQ(player.fallState, 0);
         player.position[1] -= 80.0f;
         s.persos.placeModel(s.persos.controlledSlot(), player.position);
         world.step();
         EXPECT_NE(player.fallState, 0) << "the player falls";
       }},
      // The message's 5 s count runs only while a screen is open.
      {"a refused combination's message on the screens' line", {.savedGame = true},
       [](SessionWorld& world) {
         world.session->screenHost.showSneakMessage(Sneak::kCombineRefusedMessage);
         ASSERT_TRUE(world.session->screens.message.shown);
       },
       [](SessionWorld& world) {
         GameSession& s = *world.session;
         s.openScreen(SyntheticGame::kTerminalScreen, -1, -1);
         world.step();
         ASSERT_TRUE(s.screens.isOpen(SyntheticGame::kTerminalScreen));
         EXPECT_FALSE(s.screens.message.shown) << s.screens.message.text;
       }},
      // As the boss's set-up leaves a weak point on its last hit: its node
      // is a node of the tree of area 0's entry.
      {"a weak-point fight cut short", {.savedGame = true, .shooting = true},
       [](SessionWorld& world) {
         GameSession& s = *world.session;
         s.shooter.shootActionActive = true;
         s.shooter.weakPoints[1] = {ObjectRef{&areaTree(s), kWeakPointNode, 0}, 1};
       },
       [](SessionWorld& world) {
         GameSession& s = *world.session;
         untilTheSequenceRuns(world);
         EXPECT_FALSE(s.shooter.shootActionActive);
         for (Shooter::WeakPoint const& point : s.shooter.weakPoints) EXPECT_EQ(point.node.tree, nullptr);
         // A shot into the new area's node counts no weak point and hides nothing.
         SceneNodeTree& tree = areaTree(s);
         ASSERT_TRUE(tree.valid(kWeakPointNode));
         s.shooter.handleProjectileImpact({&tree, kWeakPointNode, 0});
         EXPECT_EQ(s.shooter.weakPointsDestroyed, 0);
         EXPECT_EQ(tree.node(kWeakPointNode).flags & SceneNodeTree::kFlagHidden, 0u);
       }},
      // As the script of an enemy down leaves it (host call 116): the new
      // game's enemy walks its patrol.
      {"the enemies' AI suspended", {.savedGame = true, .shooting = true},
       [](SessionWorld& world) { ASSERT_TRUE(world.session->shooter.ResetTagInventory().ok()); },
       [](SessionWorld& world) {
         GameSession& s = *world.session;
         untilTheSequenceRuns(world);
         int const enemy = world.slotOf(SyntheticGame::kEnemyId);
         ASSERT_GE(enemy, 0);
         std::array<float, 3> const start = s.persos.perso(enemy)->position;
         for (int i = 0; i < 60; ++i) world.step();
         EXPECT_FALSE(s.shooter.controlSuspended);
         EXPECT_NE(s.persos.perso(enemy)->position, start) << "the enemy stood still";
       }},
      // As the weapon key's turn over the sets leaves it: the new game's
      // sequence takes the set of the weapon its script names.
      {"the weapon set the last game ended with", {.savedGame = true, .shooting = true},
       [](SessionWorld& world) { world.session->shooter.weaponSet = 13; },
       [](SessionWorld& world) {
         untilTheSequenceRuns(world);
         EXPECT_EQ(world.session->shooter.weaponSet, SyntheticGame::kWeaponSet);
       }},
      // The health gauge's animation of a change (3 s long) runs on the
      // last game's clock.
      {"the last player's health gauge sliding", {.savedGame = true},
       [](SessionWorld& world) {
         world.session->characterHost.UpdateHudGaugesOnStatChange(1, 40, 100);  // the player hurt
         world.step();
       },
       [](SessionWorld& world) {
         GameSession& s = *world.session;
         HudDraws draws;
         s.hudObserver = &draws;
         for (int i = 0; i < 30; ++i) world.step();
         s.hudObserver = nullptr;
         EXPECT_EQ(draws.count, 0);
       }},
      // Host call 106: the new game's enemy is not held back by it.
      {"a truce the script called", {.savedGame = true, .shooting = true},
       [](SessionWorld& world) { world.session->shooter.setCombatFlag(true); },
       [](SessionWorld& world) {
         GameSession& s = *world.session;
         untilTheSequenceRuns(world);
         int const enemy = world.slotOf(SyntheticGame::kEnemyId);
         ASSERT_GE(enemy, 0);
         EXPECT_EQ(s.shooter.records[static_cast<size_t>(enemy)].flags & Shooter::kCombatFlag, 0u);
       }},
      // A countdown a script started and shows (host calls 110, 114, 113 and
      // 112): the new game's timer is a fresh session's, shown by nothing.
      {"a game timer counting down on the screen", {.savedGame = true},
       [](SessionWorld& world) {
         GameTimer& timer = world.session->world.timer();
         timer.reset();
         timer.setFlags(GameTimer::kShown | GameTimer::kCountDown);
         timer.setLimitSeconds(600);
         timer.reactivate(static_cast<int32_t>(world.session->characters.globals.clock));
         world.step();
         ASSERT_FALSE(timer.stopped());
       },
       [](SessionWorld& world) {
         for (int i = 0; i < 3; ++i) world.step();
         EXPECT_EQ(world.session->world.timer().flags() & GameTimer::kShown, 0);
         EXPECT_EQ(world.session->world.timer().limitMs(), 0);
       }},
      // A script saved the inventory and the record's values
      // (SaveTagObjectSnapshot): a restore with no save in the new game
      // brings back nothing, neither the last game's objects nor anything
      // else: the new game's own inventory and values stay as they are.
      {"an object snapshot the last game saved", {.savedGame = true},
       [](SessionWorld& world) {
         GameSession& s = *world.session;
         s.world.objects().clear(0);
         ASSERT_TRUE(s.world.objects().pushFront(0, SyntheticGame::kNoteObject));
         ASSERT_TRUE(s.world.objects().pushFront(0, SyntheticGame::kPictureObject));
         std::span<uint8_t> const record = s.world.state().activeCharacterRecord();
         ASSERT_GE(record.size(), 270u);
         std::fill(record.begin() + 260, record.begin() + 270, uint8_t{0x55});
         tagCall(s, vm::TagOpcode::SaveTagObjectSnapshot);
       },
       [](SessionWorld& world) {
         GameSession& s = *world.session;
         world.step();
         s.world.objects().clear(0);
         ASSERT_TRUE(s.world.objects().pushFront(0, SyntheticGame::kObjectId));
         std::span<uint8_t> const record = s.world.state().activeCharacterRecord();
         ASSERT_GE(record.size(), 270u);
         std::fill(record.begin() + 260, record.begin() + 270, uint8_t{0x22});
         tagCall(s, vm::TagOpcode::RestoreTagObjectSnapshot);
         std::vector<int> restored;
         for (int i = 0; i < s.world.objects().count(0); ++i) restored.push_back(s.world.objects().at(0, i));
         EXPECT_EQ(restored, std::vector<int>{SyntheticGame::kObjectId}) << "the new game's own inventory";
         EXPECT_EQ(snapshotRecordBytes(s), std::vector<uint8_t>(10, 0x22)) << "the new game's own values";
       }},
  };
  for (Case const& c : cases) {
    for (NewGame const how : {NewGame::fresh, NewGame::restart, NewGame::load}) {
      SCOPED_TRACE(std::string(c.what) + ", " + nameOf(how));
      SessionWorld world(c.variant);
      ASSERT_TRUE(world.makeAndStart());
      world.step();
      if (how != NewGame::fresh) c.leave(world);
      startNewGame(world, how);
      c.fresh(world);
      EXPECT_TRUE(world.session->engineErrors().empty()) << world.session->engineErrors().front();
    }
  }
}

// A message about a picture object holds the player with its picture until
// the next message ends it. The last game's picture ends with its game: the
// new game's first message, come while a screen holds the new player, leaves
// the player to its screen. The engine's commands run at once here (the
// reset and the restart, or the slot's load), as they do within the step that
// carries them, before the new game's own first message.
TEST(SessionNextGameTest, ThePictureOfTheLastGamesMessageEndsWithItsGame) {
  for (NewGame const how : {NewGame::fresh, NewGame::restart, NewGame::load}) {
    SCOPED_TRACE(nameOf(how));
    SessionWorld world({.savedGame = true, .terminal = true});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    if (how != NewGame::fresh) {
      world.step();
      s.displayTagMessage({SyntheticGame::kPictureObject});
      ASSERT_EQ(s.persos.controlled()->controlMode, Perso::kModeCutscene) << "the picture holds the player";
      if (how == NewGame::restart) {
        s.startHost->resetRuntimeState();
        s.startHost->restartScenarioKeepSeed();
      } else {
        s.startHost->loadSaveSlot(SyntheticGame::kSavedSlot);
        ASSERT_EQ(s.savedGames.currentSave.name, SyntheticGame::kSavedName);
      }
    }
    Perso& player = *s.persos.controlled();
    ASSERT_TRUE(s.characterHost.openI2dScreen(SyntheticGame::kTerminalScreen, -1, SyntheticGame::kTerminalVariable));
    ASSERT_EQ(player.controlMode, Perso::kModeScriptMachine);
    s.displayTagMessage({SyntheticGame::kNoteObject});
    EXPECT_EQ(player.controlMode, Perso::kModeScriptMachine) << "the screen still holds the player";
    EXPECT_EQ(s.tagMessageState.cutscene.shown, 0);
    EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  }
}

}  // namespace
}  // namespace zalvern::game

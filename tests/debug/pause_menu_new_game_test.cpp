// What comes for the scripts while the pause menu is up waits for the menu
// to go, and then reaches the game it came for: resumed, the game that was
// running; left by a restart ("yes") or by a load, nothing. The next game
// starts with nothing owed by the old one: its own screens answer into its
// own variables, and its own shooting sequence runs on. The pause menu is
// worked by the pad alone, and for the ways into the Sneak and into a slider
// by the keyboard too.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "game/characters/mode_commands.h"
#include "game/scenario/scenario_zones.h"
#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/debug/pause_menu_pad.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game::pause_new_game {
namespace {

using testing::Device;
using testing::SessionWorld;
using testing::SyntheticGame;

constexpr uint32_t kStepMs = 33;  // SessionWorld::step's clock
// A lock closed without its combination answers what the script's open
// left in the answer: -1.
constexpr int32_t kUnsolved = -1;

enum class Leave { resume, restart, load };

struct LeaveCase {
  char const* what;
  Leave leave;
};
constexpr LeaveCase kLeaves[] = {
    {"resumed", Leave::resume},
    {"\"yes\", a restart", Leave::restart},
    {"a load chosen before the pause", Leave::load},
};

// The menu left by the pad alone (or by the keyboard); a load is asked for
// under it, as a save screen or an automated run's slot asks for one just
// before the pause, and runs once the menu is gone.
void leaveTheMenu(SessionWorld& world, Leave leave, Device device = Device::pad) {
  GameSession& s = *world.session;
  if (leave == Leave::load) s.menuHost.requestLoad(SyntheticGame::kSavedSlot);
  if (leave == Leave::restart) testing::restartBy(world, device);
  else testing::resumeBy(world, device);
}

int32_t lockVariable(GameSession& s) { return s.world.state().variable(SyntheticGame::kLockVariable).value(); }

// The wheel lock solved, and the pad's Start pressed in the very step in
// which its close runs out: the lock goes in that step, under the menu, and
// its answer waits for the menu to go. Resumed, the answer reaches the script
// that opened the lock. Left by a restart or a load, the next game's entry
// script opens its own lock at once: its variable holds its start value, and
// the new lock closed unsolved answers unsolved.
TEST(SessionPauseMenuNewGameTest, AScreensAnswerHeldUnderTheMenuReachesOnlyTheGameItCameFrom) {
  for (LeaveCase const& c : kLeaves) {
    SCOPED_TRACE(c.what);
    SessionWorld world({.savedGame = true, .lock = true});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    int32_t const startValue = lockVariable(s);
    ASSERT_NE(startValue, SyntheticGame::kLockSolved);
    testing::solveWheelLock(world);
    I2dScreens::Timer const& close = s.screens.delayedClose;
    while (close.armed && close.elapsedMs + kStepMs < close.durationMs) world.step();
    ASSERT_TRUE(close.armed);

    testing::pauseBy(world, Device::pad);
    ASSERT_TRUE(s.paused());
    ASSERT_FALSE(s.screens.isOpen(SyntheticGame::kLockScreen)) << "the lock went in the step that paused";
    for (int i = 0; i < 10; ++i) world.step();
    EXPECT_EQ(lockVariable(s), startValue) << "no answer under the menu";
    leaveTheMenu(world, c.leave);
    ASSERT_FALSE(s.paused()) << "the pad left the menu";
    ASSERT_TRUE(s.loop->engine().holdsWakeUps()) << "the lock's answer waits for the first step after the menu";

    if (c.leave == Leave::resume) {
      for (int i = 0; i < 3; ++i) world.step();
      EXPECT_EQ(lockVariable(s), SyntheticGame::kLockSolved) << "the answer reached the script that opened the lock";
      EXPECT_TRUE(s.characters.globals.pendingVariable.empty()) << "which waits no more";
      continue;
    }
    world.step();
    ASSERT_TRUE(s.screens.isOpen(SyntheticGame::kLockScreen)) << "the next game's entry script opened its lock";
    if (c.leave == Leave::load) {
      EXPECT_EQ(s.savedGames.currentSave.name, SyntheticGame::kSavedName);
    }
    EXPECT_FALSE(s.loop->engine().holdsWakeUps());
    EXPECT_EQ(lockVariable(s), startValue) << "the next game's variable holds its start value";
    EXPECT_EQ(s.loop->engine().pendingResultVariable(), SyntheticGame::kLockVariable)
        << "and its lock answers into it";
    for (int i = 0; i < 200 && s.screens.isOpen(SyntheticGame::kLockScreen); ++i) {
      world.step(i % 2 == 0 ? ui::kInputClose : 0);
    }
    ASSERT_FALSE(s.screens.isOpen(SyntheticGame::kLockScreen)) << "the close key closed the new lock";
    for (int i = 0; i < 3; ++i) world.step();
    EXPECT_EQ(lockVariable(s), kUnsolved) << "the new lock's own answer reached its script";
  }
}

// The shooting sequence of area 0's entry script: its enemy's fall ends in
// the pause's own step (that step runs the shooter with the step's time),
// and the shooter asks for the script of an enemy down, which ends the
// sequence. Resumed, that script runs and ends the sequence; left by a
// restart or a load, the next game's sequence, started by its own entry
// script, runs on.
TEST(SessionPauseMenuNewGameTest, AZoneScriptAskedForUnderTheMenuStartsOnlyInTheGameItCameFrom) {
  for (LeaveCase const& c : kLeaves) {
    SCOPED_TRACE(c.what);
    SessionWorld world({.savedGame = true, .shooting = true});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    world.step();
    ASSERT_TRUE(s.shooter.active) << "the entry script started the sequence";
    int enemy = -1;
    for (int i = 0; i < PersoSystem::kSlotCount; ++i) {
      if (s.sceneSlots.characterIds()[static_cast<std::size_t>(i)] == SyntheticGame::kEnemyId) enemy = i;
    }
    ASSERT_NE(enemy, -1);

    testing::pauseBy(world, Device::pad);
    ASSERT_TRUE(s.paused());
    s.characterHost.AddZoneToScene(SyntheticGame::kEnemyDownZone, enemy);  // as Shooter::addZone asks it
    for (int i = 0; i < 10; ++i) world.step();
    EXPECT_TRUE(s.shooter.active) << "no script runs under the menu";
    leaveTheMenu(world, c.leave);
    ASSERT_FALSE(s.paused()) << "the pad left the menu";

    if (c.leave == Leave::resume) {
      for (int i = 0; i < 10 && s.shooter.active; ++i) world.step();
      EXPECT_FALSE(s.shooter.active) << "the script of the enemy down ended the sequence";
      continue;
    }
    if (c.leave == Leave::load) {
      // The load waits for the running game's foreground script.
      for (int i = 0; i < 60 && s.savedGames.currentSave.name != SyntheticGame::kSavedName; ++i) world.step();
      ASSERT_EQ(s.savedGames.currentSave.name, SyntheticGame::kSavedName) << "the saved game was loaded";
    } else {
      world.step();
    }
    for (int i = 0; i < 10 && !s.shooter.active; ++i) world.step();
    ASSERT_TRUE(s.shooter.active) << "the next game's entry script started its sequence";
    for (int i = 0; i < 30; ++i) {
      world.step();
      ASSERT_TRUE(s.shooter.active) << "the next game's sequence runs on, step " << i;
      ASSERT_EQ(s.openScreenCode, I2dScreens::kShootScreen) << "step " << i;
    }
  }
}

// Counts the runs of the Sneak's mode command ("MDSNEAK0").
void countSneakCommands(GameSession& s, int& runs) {
  s.characters.commandTrace = [&runs](int index, bool before, Perso&) {
    if (before && index == kSneakCommand) ++runs;
  };
}

// How many steps after the Sneak key the move whose entry opens the Sneak
// comes, once the reach into the bag played out: found once, on a game of
// its own.
int stepsToTheSneak() {
  SessionWorld world({.savedGame = true, .sneak = true, .sneakReach = true});
  if (!world.makeAndStart()) return -1;
  int runs = 0;
  countSneakCommands(*world.session, runs);
  for (int i = 0; i < 5; ++i) world.step();
  world.step(SyntheticGame::kSneakInput);
  for (int steps = 1; steps <= 60; ++steps) {
    if (runs != 0) return -1;  // the Sneak opened with the key, not after the reach
    world.step();
    if (runs != 0) return steps;
  }
  return -1;
}

// What the Sneak's mode command changes: the object list shown, the message
// line and the object in the player's hand.
struct SneakWorld {
  int objectList;
  std::string message;
  int carried;
  bool operator==(SneakWorld const&) const = default;
};
SneakWorld sneakWorld(GameSession& s) {
  return {s.objectListIndex, s.screenMessage.text, s.persos.controlled()->carriedObject};
}
std::ostream& operator<<(std::ostream& out, SneakWorld const& w) {
  return out << "list " << w.objectList << ", message \"" << w.message << "\", carried " << w.carried;
}

// The Sneak's way in (the reach into the bag, then "MDSNEAK0" at the entry
// of the move it leads to) taken in the very step in which the menu key or
// the pad's Start pauses, which runs the characters on the step's time: the
// whole command waits for the menu to go. Under the menu the world stays as
// it was (the documents shown, the message line, the object in hand) and the
// menu stands alone. Once the menu is gone the command runs once, in the
// game it came from: resumed, it opens the Sneak on the objects, the message
// line cleared, or, with an object in hand, puts that object away and opens
// nothing. Left by a restart or a load, that game ends after it, and none
// of it reaches the next game. The Sneak key and the menu by the keyboard,
// or both by the pad alone.
TEST(SessionPauseMenuNewGameTest, TheSneaksWayInTakenAsTheMenuOpensWaitsWholeForItToGo) {
  int const reached = stepsToTheSneak();
  ASSERT_GT(reached, 0) << "the reach never led into the Sneak";
  constexpr int kDocuments = 2;
  for (bool const carrying : {false, true}) {
    for (Device device : {Device::keyboard, Device::pad}) {
      for (LeaveCase const& c : kLeaves) {
        SCOPED_TRACE(std::string(c.what) + (device == Device::keyboard ? ", by the keyboard" : ", by the pad") +
                     (carrying ? ", an object in hand" : ""));
        SessionWorld world({.savedGame = true, .sneak = true, .sneakReach = true});
        ASSERT_TRUE(world.makeAndStart());
        GameSession& s = *world.session;
        int runs = 0;
        countSneakCommands(s, runs);
        for (int i = 0; i < 5; ++i) world.step();
        ASSERT_TRUE(s.screens.instances.empty());
        Perso& player = *s.persos.controlled();
        int object = -1;
        if (carrying) {
          object = s.sceneObjects.addObjectToEntry(SyntheticGame::kObjectId, SyntheticGame::kObjectModel + ".3DO",
                                                   player.sceneEntry);
          ASSERT_GE(object, 0);
          s.characterHost.AttachObjectRecordToPersoRef(player, object);  // as "MDGETOBJ" does
          ASSERT_EQ(player.carriedObject, object);
        }
        uint32_t const key = testing::actionBy(s, device, SyntheticGame::kSneakInput);
        ASSERT_NE(key, 0u) << "a pad button gives the Sneak";
        world.step(key);
        s.objectListIndex = kDocuments;
        s.showMessageLine("Coins.");
        for (int i = 1; i < reached; ++i) world.step();
        ASSERT_EQ(runs, 0);
        SneakWorld const before = sneakWorld(s);

        testing::pauseBy(world, device);
        ASSERT_TRUE(s.paused());
        ASSERT_EQ(runs, 1) << "the move that opens the Sneak entered in the pause's own step";
        for (int i = 0; i < 10; ++i) world.step();
        EXPECT_EQ(sneakWorld(s), before) << "the world as it was under the menu";
        EXPECT_FALSE(s.screens.isOpen(I2dScreens::kSneakScreen));
        EXPECT_EQ(s.screens.instances.size(), 1u) << "the menu stands alone";
        s.savedGames.currentSave.name.clear();
        leaveTheMenu(world, c.leave, device);
        ASSERT_FALSE(s.paused()) << "the menu is gone";

        for (int i = 0; i < 3 && runs < 2; ++i) world.step();
        EXPECT_EQ(runs, 2) << "the command ran again, whole, in the game it came from";
        if (c.leave == Leave::resume) {
          SneakWorld const after = sneakWorld(s);
          if (carrying) {
            EXPECT_EQ(after, (SneakWorld{kDocuments, "Coins.", -1})) << "the object put away, nothing else";
            EXPECT_FALSE(s.screens.isOpen(I2dScreens::kSneakScreen));
          } else {
            EXPECT_EQ(after, (SneakWorld{0, "", -1})) << "the objects shown, the line cleared";
            EXPECT_TRUE(s.screens.isOpen(I2dScreens::kSneakScreen));
          }
        } else {
          for (int i = 0; i < 60 && c.leave == Leave::load && s.savedGames.currentSave.name.empty(); ++i) {
            world.step();
          }
          if (c.leave == Leave::load) {
            EXPECT_EQ(s.savedGames.currentSave.name, SyntheticGame::kSavedName);
          }
          EXPECT_FALSE(s.screens.isOpen(I2dScreens::kSneakScreen)) << "no Sneak in the next game";
          Perso const* next = s.persos.controlled();
          ASSERT_NE(next, nullptr);
          EXPECT_EQ(next->controlMode, Perso::kModeControlFile) << "the next game's player free";
          EXPECT_EQ(s.characters.globals.inputBlockMask, 0u) << "and its keys";
        }
        for (int i = 0; i < 10; ++i) world.step();
        EXPECT_EQ(runs, 2) << "once, and never in the next game";
        EXPECT_EQ(s.screens.isOpen(I2dScreens::kSneakScreen), c.leave == Leave::resume && !carrying);
      }
    }
  }
}

// The outdoor stage's saved game loaded, a slider called to the player and
// stopped by it, doors open, and the action key pressed: the player is at
// the slider's door, climbing in. Answers the slider's slot record, null
// when it did not get there.
PasserSystem::Slot const* climbIntoASlider(SessionWorld& world) {
  GameSession& s = *world.session;
  s.menuHost.requestLoad(SyntheticGame::kSavedSlot);
  for (int i = 0; i < 60 && s.savedGames.currentSave.name != SyntheticGame::kSavedName; ++i) world.step();
  Perso* player = s.persos.controlled();
  if (player == nullptr || !s.passers.callSlider(player->position) || s.passers.currentSlot < 0) return nullptr;
  PasserSystem::Slot const& slot = s.passers.slots[static_cast<std::size_t>(s.passers.currentSlot)];
  for (int i = 0; i < 2000 && slot.mode != 1; ++i) world.step();
  world.step(SyntheticGame::kActionInput);
  return slot.mode == 3 && player->controlMode == Perso::kModeSliderEnter ? &slot : nullptr;
}

bool modelHidden(GameSession& s, Perso const& perso) {
  SceneNodeTree const* tree = s.persos.treeOf(perso.sceneEntry);
  return tree != nullptr && (tree->node(perso.rootNode).flags & SceneNodeTree::kFlagRenderSuppressed) != 0;
}

// How many steps after the action key the seat's move, whose entry runs the
// way in ("MDSLIDIN"), comes: found once, on a game of its own.
int stepsToTheSeat() {
  SessionWorld world({.outdoor = true, .savedGame = true});
  if (!world.makeAndStart() || climbIntoASlider(world) == nullptr) return -1;
  int entered = 0;
  world.session->characters.commandTrace = [&entered](int index, bool before, Perso&) {
    if (before && index == kSliderEntryCommand) ++entered;
  };
  for (int steps = 1; steps <= 200; ++steps) {
    world.step();
    if (entered != 0) return steps;
  }
  return -1;
}

// The player's way into a slider ("MDSLIDIN", the entry of the seat's move)
// taken in the very step in which the menu key or the pad's Start pauses,
// which runs the characters on the step's time: it waits whole for the menu
// to go. Under the menu the player stays seen and on foot at the door, the
// slider open, and the menu stands alone. Resumed, the player gets in: the
// slider takes it, its model goes and the slider's screen opens. Left by a
// restart or a load, none of it reaches the next game.
TEST(SessionPauseMenuNewGameTest, TheWayIntoASliderTakenAsTheMenuOpensWaitsWholeForItToGo) {
  int const seated = stepsToTheSeat();
  ASSERT_GT(seated, 0) << "the way in never ran";
  for (Device device : {Device::keyboard, Device::pad}) {
    for (LeaveCase const& c : kLeaves) {
      SCOPED_TRACE(std::string(c.what) + (device == Device::keyboard ? ", by the keyboard" : ", by the pad"));
      SessionWorld world({.outdoor = true, .savedGame = true});
      ASSERT_TRUE(world.makeAndStart());
      GameSession& s = *world.session;
      PasserSystem::Slot const* slider = climbIntoASlider(world);
      ASSERT_NE(slider, nullptr) << "the player never got to the slider's door";
      int entries = 0;
      s.characters.commandTrace = [&entries](int index, bool before, Perso&) {
        if (before && index == kSliderEntryCommand) ++entries;
      };
      for (int i = 1; i < seated; ++i) world.step();
      ASSERT_EQ(entries, 0);

      testing::pauseBy(world, device);
      ASSERT_TRUE(s.paused());
      ASSERT_EQ(entries, 1) << "the seat's move entered in the pause's own step";
      for (int i = 0; i < 10; ++i) world.step();
      Perso const& player = *s.persos.controlled();
      EXPECT_EQ(player.controlMode, Perso::kModeSliderEnter) << "on foot at the door";
      EXPECT_FALSE(modelHidden(s, player)) << "and seen";
      EXPECT_EQ(slider->mode, 3) << "the slider still open";
      EXPECT_EQ(s.screens.instances.size(), 1u) << "the menu stands alone";
      s.savedGames.currentSave.name.clear();
      leaveTheMenu(world, c.leave, device);
      ASSERT_FALSE(s.paused()) << "the menu is gone";

      if (c.leave == Leave::resume) {
        for (int i = 0; i < 3 && entries < 2; ++i) world.step();
        EXPECT_EQ(entries, 2) << "the way in ran again, whole";
        EXPECT_TRUE(s.screens.isOpen(I2dScreens::kSliderCallScreen));
        EXPECT_EQ(player.savedControlMode, Perso::kModeSlider) << "in the slider, under its screen";
        EXPECT_TRUE(modelHidden(s, player));
        EXPECT_EQ(slider->mode, 4) << "the slider took the player";
      } else {
        for (int i = 0; i < 60 && c.leave == Leave::load && s.savedGames.currentSave.name.empty(); ++i) {
          world.step();
        }
        if (c.leave == Leave::load) {
          EXPECT_EQ(s.savedGames.currentSave.name, SyntheticGame::kSavedName);
        }
        for (int i = 0; i < 5; ++i) world.step();
        EXPECT_FALSE(s.screens.isOpen(I2dScreens::kSliderCallScreen)) << "no slider's screen in the next game";
        Perso const* next = s.persos.controlled();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->controlMode, Perso::kModeControlFile) << "the next game's player on foot";
        EXPECT_FALSE(modelHidden(s, *next)) << "and seen";
      }
      for (std::string const& warning : s.collectWarnings()) {
        EXPECT_EQ(warning.find("slider"), std::string::npos) << warning;
      }
    }
  }
}

// A door's passage under way, the hall still loading, when the pad's Start
// pauses; the game is left by a restart or by a load. The door's record and
// the area gate it holds shut go with that game: in the saved game, loaded
// at once or after the restart, the player walks through the door into the
// hall.
TEST(SessionPauseMenuNewGameTest, ADoorsPassageUnderWayGoesWithItsGame) {
  for (LeaveCase const& c : kLeaves) {
    if (c.leave == Leave::resume) continue;  // ADoorsLoadWaitsUnderTheMenu
    SCOPED_TRACE(c.what);
    SessionWorld world({.savedGame = true, .door = true});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    testing::walkIntoTheDoor(world);
    if (HasFatalFailure()) return;

    testing::pauseBy(world, Device::pad);
    ASSERT_TRUE(s.paused());
    s.savedGames.currentSave.name.clear();
    leaveTheMenu(world, c.leave);
    ASSERT_FALSE(s.paused()) << "the pad left the menu";
    world.step();
    if (c.leave == Leave::restart) s.menuHost.requestLoad(SyntheticGame::kSavedSlot);
    for (int i = 0; i < 60 && s.savedGames.currentSave.name != SyntheticGame::kSavedName; ++i) world.step();
    ASSERT_EQ(s.savedGames.currentSave.name, SyntheticGame::kSavedName) << "the saved game was loaded";
    EXPECT_EQ(s.tagVm.transitionSlot(), -1) << "the area gate is open";
    EXPECT_EQ(s.tagVm.transition().stage, 0);

    for (int i = 0; i < 600 && s.sceneSlots.enteredArea() != SyntheticGame::kNeighbourArea; ++i) {
      world.step(SyntheticGame::kForwardInput);
    }
    EXPECT_EQ(s.sceneSlots.enteredArea(), SyntheticGame::kNeighbourArea) << "the player walked into the hall";
  }
}

// The player steps into the door's zone, and the pad's Start pauses in the
// very next step, before the zone's script could start; a load was chosen.
// The loaded game's player stands before the door, outside its zone: the
// door's script waits for it to walk in.
TEST(SessionPauseMenuNewGameTest, AZoneTheLastPlayerJustEnteredStartsNothingInTheLoadedGame) {
  SessionWorld world({.savedGame = true, .door = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  s.menuHost.requestLoad(SyntheticGame::kSavedSlot);  // the saved game stands before the door
  for (int i = 0; i < 10; ++i) world.step();
  auto const doorBlock = [&s] {
    for (ScenarioBlock const& block : s.zones.blocks()) {
      if (block.zoneTag == SyntheticGame::kDoorZoneTag) return block.state;
    }
    return uint16_t{ScenarioBlock::kEmpty};
  };
  for (int i = 0; i < 300 && doorBlock() == ScenarioBlock::kEmpty; ++i) world.step(SyntheticGame::kForwardInput);
  ASSERT_EQ(doorBlock(), ScenarioBlock::kEntered) << "the player stepped into the door's zone";

  testing::pauseBy(world, Device::pad);
  ASSERT_TRUE(s.paused());
  ASSERT_EQ(s.tagVm.transition().stage, 0) << "the door's script has not started";
  s.savedGames.currentSave.name.clear();
  leaveTheMenu(world, Leave::load);
  ASSERT_FALSE(s.paused()) << "the pad left the menu";
  for (int i = 0; i < 60 && s.savedGames.currentSave.name != SyntheticGame::kSavedName; ++i) world.step();
  ASSERT_EQ(s.savedGames.currentSave.name, SyntheticGame::kSavedName) << "the saved game was loaded";
  for (int i = 0; i < 30; ++i) {
    world.step();
    ASSERT_EQ(s.tagVm.transition().stage, 0) << "no door opens in the loaded game, step " << i;
  }
  for (int i = 0; i < 600 && s.sceneSlots.enteredArea() != SyntheticGame::kNeighbourArea; ++i) {
    world.step(SyntheticGame::kForwardInput);
  }
  EXPECT_EQ(s.sceneSlots.enteredArea(), SyntheticGame::kNeighbourArea) << "until its player walks into the hall";
}

}  // namespace
}  // namespace zalvern::game::pause_new_game

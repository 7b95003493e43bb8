// The screen host on a running session: the scene's name and the district
// pictures, the image cache, the messages of the screens, the Sneak's
// release and the restart it asks for, combinations by list index, a screen
// a script opened handing its result back, and one the screens do not open
// taking nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/world_names.h"
#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "game/ui/world_names_data.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SessionFixture;
using testing::SyntheticGame;
using testing::TagAssembler;
using vm::TagOpcode;

struct SessionScreenHostTest : SessionFixture {};

TEST_F(SessionScreenHostTest, TheSceneNameIsTheDecorsFileWithoutItsExtension) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  EXPECT_EQ(s.screenHost.currentSceneName(), "DECOR0");
  int const entry = s.sceneGraph.slotOfArea(s.sceneGraph.shownAreas().front());
  ASSERT_GE(entry, 0);
  struct Case {
    char const* decor;
    char const* name;
  };
  for (Case const c : {Case{"ROOM.3DO", "ROOM"}, Case{"X.3DO", "X"}, Case{"SUB\\HALL.3DO", "HALL"},
                       Case{"ABCD", ""}, Case{"A.3D", ""}, Case{"SUB\\.3DO", ""}}) {
    SCOPED_TRACE(c.decor);
    s.sceneGraph.entry(entry).decorName = c.decor;
    EXPECT_EQ(s.screenHost.currentSceneName(), c.name);
  }
}

TEST_F(SessionScreenHostTest, WithoutAPlayerTheSceneHasNoNameAndAClosedScreenChangesNothing) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  EXPECT_EQ(s.screenHost.currentSceneName(), "");
  std::array<float, 3> position{1, 2, 3};
  EXPECT_FALSE(s.screenHost.playerPosition(position));
  CharacterGlobals& globals = s.characters.globals;
  globals.scriptedScreenState = CharacterGlobals::kScreenOpen;
  globals.pendingVariable = {4, 1};
  globals.screenResult = 9;
  s.screenHost.screenClosed();
  EXPECT_EQ(globals.scriptedScreenState, CharacterGlobals::kScreenOpen);
  EXPECT_EQ(globals.pendingVariable, (vm::TagContextRef{4, 1}));
}

TEST_F(SessionScreenHostTest, ADistrictIsFoundByItsNameInAnyCaseAndOnlyWithItsPicture) {
  std::string const district = builtInWorldNames().districts[0];
  ASSERT_FALSE(district.empty());
  std::string lower = district;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  testing::BmpFixture picture{8, -8, 24, std::vector<uint32_t>(64, 0x406080)};
  folder.write("Images/" + lower + ".bmp", testing::writeBmp(picture).take());
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  struct Case {
    std::string name;
    int image;
  };
  std::vector<Case> const cases = {
      {district, 768},
      {lower, 768},
      {district + "X", 0},
      {district.substr(0, district.size() - 1), 0},
      {"", 0},
      {builtInWorldNames().districts[1], 0},  // a district without its picture
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("'" + c.name + "'");
    EXPECT_EQ(s.screenHost.travelToDistrict(c.name), c.image);
  }

  // The picture stays in the image cache until the screen stops its sequence;
  // image 0 is never taken out.
  ASSERT_NE(s.imageCache.find(768), s.imageCache.end());
  s.image(0);
  s.screenHost.stopSequence(0);
  EXPECT_NE(s.imageCache.find(0), s.imageCache.end());
  s.screenHost.stopSequence(768);
  EXPECT_EQ(s.imageCache.find(768), s.imageCache.end());
}

TEST_F(SessionScreenHostTest, MessagesComeFromTheScreensOwnBankOrTheSneaks) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  struct Case {
    char const* what;
    std::function<void()> show;
    char const* text;
  };
  std::vector<Case> const cases = {
      {"a screen with a short name", [&] { s.screenHost.showScreenMessage(SyntheticGame::kTerminalScreen, 4); },
       "Term 4"},
      {"a screen without one", [&] { s.screenHost.showScreenMessage(1, 6); }, "Sneak 6"},
      {"no such screen", [&] { s.screenHost.showScreenMessage(99, 2); }, "Sneak 2"},
      {"the Sneak's own", [&] { s.screenHost.showSneakMessage(11); }, "Sneak 11"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    c.show();
    EXPECT_TRUE(s.screens.message.shown);
    EXPECT_EQ(s.screens.message.text, c.text);
  }
}

TEST_F(SessionScreenHostTest, ReleasingTheSneakRestartsTheScenarioOnTheNextStep) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  step();
  int const start = s.world.state().variable(SyntheticGame::kTerminalVariable).value();
  ASSERT_TRUE(s.world.state().setVariable(SyntheticGame::kTerminalVariable, start + 12));
  EXPECT_FALSE(s.screenHost.sneakReleased());
  s.screenHost.setSneakReleased();
  EXPECT_TRUE(s.screenHost.sneakReleased());
  step();
  EXPECT_FALSE(s.screenHost.sneakReleased()) << "the restart took the request";
  step();
  step();
  EXPECT_EQ(s.world.state().variable(SyntheticGame::kTerminalVariable).value(), start) << "the start data again";
}

TEST_F(SessionScreenHostTest, ObjectActionsPackTheirListIndexes) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  ObjectLists& lists = s.world.objects();
  while (lists.count(3) > 0) lists.remove(3, lists.at(3, 0));
  lists.pushFront(3, SyntheticGame::kAppliedObject);
  lists.pushFront(3, SyntheticGame::kObjectId);
  s.screenHost.setObjectList(3);
  ASSERT_EQ(s.screenHost.objectCount().value, 2);
  EXPECT_FALSE(s.screenHost.objectAction(-1, 0)) << "no first object";
  EXPECT_FALSE(s.screenHost.objectAction(0, 1)) << "the combination needs the special object's action first";
  EXPECT_FALSE(s.screenHost.objectAction(1, -1)) << "the applied object is not the special one";
  EXPECT_TRUE(s.screenHost.objectAction(0, -1));
  EXPECT_TRUE(s.screenHost.objectAction(1, 0));
  EXPECT_EQ(lists.count(3), 1);
  EXPECT_EQ(lists.at(3, 0), SyntheticGame::kPictureObject);
}

// A script opens terminal 5 and waits: the terminal takes the player, and
// its close hands the result to the script's variable and the player back.
TEST(SessionScriptedScreenTest, ATerminalAScriptOpenedHandsItsResultBack) {
  testing::SessionWorld world({.terminal = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int i = 0; i < 5 && !s.screens.isOpen(SyntheticGame::kTerminalScreen); ++i) world.step();
  ASSERT_TRUE(s.screens.isOpen(SyntheticGame::kTerminalScreen));
  CharacterGlobals const& globals = s.characters.globals;
  Perso const* player = s.persos.controlled();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(globals.scriptedScreenState, CharacterGlobals::kScreenOpen);
  EXPECT_EQ(player->controlMode, Perso::kModeScriptMachine);
  EXPECT_EQ(s.world.state().variable(SyntheticGame::kTerminalVariable).value(), SyntheticGame::kTerminalVariableStart);

  // The close key, held once the terminal's opening pause is over.
  for (int i = 0; i < 400 && s.screens.isOpen(SyntheticGame::kTerminalScreen); ++i) {
    world.step(i % 2 == 0 ? ui::kInputClose : 0);
  }
  EXPECT_FALSE(s.screens.isOpen(SyntheticGame::kTerminalScreen));
  for (int i = 0; i < 3; ++i) world.step();
  EXPECT_EQ(globals.scriptedScreenState, CharacterGlobals::kScreenNone);
  EXPECT_TRUE(globals.pendingVariable.empty());
  EXPECT_EQ(player->controlMode, Perso::kModeControlFile);
  EXPECT_EQ(s.world.state().variable(SyntheticGame::kTerminalVariable).value(), 0) << "no reading key was chosen";
  EXPECT_EQ(s.tagVm.foreground(), nullptr) << "the script went on and ended";
}

// A script opens a screen that the screens do not open on their own: the
// options screen (only the start menu and the Sneak open it, over
// themselves) or an id without a screen. Nothing would ever close it, so it
// takes nothing: the script goes on at once with the error said, the player
// keeps its mode, and a terminal up meanwhile keeps the player and the script
// that waits for it, which its close hands back as ever.
TEST(SessionScriptedScreenTest, AScreenTheScreensDoNotOpenTakesNothingAndItsScriptGoesOn) {
  constexpr int16_t kOptionsScreen = 35;
  constexpr int16_t kNoScreen = 3;
  constexpr int16_t kMarker = SyntheticGame::kFirstFreeVariable;
  constexpr int16_t kResult = SyntheticGame::kFirstFreeVariable + 1;
  struct Case {
    char const* what;
    int16_t screen;
    bool overTerminal;
  };
  for (Case const c : {Case{"the options screen", kOptionsScreen, false},
                       Case{"an id without a screen", kNoScreen, false},
                       Case{"the options screen over a terminal", kOptionsScreen, true}}) {
    SCOPED_TRACE(c.what);
    // (The price script's variant gives the scenario free variables.)
    testing::SessionWorld world({.terminal = c.overTerminal, .priceOpensScreen = true});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    CharacterGlobals const& globals = s.characters.globals;
    Perso const* player = s.persos.controlled();
    ASSERT_NE(player, nullptr);
    vm::TagContextRef terminalScript;
    if (c.overTerminal) {
      ASSERT_TRUE(world.stepUntil([&] { return s.screens.isOpen(SyntheticGame::kTerminalScreen); }, 5));
      ASSERT_EQ(player->controlMode, Perso::kModeScriptMachine);
      terminalScript = globals.pendingVariable;
      ASSERT_FALSE(terminalScript.empty());
    } else {
      world.step();
      ASSERT_EQ(player->controlMode, Perso::kModeControlFile);
    }

    world.runScript(TagAssembler()
                        .op(TagOpcode::ShowTagI2DBitmap)
                        .v(c.screen)
                        .v(-1)
                        .v(kResult)
                        .op(TagOpcode::SetTagVariableShort)
                        .v(kMarker)
                        .v(1));
    world.stepUntil([&] { return s.world.state().variable(kMarker).value() == 1; }, 5);
    EXPECT_EQ(s.world.state().variable(kMarker).value(), 1) << "the script went on";
    EXPECT_FALSE(s.screens.isOpen(c.screen));
    std::string const said = "ShowTagI2DBitmap: screen " + std::to_string(c.screen) + " cannot be opened";
    std::vector<std::string> const& errors = s.loop->engine().errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), said), errors.end()) << said;
    if (!c.overTerminal) {
      EXPECT_EQ(player->controlMode, Perso::kModeControlFile);
      EXPECT_TRUE(player->takes.empty());
      EXPECT_EQ(globals.scriptedScreenState, CharacterGlobals::kScreenNone);
      EXPECT_EQ(globals.inputBlockMask, 0u);
      EXPECT_TRUE(globals.pendingVariable.empty());
      continue;
    }
    EXPECT_TRUE(s.screens.isOpen(SyntheticGame::kTerminalScreen));
    EXPECT_EQ(player->controlMode, Perso::kModeScriptMachine);
    EXPECT_EQ(globals.pendingVariable, terminalScript) << "the terminal's script still waits for it";
    for (int i = 0; i < 400 && s.screens.isOpen(SyntheticGame::kTerminalScreen); ++i) {
      world.step(i % 2 == 0 ? ui::kInputClose : 0);
    }
    ASSERT_FALSE(s.screens.isOpen(SyntheticGame::kTerminalScreen));
    world.stepUntil([&] { return s.tagVm.foreground() == nullptr; }, 5);
    EXPECT_EQ(s.world.state().variable(SyntheticGame::kTerminalVariable).value(), 0) << "the terminal's answer";
    EXPECT_EQ(s.tagVm.foreground(), nullptr) << "the terminal's script went on and ended";
    EXPECT_EQ(player->controlMode, Perso::kModeControlFile);
    EXPECT_TRUE(player->takes.empty());
  }
}

}  // namespace
}  // namespace zalvern::game

namespace zalvern::game {
namespace {

// The save menu driven by keys over the loaded saved game: its save, the
// new-slot row's save action, and the game lands in the first free slot.
TEST(SessionSaveMenuTest, KeysSaveTheGameIntoTheFirstFreeSlot) {
  testing::SessionWorld world({.startMenu = true, .savedGame = true});
  ASSERT_TRUE(world.make());
  GameSession& s = *world.session;
  s.setWritesAllowed(false, true);
  s.start();
  for (int i = 0; i < 3; ++i) world.step();
  ASSERT_TRUE(s.closeStartMenu());
  s.requestLoad(SyntheticGame::kSavedSlot);
  for (int i = 0; i < 10; ++i) world.step();
  ASSERT_EQ(s.sceneSlots.areaOf(s.sceneSlots.currentSlot()), SyntheticGame::kArea);
  s.openScreen(I2dScreens::kSaveMenuScreen, -1, -1);
  // The main page's save, the slot list (on the new-slot row), its save.
  std::vector<std::pair<uint32_t, int>> const keys = {{0, 40}, {ui::kInputValidate, 1}, {0, 40}, {ui::kInputValidate, 1},
                                                       {0, 10}, {ui::kInputValidate, 1}, {0, 40}};
  for (auto const& [mask, frames] : keys) {
    for (int i = 0; i < frames; ++i) world.step(mask);
  }
  std::array<std::string, StartMenu::kSlotCount> names;
  ASSERT_TRUE(s.savedGames.loadSlotNames(names));
  EXPECT_EQ(names[1], SyntheticGame::kSavedName);
  EXPECT_FALSE(s.screens.isOpen(I2dScreens::kSaveMenuScreen));
}

}  // namespace
}  // namespace zalvern::game

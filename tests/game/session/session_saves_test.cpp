// The session's saved games: a slot saved into a --save copy and loaded back
// through the scenario engine's pending slot, and the menu host's save-slot
// operations reaching the session's saved games.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/games_file.h"
#include "game/session/game_session.h"
#include "math/units.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/games_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/start_writer.h"
#include "tests/support/temp_folder.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

// Walks the player forward for `steps` steps of game time from `clockMs`.
uint32_t walkPlayer(GameSession& session, uint32_t clockMs, int steps) {
  for (int i = 0; i < steps; ++i) {
    session.setInputMask(0x4);
    session.setGameClockMs(clockMs);
    session.step(1.0f);
    clockMs += 33;
  }
  session.setInputMask(0);
  return clockMs;
}

// A save-games copy with two used slots around slot 3.
std::vector<uint8_t> savesCopyWithNeighbours() {
  std::vector<uint8_t> const state = testing::writeScenarioImage(testing::smallScenario());
  return testing::writeSaveGamesImage(testing::writeOptionBlock({}),
                                      {{2, "BEFORE", 4, 1200, state, {}}, {4, "AFTER", 9, 300, state, {}}});
}

struct SessionSavesTest : testing::SessionFixture {
  // Makes the session over a --save copy with writes allowed, like the front end.
  bool makeOverCopy(std::vector<uint8_t> const& image) {
    savesPath = copies.write("copy/GAMES", image);
    if (!make()) return false;
    session->setSavePathOverride(savesPath);
    session->setWritesAllowed(true, true);
    return true;
  }

  testing::TempFolder copies;
  std::filesystem::path savesPath;
};

// An engine.ini whose game folder holds a control byte loads; the options
// screen's save then writes the changed settings, and the folder's line as
// it was.
TEST_F(SessionSavesTest, TheOptionsSaveWritesTheSettingsBesideAGameFolderWithAControlByte) {
  ASSERT_TRUE(makeOverCopy(savesCopyWithNeighbours()));
  GameSession& s = *session;
  std::string const folderLine = "game_dir = /games/Zal\x01vern";
  std::filesystem::path const ini = copies.write("prefs/engine.ini", "msaa = 2\n" + folderLine + "\n");
  s.setEngineIniPath(ini);
  s.start();
  ASSERT_EQ(s.msaa(), 2);
  s.menuHost.engineSettings().msaa = 4;
  EXPECT_TRUE(s.menuHost.saveSettings().ok());
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  std::vector<uint8_t> const bytes = testing::readFile(ini);
  std::string const text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("msaa = 4"), std::string::npos) << text;
  EXPECT_NE(text.find("\n" + folderLine + "\n"), std::string::npos) << text;
}

// An engine.ini whose settings could not be read (UTF-16 with its mark or
// without, more than 1 MiB, a FIFO) holds the player's settings in a form
// the game does not take: the options screen's save stores the option block
// and leaves the file as it is, said once however often the player saves,
// where the first save wrote the defaults with the one change over it.
TEST_F(SessionSavesTest, TheOptionsSaveLeavesAnEngineIniItCouldNotReadAsItIs) {
  std::string big = "msaa = 8\nwidescreen = on\n";
  big.resize(EngineSettings::kMaxFileBytes + 1, '#');
  struct Case {
    char const* name;
    std::function<std::filesystem::path(testing::TempFolder&)> make;
  };
  Case const cases[] = {
      {"UTF-16", [&](testing::TempFolder& f) { return f.write("a/engine.ini", testing::utf16Text("msaa = 8\r\n")); }},
      {"UTF-16 without a mark",
       [&](testing::TempFolder& f) {
         return f.write("b/engine.ini", testing::utf16Text("widescreen = on\r\n", true, false));
       }},
      {"over 1 MiB", [&](testing::TempFolder& f) { return f.write("c/engine.ini", big); }},
      {"a FIFO",
       [](testing::TempFolder& f) {
         std::filesystem::path const path = f.makeFolder("d") / "engine.ini";
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(makeOverCopy(savesCopyWithNeighbours()));
    GameSession& s = *session;
    std::filesystem::path const ini = c.make(copies);
    bool const fifo = std::filesystem::is_fifo(ini);
    std::vector<uint8_t> const before = fifo ? std::vector<uint8_t>{} : testing::readFile(ini);
    s.setEngineIniPath(ini);
    s.start();
    for (uint16_t const mouse : {33, 44}) {
      s.menuHost.engineSettings().msaa = 4;
      s.menuHost.engineSettings().subtitles = false;
      s.options.mouseSensitivityX = mouse;
      EXPECT_TRUE(s.menuHost.saveSettings().ok());
      std::vector<uint8_t> const saves = testing::readFile(savesPath);
      ASSERT_GE(saves.size(), 48u);
      EXPECT_EQ(saves[44] | saves[45] << 8, mouse) << "the option block is stored";
    }
    if (fifo) {
      EXPECT_TRUE(std::filesystem::is_fifo(ini));
    } else {
      EXPECT_EQ(testing::readFile(ini), before);
    }
    std::string const said =
        "Engine settings: " + ini.string() + " could not be read; the settings are not written into it";
    EXPECT_EQ(s.engineErrorCounts().occurrences(said), 1u) << ::testing::PrintToString(s.engineErrors());
  }
}

// A stored screen size the display cannot take is dropped from the session
// as the settings load, said once: the screens lay out at 640 x 480 and the
// window keeps its size (the file keeps it, SessionOptionBlockTest). A size
// the screen holds stays, a screen's mode or not.
TEST_F(SessionSavesTest, AStoredScreenSizeTheScreenCannotTakeIsDroppedAsTheSettingsLoad) {
  struct Case {
    uint16_t width;
    uint16_t height;
    char const* reason;  // none: kept
  };
  Case const cases[] = {
      {1024, 768, nullptr},
      {1000, 700, nullptr},
      {1920, 1080, "larger than the screen's 1280 x 1024"},
      {640, 1, "no display mode has its shape (one side more than 8 times the other)"},
      {1, 1, "smaller than the smallest display mode, 640 x 480"},
      {16, 2, "smaller than the smallest display mode, 640 x 480"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::vector<uint8_t> const image = testing::writeSaveGamesImage(
        testing::writeOptionBlock({.width = c.width, .height = c.height}), {});
    ASSERT_TRUE(makeOverCopy(image));
    GameSession& s = *session;
    ViewHooks hooks;
    hooks.displayModes = [] { return WindowDisplayModes{{{1280, 1024}, {1024, 768}}, 1280, 1024}; };
    s.setViewHooks(hooks);
    testing::LogCapture log;
    s.start();
    std::string const said = "Game: the screen size " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                             " of " + savesPath.string() + " is not used, as if none were stored: ";
    if (c.reason == nullptr) {
      EXPECT_EQ(s.storedResolution(), (std::pair<uint16_t, uint16_t>{c.width, c.height}));
      EXPECT_EQ(s.screenSize(), (std::pair<int, int>{c.width, c.height}));
      EXPECT_TRUE(log.at(spdlog::level::warn).empty());
    } else {
      EXPECT_EQ(s.storedResolution(), (std::pair<uint16_t, uint16_t>{0, 0}));
      EXPECT_EQ(s.screenSize(), (std::pair<int, int>{640, 480}));
      EXPECT_EQ(log.at(spdlog::level::warn), std::vector<std::string>{said + c.reason});
    }
  }
}

TEST_F(SessionSavesTest, ASavedSlotLoadsThePlayerBackIntoItsPlaceAndArea) {
  std::vector<uint8_t> const before = savesCopyWithNeighbours();
  ASSERT_TRUE(makeOverCopy(before));
  GameSession& s = *session;
  s.start();
  EXPECT_EQ(s.savesFolder(), savesPath);
  uint32_t clock = walkPlayer(s, 0, 30);
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0);
  Perso const* perso = s.persos.perso(player);
  auto const saved = perso->position;

  s.menuHost.setGameName("WANDERER");
  ASSERT_TRUE(s.menuHost.saveToSlot(3).ok()) << (s.engineErrors().empty() ? "" : s.engineErrors().front());
  std::array<std::string, StartMenu::kSlotCount> names;
  ASSERT_TRUE(s.menuHost.loadSlotNames(names));
  EXPECT_EQ(names[2], "BEFORE");
  EXPECT_EQ(names[3], "WANDERER");
  EXPECT_EQ(names[4], "AFTER");

  // Away from the saved place: further on, into the neighbouring area and
  // well beyond where the walk went.
  clock = walkPlayer(s, clock, 60);
  s.SwitchSceneArea(SyntheticGame::kNeighbourArea);
  ASSERT_EQ(s.sceneSlots.areaOf(s.sceneSlots.currentSlot()), SyntheticGame::kNeighbourArea);
  // The new area's entry script runs to its end, which leaves no script in
  // the foreground: a pending load is taken at the next step.
  clock = walkPlayer(s, clock, 10);
  ASSERT_EQ(s.tagVm.foreground(), nullptr);
  Perso* moved = s.persos.perso(s.persos.controlledSlot());
  ASSERT_NE(moved, nullptr);
  moved->position[0] += 30.0f;
  perso = moved;
  float const away = std::hypot(perso->position[0] - saved[0], perso->position[2] - saved[2]);
  ASSERT_GT(away, 4.0f) << "the walk must leave the saved place";

  s.menuHost.setGameName("SOMEONE ELSE");
  s.requestLoad(3);
  s.setGameClockMs(clock);
  s.step(1.0f);
  EXPECT_EQ(s.loop->engine().pendingSaveSlot(), -1);
  EXPECT_EQ(s.sceneSlots.areaOf(s.sceneSlots.currentSlot()), SyntheticGame::kArea);
  perso = s.persos.perso(s.persos.controlledSlot());
  ASSERT_NE(perso, nullptr);
  // The slot holds the position in file units, which the load turns back into
  // world units; without input the start move stands, and in the load's
  // step the player falls the first step of a fall back towards the floor,
  // which the conversion (less a unit) left it just above.
  std::array<float, 3> expected{};
  for (std::size_t axis = 0; axis < 3; ++axis)
    expected[axis] =
        static_cast<float>(int64_t{math::toFileDistance(saved[axis])} * 100) * 0.00390625f * 0.39370078f - 1.0f;
  EXPECT_LE(std::hypot(perso->position[0] - expected[0], perso->position[2] - expected[2]), 1e-3f);
  ASSERT_LT(expected[1] + PersoSystem::kCharacterGravity / 30.0f, saved[1]) << "still above the floor";
  EXPECT_NEAR(perso->position[1], expected[1] + PersoSystem::kCharacterGravity / 30.0f, 1e-3);
  EXPECT_EQ(s.menuHost.gameName(), "WANDERER");
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();

  // Every other slot of the file is as it was, byte for byte.
  std::vector<uint8_t> const after = testing::readFile(savesPath);
  ASSERT_EQ(after.size(), before.size());
  for (int slot = 0; slot < static_cast<int>(formats::kSaveSlotCount); ++slot) {
    if (slot == 3) continue;
    std::size_t const offset = formats::saveSlotOffset(slot);
    ASSERT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(offset),
                           before.begin() + static_cast<std::ptrdiff_t>(offset + formats::kSaveSlotSize),
                           after.begin() + static_cast<std::ptrdiff_t>(offset)))
        << "slot " << slot;
  }
}

// A save-games file whose option block the session cannot take: the start
// keeps the defaults without a word, and the slot saves keep the file's own
// block, without a word either.
TEST_F(SessionSavesTest, AnUnreadableOptionBlockIsKeptBySlotSavesUnreported) {
  std::vector<uint8_t> image = savesCopyWithNeighbours();
  std::fill_n(image.begin(), 64, uint8_t{0xEE});
  std::vector<uint8_t> const block(image.begin(), image.begin() + formats::kGamesHeaderSize);
  ASSERT_TRUE(makeOverCopy(image));
  GameSession& s = *session;
  s.start();
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  EXPECT_TRUE(s.savedGames.optionBlockUnreadable);

  s.menuHost.setGameName("KEPT");
  ASSERT_TRUE(s.menuHost.saveToSlot(3).ok());
  ASSERT_TRUE(s.menuHost.saveToSlot(5).ok());
  ASSERT_TRUE(s.menuHost.saveToSlot(3).ok());
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  std::vector<uint8_t> const after = testing::readFile(savesPath);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), after.begin())) << "the player's block stays";
  EXPECT_EQ(after[formats::saveSlotOffset(5)], 'K');
}

// The player holds an object when a saved game is loaded: the object leaves
// its hand before the character goes, and the reloaded player holds nothing.
TEST_F(SessionSavesTest, ACarriedObjectIsReleasedWhenASavedGameIsLoaded) {
  ASSERT_TRUE(makeOverCopy(savesCopyWithNeighbours()));
  GameSession& s = *session;
  s.start();
  uint32_t const clock = walkPlayer(s, 0, 5);
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0);
  ASSERT_TRUE(s.menuHost.saveToSlot(3).ok());

  Perso& hero = *s.persos.perso(player);
  int const object =
      s.sceneObjects.addObjectToEntry(SyntheticGame::kObjectId, SyntheticGame::kObjectModel + ".3DO", hero.sceneEntry);
  ASSERT_GE(object, 0) << (s.sceneObjects.warnings().empty() ? "" : s.sceneObjects.warnings().back());
  s.characterHost.attachObjectRecordToPersoRefHandler(hero, object);
  ASSERT_EQ(s.persos.perso(player)->carriedObject, object);
  ASSERT_EQ(s.sceneObjects.slot(object).carried, SceneObjects::kCarried);
  // Seen as the runtime reset begins: the character still holds the object;
  // a placement of the active character that names the controlled slot has
  // forgotten it after the reset.
  bool heldAtReset = false;
  int placedSlotAfterReset = 0;
  s.savedGames.hooks.resetRuntimeState = [&s, &heldAtReset, &placedSlotAfterReset, player] {
    heldAtReset = s.persos.perso(player)->carriedObject >= 0;
    std::shared_ptr<formats::Area const> const area = s.sceneSlots.slot(s.sceneSlots.currentSlot()).area;
    formats::CharacterPlacement const* placement =
        s.sceneSlots.findCharacterPlacement(s.sceneSlots.currentSlot(), SyntheticGame::kCharacterId);
    ASSERT_NE(placement, nullptr);
    placement->slot = static_cast<int16_t>(player);  // as when the row placed the player
    s.resetRuntimeState();
    placedSlotAfterReset = placement->slot;
  };
  int carriedAfterReset = -1;
  s.savedGames.hooks.initializeScenario = [&s, &carriedAfterReset, object] {
    carriedAfterReset = s.sceneObjects.slot(object).carried;
    s.InitializeScenario();
  };
  s.requestLoad(3);
  s.setGameClockMs(clock);
  s.step(1.0f);
  s.savedGames.hooks.resetRuntimeState = [&s] { s.resetRuntimeState(); };
  s.savedGames.hooks.initializeScenario = [&s] { s.InitializeScenario(); };

  EXPECT_TRUE(heldAtReset);
  EXPECT_EQ(placedSlotAfterReset, -1);
  EXPECT_EQ(carriedAfterReset, SceneObjects::kTakeable) << "released by the reset";
  Perso const* reloaded = s.persos.perso(s.persos.controlledSlot());
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->carriedObject, -1);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

// A save killed while it wrote left its temporary file beside the --save
// copy: the session's start removes it, unless a save that runs now holds the
// file's lock, or the session may not write saves.
TEST_F(SessionSavesTest, TheStartRemovesAKilledSavesTemporaryFile) {
  struct Case {
    char const* what;
    bool writable;
    bool lockHeld;
    bool removed;
  };
  for (Case const c : {Case{"no save runs", true, false, true}, Case{"another run saves", true, true, false},
                       Case{"saves not writable", false, false, false}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> const image = savesCopyWithNeighbours();
    savesPath = copies.write("copy/GAMES", image);
    std::filesystem::path const temporary = copies.write("copy/GAMES.tmp", std::vector<uint8_t>(4096, 0xEE));
    ASSERT_TRUE(make());
    session->setSavePathOverride(savesPath);
    session->setWritesAllowed(c.writable, c.writable);
    Result<FileLock> lock = FileLock{};
    if (c.lockHeld) {
      lock = formats::lockGamesFile(savesPath);
      ASSERT_TRUE(lock.ok()) << lock.error();
      copies.write("copy/GAMES.tmp", std::vector<uint8_t>(4096, 0xEE));  // the running save's
    }
    session->start();
    EXPECT_EQ(std::filesystem::exists(temporary), !c.removed);
    EXPECT_EQ(testing::readFile(savesPath), image);
    EXPECT_TRUE(session->engineErrors().empty()) << session->engineErrors().front();
  }
}

TEST_F(SessionSavesTest, TheMenuHostReachesTheSessionsSavedGames) {
  struct Case {
    char const* name;
    bool writable;  // saves and settings
    std::function<void(GameSession&)> act;
    std::function<void(GameSession&)> check;
  };
  std::vector<Case> const cases = {
      {"options edited on the screen are the session's",
       false,
       [](GameSession& s) {
         OptionsScreen::Host& host = s.menuHost;
         host.settings().duelLevel = 2;
         host.engineSettings().crowdDetail = EngineSettings::CrowdDetail::far;
         host.applySettings();
       },
       [](GameSession& s) {
         EXPECT_EQ(s.options.duelLevel, 2);
         EXPECT_EQ(s.engineSettings.crowdDetail, EngineSettings::CrowdDetail::far);
         EXPECT_EQ(s.duel->difficulty, 2);
       }},
      {"game name", false, [](GameSession& s) { s.menuHost.setGameName("ANNA"); },
       [](GameSession& s) {
         EXPECT_EQ(s.savedGames.currentSave.name, "ANNA");
         EXPECT_EQ(s.menuHost.gameName(), "ANNA");
       }},
      {"save into the overlay", false,
       [](GameSession& s) {
         s.menuHost.setGameName("OVERLAY");
         EXPECT_TRUE(s.menuHost.saveToSlot(6).ok());
       },
       [](GameSession& s) {
         EXPECT_EQ(s.savedGames.slotNames.at(6), "OVERLAY");
         std::array<std::string, StartMenu::kSlotCount> names;
         EXPECT_TRUE(s.menuHost.loadSlotNames(names));
         EXPECT_EQ(names[6], "OVERLAY");
       }},
      {"details from the file", false, [](GameSession&) {},
       [](GameSession& s) {
         std::array<SaveSlotDetails, StartMenu::kSlotCount> details;
         s.menuHost.loadSlotDetails(details);
         EXPECT_EQ(details[2].day, 4);
         EXPECT_EQ(details[2].time, 1200);
       }},
      {"clear in memory", false, [](GameSession& s) { s.menuHost.clearSlot(4); },
       [](GameSession& s) { EXPECT_TRUE(s.savedGames.clearedSlots.contains(4)); }},
      {"clear by name in memory", false, [](GameSession& s) { s.menuHost.clearSlotsByName("BEFORE"); },
       [](GameSession& s) {
         EXPECT_TRUE(s.savedGames.clearedSlots.contains(2));
         EXPECT_FALSE(s.savedGames.clearedSlots.contains(4));
       }},
      {"clear in the file", true, [](GameSession& s) { s.menuHost.clearSlot(4); },
       [](GameSession& s) {
         std::array<std::string, StartMenu::kSlotCount> names;
         EXPECT_TRUE(s.menuHost.loadSlotNames(names));
         EXPECT_EQ(names[4], "");
         EXPECT_TRUE(s.savedGames.clearedSlots.empty());
       }},
      {"new file counts the missing operation", false, [](GameSession& s) { s.menuHost.WriteSaveGameData(); },
       [](GameSession& s) { EXPECT_EQ(s.characterHost.missingCalls.at("WriteSaveGameData (new game)"), 1u); }},
      {"a failed edit is an engine error", true,
       [](GameSession& s) {
         std::filesystem::resize_file(s.savesFolder(), 100);
         s.menuHost.clearSlot(1);
       },
       [](GameSession& s) {
         ASSERT_FALSE(s.engineErrors().empty());
         EXPECT_EQ(s.engineErrors().front().rfind("ClearSaveSlot: ", 0), 0u) << s.engineErrors().front();
       }},
      {"load request", false, [](GameSession& s) { s.menuHost.requestLoad(9); },
       [](GameSession& s) { EXPECT_EQ(s.loop->engine().pendingSaveSlot(), 9); }},
      {"settings saved into the file", true,
       [](GameSession& s) {
         s.options.shootLevel = 2;
         EXPECT_TRUE(s.menuHost.saveSettings().ok());
       },
       [](GameSession& s) {
         auto block = formats::GameSettingsBlock::parse(
             std::span<uint8_t const>(testing::readFile(s.savesFolder())).first(formats::kGamesHeaderSize));
         ASSERT_TRUE(block.ok()) << block.error();
         EXPECT_EQ(block.value().shootLevel, 2);
       }},
      {"a slot save takes the options' unsaved changes along", true,
       [](GameSession& s) {
         s.screens.options.settingsChanged = 1;
         s.menuHost.setGameName("FILED");
         EXPECT_TRUE(s.menuHost.saveToSlot(7).ok());
       },
       [](GameSession& s) {
         EXPECT_EQ(s.screens.options.settingsChanged, 0);
         std::array<std::string, StartMenu::kSlotCount> names;
         EXPECT_TRUE(s.menuHost.loadSlotNames(names));
         EXPECT_EQ(names[7], "FILED");
         EXPECT_TRUE(s.savedGames.slotNames.empty());
       }},
  };
  std::vector<uint8_t> const image = savesCopyWithNeighbours();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    savesPath = copies.write("copy/GAMES", image);
    ASSERT_TRUE(make());
    session->setSavePathOverride(savesPath);
    session->setWritesAllowed(c.writable, c.writable);
    c.act(*session);
    c.check(*session);
  }
}

}  // namespace
}  // namespace zalvern::game

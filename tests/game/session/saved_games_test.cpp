/*
 * Checks saving, loading, listing and clearing of game slots against real files in temporary
 * folders, then reads the bytes back to see what was written. Apart from the folder test, the
 * tests share a fixture that holds the live state a save draws on and collects errors, events and
 * an unsaved-options count. Two flags steer them: with savesWritable off, a save or clear stays in
 * memory and overlays the file in listings, while settingsWritable governs saveSettings. Where two
 * runs share the file, the listing has to come first, since a later save or clear compares the
 * slot with what was listed.
 */
#include "game/session/saved_games.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "formats/byte_reader.h"
#include "math/units.h"
#include "tests/game/session/saved_games_fixture.h"

namespace zalvern::game {
namespace {

using testing::SaveSlotLayout;
using testing::savedSlotState;
using SavedGamesTest = testing::SavedGamesFixture;

// Walks the order in which the saves path is chosen: the override beats a file that exists in the
// game folder, then an existing file or folder is matched whatever its letter case, and the
// upper-case default is used last. Each case gets a fresh game folder, so one case's files cannot
// satisfy the next.
TEST(SavedGamesFolderTest, FirstHitWins) {
  struct Case {
    char const* what;
    std::function<void(testing::TempFolder const&)> prepare;
    std::filesystem::path override;
    std::filesystem::path expected;  // relative to the game folder unless absolute
  };
  std::vector<Case> const cases = {
      {"the override", [](auto const& g) { g.write("IAM/GAMES", "x"); }, "/saves/copy", "/saves/copy"},
      {"the resolved file", [](auto const& g) { g.write("iam/games", "x"); }, {}, "iam/games"},
      {"the resolved folder", [](auto const& g) { g.makeFolder("Iam"); }, {}, "Iam/GAMES"},
      {"nothing there yet", [](auto const&) {}, {}, "IAM/GAMES"},
  };
  for (Case const& c : cases) {
    testing::TempGameFolder folder;
    c.prepare(folder);
    GameFiles const gameFiles(folder.path());
    std::filesystem::path const overridePath = c.override;
    formats::GameSettingsBlock block;
    EngineSettings engine;
    std::filesystem::path const ini;
    World scenarioWorld{testing::savesScenario()};
    vm::TagVm tagVm{scenarioWorld};
    testing::BareAreaSource source;
    SceneHooks hooks;
    SceneSlots sceneSlots{source, scenarioWorld.state(), tagVm, &hooks};
    CharacterGlobals globals;
    PersoSystem characterSystem;
    SavedGames const saved{{gameFiles, overridePath, block, engine, ini, scenarioWorld.state(), globals,
                            characterSystem, sceneSlots, tagVm}};
    std::filesystem::path const expected = c.expected.is_absolute() ? c.expected : folder.path() / c.expected;
    EXPECT_EQ(saved.savesFolder(), expected) << c.what;
  }
}

TEST_F(SavedGamesTest, SaveAndLoadBackPutTheGameWhereItWas) {
  // Slots 1 and 4 sit on either side of slot 3, which is saved below, so a write that starts too
  // early or runs too far changes one of them.
  std::vector<uint8_t> const before = writeSavesCopy({{.slot = 1, .name = "Other", .day = 9, .state = savedSlotState(0)},
                                                      {.slot = 4, .name = "Later", .day = 7, .state = savedSlotState(1)}});
  saves.savesWritable = true;
  // Changes an option before the save, so the header check below looks for the live options and
  // not just for the block the file came with.
  options.duelLevel = 2;
  Perso* player = persos.perso(5);
  player->state = Perso::kLoaded;
  player->position = {12.5f, -3.0f, 40.25f};
  player->angles = {0.0f, 90.0f, 0.0f};
  persos.activate(5);
  saves.setGameName("Journey");
  // Fills the picture with the 16-bit value 0x1234, low byte first, so that swapped bytes would
  // show in the stored slot.
  for (std::size_t i = 0; i < saves.currentSave.thumbnail.size(); i += 2) {
    saves.currentSave.thumbnail[i] = 0x34;
    saves.currentSave.thumbnail[i + 1] = 0x12;
  }
  characters.day = 60;
  // The slot keeps the clock's remainder within a day: 3,600,123 less 3,600,000 leaves the 123
  // expected below. The day number is a field of its own and is not worked out from the clock.
  characters.clock = 3'600'123;

  ASSERT_TRUE(saves.saveToSlot(3).ok());
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  std::vector<uint8_t> const after = savesBytes();
  ASSERT_EQ(after.size(), before.size());
  // Compares the neighbours, the first and last slots of the file and an unused one; slot 3 is
  // left out because it is the one that was written.
  for (int slot : {0, 1, 2, 4, 255}) EXPECT_TRUE(std::ranges::equal(slotBytes(after, slot), slotBytes(before, slot))) << slot;
  std::vector<uint8_t> const header = options.serialize();
  EXPECT_TRUE(std::equal(header.begin(), header.end(), after.begin())) << "the option block goes in with the slot";
  auto stored = formats::parseSaveSlot(slotBytes(after, 3));
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(stored.value().name, "Journey");
  EXPECT_EQ(stored.value().day, 60);
  EXPECT_EQ(stored.value().timeOfDay, 123);
  // The picture follows the slot's header and scenario state, so its first byte lies at the sum of
  // their sizes.
  EXPECT_EQ(slotBytes(after, 3)[formats::kSaveSlotHeaderSize + formats::kSaveStateSize], 0x34) << "low byte first";
  EXPECT_EQ(slotBytes(after, 3)[formats::kSaveSlotHeaderSize + formats::kSaveStateSize + 1], 0x12);
  auto savedState = formats::parseScenarioState(stored.value().state);
  ASSERT_TRUE(savedState.ok()) << savedState.error();
  EXPECT_EQ(savedState.value().currentArea(), 2);
  EXPECT_EQ(savedState.value().activeCharacterPosition(0), math::toFileDistance(12.5f));
  EXPECT_EQ(savedState.value().activeCharacterPosition(2), math::toFileDistance(40.25f));
  // The 90 degrees set on the player come out as 1024, a quarter of 4096 steps to the full turn.
  EXPECT_EQ(savedState.value().activeCharacterAngle(), 1024);
  // The save writes the player's position and angle into the live scenario state as well as into
  // the slot, so both must match byte for byte afterwards.
  EXPECT_TRUE(std::ranges::equal(world.state().bytes(), savedState.value().bytes())) << "the live state keeps the writes";
  // Falls to 0 once the option block has reached the file; the failed saves in other tests leave
  // it at 1.
  EXPECT_EQ(optionsUnsaved, 0);

  // Play on, then load the slot back.
  saves.setGameName("Changed");
  characters.clock = 5;
  // Name, clock and a script variable now all differ from the slot, so the checks after the load
  // cannot pass on values that were merely left alone.
  ASSERT_TRUE(world.state().setVariable(0, 999));
  saves.loadSavedGame(3);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // The order matters: the running game is reset first, and the area is set up afterwards from the
  // loaded state.
  EXPECT_EQ(events, (std::vector<std::string>{"reset", "initialize area 2"}));
  EXPECT_EQ(saves.gameName(), "Journey");
  EXPECT_EQ(characters.day, 60);
  // The clock comes back as 123 and not 3,600,123, because the slot held only the time within the
  // day.
  EXPECT_EQ(characters.clock, 123);
  EXPECT_TRUE(std::ranges::equal(world.state().bytes(), savedState.value().bytes()));
  EXPECT_EQ(vm.foreground(), slots.areaContext(slots.currentSlot()));
}

// A save with savesWritable off still succeeds, but it is held in memory. Listings then show the
// held slot in place of the file's slot with the same number.
TEST_F(SavedGamesTest, SavingWithSavesNotWritableKeepsTheSlotInMemory) {
  std::vector<uint8_t> const before = writeSavesCopy({{.slot = 3, .name = "OnDisk", .day = 2, .state = savedSlotState(0, "Harbour")}});
  saves.setGameName("InMemory");
  characters.day = 61;
  characters.clock = 7'200'050;

  ASSERT_TRUE(saves.saveToSlot(3).ok());
  EXPECT_EQ(savesBytes(), before) << "nothing reaches the file";
  EXPECT_TRUE(errors.empty());
  std::array<std::string, 256> names;
  ASSERT_TRUE(saves.loadSlotNames(names));
  EXPECT_EQ(names[3], "InMemory");
  std::array<SaveSlotDetails, 256> details;
  saves.loadSlotDetails(details);
  EXPECT_EQ(details[3].day, 61);
  EXPECT_EQ(details[3].time, 50);
  // "Harbour" belongs to the slot on disk. The held slot must replace all of its details, text
  // included, and not just the name, day and time.
  EXPECT_EQ(details[3].text, "");
}

// Without write access a clear only blanks the name in the listing. The details still come from
// the file, so slot 0 keeps its day, time and text.
TEST_F(SavedGamesTest, ClearingInMemoryHidesTheNameButNotTheDetails) {
  writeSavesCopy({{.slot = 0, .name = "Anna", .day = 3, .timeOfDay = 40, .state = savedSlotState(0, "Docks")},
                  {.slot = 1, .name = "Anna", .state = savedSlotState(0)},
                  {.slot = 2, .name = "Anna2", .state = savedSlotState(0)}});
  std::vector<uint8_t> const before = savesBytes();
  saves.clearSlot(0);
  std::array<std::string, 256> names;
  ASSERT_TRUE(saves.loadSlotNames(names));
  EXPECT_EQ(names[0], "");
  EXPECT_EQ(names[1], "Anna");
  std::array<SaveSlotDetails, 256> details;
  saves.loadSlotDetails(details);
  EXPECT_EQ(details[0].day, 3);
  EXPECT_EQ(details[0].time, 40);
  EXPECT_EQ(details[0].text, "Docks");

  saves.setGameName("Anna");
  // Puts a second kind of slot in play: slot 5 lives in memory while slot 1 is in the file, and
  // clearing by name has to reach both.
  ASSERT_TRUE(saves.saveToSlot(5).ok());
  saves.clearSlotsByName("Anna");
  ASSERT_TRUE(saves.loadSlotNames(names));
  EXPECT_EQ(names[1], "");
  EXPECT_EQ(names[2], "Anna2") << "only the exact name";
  EXPECT_EQ(names[5], "") << "the memory's own slot goes too";
  EXPECT_EQ(savesBytes(), before);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SavedGamesTest, ClearingInTheFile) {
  writeSavesCopy({{.slot = 0, .name = "Anna", .state = savedSlotState(0)},
                  {.slot = 7, .name = "Anna", .state = savedSlotState(0)},
                  {.slot = 8, .name = "Anna2", .state = savedSlotState(0)},
                  {.slot = 9, .name = "Ben", .state = savedSlotState(0)}});
  saves.savesWritable = true;
  saves.clearSlotsByName("Anna");
  saves.clearSlot(9);
  std::vector<uint8_t> const after = savesBytes();
  // The name starts at the slot's first byte, so a zero there marks a cleared slot; slot 8 still
  // begins with the 'A' of "Anna2".
  EXPECT_EQ(after[formats::saveSlotOffset(0)], 0);
  EXPECT_EQ(after[formats::saveSlotOffset(7)], 0);
  EXPECT_EQ(after[formats::saveSlotOffset(8)], 'A');
  EXPECT_EQ(after[formats::saveSlotOffset(9)], 0);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The two clears treat a missing file differently. By name there is nothing to match, so it stays
// silent; by number the caller meant one particular slot, so the failed read is reported. Neither
// creates the file.
TEST_F(SavedGamesTest, ClearingWithoutAFile) {
  savesPath = copies.path() / "missing" / "GAMES";
  saves.savesWritable = true;
  saves.clearSlotsByName("Anna");
  EXPECT_TRUE(errors.empty()) << "no file, nothing to clear";
  saves.clearSlot(4);
  EXPECT_EQ(errors, (std::vector<std::string>{"ClearSaveSlot: IAM\\GAMES: cannot read " + savesPath.string()}));
  EXPECT_FALSE(std::filesystem::exists(savesPath));
}

TEST_F(SavedGamesTest, SlotsOutsideTheFile) {
  std::vector<uint8_t> const before = writeSavesCopy({{.slot = 0, .name = "Kept", .state = savedSlotState(0)}});
  saves.savesWritable = true;
  // 256 and -1 are the nearest numbers outside the valid range 0 to 255.
  for (int slot : {256, -1}) {
    SCOPED_TRACE(slot);
    errors.clear();
    events.clear();
    saves.loadSavedGame(slot);
    EXPECT_EQ(errors, (std::vector<std::string>{"IAM/GAMES: slot " + std::to_string(slot) + " unreadable"}));
    EXPECT_TRUE(events.empty()) << "the running game stays";
    EXPECT_FALSE(saves.saveCurrentGameToSlot(slot));
    EXPECT_FALSE(saves.saveToSlot(slot).ok());
    saves.clearSlot(slot);
    // The single error is the one from the load: both kinds of save and the clear turn the slot
    // number down without adding a message.
    EXPECT_EQ(errors.size(), 1u);
  }
  EXPECT_EQ(savesBytes(), before);
  EXPECT_EQ(optionsUnsaved, 1);
}

// The name field holds 32 bytes, and a name that fills it has no terminator. Readers must
// therefore stop at 32 bytes, both for a slot in the file and for one held in memory.
TEST_F(SavedGamesTest, NamesOfThirtyTwoCharacters) {
  writeSavesCopy({});
  std::string const full(32, 'N');
  saves.savesWritable = true;
  // Leaves a terminator at index 5, which the full name then has to overwrite.
  saves.setGameName("short");
  saves.setGameName(full);
  EXPECT_TRUE(std::ranges::all_of(saves.currentSave.nameField, [](uint8_t b) { return b == 'N'; })) << "no terminator";
  ASSERT_TRUE(saves.saveToSlot(0).ok());
  // Writes four letters and a terminator at index 4; index 5 still holds an 'N' from the full
  // name.
  saves.setGameName("tiny");
  EXPECT_EQ(saves.currentSave.nameField[4], 0);
  EXPECT_EQ(saves.currentSave.nameField[5], 'N') << "bytes after the terminator keep what they held";

  // From here saves stay in memory, so the listing below reads slot 0 from the file and slot 1
  // from the held save. The 40 letters are cut to the 32 that fit.
  saves.savesWritable = false;
  saves.setGameName(std::string(40, 'L'));
  ASSERT_TRUE(saves.saveToSlot(1).ok());
  std::array<std::string, 256> names;
  ASSERT_TRUE(saves.loadSlotNames(names));
  EXPECT_EQ(names[0], full);
  EXPECT_EQ(names[1], std::string(32, 'L'));
}

TEST_F(SavedGamesTest, DayLengthsThatGiveNoTimeOfDay) {
  writeSavesCopy({});
  saves.savesWritable = true;
  characters.clock = 1'234'567;
  // Zero cannot be divided by, and -1 leaves no remainder. For the last length a plain 64-bit
  // remainder would be 1,234,567, yet 0 is expected, the same as for a length of zero, which is
  // what its low 32 bits hold.
  for (int64_t dayLength : {int64_t{0}, int64_t{-1}, int64_t{0x1'0000'0000}}) {
    SCOPED_TRACE(dayLength);
    characters.dayLength = dayLength;
    ASSERT_TRUE(saves.saveToSlot(6).ok());
    std::vector<uint8_t> const image = savesBytes();
    // The time of day is read straight from byte 36 of the slot, so the check does not depend on
    // the slot parser.
    EXPECT_EQ(formats::loadI32(image.data() + formats::saveSlotOffset(6) + 36), 0);
  }
}

TEST_F(SavedGamesTest, AShortFileStopsTheListingAndRefusesSaves) {
  std::vector<uint8_t> image =
      testing::writeSaveGamesImage(testing::writeOptionBlock({}),
                          {{.slot = 0, .name = "First", .day = 1, .state = savedSlotState(0, "One")},
                           {.slot = 1, .name = "Second", .day = 2, .state = savedSlotState(0, "Two")},
                           {.slot = 2, .name = "Third", .day = 3, .state = savedSlotState(0, "Three")}});
  // Cuts the file 20 bytes into slot 2. Slots 0 and 1 stay whole, while the 32-byte name field of
  // slot 2 is incomplete, so "Third" is not listed even though its five letters are still there.
  image.resize(formats::saveSlotOffset(2) + 20);
  savesPath = copies.write("short/GAMES", image);

  std::array<std::string, 256> names;
  ASSERT_TRUE(saves.loadSlotNames(names));
  EXPECT_EQ(names[0], "First");
  EXPECT_EQ(names[1], "Second");
  EXPECT_EQ(names[2], "") << "its name is cut off";
  std::array<SaveSlotDetails, 256> details;
  saves.loadSlotDetails(details);
  EXPECT_EQ(details[1].day, 2);
  EXPECT_EQ(details[1].text, "Two");
  EXPECT_EQ(details[2].day, 0);

  saves.savesWritable = true;
  // Slot 0 itself is whole, but a save checks the size of the entire file first and refuses,
  // leaving the short file as it was.
  EXPECT_FALSE(saves.saveToSlot(0).ok());
  EXPECT_EQ(errors, (std::vector<std::string>{"SaveCurrentGameToSlot: IAM\\GAMES: " + savesPath.string() + " is " +
                                              std::to_string(image.size()) + " bytes, expected 8402344"}));
  EXPECT_EQ(savesBytes(), image);
  EXPECT_EQ(optionsUnsaved, 1) << "a failed save leaves the options unsaved";

  errors.clear();
  saves.loadSavedGame(2);
  EXPECT_EQ(errors, (std::vector<std::string>{"IAM/GAMES: slot 2 unreadable"}));
  EXPECT_TRUE(events.empty());
}

// A save file that is a link stays a link: the file it leads to takes the
// save, in its own folder, and keeps its permissions; a file marked read-only
// is refused and left as it was.
TEST_F(SavedGamesTest, SavesGoThroughLinksAndStopAtReadOnlyFiles) {
  namespace fs = std::filesystem;
  writeSavesCopy({{.slot = 1, .name = "Other"}});
  fs::path const target = savesPath;
  // Read and write for the owner plus read for the group differs from the usual modes of a new
  // file, so a replacement that did not take over the permissions would show.
  fs::perms const mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(target, mode);
  savesPath = copies.path() / "game" / "IAM" / "GAMES";
  fs::create_directories(savesPath.parent_path());
  // The link lies in another folder than its target, which tells apart a save that replaces the
  // link from one that follows it.
  fs::create_symlink(target, savesPath);
  saves.savesWritable = true;
  saves.setGameName("Linked");

  ASSERT_TRUE(saves.saveToSlot(3).ok());
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(fs::is_symlink(savesPath));
  EXPECT_EQ(formats::parseSaveSlot(slotBytes(testing::readFile(target), 3)).value().name, "Linked");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, mode);
  // symlink_status does not follow links, so even a dangling leftover would be found. Both places
  // where a temporary file could have been made are checked.
  EXPECT_FALSE(fs::exists(fs::symlink_status(savesPath.string() + ".tmp")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target.string() + ".tmp")));

  // The folder stays writable, and replacing a file by renaming another over it needs only that.
  // The save must therefore look at the file's own permissions to respect the mark.
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
  std::vector<uint8_t> const kept = testing::readFile(target);
  EXPECT_FALSE(saves.saveToSlot(4).ok());
  // The message names the path the game was given, that is the link, and not the file behind it.
  EXPECT_EQ(errors, (std::vector<std::string>{"SaveCurrentGameToSlot: IAM\\GAMES: cannot write " + savesPath.string() +
                                              ": read-only"}));
  EXPECT_EQ(testing::readFile(target), kept);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);
}

// A FIFO as the save file is never opened: every read answers at once.
TEST_F(SavedGamesTest, AFifoIsNeverOpened) {
  savesPath = copies.path() / "GAMES";
  // Opening a FIFO for reading normally blocks until a writer appears, so a call that opened it
  // would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(savesPath.c_str(), 0600), 0);
  std::array<std::string, 256> names;
  EXPECT_FALSE(saves.loadSlotNames(names));
  std::array<SaveSlotDetails, 256> details;
  saves.loadSlotDetails(details);
  EXPECT_EQ(details[0].day, 0);
  saves.loadSavedGame(0);
  saves.savesWritable = true;
  EXPECT_FALSE(saves.saveToSlot(0).ok());
  // Only the load and the save report; the two listing calls give up quietly, with false or with
  // empty details.
  EXPECT_EQ(errors, (std::vector<std::string>{"IAM/GAMES: slot 0 unreadable",
                                              "SaveCurrentGameToSlot: IAM\\GAMES: " + savesPath.string() +
                                                  ": not a regular file"}));
}

TEST_F(SavedGamesTest, AFailedLoadLeavesTheRunningGame) {
  writeSavesCopy({{.slot = 5, .name = "Broken", .day = 70}});  // a state of zeros
  saves.setGameName("Running");
  characters.day = 58;
  characters.clock = 4321;
  // Copies the bytes, since the check after the load needs the state as it was before.
  std::vector<uint8_t> const state(world.state().bytes().begin(), world.state().bytes().end());

  // The slot's state is parsed before anything running is touched, so a bad state ends the load
  // with name, day, clock and scenario unchanged.
  saves.loadSavedGame(5);
  EXPECT_EQ(errors, (std::vector<std::string>{"Save slot 5: Scenario state: section 0 misplaced"}));
  EXPECT_TRUE(events.empty()) << "no reset";
  EXPECT_EQ(saves.gameName(), "Running");
  EXPECT_EQ(characters.day, 58);
  EXPECT_EQ(characters.clock, 4321);
  EXPECT_TRUE(std::ranges::equal(world.state().bytes(), state));

  errors.clear();
  // With no path set, the load looks for the file among the game files, and the message comes from
  // that lookup.
  savesPath.clear();
  saves.loadSavedGame(5);
  EXPECT_EQ(errors, (std::vector<std::string>{"IAM/GAMES: Game files: not found: IAM/GAMES"}));
  EXPECT_TRUE(events.empty());
}

TEST_F(SavedGamesTest, ANewFileNeverReplacesAnExistingOne) {
  struct Case {
    char const* what;
    std::function<std::vector<uint8_t>(SavedGamesTest&)> prepare;  // the bytes there before, if any
    // Built by a function because savesPath is known only after prepare has run.
    std::function<std::string(SavedGamesTest&, std::vector<uint8_t> const&)> message;
  };
  std::vector<Case> const cases = {
      {"a short file",
       [](SavedGamesTest& t) {
         std::vector<uint8_t> bytes(5000, 7);
         t.savesPath = t.copies.write("short/GAMES", bytes);
         return bytes;
       },
       [](SavedGamesTest& t, std::vector<uint8_t> const&) {
         return "WriteSaveGameData: IAM\\GAMES: " + t.savesPath.string() + " is 5000 bytes, expected 8402344";
       }},
      {"a whole file",
       [](SavedGamesTest& t) { return t.writeSavesCopy({{.slot = 2, .name = "Kept"}}); },
       [](SavedGamesTest& t, std::vector<uint8_t> const&) {
         return "WriteSaveGameData: a save-games file already exists at " + t.savesPath.string();
       }},
      {"a folder",
       [](SavedGamesTest& t) {
         t.savesPath = t.copies.makeFolder("folder/GAMES");
         return std::vector<uint8_t>{};
       },
       [](SavedGamesTest& t, std::vector<uint8_t> const&) {
         return "WriteSaveGameData: IAM\\GAMES: cannot read " + t.savesPath.string();
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    events.clear();
    std::vector<uint8_t> const before = c.prepare(*this);
    saves.savesWritable = true;
    saves.WriteSaveGameData();
    // The event is logged even though the call refuses to write.
    EXPECT_EQ(events, (std::vector<std::string>{"missing WriteSaveGameData (new game)"}));
    EXPECT_EQ(errors, (std::vector<std::string>{c.message(*this, before)}));
    if (std::filesystem::is_regular_file(savesPath)) EXPECT_EQ(savesBytes(), before);
    else EXPECT_TRUE(std::filesystem::is_directory(savesPath));
  }
}

TEST_F(SavedGamesTest, ANewFileWhenNoneExists) {
  savesPath = copies.path() / "fresh" / "GAMES";
  std::filesystem::create_directories(savesPath.parent_path());
  saves.WriteSaveGameData();
  // The first call writes nothing because savesWritable is still off, so the second call really
  // starts without a file.
  EXPECT_FALSE(std::filesystem::exists(savesPath)) << "saves not writable";
  saves.savesWritable = true;
  saves.WriteSaveGameData();
  EXPECT_TRUE(errors.empty()) << errors.front();
  std::vector<uint8_t> const image = savesBytes();
  ASSERT_EQ(image.size(), formats::kGamesFileSize);
  std::vector<uint8_t> const header = options.serialize();
  EXPECT_TRUE(std::equal(header.begin(), header.end(), image.begin()));
  std::array<std::string, 256> names;
  ASSERT_TRUE(saves.loadSlotNames(names));
  EXPECT_TRUE(std::ranges::all_of(names, [](std::string const& n) { return n.empty(); }));
  // Both calls log their event, including the one that wrote nothing.
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(SavedGamesTest, AnUnreadableOptionBlockIsKeptBySlotSaves) {
  std::vector<uint8_t> header(formats::kGamesHeaderSize, 0xEE);  // no signature: the session ran on defaults
  writeSavesCopy({{.slot = 1, .name = "Other", .state = savedSlotState(0)}}, header);
  saves.optionBlockUnreadable = true;
  saves.savesWritable = true;
  saves.setGameName("Kept");

  ASSERT_TRUE(saves.saveToSlot(2).ok());
  // A second save shows that the first one did not drop the mark on the option block, which would
  // let this one overwrite the header.
  ASSERT_TRUE(saves.saveToSlot(3).ok());
  std::vector<uint8_t> const after = savesBytes();
  EXPECT_TRUE(std::equal(header.begin(), header.end(), after.begin())) << "the player's block stays";
  EXPECT_EQ(after[formats::saveSlotOffset(2)], 'K');
  EXPECT_EQ(after[formats::saveSlotOffset(3)], 'K');
  EXPECT_TRUE(errors.empty()) << "a bad block is not reported: " << errors.front();
  EXPECT_EQ(optionsUnsaved, 1) << "the options did not go into the file";

  // Saving the options on purpose writes them, and later slot saves carry them.
  saves.settingsWritable = true;
  // Saving the settings replaces the unreadable block and clears the mark, so slot saves may write
  // the header again.
  ASSERT_TRUE(saves.saveSettings().ok());
  EXPECT_FALSE(saves.optionBlockUnreadable);
  // Changed after the settings were saved, so the header can match only if the slot save below
  // writes the options itself.
  options.duelLevel = 2;
  ASSERT_TRUE(saves.saveToSlot(4).ok());
  std::vector<uint8_t> const written = options.serialize();
  std::vector<uint8_t> const last = savesBytes();
  EXPECT_TRUE(std::equal(written.begin(), written.end(), last.begin()));
  EXPECT_EQ(optionsUnsaved, 0);
  EXPECT_TRUE(errors.empty());
}

// Another run of the game that saves into the same file between this run's
// listing and its save: the slot the menu chose is written only when it still
// holds what the menu listed; otherwise the game goes into the first slot free
// at that moment, and when none is, nothing is written and the save fails.
TEST_F(SavedGamesTest, ASaveNeverWritesOverASlotThatChangedSinceTheListing) {
  struct Case {
    char const* what;
    std::vector<SaveSlotLayout> file;
    int otherSlot;          // the slot the other run changes
    std::string otherName;  // empty: the other run clears it
    int asked;
    int written;  // -1: the save fails
  };
  std::vector<SaveSlotLayout> full;
  // Fills slots 0 to 254 and leaves 255 as the only free one, which the other run then takes.
  for (int slot = 0; slot < 255; ++slot) full.push_back({.slot = slot, .name = "Full", .state = savedSlotState(0)});
  // In the first case slot 1 is free when listed, the other run takes it, and the save moves on to
  // slot 2. In the third case slot 1 has changed too, but by being cleared, so it is itself the
  // first free slot and gets the save.
  std::vector<Case> const cases = {
      {"a new save, its free slot taken meanwhile", {{.slot = 0, .name = "Mine", .state = savedSlotState(0)}}, 1,
       "Theirs", 1, 2},
      {"over the game's slot, saved over meanwhile",
       {{.slot = 0, .name = "Mine", .state = savedSlotState(0)}, {.slot = 1, .name = "Mine", .state = savedSlotState(0)}},
       1, "Theirs", 1, 2},
      {"over the game's slot, cleared meanwhile",
       {{.slot = 0, .name = "Mine", .state = savedSlotState(0)}, {.slot = 1, .name = "Mine", .state = savedSlotState(0)}},
       1, "", 1, 1},
      {"another slot changed", {{.slot = 0, .name = "Mine", .state = savedSlotState(0)}}, 5, "Theirs", 1, 1},
      {"no slot free any more", full, 255, "Theirs", 255, -1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    writeSavesCopy(c.file);
    saves.savesWritable = true;
    saves.setGameName("Mine");
    std::array<std::string, 256> names;
    // Records what each slot held; the other run's change has to come after this call to count as
    // a change.
    ASSERT_TRUE(saves.loadSlotNames(names));

    std::vector<uint8_t> other = savesBytes();
    if (c.otherName.empty()) {
      ASSERT_TRUE(formats::clearSaveSlot(other, c.otherSlot).ok());
    } else {
      std::vector<uint8_t> const state = savedSlotState(1);
      std::vector<uint8_t> const thumbnail(formats::kThumbnailSize, 0x55);
      formats::SaveSlotData data;
      std::copy(c.otherName.begin(), c.otherName.end(), data.nameField.begin());
      data.state = state;
      data.thumbnail = thumbnail;
      ASSERT_TRUE(formats::storeSaveSlot(other, c.otherSlot, testing::writeOptionBlock({}), data).ok());
    }
    // Writes the file without going through the saves object, as a separate run would, so this
    // run's record of the listing goes out of date.
    ASSERT_TRUE(formats::writeGamesFile(savesPath, other).ok());

    EXPECT_EQ(saves.saveToSlot(c.asked).ok(), c.written >= 0);
    std::vector<uint8_t> const after = savesBytes();
    if (c.written < 0) {
      EXPECT_EQ(errors, (std::vector<std::string>{"SaveCurrentGameToSlot: slot " + std::to_string(c.asked) +
                                                  " changed since the menu listed it, and no slot is free"}));
      EXPECT_EQ(after, other) << "nothing written";
      continue;
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(formats::parseSaveSlot(slotBytes(after, c.written)).value().name, "Mine");
    // Where the game went into the very slot the other run cleared, the two numbers are equal and
    // there is nothing of the other run left to compare.
    if (c.otherSlot != c.written) {
      EXPECT_TRUE(std::ranges::equal(slotBytes(after, c.otherSlot), slotBytes(other, c.otherSlot)))
          << "the other run's slot stays";
    }
    // The run's own save is no change of the listing: saved again, the game
    // goes where it went.
    ASSERT_TRUE(saves.saveToSlot(c.written).ok());
    std::vector<uint8_t> const again = savesBytes();
    for (int slot = 0; slot < 256; ++slot) {
      if (slot != c.written) {
        EXPECT_TRUE(std::ranges::equal(slotBytes(again, slot), slotBytes(after, slot))) << slot;
      }
    }
  }
}

// Deleting a slot that another run saved into since the listing keeps it.
TEST_F(SavedGamesTest, AClearKeepsASlotThatChangedSinceTheListing) {
  writeSavesCopy({{.slot = 0, .name = "Mine", .state = savedSlotState(0)},
                  {.slot = 3, .name = "Mine", .state = savedSlotState(0)}});
  saves.savesWritable = true;
  std::array<std::string, 256> names;
  ASSERT_TRUE(saves.loadSlotNames(names));
  std::vector<uint8_t> other = savesBytes();
  ASSERT_TRUE(formats::clearSaveSlot(other, 3).ok());
  std::ranges::copy(std::string("Theirs"), other.begin() + static_cast<std::ptrdiff_t>(formats::saveSlotOffset(3)));
  ASSERT_TRUE(formats::writeGamesFile(savesPath, other).ok());

  saves.clearSlot(3);
  EXPECT_EQ(errors, (std::vector<std::string>{"ClearSaveSlot: slot 3 changed since the menu listed it; it is kept"}));
  EXPECT_EQ(savesBytes(), other);
  // The comparison is made slot by slot: slot 0 still matches the listing and is cleared, although
  // slot 3 of the same file has changed.
  saves.clearSlot(0);
  EXPECT_EQ(savesBytes()[formats::saveSlotOffset(0)], 0) << "an unchanged slot is cleared";
  EXPECT_EQ(errors.size(), 1u);
}

// Another run saving into the file holds its lock from its read to its
// write: this run's save waits for it, reads what it wrote, and keeps it.
TEST_F(SavedGamesTest, ASaveWaitsWhileAnotherRunSaves) {
  writeSavesCopy({{.slot = 0, .name = "Mine", .state = savedSlotState(0)}});
  saves.savesWritable = true;
  saves.setGameName("Mine");
  std::array<std::string, 256> names;
  ASSERT_TRUE(saves.loadSlotNames(names));  // slot 1 is free
  std::vector<uint8_t> const before = savesBytes();

  // Taken before the thread starts, so the save below cannot get in first. Both locks belong to
  // this process, so the lock has to exclude other holders within it and not just other processes.
  auto otherLock = formats::lockGamesFile(savesPath);
  ASSERT_TRUE(otherLock.ok()) << otherLock.error();
  std::vector<uint8_t> seenByOther;
  std::thread other([&] {
    // The other run's save: it holds the lock from before this run's save
    // began, so that save waits whenever this thread runs.
    seenByOther = savesBytes();
    std::vector<uint8_t> image = seenByOther;
    // Takes the slot this run listed as free, so once the save gets the lock and reads the file it
    // must move on to slot 2.
    std::ranges::copy(std::string("Theirs"), image.begin() + static_cast<std::ptrdiff_t>(formats::saveSlotOffset(1)));
    EXPECT_TRUE(formats::writeGamesFile(savesPath, image).ok());
    // Assigning an empty lock releases the held one, and only after the write, so the waiting save
    // reads the finished file.
    otherLock = Result<FileLock>(FileLock{});
  });
  ASSERT_TRUE(saves.saveToSlot(1).ok());
  other.join();
  // Read after the join, because the other thread fills this buffer.
  EXPECT_EQ(seenByOther, before) << "this run wrote while the other held the lock";
  std::vector<uint8_t> const after = savesBytes();
  EXPECT_EQ(formats::parseSaveSlot(slotBytes(after, 1)).value().name, "Theirs");
  EXPECT_EQ(formats::parseSaveSlot(slotBytes(after, 2)).value().name, "Mine");
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SavedGamesTest, SavingTheSettings) {
  std::vector<uint8_t> const before = writeSavesCopy({{.slot = 0, .name = "Kept", .state = savedSlotState(0)}});
  engineIniPath = copies.path() / "engine.ini";
  engineSettings.frameRate = 60;
  options.mouseSensitivityX = 33;

  // With settingsWritable off the call succeeds without writing either file.
  EXPECT_TRUE(saves.saveSettings().ok());
  EXPECT_EQ(savesBytes(), before) << "settings not writable";
  EXPECT_FALSE(std::filesystem::exists(engineIniPath));

  saves.settingsWritable = true;
  EXPECT_TRUE(saves.saveSettings().ok());
  EXPECT_TRUE(errors.empty()) << errors.front();
  std::vector<uint8_t> const after = savesBytes();
  std::vector<uint8_t> const header = options.serialize();
  EXPECT_TRUE(std::equal(header.begin(), header.end(), after.begin()));
  EXPECT_TRUE(std::ranges::equal(slotBytes(after, 0), slotBytes(before, 0)));
  auto ini = EngineSettings::load(engineIniPath);
  ASSERT_TRUE(ini.ok()) << ini.error();
  EXPECT_EQ(ini.value().frameRate, 60);

  // Without a file the block makes a new one; an engine.ini that cannot be
  // written is reported and the block is saved all the same.
  savesPath = copies.path() / "new" / "GAMES";
  std::filesystem::create_directories(savesPath.parent_path());
  // A folder at this path makes writing engine.ini fail. The call then returns an error, yet the
  // option block must still get its new, full-sized file.
  engineIniPath = copies.makeFolder("ini-is-a-folder");
  EXPECT_FALSE(saves.saveSettings().ok());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(savesBytes().size(), formats::kGamesFileSize);
}

// A read-only engine.ini is the player's choice: it is never rewritten, the
// options screen's save still stores the option block and succeeds, and the
// refusal is said once a session.
TEST_F(SavedGamesTest, AReadOnlyEngineIniIsKeptAndSaidOnce) {
  writeSavesCopy({{.slot = 0, .name = "Kept", .state = savedSlotState(0)}});
  engineIniPath = copies.path() / "engine.ini";
  ASSERT_TRUE(EngineSettings::save(EngineSettings{}, engineIniPath, nullptr));
  std::vector<uint8_t> const ini = testing::readFile(engineIniPath);
  std::filesystem::permissions(engineIniPath, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  saves.settingsWritable = true;
  engineSettings.frameRate = 60;
  // Saves twice with different values: each option block must reach the file and each call
  // succeed, while the refusal for engine.ini is reported just the first time.
  for (int mouse : {33, 44}) {
    options.mouseSensitivityX = static_cast<uint16_t>(mouse);
    EXPECT_TRUE(saves.saveSettings().ok());
    std::vector<uint8_t> const header = options.serialize();
    std::vector<uint8_t> const after = savesBytes();
    EXPECT_TRUE(std::equal(header.begin(), header.end(), after.begin())) << mouse;
  }
  EXPECT_EQ(testing::readFile(engineIniPath), ini);
  EXPECT_EQ(errors, (std::vector<std::string>{"Engine settings: " + engineIniPath.string() +
                                              " is read-only; the settings are not written into it"}));
}

}  // namespace
}  // namespace zalvern::game

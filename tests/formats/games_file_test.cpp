/*
 * Checks the save-games file from its bytes in memory to its replacement on disk. An image of
 * fixed size holds a header and 256 slots, which are stored, parsed and cleared in place. Reading
 * demands a regular file of exactly that size; writing goes through a ".tmp" file beside the real
 * target, which then takes the target's place. A lock file in the same folder keeps savers apart
 * and tells a stale temporary from one in use. The last test runs the whole path, from a start
 * file to a saved slot and back.
 */
#include "formats/games_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <sys/stat.h>

#include "formats/game_files.h"
#include "formats/option_block.h"
#include "formats/scenario_state.h"
#include "math/units.h"
#include "tests/support/games_writer.h"
#include "tests/support/start_writer.h"
#include "tests/support/temp_folder.h"

namespace zalvern::formats {
namespace {

namespace fs = std::filesystem;
using namespace zalvern::testing;

// Gives the 3496 bytes that newGamesImage and storeSaveSlot demand as a header.
std::vector<uint8_t> defaultHeader() { return GameSettingsBlock().serialize(); }

// The name is copied with no length check and must fit into nameField; a shorter one leaves the
// rest of the field as SaveSlotData sets it up.
SaveSlotData slotData(std::string const& name, std::vector<uint8_t> const& state, std::vector<uint8_t> const& thumb) {
  SaveSlotData data;
  std::copy(name.begin(), name.end(), data.nameField.begin());
  data.day = 3;
  data.timeOfDay = 4000;
  data.state = state;
  data.thumbnail = thumb;
  return data;
}

TEST(GamesFileTest, SizesOfTheFormat) {
  // A slot takes 8232 bytes plus a thumbnail of 24576, 32808 in all. With the header that makes
  // 3496 + 256 * 32808 = 8402344, and slot 255 starts at 3496 + 255 * 32808 = 8369536.
  EXPECT_EQ(kGamesFileSize, 8402344u);
  EXPECT_EQ(saveSlotOffset(255), 8369536u);
  EXPECT_EQ(kThumbnailSize, 24576u);
}

TEST(GamesFileTest, StoresAndParsesTheLastSlot) {
  auto image = newGamesImage(defaultHeader()).value();
  std::vector<uint8_t> state(8192, 0x5A);
  auto thumb = thumbnailPattern(1);
  auto header = writeOptionBlock({.width = 1024, .height = 768});
  // The last slot is used because an offset or size that is off by anything would run past the
  // image or leave a gap at its end.
  ASSERT_TRUE(storeSaveSlot(image, 255, header, slotData("Last", state, thumb)).ok());
  // Storing a slot also replaces the header at the front of the image, so the caller must pass the
  // settings it wants kept.
  EXPECT_TRUE(std::equal(header.begin(), header.end(), image.begin()));
  EXPECT_TRUE(std::equal(thumb.begin(), thumb.end(), image.end() - 24576));
  EXPECT_EQ(image[8369536], 'L');
  // The span runs on to the end of the image; parseSaveSlot needs at least the slot's first 8232
  // bytes and accepts more.
  auto slot = parseSaveSlot(std::span(image).subspan(saveSlotOffset(255)));
  ASSERT_TRUE(slot.ok()) << slot.error();
  EXPECT_EQ(slot.value().name, "Last");
  EXPECT_EQ(slot.value().day, 3);
  EXPECT_EQ(slot.value().timeOfDay, 4000);
  EXPECT_EQ(slot.value().state, state);
  // Slot 254 is untouched.
  EXPECT_TRUE(parseSaveSlot(std::span(image).subspan(saveSlotOffset(254))).value().empty());
}

TEST(GamesFileTest, StoreFailuresChangeNothing) {
  auto image = newGamesImage(defaultHeader()).value();
  auto const before = image;
  std::vector<uint8_t> state(8192), thumb(24576);
  auto header = defaultHeader();
  // Each row spoils one argument and keeps the others right, so the message can only come from
  // that one.
  struct Case { int slot; size_t stateSize, thumbSize, headerSize; std::string message; };
  Case const cases[] = {
      {256, 8192, 24576, 3496, "IAM\\GAMES: slot 256 out of file"},
      {-1, 8192, 24576, 3496, "IAM\\GAMES: slot -1 out of file"},
      {0, 8191, 24576, 3496, "IAM\\GAMES: scenario state of 8191 bytes, expected 8192"},
      {0, 8192, 24575, 3496, "IAM\\GAMES: thumbnail of 24575 bytes, expected 24576"},
      {0, 8192, 24576, 3495, "IAM\\GAMES: header of 3495 bytes, expected 3496"},
  };
  for (auto const& c : cases) {
    auto data = slotData("X", state, thumb);
    // std::span::first must not be asked for more elements than there are, hence the min.
    data.state = std::span(state).first(std::min(c.stateSize, state.size()));
    if (c.stateSize > state.size()) data.state = std::vector<uint8_t>(c.stateSize);
    data.thumbnail = std::span(thumb).first(c.thumbSize);
    auto stored = storeSaveSlot(image, c.slot, std::span(header).first(c.headerSize), data);
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error(), c.message);
  }
  // The image is shared by all the cases and never restored, so this one comparison covers every
  // refused store.
  EXPECT_EQ(image, before);
  std::vector<uint8_t> shortImage(kGamesFileSize - 1);
  EXPECT_EQ(storeSaveSlot(shortImage, 0, header, slotData("X", state, thumb)).error(),
            "IAM\\GAMES: 8402343 bytes, expected 8402344");
  EXPECT_EQ(storeGamesHeader(shortImage, header).error(), "IAM\\GAMES: 8402343 bytes, expected 8402344");
  EXPECT_EQ(newGamesImage(std::span(header).first(10)).error(), "IAM\\GAMES: header of 10 bytes, expected 3496");
  // 8232 is the slot without its thumbnail, 32808 - 24576: parsing does not need the picture to be
  // there.
  EXPECT_EQ(parseSaveSlot(std::span(image).first(8231)).error(), "Save slot: 8231 bytes, expected 8232");
  EXPECT_EQ(clearSaveSlot(image, 256).error(), "IAM\\GAMES: slot 256 out of file");
  EXPECT_EQ(clearSaveSlot(shortImage, 0).error(), "IAM\\GAMES: 8402343 bytes, expected 8402344");
  EXPECT_EQ(clearSaveSlotsByName(shortImage, "A").error(), "IAM\\GAMES: 8402343 bytes, expected 8402344");
}

TEST(GamesFileTest, ClearingSlots) {
  auto image = writeSaveGamesImage(defaultHeader(), {{.slot = 0, .name = "ABC", .state = std::vector<uint8_t>(8192, 7)},
                                                     {.slot = 1, .name = "ABCD"},
                                                     {.slot = 2, .name = std::string(32, 'Z')},
                                                     {.slot = 3, .name = "ABC"}});
  // The whole name must match: slots 0 and 3 go, while "ABCD" in slot 1 stays although it starts
  // the same.
  EXPECT_EQ(clearSaveSlotsByName(image, "ABC").value(), 2);
  EXPECT_TRUE(parseSaveSlot(std::span(image).subspan(saveSlotOffset(0))).value().empty());
  EXPECT_EQ(parseSaveSlot(std::span(image).subspan(saveSlotOffset(1))).value().name, "ABCD");
  EXPECT_EQ(clearSaveSlotsByName(image, std::string(32, 'Z')).value(), 1);
  // Every slot now empty answers to the empty name: 256 - ABCD.
  EXPECT_EQ(clearSaveSlotsByName(image, "").value(), 255);

  ASSERT_TRUE(clearSaveSlot(image, 1).ok());
  auto slot = parseSaveSlot(std::span(image).subspan(saveSlotOffset(1))).value();
  EXPECT_EQ(slot.name, "");
  // Clearing ends the name at its first byte and leaves the rest of the field alone, so "ABCD"
  // still has its B. An empty name is what marks a slot as free.
  EXPECT_EQ(slot.nameField[1], 'B');
  // The state and thumbnail of a cleared slot stay.
  auto first = parseSaveSlot(std::span(image).subspan(saveSlotOffset(0))).value();
  EXPECT_EQ(first.state, std::vector<uint8_t>(8192, 7));
  auto thumb = thumbnailPattern(0);
  // The thumbnail follows the slot's first 8232 bytes, so for slot 0 it starts at 3496 + 8232 =
  // 11728.
  EXPECT_TRUE(std::equal(thumb.begin(), thumb.end(), image.begin() + saveSlotOffset(0) + 8232));
}

TEST(GamesFileTest, ReadsAndWritesFiles) {
  TempFolder folder;
  auto image = writeSaveGamesImage(defaultHeader(), {{.slot = 9, .name = "Nine"}});
  auto longer = image;
  // 56 bytes too many. Writing accepts such an image and drops the excess, whereas reading a file
  // of that length is refused below.
  longer.resize(8402400, 0xEE);
  fs::path const path = folder.write("IAM/GAMES", image);
  auto read = readGamesFile(path);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), image);
  ASSERT_TRUE(writeGamesFile(path, longer).ok());
  EXPECT_EQ(fs::file_size(path), kGamesFileSize);
  EXPECT_EQ(readFile(path), image);
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

  fs::path const shortFile = folder.write("short", std::vector<uint8_t>(kGamesFileSize - 1));
  EXPECT_EQ(readGamesFile(shortFile).error(),
            "IAM\\GAMES: " + shortFile.string() + " is 8402343 bytes, expected 8402344");
  // A larger file is no save-games file either: a save would cut it to size.
  fs::path const longFile = folder.write("long", longer);
  EXPECT_EQ(readGamesFile(longFile).error(),
            "IAM\\GAMES: " + longFile.string() + " is 8402400 bytes, expected 8402344");
  EXPECT_EQ(readGamesFile(folder.path() / "missing").error(),
            "IAM\\GAMES: cannot read " + (folder.path() / "missing").string());
  fs::path const aFolder = folder.makeFolder("folder");
  // A folder gets the same message as a missing file, not the "not a regular file" one that a FIFO
  // gets.
  EXPECT_EQ(readGamesFile(aFolder).error(), "IAM\\GAMES: cannot read " + aFolder.string());
  EXPECT_EQ(writeGamesFile(path, std::span(image).first(100)).error(),
            "IAM\\GAMES: 100 bytes to write, expected 8402344");
  // The parent folder does not exist and is not made, so the write already fails at the temporary
  // file, which is the name the message gives.
  fs::path const nowhere = folder.path() / "no" / "GAMES";
  EXPECT_EQ(writeGamesFile(nowhere, image).error(), "IAM\\GAMES: cannot create " + nowhere.string() + ".tmp");
}

TEST(GamesFileTest, FailedRenameKeepsTheOldFileAndNoTemporary) {
  TempFolder folder;
  fs::path const path = folder.makeFolder("GAMES");  // a folder with a file: cannot be replaced
  folder.write("GAMES/keep", std::string_view("old"));
  auto image = newGamesImage(defaultHeader()).value();
  // The failure comes after the new content has been written beside the target, so the error path
  // has to remove that file as well.
  EXPECT_EQ(writeGamesFile(path, image).error(), "IAM\\GAMES: cannot replace " + path.string());
  EXPECT_TRUE(fs::exists(path / "keep"));
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST(GamesFileTest, TemporaryNameIsMadeAfreshNotWrittenThrough) {
  TempFolder folder;
  fs::path const victim = folder.write("victim", std::string_view("untouched"));
  fs::path const path = folder.path() / "GAMES";
  // Opening this name for writing would follow the link and overwrite the victim. The link has to
  // be removed and a new file made in its place.
  fs::create_symlink(victim, path.string() + ".tmp");
  auto image = newGamesImage(defaultHeader()).value();
  ASSERT_TRUE(writeGamesFile(path, image).ok());
  auto const kept = readFile(victim);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "untouched");
  // Had the planted link itself been renamed into place, the save file would now be a link to the
  // victim.
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(readFile(path), image);
  // symlink_status looks at the link itself; a plain exists() follows it and would miss one that
  // leads nowhere.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path.string() + ".tmp")));

  // A stale temporary file from an interrupted write is replaced too.
  folder.write("GAMES.tmp", std::vector<uint8_t>(kGamesFileSize + 100, 0xFF));
  ASSERT_TRUE(writeGamesFile(path, image).ok());
  EXPECT_EQ(readFile(path), image);
}

// The size is known before anything is read: a huge (sparse) file costs
// neither its size in memory nor the time to read it.
TEST(GamesFileTest, AHugeFileIsRefusedUnread) {
  TempFolder folder;
  fs::path const path = folder.write("GAMES", std::vector<uint8_t>{});
  // 4 << 30 is 4294967296, exactly 2^32, which would turn into 0 if the size were ever held in 32
  // bits.
  fs::resize_file(path, uint64_t{4} << 30);
  EXPECT_EQ(readGamesFile(path).error(), "IAM\\GAMES: " + path.string() + " is 4294967296 bytes, expected 8402344");
}

// A FIFO would block the read until something writes into it; a link to a
// regular file reads as the file.
TEST(GamesFileTest, OnlyRegularFilesAreRead) {
  TempFolder folder;
  fs::path const fifo = folder.path() / "GAMES";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readGamesFile(fifo).error(), "IAM\\GAMES: " + fifo.string() + ": not a regular file");
  // The kind of file is judged after following the link, yet the message names the path the caller
  // gave.
  fs::path const link = folder.path() / "to-fifo";
  fs::create_symlink(fifo, link);
  EXPECT_EQ(readGamesFile(link).error(), "IAM\\GAMES: " + link.string() + ": not a regular file");

  auto const image = newGamesImage(defaultHeader()).value();
  fs::path const file = folder.write("saves/GAMES", image);
  fs::path const toFile = folder.path() / "to-file";
  fs::create_symlink(file, toFile);
  auto const read = readGamesFile(toFile);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), image);
}

// A save file that is a link stays one: the file it leads to is replaced, in
// its own folder, and keeps its permissions; a read-only file is refused.
TEST(GamesFileTest, WritesThroughLinksKeepingTheModeAndRefusesReadOnlyFiles) {
  TempFolder folder;
  auto const old = newGamesImage(defaultHeader()).value();
  auto const image = writeSaveGamesImage(defaultHeader(), {{.slot = 3, .name = "New"}});
  fs::path const target = folder.write("elsewhere/GAMES", old);
  // Owner-only access differs from what a new file commonly gets, so a mode that is not carried
  // over to the replacement shows up.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(folder.path() / "game" / "IAM");
  fs::path const link = folder.path() / "game" / "IAM" / "GAMES";
  fs::create_symlink(fs::path("..") / ".." / "elsewhere" / "GAMES", link);  // relative, from the link's folder
  fs::path const second = folder.path() / "GAMES-link";
  fs::create_symlink(link, second);  // a link to the link

  // The write must follow both links, second to link to target, before it picks the folder for its
  // temporary file. Renaming over the path as given would put a plain file where the link was.
  ASSERT_TRUE(writeGamesFile(second, image).ok());
  EXPECT_TRUE(fs::is_symlink(second));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(target), image);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(fs::symlink_status(target.string() + ".tmp")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link.string() + ".tmp")));

  // On POSIX a rename needs write permission on the folder, not on the file it replaces. A
  // read-only save file would therefore be lost unless its mode is checked first.
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(writeGamesFile(link, old).error(), "IAM\\GAMES: cannot write " + link.string() + ": read-only");
  EXPECT_EQ(readFile(target), image);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);

  fs::path const loop = folder.path() / "loop";
  // A link to itself never reaches a file, so resolving it fails and nothing can be replaced.
  fs::create_symlink(loop, loop);
  // rfind with position 0 tests for a prefix; the reason after the colon is left open.
  EXPECT_EQ(writeGamesFile(loop, image).error().rfind("IAM\\GAMES: cannot replace " + loop.string() + ": ", 0), 0u);
}

// The lock of the save-games file lies beside the file its links lead to, so
// that every path to one file takes one lock. While it is held, another
// taker waits, then gives up; once it is let go, the next one has it.
TEST(GamesFileTest, OneLockForEveryPathToTheFile) {
  TempFolder folder;
  fs::path const file = folder.write("saves/GAMES", newGamesImage(defaultHeader()).value());
  fs::path const link = folder.path() / "game" / "GAMES";
  fs::create_directories(link.parent_path());
  fs::create_symlink(file, link);

  auto first = lockGamesFile(link);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(first.value().held());
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "saves" / "GAMES.lock"));
  EXPECT_FALSE(fs::exists(folder.path() / "game" / "GAMES.lock"));
  // Both takers live in this process, so the lock must also keep apart two holders within one
  // program, whatever the message says.
  auto const waited = lockGamesFile(file, std::chrono::milliseconds(100));
  EXPECT_EQ(waited.error(), "IAM\\GAMES: cannot lock " + file.string() + ": another program holds it");

  // Assigning an empty lock destroys the held one, and that releases it; this is why first is not
  // const.
  first = Result<FileLock>(FileLock{});  // let go
  // A wait of zero still makes one attempt, which succeeds because the lock is free again.
  auto const second = lockGamesFile(file, std::chrono::milliseconds(0));
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(second.value().held());

  // A folder that takes no file: a lock that holds nothing (and no write
  // can be made there either).
  fs::path const nowhere = folder.path() / "missing" / "GAMES";
  auto const none = lockGamesFile(nowhere, std::chrono::milliseconds(0));
  // Success here does not mean that the lock is held: callers that need to know must ask held().
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none.value().held());
  EXPECT_FALSE(fs::exists(nowhere.parent_path()));
}

// A temporary file left by a killed save goes when no save holds the lock,
// and stays while one does (that save is writing it).
TEST(GamesFileTest, AStaleTemporaryGoesWhenNoSaveHoldsTheLock) {
  TempFolder folder;
  fs::path const path = folder.write("GAMES", newGamesImage(defaultHeader()).value());
  fs::path const temporary = folder.write("GAMES.tmp", std::vector<uint8_t>(1000, 0xAB));
  {
    // The braces end the lock's lifetime, so the same call after them finds nobody holding it.
    auto const held = lockGamesFile(path);
    ASSERT_TRUE(held.ok()) << held.error();
    // Written again once the lock is taken, so that the check below has a file to look at whatever
    // became of the first one.
    folder.write("GAMES.tmp", std::vector<uint8_t>(1000, 0xAB));  // the holder's own
    removeStaleGamesTemporary(path);
    EXPECT_TRUE(fs::exists(temporary)) << "a running save owns it";
  }
  removeStaleGamesTemporary(path);
  EXPECT_FALSE(fs::exists(temporary));
  // Only the temporary file goes; the save file beside it keeps its full size.
  EXPECT_EQ(readFile(path).size(), kGamesFileSize);

  // Without a temporary file nothing is made, not even the lock file.
  fs::remove(folder.path() / "GAMES.lock");
  removeStaleGamesTemporary(path);
  EXPECT_FALSE(fs::exists(folder.path() / "GAMES.lock"));
}

TEST(GamesFileTest, SafeRemainder) {
  EXPECT_EQ(safeRemainder(7, 0), 0);
  EXPECT_EQ(safeRemainder(7, -1), 0);
  // The quotient of INT32_MIN and -1 does not fit into 32 bits, so the plain % operator is
  // undefined for this pair. A zero divisor gives 0, and otherwise the sign follows the dividend.
  EXPECT_EQ(safeRemainder(INT32_MIN, -1), 0);
  EXPECT_EQ(safeRemainder(7, 3), 1);
  EXPECT_EQ(safeRemainder(-7, 3), -1);
}

// A new game from a synthetic START, saved into a slot of a synthetic save
// file through the temporary file, read back and compared.
TEST(GamesFileTest, NewGameSavedAndLoadedBack) {
  TempGameFolder game;
  ScenarioImageLayout layout = smallScenario();
  layout.activeCharacterId = 7;
  auto start = writeStartFile(layout);
  // Slot 4 is filled beforehand to show that saving into slot 17 leaves other saves alone.
  fs::path const gamesPath = game.write("IAM/GAMES", writeSaveGamesImage(writeOptionBlock({}), {{.slot = 4, .name = "Other"}}));
  game.writeInstallationMarkers(start, {});
  GameFiles files(game.path());

  auto startBytes = files.read("iam/start");
  ASSERT_TRUE(startBytes.ok()) << startBytes.error();
  auto state = parseStartFile(startBytes.value());
  ASSERT_TRUE(state.ok()) << state.error();
  // A copy is changed, so the state as parsed from the start file stays as it was.
  ScenarioState live = state.value();
  ASSERT_TRUE(live.setVariable(0, 1234));
  ASSERT_TRUE(live.setZoneEnabled(16, true));
  // These arguments return in the checks at the end: area 2, a linked scene of -1 that reads back
  // as 0xFFFF, and an angle of 270 degrees stored as 270 * 4096 / 360 = 3072.
  auto snapshot = live.snapshotForSave(2, -1, {true, 10.0f, -20.0f, 30.5f, 270.0f});

  auto resolved = files.resolve("IAM/GAMES");
  ASSERT_TRUE(resolved.ok()) << resolved.error();
  auto image = readGamesFile(resolved.value());
  ASSERT_TRUE(image.ok()) << image.error();
  auto options = GameSettingsBlock::parse(std::span(image.value()).first(kGamesHeaderSize));
  ASSERT_TRUE(options.ok()) << options.error();
  // The header is taken from the file, changed and stored again, so that the other settings
  // already saved there are carried along with the new width.
  options.value().screenWidth = 1280;
  auto header = options.value().serialize();
  auto thumb = thumbnailPattern(77);
  ASSERT_TRUE(storeSaveSlot(image.value(), 17, header, slotData("Saved game", {snapshot.begin(), snapshot.end()}, thumb)).ok());
  // The image was read through the resolved path and is written through gamesPath; both lead to
  // the same file.
  ASSERT_TRUE(writeGamesFile(gamesPath, image.value()).ok());
  EXPECT_FALSE(fs::exists(gamesPath.string() + ".tmp"));

  auto reread = readGamesFile(gamesPath);
  ASSERT_TRUE(reread.ok()) << reread.error();
  EXPECT_EQ(reread.value(), image.value());
  EXPECT_EQ(GameSettingsBlock::parse(std::span(reread.value()).first(kGamesHeaderSize)).value().screenWidth, 1280);
  EXPECT_EQ(parseSaveSlot(std::span(reread.value()).subspan(saveSlotOffset(4))).value().name, "Other");
  auto slot = parseSaveSlot(std::span(reread.value()).subspan(saveSlotOffset(17)));
  ASSERT_TRUE(slot.ok()) << slot.error();
  EXPECT_EQ(slot.value().name, "Saved game");
  auto loaded = parseScenarioState(slot.value().state);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  auto const& l = loaded.value();
  EXPECT_TRUE(std::equal(l.bytes().begin(), l.bytes().end(), live.bytes().begin()));
  EXPECT_EQ(l.variable(0).value(), 1234);
  EXPECT_EQ(l.zoneEnabled(16).value(), 1);
  EXPECT_EQ(l.currentArea(), 2);
  EXPECT_EQ(l.currentLinkedScene(), 0xFFFF);
  EXPECT_EQ(l.activeCharacterId(), 7);
  EXPECT_EQ(l.activeCharacterAngle(), 3072);
  EXPECT_EQ(l.activeCharacterPosition(0), math::toFileDistance(10.0f));
}

}  // namespace
}  // namespace zalvern::formats

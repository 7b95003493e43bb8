/*
 * Checks how the game folder is found without asking the player: next to the executable, then from
 * engine.ini, then in the stores' folders. The tests go from the parts to the whole, from the list
 * of candidate folders through resolveGameFolder and saveGameFolder to discoverGameFolder, which
 * chains them. Real files in a temporary folder serve as installs, and FakeStores stands in for
 * the installed stores. Many tests compare engine.ini and the captured log as well, since a found
 * folder is written back and a refused one must leave the file untouched.
 */
#include "app/folder_search.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "formats/engine_settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

namespace fs = std::filesystem;
using spdlog::level::info;
using spdlog::level::warn;
using testing::LogCapture;
using testing::TempFolder;

// Two empty files are enough to pass for an install here; their contents play no part in these
// tests.
void makeInstall(TempFolder const& root, std::string const& relative) {
  root.write(relative + "/IAM/START", "");
  root.write(relative + "/IAM/GLOBAL", "");
}

std::string fileText(fs::path const& path) {
  auto const bytes = testing::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(ExecutableCandidates, AppImageFolderComesFirst) {
  std::vector<fs::path> const expected{"/opt/apps", "/tmp/.mount_x/usr/bin"};
  // An AppImage runs from a temporary mount, so the folder holding the .AppImage file goes before
  // the executable's own. The slash at the end of the base path is dropped.
  EXPECT_EQ(executableFolderCandidates("/tmp/.mount_x/usr/bin/", "/opt/apps/new-zalvern.AppImage"), expected);
}

// For an executable inside a .app bundle, the folder that holds the bundle is added as a second
// candidate. The ending is matched without regard to case.
TEST(ExecutableCandidates, BundleFolderAfterTheExecutableFolder) {
  std::vector<fs::path> const expected{"/Games/Game.app/Contents/MacOS", "/Games"};
  EXPECT_EQ(executableFolderCandidates("/Games/Game.app/Contents/MacOS/", {}), expected);
  std::vector<fs::path> const capitals{"/Games/GAME.APP/Contents/MacOS", "/Games"};
  EXPECT_EQ(executableFolderCandidates("/Games/GAME.APP/Contents/MacOS", {}), capitals);
}

TEST(ExecutableCandidates, OnlyTheNearestBundleCounts) {
  // Inner.app is the nearest bundle, so the folder holding it, /a/Outer.app, is added; /a, which
  // holds the outer one, is not.
  std::vector<fs::path> const expected{"/a/Outer.app/Inner.app/Contents/MacOS", "/a/Outer.app"};
  EXPECT_EQ(executableFolderCandidates("/a/Outer.app/Inner.app/Contents/MacOS/", {}), expected);
}

TEST(ExecutableCandidates, NothingKnown) {
  EXPECT_TRUE(executableFolderCandidates({}, {}).empty());
  // A bare file name has no parent folder, and it must not yield an empty path as a candidate.
  EXPECT_TRUE(executableFolderCandidates({}, "AppImageWithoutFolder").empty());
  std::vector<fs::path> const plain{"/usr/games/zalvern"};
  EXPECT_EQ(executableFolderCandidates("/usr/games/zalvern/", {}), plain);
  // A folder named just .app counts as a bundle too, so /x is added.
  std::vector<fs::path> const shortName{"/x/.app/bin", "/x"};
  EXPECT_EQ(executableFolderCandidates("/x/.app/bin", {}), shortName);
}

TEST(FindNextToExecutable, DataBesideTheBundle) {
  TempFolder root;
  makeInstall(root, "Games");
  root.makeFolder("Games/Game.app/Contents/MacOS");
  // The empty last part makes the path end in a separator. MacOS itself holds no data, so the
  // match comes from the second candidate, Games.
  fs::path const base = root.path() / "Games" / "Game.app" / "Contents" / "MacOS" / "";
  EXPECT_EQ(findInstallNextToExecutable(base, {}), root.path() / "Games");
}

TEST(FindNextToExecutable, AppImageFolderIsTriedBeforeTheExecutableFolder) {
  TempFolder root;
  makeInstall(root, "apps");
  makeInstall(root, "mount/usr/bin");
  root.write("apps/new-zalvern.AppImage", "");
  // Both folders hold an install, so the order of the candidates alone decides; without an
  // AppImage path the mounted folder is used.
  EXPECT_EQ(findInstallNextToExecutable(root.path() / "mount/usr/bin/", root.path() / "apps/new-zalvern.AppImage"),
            root.path() / "apps");
  EXPECT_EQ(findInstallNextToExecutable(root.path() / "mount/usr/bin/", {}), root.path() / "mount/usr/bin");
}

TEST(FindNextToExecutable, CandidatesAreNotSearchedDeeper) {
  TempFolder root;
  makeInstall(root, "bin/data");
  // Only the candidate itself is tested. A store's folder, by contrast, is also searched one level
  // down, as gog/Zalvern shows further on.
  EXPECT_EQ(findInstallNextToExecutable(root.path() / "bin/", {}), std::nullopt);
}

// Stores of a test: fixed GOG folders and Steam roots, and a count of searches.
class FakeStores : public StoreLocations {
 public:
  std::vector<fs::path> gog;
  std::vector<fs::path> steam;
  // Mutable because the override that counts is const. Only gogInstallPaths counts, so zero means
  // that the GOG folders were not asked for.
  mutable int searches = 0;

  std::vector<fs::path> gogInstallPaths() const override {
    ++searches;
    return gog;
  }
  std::vector<fs::path> steamRoots() const override { return steam; }
};

class ResolveGameFolder : public ::testing::Test {
 protected:
  TempFolder root;
  // Built from root, which must therefore be declared first. The pref folder is not created here,
  // so a test can see whether anything was written.
  fs::path const engineIni = root.path() / "pref" / "engine.ini";
  FakeStores stores;
  LogCapture log;

  // The msaa value is a marker: a test that finds 4 again after a new folder was stored knows that
  // the other settings survived. A failed ASSERT leaves only this helper, not the test that called
  // it.
  void writeSettings(std::string const& gameDir) {
    EngineSettings s;
    s.msaa = 4;
    s.gameDir = gameDir;
    ASSERT_TRUE(EngineSettings::save(s, engineIni, nullptr));
  }
};

TEST_F(ResolveGameFolder, KnownFolderIsUsedWithoutSearching) {
  makeInstall(root, "known");
  makeInstall(root, "gog");
  stores.gog = {root.path() / "gog"};
  writeSettings((root.path() / "known").string());
  EXPECT_EQ(resolveGameFolder(engineIni, stores), root.path() / "known");
  // A second install waits in the store, so the zero shows that the known folder ended the search.
  EXPECT_EQ(stores.searches, 0);
}

TEST_F(ResolveGameFolder, StaleFolderIsWarnedAboutAndReplaced) {
  makeInstall(root, "gog/Zalvern");
  stores.gog = {root.path() / "gog"};
  std::string const stale = (root.path() / "deleted").string();
  writeSettings(stale);
  fs::path const found = root.path() / "gog" / "Zalvern";
  EXPECT_EQ(resolveGameFolder(engineIni, stores), found);
  EXPECT_TRUE(log.has(warn, "Game folder: " + stale + " (engine.ini) no longer holds an install"));
  EXPECT_TRUE(log.has(info, "Game folder: " + found.string() + " (found)"));
  auto const stored = EngineSettings::load(engineIni);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.value().gameDir, found.string());
  // Only the folder is replaced; the rest of the file is carried over.
  EXPECT_EQ(stored.value().msaa, 4);
}

TEST_F(ResolveGameFolder, NoSettingsFileIsCreatedWithTheFoundFolder) {
  makeInstall(root, "gog");
  stores.gog = {root.path() / "gog"};
  EXPECT_EQ(resolveGameFolder(engineIni, stores), root.path() / "gog");
  EngineSettings expected;
  expected.gameDir = (root.path() / "gog").string();
  // Compares the whole text: a new file holds the default settings plus the found folder.
  EXPECT_EQ(fileText(engineIni), EngineSettings::format(expected));
}

TEST_F(ResolveGameFolder, NothingFoundWritesNothing) {
  EXPECT_EQ(resolveGameFolder(engineIni, stores), fs::path());
  EXPECT_FALSE(fs::exists(engineIni));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResolveGameFolder, OnlyTheFirstCopyIsUsed) {
  makeInstall(root, "first");
  makeInstall(root, "second");
  stores.gog = {root.path() / "first", root.path() / "second"};
  EXPECT_EQ(resolveGameFolder(engineIni, stores), root.path() / "first");
}

TEST_F(ResolveGameFolder, UnreadableSettingsAreNeverOverwritten) {
  makeInstall(root, "gog");
  stores.gog = {root.path() / "gog"};
  // A folder in the file's place makes engine.ini exist but impossible to read. The found install
  // is still returned for this run, and nothing is stored.
  root.makeFolder("pref/engine.ini");
  EXPECT_EQ(resolveGameFolder(engineIni, stores), root.path() / "gog");
  EXPECT_TRUE(fs::is_directory(engineIni));
  EXPECT_TRUE(log.at(warn).empty());
}

// The options screen's save keeps the same rule (SessionSavesTest): a file
// whose settings could not be read, UTF-16 text without its byte-order mark
// among them (which read as no setting at all), is never written over.
TEST_F(ResolveGameFolder, SettingsInUtf16AreNeverOverwritten) {
  makeInstall(root, "gog");
  stores.gog = {root.path() / "gog"};
  for (bool const mark : {true, false}) {
    SCOPED_TRACE(mark ? "with its mark" : "without a mark");
    std::string const text = testing::utf16Text("msaa = 8\r\n", true, mark);
    root.write("pref/engine.ini", text);
    EXPECT_EQ(resolveGameFolder(engineIni, stores), root.path() / "gog");
    std::vector<uint8_t> const bytes = testing::readFile(engineIni);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    // Calls the writer directly as well, so that the rule is seen to hold in saveGameFolder and
    // not just on the way through resolveGameFolder.
    saveGameFolder(engineIni, root.path() / "gog");
    std::vector<uint8_t> const after = testing::readFile(engineIni);
    EXPECT_EQ(std::string(after.begin(), after.end()), text);
  }
}

// A folder given on the command line, or found next to the executable, goes
// before engine.ini's: a name there that the search would ignore is said
// all the same, once.
TEST_F(ResolveGameFolder, AStoredFolderNameWithAControlCharacterIsSaidWhenAnotherIsUsed) {
  makeInstall(root, "beside");
  std::string const named = (root.path() / "known").string() + std::string(1, '\x01') + "tail";
  root.write("pref/engine.ini", "game_dir = " + named + "\n");
  std::string const said = "Game folder: " + (root.path() / "known").string() +
                           "\\x01tail (engine.ini) ignored: its name holds a control character";
  checkStoredGameFolder(engineIni);
  EXPECT_EQ(log.at(warn), std::vector<std::string>{said});
  // The folder beside the executable wins without a store search, yet the stored name is still
  // checked, which adds the second warning.
  EXPECT_EQ(discoverGameFolder(root.path() / "beside/", {}, engineIni, stores), root.path() / "beside");
  EXPECT_EQ(log.at(warn), (std::vector<std::string>{said, said}));
  EXPECT_EQ(stores.searches, 0);
  // No install was made at known, so the unchanged count shows that checkStoredGameFolder looks at
  // the characters of the name and not at whether the folder is there.
  writeSettings((root.path() / "known").string());
  checkStoredGameFolder(engineIni);
  EXPECT_EQ(log.at(warn).size(), 2u);
}

// A NUL cuts the name short for the system, so the install test would pass on
// another folder than the one the game then reads: such a name is ignored.
TEST_F(ResolveGameFolder, AFolderNameWithAControlCharacterIsIgnored) {
  // Makes the shortened name a real install: if the name were cut at the NUL, the test would
  // return known instead of gog.
  makeInstall(root, "known");
  makeInstall(root, "gog");
  stores.gog = {root.path() / "gog"};
  // The NUL is added as a string of length one because appending the literal "\0tail" would stop
  // at the NUL and add nothing.
  std::string const named = (root.path() / "known").string() + std::string(1, '\0') + "tail";
  root.write("pref/engine.ini", "game_dir = " + named + "\n");
  EXPECT_EQ(resolveGameFolder(engineIni, stores), root.path() / "gog");
  EXPECT_TRUE(log.has(warn, "Game folder: " + (root.path() / "known").string() +
                                "\\x00tail (engine.ini) ignored: its name holds a control character"));
  EXPECT_EQ(EngineSettings::load(engineIni).value().gameDir, (root.path() / "gog").string());
}

// Adds nothing to the fixture; it gives the tests of saveGameFolder a suite name of their own.
class SaveGameFolder : public ResolveGameFolder {};

TEST_F(SaveGameFolder, KeepsTheOtherSettings) {
  writeSettings("/old");
  // The spaces and the # belong to the name and have to come back unchanged when the file is read.
  saveGameFolder(engineIni, "/games/Zalvern Disc #2");
  auto const stored = EngineSettings::load(engineIni);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.value().gameDir, "/games/Zalvern Disc #2");
  EXPECT_EQ(stored.value().msaa, 4);
}

TEST_F(SaveGameFolder, EmptyPathWritesNothing) {
  // With no engine.ini path there is nowhere to store the folder, so the call returns without a
  // warning.
  saveGameFolder({}, "/games/zalvern");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SaveGameFolder, ControlCharacterInTheNameIsRefused) {
  writeSettings("/old");
  std::string const before = fileText(engineIni);
  // Written as it stands, the line break would end the folder's line and turn the rest into a
  // setting of its own, msaa = 8. The warning shows it as \x0A to stay on one line.
  saveGameFolder(engineIni, "/games/evil\nmsaa = 8");
  EXPECT_EQ(fileText(engineIni), before);
  EXPECT_TRUE(log.has(warn, "Game folder: /games/evil\\x0Amsaa = 8 not stored in engine.ini: "
                            "its name holds a control character"));
}

// The file's reader trims white space at the ends of the folder's name: a
// copy found in a folder whose name ends in a space is not stored, said once,
// and the next start finds it in the store again instead of looking in a
// folder of another name.
TEST_F(ResolveGameFolder, AFolderNameEndingInWhiteSpaceIsNotStored) {
  makeInstall(root, "gog/Zalvern ");
  stores.gog = {root.path() / "gog"};
  fs::path const found = root.path() / "gog" / "Zalvern ";
  EXPECT_EQ(resolveGameFolder(engineIni, stores), found);
  EXPECT_FALSE(fs::exists(engineIni));
  std::string const refused =
      "Game folder: \"" + found.string() + "\" not stored in engine.ini: its name starts or ends with white space";
  // The quotes around the path make the space at its end visible in the log.
  EXPECT_EQ(log.at(warn), std::vector<std::string>{refused});

  writeSettings("/old");
  std::string const before = fileText(engineIni);
  EXPECT_EQ(resolveGameFolder(engineIni, stores), found);
  EXPECT_EQ(fileText(engineIni), before);
  // The log now holds three lines: the refusal from the first call, then the stale /old and a new
  // refusal from the second. The stale entry stays in the file because its replacement cannot be
  // stored.
  EXPECT_EQ(log.at(warn), (std::vector<std::string>{refused, "Game folder: /old (engine.ini) no longer holds an install",
                                                    refused}));
}

TEST_F(SaveGameFolder, WriteFailureIsWarnedAbout) {
  // A plain file where the parent folder should be makes the write fail.
  root.write("blocker", "a file where a folder should be");
  fs::path const path = root.path() / "blocker" / "engine.ini";
  saveGameFolder(path, "/games/zalvern");
  EXPECT_TRUE(log.has(warn, "Game folder: Engine settings: cannot write " + path.string()));
}

TEST(DiscoverGameFolder, NextToTheExecutableComesFirstAndIsNotStored) {
  LogCapture log;
  TempFolder root;
  root.write("bin/IAM/START", "");
  root.write("bin/IAM/GLOBAL", "");
  root.write("gog/IAM/START", "");
  root.write("gog/IAM/GLOBAL", "");
  FakeStores stores;
  stores.gog = {root.path() / "gog"};
  fs::path const engineIni = root.path() / "engine.ini";
  EXPECT_EQ(discoverGameFolder(root.path() / "bin" / "", {}, engineIni, stores), root.path() / "bin");
  EXPECT_TRUE(log.has(info, "Game folder: " + (root.path() / "bin").string() + " (next to the executable)"));
  // An install beside the executable is looked up afresh at each start, so it leaves no engine.ini
  // behind, unlike the store's copy below.
  EXPECT_FALSE(fs::exists(engineIni));

  EXPECT_EQ(discoverGameFolder(root.path() / "elsewhere" / "", {}, engineIni, stores), root.path() / "gog");
  EXPECT_TRUE(fs::exists(engineIni));
}

TEST(DiscoverGameFolder, NothingAnywhere) {
  TempFolder root;
  // With each input empty the result is an empty path, which settleGameFolder takes as no folder
  // known.
  EXPECT_EQ(discoverGameFolder({}, {}, {}, FakeStores{}), fs::path());
}

}  // namespace
}  // namespace zalvern

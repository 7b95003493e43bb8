#include "app/store_search.h"

#include <gtest/gtest.h>

#include "app/folder_search.h"
#include "formats/engine_settings.h"
#include "formats/path_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

namespace fs = std::filesystem;
using spdlog::level::info;
using testing::LogCapture;
using testing::TempFolder;

void makeInstall(TempFolder const& root, std::string const& relative) {
  root.write(relative + "/IAM/START", "");
  root.write(relative + "/IAM/GLOBAL", "");
}

std::string manifest(std::string const& name, std::string const& installdir) {
  return "\"AppState\"\n{\n\t\"appid\"\t\"4242\"\n\t\"name\"\t\"" + name + "\"\n\t\"installdir\"\t\"" +
         installdir + "\"\n}\n";
}

TEST(UniqueFolders, SameFolderSpelledDifferentlyIsAddedOnce) {
  TempFolder root;
  root.makeFolder("steam");
  fs::create_directory_symlink(root.path() / "steam", root.path() / "link");
  UniqueFolders list;
  list.add(root.path() / "steam");
  list.add(root.path() / "steam" / ".." / "steam" / "");
  list.add(root.path() / "link");
  list.add(root.path() / "other");
  ASSERT_EQ(list.paths().size(), 2u);
  EXPECT_EQ(list.paths()[0], root.path() / "steam");
  EXPECT_EQ(list.paths()[1], root.path() / "other");
}

TEST(UniqueFolders, KeepsTheSpellingGiven) {
  TempFolder root;
  root.makeFolder("a");
  UniqueFolders list;
  list.add(root.path() / "a" / "." / "");
  std::vector<fs::path> const paths = std::move(list).take();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], root.path() / "a" / "." / "");
}

TEST(MentionsGame, ByteWiseLowerCase) {
  EXPECT_TRUE(mentionsGame("Zalvern - The Velmora"));
  EXPECT_TRUE(mentionsGame("THE ZALVERN"));
  EXPECT_TRUE(mentionsGame("zalvern"));
  EXPECT_FALSE(mentionsGame("zalver"));
  EXPECT_FALSE(mentionsGame("Zal vern"));
  EXPECT_FALSE(mentionsGame(""));
}

TEST(SteamRoots, FromTheUserFolders) {
  UserFolderStoreLocations const stores({"/home/player", ""});
  std::vector<fs::path> const expected{
      "/home/player/.steam/steam", "/home/player/.steam/root", "/home/player/.local/share/Steam",
      "/home/player/.var/app/com.valvesoftware.Steam/.local/share/Steam"};
  EXPECT_EQ(stores.steamRoots(), expected);
  EXPECT_TRUE(stores.gogInstallPaths().empty());
}

TEST(SteamRoots, DataHomeReplacesTheDefaultWhenAbsolute) {
  std::vector<fs::path> const custom{"/home/player/.steam/steam", "/home/player/.steam/root", "/data/xdg/Steam",
                                     "/home/player/.var/app/com.valvesoftware.Steam/.local/share/Steam"};
  EXPECT_EQ(UserFolderStoreLocations({"/home/player", "/data/xdg"}).steamRoots(), custom);
  EXPECT_EQ(UserFolderStoreLocations({"/home/player", "relative/xdg"}).steamRoots()[2],
            fs::path("/home/player/.local/share/Steam"));
}

TEST(SteamRoots, NoHomeGivesNoHomeRelativeFolders) {
  EXPECT_TRUE(UserFolderStoreLocations({"", ""}).steamRoots().empty());
  EXPECT_TRUE(UserFolderStoreLocations({"relative", ""}).steamRoots().empty());
  std::vector<fs::path> const xdgOnly{"/data/xdg/Steam"};
  EXPECT_EQ(UserFolderStoreLocations({"", "/data/xdg"}).steamRoots(), xdgOnly);
}

// A home folder with Steam installed the way Linux distributions do it: the
// real root in the data folder, ~/.steam/steam and ~/.steam/root linking to it.
class SteamHome : public ::testing::Test {
 protected:
  TempFolder home;
  fs::path const steam = home.path() / ".local" / "share" / "Steam";
  LogCapture log;

  void SetUp() override {
    home.makeFolder(".local/share/Steam/steamapps/common");
    home.makeFolder(".steam");
    fs::create_directory_symlink(steam, home.path() / ".steam" / "steam");
    fs::create_directory_symlink(steam, home.path() / ".steam" / "root");
  }

  std::vector<fs::path> search() const {
    return findInstalls(UserFolderStoreLocations({home.path(), ""}));
  }
};

TEST_F(SteamHome, FindsTheGameInTheDefaultLibraryOnce) {
  makeInstall(home, ".local/share/Steam/steamapps/common/Zalvern");
  home.write(".local/share/Steam/steamapps/appmanifest_4242.acf", manifest("Zalvern - The Velmora", "Zalvern"));
  // Found through three roots that are one folder; given once, as joined
  // under the first root, ~/.steam/steam, whose link is not followed.
  std::vector<fs::path> const expected{home.path() / ".steam" / "steam" / "steamapps" / "common" / "Zalvern"};
  EXPECT_EQ(search(), expected);
}

TEST_F(SteamHome, FindsTheGameInAnotherLibraryListedByTheRoot) {
  TempFolder library;
  makeInstall(library, "steamapps/common/Zalvern Velmora");
  library.write("steamapps/appmanifest_4242.acf", manifest("Zalvern", "Zalvern Velmora"));
  // The library file lists the root itself too, with a capital "Path" and a comment.
  home.write(".local/share/Steam/steamapps/libraryfolders.vdf",
             "\"libraryfolders\"\n{\n// libraries\n\t\"0\"\n\t{\n\t\t\"Path\"\t\t\"" + steam.string() +
                 "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + library.path().string() + "\"\n\t}\n}\n");
  std::vector<fs::path> const expected{library.path() / "steamapps" / "common" / "Zalvern Velmora"};
  EXPECT_EQ(search(), expected);
}

TEST_F(SteamHome, OldLayoutOfTheLibraryFile) {
  TempFolder library;
  makeInstall(library, "steamapps/common/Zalvern");
  library.write("steamapps/appmanifest_1.acf", manifest("Zalvern", "Zalvern"));
  home.write(".local/share/Steam/steamapps/libraryfolders.vdf",
             "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n\t\"1\"\t\"" + library.path().string() +
                 "\"\n}\n");
  std::vector<fs::path> const expected{library.path() / "steamapps" / "common" / "Zalvern"};
  EXPECT_EQ(search(), expected);
}

TEST_F(SteamHome, FlatpakRoot) {
  fs::path const flatpak = "/.var/app/com.valvesoftware.Steam/.local/share/Steam";
  std::string const rel = flatpak.relative_path().string();
  makeInstall(home, rel + "/steamapps/common/Z");
  home.write(rel + "/steamapps/appmanifest_4242.acf", manifest("Zalvern", "Z"));
  std::vector<fs::path> const expected{home.path() / rel / "steamapps/common/Z"};
  EXPECT_EQ(search(), expected);
}

TEST_F(SteamHome, ManifestsThatDoNotCount) {
  std::string const apps = ".local/share/Steam/steamapps/";
  makeInstall(home, apps + "common/Other");
  home.write(apps + "appmanifest_1.acf", manifest("Another Game", "Other"));    // not the game
  home.write(apps + "appmanifest_2.acf", manifest("Zalvern", ""));              // no installdir
  home.write(apps + "appmanifest_3.ACF", manifest("Zalvern", "Other"));         // wrong case
  home.write(apps + "Appmanifest_4.acf", manifest("Zalvern", "Other"));         // wrong case
  home.write(apps + "manifest_5.acf", manifest("Zalvern", "Other"));            // wrong prefix
  home.write(apps + "appmanifest_6.acf.bak", manifest("Zalvern", "Other"));     // wrong suffix
  home.makeFolder(apps + "appmanifest_7.acf");                                  // a folder
  EXPECT_TRUE(search().empty());
}

TEST_F(SteamHome, AbsoluteInstallFolderIsLookedUpThereAndLogged) {
  TempFolder elsewhere;
  makeInstall(elsewhere, "Zalvern");
  fs::path const manifestPath = home.write(".local/share/Steam/steamapps/appmanifest_4242.acf",
                                           manifest("Zalvern", (elsewhere.path() / "Zalvern").string()));
  std::vector<fs::path> const expected{elsewhere.path() / "Zalvern"};
  EXPECT_EQ(search(), expected);
  EXPECT_FALSE(log.at(info).empty());
}

// The folder a manifest names is kept as joined: through the linked root,
// "common/../../../../../escaped" is ~/escaped for the system (the link is
// followed before ".."), though read as text it would leave the home folder.
// The three roots give one copy, found and logged as joined under the first.
TEST_F(SteamHome, InstallFolderLeavingTheLibraryIsKeptAsJoinedAndLogged) {
  makeInstall(home, "escaped");
  home.write(".local/share/Steam/steamapps/appmanifest_4242.acf", manifest("Zalvern", "../../../../../escaped"));
  fs::path const folder =
      home.path() / ".steam" / "steam" / "steamapps" / "common" / ".." / ".." / ".." / ".." / ".." / "escaped";
  std::vector<fs::path> const expected{folder};
  EXPECT_EQ(search(), expected);
  EXPECT_EQ(fs::canonical(folder), fs::canonical(home.path() / "escaped"));
  // Logged once, as read under the first root.
  std::vector<std::string> const lines = log.at(info);
  ASSERT_EQ(lines.size(), 1u);
  fs::path const linkedManifest = home.path() / ".steam" / "steam" / "steamapps" / "appmanifest_4242.acf";
  EXPECT_EQ(lines.front(), "Game folder: " + linkedManifest.string() + " names " + folder.string());
}

// Of the manifests that name the game, only one whose folder holds a copy is
// logged, and on one line whatever its paths hold: a control byte in the
// folder's name, or in the library's, which both the manifest's path and the
// folder's go through. A folder that is missing or holds no copy yields
// nothing and is not reported.
TEST_F(SteamHome, OnlyAManifestLeadingToACopyIsLoggedOnOneLine) {
  std::string const apps = ".local/share/Steam/steamapps/";
  std::string const library = "Steam\x1B[2J\nLibrary";  // an escape and a line feed in its name
  home.write(apps + "libraryfolders.vdf",
             "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\"" + pathToUtf8(home.path() / library) +
                 "\"\n\t}\n}\n");
  home.makeFolder(apps + "common/Empty");
  makeInstall(home, apps + "common/Zal\nvern");
  makeInstall(home, library + "/steamapps/common/Zalvern");
  home.write(apps + "appmanifest_1.acf", manifest("Zalvern", "Gone"));
  home.write(apps + "appmanifest_2.acf", manifest("Zalvern", "Empty"));
  home.write(apps + "appmanifest_3.acf", manifest("Zalvern", "Zal\\nvern"));  // "\n" in the file: a line feed
  home.write(library + "/steamapps/appmanifest_4.acf", manifest("Zalvern", "Zalvern"));
  fs::path const common = steam / "steamapps" / "common";
  std::vector<fs::path> const expected{common / "Zal\nvern", home.path() / library / "steamapps" / "common" / "Zalvern"};
  EXPECT_EQ(steamLibraryInstalls(steam), expected);
  std::string const shownApps = home.path().string() + "/Steam\\x1B[2J\\x0ALibrary/steamapps/";
  std::vector<std::string> const expectedLines{
      "Game folder: " + (steam / "steamapps" / "appmanifest_3.acf").string() + " names " + common.string() +
          "/Zal\\x0Avern",
      "Game folder: " + shownApps + "appmanifest_4.acf names " + shownApps + "common/Zalvern"};
  EXPECT_EQ(log.at(info), expectedLines);
}

// A library reached again, through a linked root, listed by a second root,
// or by another folder whose "steamapps" links to its own, is searched once:
// the answer is what the first root found, and each manifest logged once.
TEST_F(SteamHome, EachManifestIsLoggedOnceHoweverManyRootsReachIt) {
  makeInstall(home, ".local/share/Steam/steamapps/common/Zalvern");
  home.write(".local/share/Steam/steamapps/appmanifest_1.acf", manifest("Zalvern", "Zalvern"));
  TempFolder library;
  makeInstall(library, "steamapps/common/Zalvern Too");
  library.write("steamapps/appmanifest_2.acf", manifest("Zalvern", "Zalvern Too"));
  library.makeFolder("linked");
  fs::create_directory_symlink(library.path() / "steamapps", library.path() / "linked" / "steamapps");
  auto const libraryFile = [](std::vector<fs::path> const& paths) {
    std::string vdf = "\"libraryfolders\"\n{\n";
    for (fs::path const& path : paths) vdf += "\t\"0\"\n\t{\n\t\t\"path\"\t\"" + pathToUtf8(path) + "\"\n\t}\n";
    return vdf + "}\n";
  };
  home.write(".local/share/Steam/steamapps/libraryfolders.vdf", libraryFile({library.path()}));
  home.write(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/libraryfolders.vdf",
             libraryFile({steam, library.path(), library.path() / "linked"}));

  fs::path const first = home.path() / ".steam" / "steam" / "steamapps";
  std::vector<fs::path> const expected{first / "common" / "Zalvern",
                                       library.path() / "steamapps" / "common" / "Zalvern Too"};
  EXPECT_EQ(search(), expected);
  std::vector<std::string> const expectedLines{
      "Game folder: " + (first / "appmanifest_1.acf").string() + " names " + (first / "common" / "Zalvern").string(),
      "Game folder: " + (library.path() / "steamapps" / "appmanifest_2.acf").string() + " names " +
          (library.path() / "steamapps" / "common" / "Zalvern Too").string()};
  EXPECT_EQ(log.at(info), expectedLines);
}

TEST_F(SteamHome, GogCopiesComeBeforeSteamCopies) {
  TempFolder gog;
  makeInstall(gog, "Zalvern GOG");
  makeInstall(home, ".local/share/Steam/steamapps/common/Zalvern");
  home.write(".local/share/Steam/steamapps/appmanifest_4242.acf", manifest("Zalvern", "Zalvern"));

  class Both : public UserFolderStoreLocations {
   public:
    using UserFolderStoreLocations::UserFolderStoreLocations;
    std::vector<fs::path> gog;
    std::vector<fs::path> gogInstallPaths() const override { return gog; }
  } stores({home.path(), ""});
  stores.gog = {gog.path(), gog.path() / "Zalvern GOG"};  // the same copy twice
  auto const found = findInstalls(stores);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], gog.path() / "Zalvern GOG");
  EXPECT_EQ(found[1], home.path() / ".steam" / "steam" / "steamapps" / "common" / "Zalvern");
}

TEST_F(SteamHome, StaleSettingsAreReplacedByTheSteamCopy) {
  makeInstall(home, ".local/share/Steam/steamapps/common/Zalvern");
  home.write(".local/share/Steam/steamapps/appmanifest_4242.acf", manifest("Zalvern", "Zalvern"));
  fs::path const engineIni = home.path() / ".local/share/new-zalvern/engine.ini";
  EngineSettings old;
  old.gameDir = (home.path() / "gone").string();
  ASSERT_TRUE(EngineSettings::save(old, engineIni, nullptr));

  // Found and stored as joined under the first root, through its link.
  fs::path const found = resolveGameFolder(engineIni, UserFolderStoreLocations({home.path(), ""}));
  EXPECT_EQ(found, home.path() / ".steam" / "steam" / "steamapps" / "common" / "Zalvern");
  EXPECT_TRUE(log.has(info, "Game folder: " + found.string() + " (found)"));
  EXPECT_TRUE(log.has(spdlog::level::warn, "Game folder: " + old.gameDir + " (engine.ini) no longer holds an install"));
  auto const stored = EngineSettings::load(engineIni);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.value().gameDir, found.string());
  EXPECT_TRUE(isInstall(utf8ToPath(stored.value().gameDir)));
}

TEST(ReadTextFile, WholeRegularFilesOnly) {
  TempFolder root;
  std::string const bytes("a\0b\r\n", 5);
  fs::path const file = root.write("f.vdf", bytes);
  EXPECT_EQ(readTextFile(file), bytes);
  EXPECT_EQ(readTextFile(root.path()), "");
  EXPECT_EQ(readTextFile(root.path() / "missing"), "");
}

}  // namespace
}  // namespace zalvern

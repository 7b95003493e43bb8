/*
 * Checks how a game folder is recognised and found. A folder counts as an install when both
 * IAM/START and IAM/GLOBAL resolve in it, in any case; the tests write them empty, so their
 * contents play no part. checkInstall says which one is missing, isInstall gives a plain yes or
 * no, and findInstallIn tries a folder and then its direct subfolders.
 */
#include "formats/game_install.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// An empty relative path puts the two files straight into the root; the last two parameters let a
// test vary their spelling.
void makeInstall(TempFolder const& root, std::string const& relative, char const* start = "IAM/START",
                 char const* global = "IAM/GLOBAL") {
  std::string const prefix = relative.empty() ? "" : relative + "/";
  root.write(prefix + start, "");
  root.write(prefix + global, "");
}

TEST(CheckInstall, NamesTheFirstStartFileThatDoesNotResolve) {
  TempFolder root;
  auto const none = checkInstall(GameFiles(root.path()));
  ASSERT_FALSE(none.ok());
  // The file looked for comes first, followed by the lookup's own error, hence the name appears
  // twice.
  EXPECT_EQ(none.error(), "IAM/START: Game files: not found: IAM/START");
  root.write("iam/start", "");
  auto const half = checkInstall(GameFiles(root.path()));
  ASSERT_FALSE(half.ok());
  EXPECT_EQ(half.error(), "IAM/GLOBAL: Game files: not found: IAM/GLOBAL");
  root.write("iam/Global", "");
  EXPECT_TRUE(checkInstall(GameFiles(root.path())).ok());
}

TEST(IsInstall, NeedsBothFilesInAFolder) {
  TempFolder root;
  makeInstall(root, "game");
  makeInstall(root, "lower", "iam/start", "iam/global");
  root.write("half/IAM/START", "");
  root.write("file", "x");
  EXPECT_TRUE(isInstall(root.path() / "game"));
  EXPECT_TRUE(isInstall(root.path() / "lower"));
  EXPECT_FALSE(isInstall(root.path() / "half"));
  EXPECT_FALSE(isInstall(root.path() / "file"));
  EXPECT_FALSE(isInstall(root.path() / "missing"));
  EXPECT_FALSE(isInstall({}));
}

TEST(IsInstall, FollowsLinks) {
  TempFolder root;
  makeInstall(root, "game");
  fs::create_directory_symlink(root.path() / "game", root.path() / "link");
  EXPECT_TRUE(isInstall(root.path() / "link"));
}

TEST(FindInstallIn, TheFolderItselfFirst) {
  TempFolder root;
  makeInstall(root, "");
  makeInstall(root, "a");
  EXPECT_EQ(findInstallIn(root.path()), root.path());
}

TEST(FindInstallIn, FirstSubfolderInPathOrder) {
  TempFolder root;
  // Made in reverse order, so taking the first folder created would give the wrong answer. The two
  // "0-" entries sort earlier still and must be passed over.
  makeInstall(root, "b-second");
  makeInstall(root, "a-first");
  root.makeFolder("0-empty");
  root.write("0-file", "x");
  EXPECT_EQ(findInstallIn(root.path()), root.path() / "a-first");
}

TEST(FindInstallIn, OnlyOneLevelDown) {
  TempFolder root;
  // The install lies two levels below the root, so it is found only when the search starts at
  // "outer".
  makeInstall(root, "outer/inner");
  EXPECT_EQ(findInstallIn(root.path()), std::nullopt);
  EXPECT_EQ(findInstallIn(root.path() / "outer"), root.path() / "outer" / "inner");
  EXPECT_EQ(findInstallIn(root.path() / "missing"), std::nullopt);
  EXPECT_EQ(findInstallIn({}), std::nullopt);
}

}  // namespace
}  // namespace zalvern

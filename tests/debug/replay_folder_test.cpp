#include "debug/replay_folder.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace zalvern::debug {
namespace {

using testing::readFile;
using testing::TempFolder;
namespace fs = std::filesystem;

TEST(ReplayFolderTest, CopiesTheRecordingsFilesIntoAFreshFolder) {
  TempFolder temp;
  temp.write("rec/GAMES", "saves");
  temp.write("rec/engine.ini", "msaa = 4\n");
  temp.write("rec/trace.bin", "trace");
  fs::permissions(temp.path() / "rec" / "GAMES", fs::perms::owner_write, fs::perm_options::remove);

  fs::path const copy = temp.path() / "copy";
  auto const made = makeReplayCopy(temp.path() / "rec", copy);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(readFile(copy / "GAMES"), readFile(temp.path() / "rec" / "GAMES"));
  EXPECT_EQ(readFile(copy / "engine.ini"), readFile(temp.path() / "rec" / "engine.ini"));
  EXPECT_FALSE(fs::exists(copy / "trace.bin"));
  EXPECT_NE(fs::status(copy / "GAMES").permissions() & fs::perms::owner_write, fs::perms::none)
      << "the replayed game may save into its copy";

  removeReplayFolder(copy);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(temp.path() / "rec" / "GAMES"));
  removeReplayFolder({});
}

TEST(ReplayFolderTest, MissingFilesAreSkipped) {
  TempFolder temp;
  temp.makeFolder("rec");
  auto const made = makeReplayCopy(temp.path() / "rec", temp.path() / "copy");
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_TRUE(fs::is_empty(temp.path() / "copy"));
  removeReplayFolder(temp.path() / "copy");
  EXPECT_FALSE(fs::exists(temp.path() / "copy"));
}

// A folder of that name that exists already is never taken over, and so never
// removed with its contents at the end of the replay.
TEST(ReplayFolderTest, AnExistingFolderIsRefusedAndLeftAlone) {
  TempFolder temp;
  temp.write("rec/GAMES", "saves");
  temp.write("taken/keep.txt", "mine");
  auto const made = makeReplayCopy(temp.path() / "rec", temp.path() / "taken");
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error(), std::make_error_code(std::errc::file_exists).message());
  EXPECT_EQ(readFile(temp.path() / "taken" / "keep.txt").size(), 4u);
  EXPECT_FALSE(fs::exists(temp.path() / "taken" / "GAMES"));

  auto const noParent = makeReplayCopy(temp.path() / "rec", temp.path() / "none" / "copy");
  EXPECT_FALSE(noParent.ok()) << "the folder is made without its parents";
}

TEST(ReplayFolderTest, NamedAfterTheCountInTheTemporaryFolder) {
  EXPECT_EQ(replayFolderPath(42).filename(), "new-zalvern-rejeu-42");
  EXPECT_EQ(replayFolderPath(-7).filename(), "new-zalvern-rejeu--7");
  EXPECT_EQ(replayFolderPath(1).parent_path(), fs::temp_directory_path());
}

}  // namespace
}  // namespace zalvern::debug

#include "debug/replay_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "formats/games_file.h"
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
  EXPECT_EQ(made.error(), (temp.path() / "taken").string() + ": " + std::make_error_code(std::errc::file_exists).message());
  EXPECT_EQ(readFile(temp.path() / "taken" / "keep.txt").size(), 4u);
  EXPECT_FALSE(fs::exists(temp.path() / "taken" / "GAMES"));
}

// The folder's missing parents are made for it; the folder itself is still new.
TEST(ReplayFolderTest, MissingParentsAreMade) {
  TempFolder temp;
  temp.write("rec/GAMES", "saves");
  fs::path const copy = temp.path() / "none" / "deeper" / "copy";
  auto const made = makeReplayCopy(temp.path() / "rec", copy);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(readFile(copy / "GAMES"), readFile(temp.path() / "rec" / "GAMES"));
  EXPECT_FALSE(makeReplayCopy(temp.path() / "rec", copy).ok()) << "made once only";
  removeReplayFolder(copy);
  EXPECT_FALSE(fs::exists(copy));
}

// A copy that fails takes the new folder with it, whatever it held by then,
// and names the file that could not be copied and why.
TEST(ReplayFolderTest, AFailedCopyLeavesNothingAndNamesTheFile) {
  struct Case {
    char const* name;
    std::function<void(TempFolder const&)> prepare;
    std::string file;
    std::string reason;
  };
  std::vector<Case> const cases = {
      {"engine.ini is a FIFO",
       [](TempFolder const& t) { ASSERT_EQ(::mkfifo((t.path() / "rec" / "engine.ini").c_str(), 0600), 0); },
       "engine.ini", "not a regular file"},
      {"GAMES is a folder", [](TempFolder const& t) { t.makeFolder("rec/GAMES"); }, "GAMES", "not a regular file"},
      {"GAMES is a link in a loop",
       [](TempFolder const& t) { fs::create_symlink(t.path() / "rec" / "GAMES", t.path() / "rec" / "GAMES"); },
       "GAMES", std::make_error_code(std::errc::too_many_symbolic_link_levels).message()},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    temp.write("rec/trace.bin", "trace");
    if (c.file != "GAMES") temp.write("rec/GAMES", std::vector<uint8_t>(1000, 7));
    c.prepare(temp);
    fs::path const copy = temp.path() / "copy";
    auto const made = makeReplayCopy(temp.path() / "rec", copy);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), (temp.path() / "rec" / c.file).string() + ": " + c.reason);
    EXPECT_FALSE(fs::exists(copy));
  }
}

// The copy is whole, never writes over a file, and reads a link's target.
TEST(ReplayFolderTest, CopiesARegularFileWhole) {
  TempFolder temp;
  std::vector<uint8_t> bytes(3000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  fs::path const source = temp.write("source", bytes);
  fs::create_symlink(source, temp.path() / "link");
  ASSERT_TRUE(copyWholeFile(temp.path() / "link", temp.path() / "copy").ok());
  EXPECT_EQ(readFile(temp.path() / "copy"), bytes);
  temp.write("other", "other");
  auto const over = copyWholeFile(source, temp.path() / "other");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), (temp.path() / "other").string() + ": " + std::make_error_code(std::errc::file_exists).message());
  EXPECT_EQ(readFile(temp.path() / "other").size(), 5u);
}

// A recording's save-games file reaches the replay as it was recorded, also
// when it is not of the save-games size, so that the replayed game refuses it
// as the recorded one did.
TEST(ReplayFolderTest, TheSaveGamesFileIsCopiedWholeAtAnySize) {
  for (size_t const size : {formats::kGamesFileSize + 4096, formats::kGamesFileSize, formats::kGamesFileSize - 1,
                            size_t{14}}) {
    SCOPED_TRACE(size);
    TempFolder temp;
    std::vector<uint8_t> saves(size);
    for (size_t i = 0; i < saves.size(); ++i) saves[i] = static_cast<uint8_t>(i * 13 + i / 251);
    temp.write("rec/GAMES", saves);
    ASSERT_TRUE(makeReplayCopy(temp.path() / "rec", temp.path() / "copy").ok());
    EXPECT_EQ(readFile(temp.path() / "copy" / "GAMES"), saves);
  }
}

TEST(ReplayFolderTest, NamedAfterTheCountInTheTemporaryFolder) {
  EXPECT_EQ(replayFolderPath(42).filename(), "new-zalvern-rejeu-42");
  EXPECT_EQ(replayFolderPath(-7).filename(), "new-zalvern-rejeu--7");
  EXPECT_EQ(replayFolderPath(1).parent_path(), fs::temp_directory_path());
}

}  // namespace
}  // namespace zalvern::debug

#include "formats/game_files.h"

#include <gtest/gtest.h>

#include <variant>

#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

using testing::TempGameFolder;

TEST(ResultTest, HoldsValueOrError) {
  Result<int> value(7);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), 7);
  EXPECT_THROW((void)value.error(), std::bad_variant_access);

  auto error = Result<int>::failure("X: broken");
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error(), "X: broken");
  EXPECT_THROW((void)error.value(), std::bad_variant_access);
}

TEST(ResultTest, StringValueAndStringErrorStayApart) {
  Result<std::string> value(std::string("text"));
  EXPECT_TRUE(value.ok());
  Result<std::string> error = Failure{"text"};
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(std::move(value).value(), "text");
}

TEST(GameFilesTest, SplitPathDropsEmptyComponents) {
  struct Case { std::string_view path; std::vector<std::string> parts; };
  Case const cases[] = {
      {"IAM/START", {"IAM", "START"}},
      {"iam\\start", {"iam", "start"}},
      {"/IAM//START/", {"IAM", "START"}},
      {"TRACKS\\%d.ADP", {"TRACKS", "%d.ADP"}},
      {"", {}},
      {"//\\", {}},
  };
  for (auto const& c : cases) EXPECT_EQ(GameFiles::splitPath(c.path), c.parts) << c.path;
}

class GameFilesFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("iam/Start", std::string_view("start"));
    folder.write("iam/empty", std::string_view(""));
    folder.write("MESHES/DECORS/Tower.3DO", std::string_view("model"));
  }
  TempGameFolder folder;
  GameFiles files{folder.path()};
};

TEST_F(GameFilesFolderTest, ResolvesWithoutRegardToCaseOrSeparator) {
  for (std::string_view path : {"IAM/START", "iam\\start", "IAM//START", "/IAM/START/", "Iam/sTaRt"}) {
    auto resolved = files.resolve(path);
    ASSERT_TRUE(resolved.ok()) << path << ": " << resolved.error();
    EXPECT_EQ(resolved.value(), folder.path() / "iam" / "Start") << path;
  }
  EXPECT_EQ(files.resolve("").value(), folder.path());
  EXPECT_EQ(files.resolve("meshes/decors/tower.3do").value(), folder.path() / "MESHES/DECORS/Tower.3DO");
}

TEST_F(GameFilesFolderTest, ExactSpellingWinsOverListing) {
  folder.write("iam/START", std::string_view("upper"));
  EXPECT_EQ(files.resolve("iam/START").value(), folder.path() / "iam" / "START");
  EXPECT_EQ(files.resolve("iam/Start").value(), folder.path() / "iam" / "Start");
}

TEST_F(GameFilesFolderTest, RefusesPathsThatLeaveTheFolder) {
  for (std::string_view path : {"IAM/../IAM/START", "./IAM/START", "..", "C:/IAM/START", "IAM/START:stream"}) {
    auto resolved = files.resolve(path);
    ASSERT_FALSE(resolved.ok()) << path;
    EXPECT_EQ(resolved.error(), "Game files: path not allowed: " + std::string(path));
  }
}

TEST_F(GameFilesFolderTest, ReadsWholeFilesAndReportsFailures) {
  EXPECT_EQ(files.read("IAM/START").value(), (std::vector<uint8_t>{'s', 't', 'a', 'r', 't'}));
  EXPECT_TRUE(files.read("IAM/EMPTY").value().empty());

  struct Case { std::string_view path; std::string message; };
  Case const cases[] = {
      {"IAM/MISSING", "Game files: not found: IAM/MISSING"},
      {"IAM/START/X", "Game files: not found: IAM/START/X"},
      {"IAM", "Game files: cannot read: IAM"},
      {"IAM/../IAM/START", "Game files: path not allowed: IAM/../IAM/START"},
  };
  for (auto const& c : cases) {
    auto read = files.read(c.path);
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_EQ(read.error(), c.message);
  }
}

TEST_F(GameFilesFolderTest, FilesAboveTheSizeGivenAreRefusedUnread) {
  EXPECT_EQ(files.read("IAM/START", 5).value().size(), 5u);
  EXPECT_EQ(files.read("IAM/START", 4).error(), "Game files: too large: IAM/START (5 bytes, at most 4)");
  // A sparse file of 6 GB: refused from its size, never allocated.
  std::filesystem::resize_file(folder.write("TRACKS/1.ADP", std::string_view("")), uint64_t{6} << 30);
  EXPECT_EQ(files.read("TRACKS/1.ADP", 1000).error(),
            "Game files: too large: TRACKS/1.ADP (6442450944 bytes, at most 1000)");
}

TEST(GameFilesMissingFolderTest, MissingGameFolderIsNotFound) {
  GameFiles files("/nonexistent/zalvern/folder");
  auto read = files.read("IAM/START");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "Game files: not found: IAM/START");
}

}  // namespace
}  // namespace zalvern

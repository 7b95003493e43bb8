/*
 * Checks Result, the lookup and reading of game files, and the size cap chosen for each kind of
 * file. A request is split into components and each is matched on disk without regard to case; the
 * file's size is then held against a limit before its bytes are read. Most folder tests share a
 * fixture that writes a few small files, and a test adds what else it needs. Failures come back as
 * Result errors whose full text is compared, so changing a message means changing these tests.
 */
#include "formats/game_files.h"

#include <gtest/gtest.h>

#include "formats/game_file_caps.h"
#include "formats/scenario_state.h"

#include <variant>

#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

using testing::TempGameFolder;

TEST(ResultTest, HoldsValueOrError) {
  Result<int> value(7);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), 7);
  // Asking for the side that is not held throws instead of returning something unset, so callers
  // must test ok() first.
  EXPECT_THROW((void)value.error(), std::bad_variant_access);

  auto error = Result<int>::failure("X: broken");
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error(), "X: broken");
  EXPECT_THROW((void)error.value(), std::bad_variant_access);
}

// With std::string on both sides the type alone cannot tell value from error. A bare string
// becomes the value, and only the Failure wrapper marks an error.
TEST(ResultTest, StringValueAndStringErrorStayApart) {
  Result<std::string> value(std::string("text"));
  EXPECT_TRUE(value.ok());
  Result<std::string> error = Failure{"text"};
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(std::move(value).value(), "text");
}

TEST(GameFilesTest, SplitPathDropsEmptyComponents) {
  struct Case { std::string_view path; std::vector<std::string> parts; };
  // Both separators split, and runs of them or ones at either end add nothing, so "//\\" gives no
  // components, just like the empty path.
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
  // The spellings on disk mix upper and lower case, so a request such as "IAM/START" must be
  // matched against the names really present.
  void SetUp() override {
    folder.write("iam/Start", std::string_view("start"));
    folder.write("iam/empty", std::string_view(""));
    folder.write("MESHES/DECORS/Tower.3DO", std::string_view("model"));
  }
  // Must stay declared before files: members are initialised in declaration order, and files is
  // built from folder.path().
  TempGameFolder folder;
  GameFiles files{folder.path()};
};

TEST_F(GameFilesFolderTest, ResolvesWithoutRegardToCaseOrSeparator) {
  for (std::string_view path : {"IAM/START", "iam\\start", "IAM//START", "/IAM/START/", "Iam/sTaRt"}) {
    auto resolved = files.resolve(path);
    // The streamed error() is evaluated only if the assertion fails; on a good result it would
    // throw.
    ASSERT_TRUE(resolved.ok()) << path << ": " << resolved.error();
    // The path returned carries the spelling on disk, not the one asked for.
    EXPECT_EQ(resolved.value(), folder.path() / "iam" / "Start") << path;
  }
  // No components means no steps down, so the empty path resolves to the game folder itself.
  EXPECT_EQ(files.resolve("").value(), folder.path());
  EXPECT_EQ(files.resolve("meshes/decors/tower.3do").value(), folder.path() / "MESHES/DECORS/Tower.3DO");
}

TEST_F(GameFilesFolderTest, ExactSpellingWinsOverListing) {
  // Needs a file system that tells case apart, as START and Start must exist side by side here.
  folder.write("iam/START", std::string_view("upper"));
  EXPECT_EQ(files.resolve("iam/START").value(), folder.path() / "iam" / "START");
  EXPECT_EQ(files.resolve("iam/Start").value(), folder.path() / "iam" / "Start");
}

TEST_F(GameFilesFolderTest, RefusesPathsThatLeaveTheFolder) {
  // The first path would end up inside the folder again and is still refused: the components
  // themselves are judged, not where they lead. A colon is refused both after a drive letter and
  // within a name.
  for (std::string_view path : {"IAM/../IAM/START", "./IAM/START", "..", "C:/IAM/START", "IAM/START:stream"}) {
    auto resolved = files.resolve(path);
    ASSERT_FALSE(resolved.ok()) << path;
    EXPECT_EQ(resolved.error(), "Game files: path not allowed: " + std::string(path));
  }
}

TEST_F(GameFilesFolderTest, ReadsWholeFilesAndReportsFailures) {
  EXPECT_EQ(files.read("IAM/START").value(), (std::vector<uint8_t>{'s', 't', 'a', 'r', 't'}));
  // An empty file is a success with no bytes, which keeps it distinct from a failed read.
  EXPECT_TRUE(files.read("IAM/EMPTY").value().empty());

  struct Case { std::string_view path; std::string message; };
  // A path that goes on below a file counts as not found, while a folder resolves and fails only
  // when it is read.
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
  // The limit is inclusive: five bytes pass with a limit of 5 and fail with 4.
  EXPECT_EQ(files.read("IAM/START", 5).value().size(), 5u);
  EXPECT_EQ(files.read("IAM/START", 4).error(), "Game files: too large: IAM/START (5 bytes, at most 4)");
  // A sparse file of 6 GB: refused from its size, never allocated.
  std::filesystem::resize_file(folder.write("TRACKS/1.ADP", std::string_view("")), uint64_t{6} << 30);
  // 6 << 30 is 6442450944, more than 32 bits hold, so the size must stay 64-bit up to the message.
  EXPECT_EQ(files.read("TRACKS/1.ADP", 1000).error(),
            "Game files: too large: TRACKS/1.ADP (6442450944 bytes, at most 1000)");
}

TEST(GameFileCapsTest, EachKindHasItsCap) {
  struct Case { std::string_view path; uint64_t cap; };
  // The start file's cap needs exactly the two components IAM and START, in any case; one more in
  // front or a longer name falls back to the general cap. For films and sounds the last extension
  // decides, so "step.wav.bak" is not a sound.
  Case const cases[] = {
      {"IAM/START", formats::ScenarioState::kStartFileSize},
      {"iam\\start", formats::ScenarioState::kStartFileSize},
      {"/IAM//Start/", formats::ScenarioState::kStartFileSize},
      {"IAM/STARTS", formats::kMaxGameFileBytes},
      {"SAVE/IAM/START", formats::kMaxGameFileBytes},
      {"IAM/AREA", formats::kMaxGameFileBytes},
      {"FLIS/GAME.mpg", formats::kMaxMovieFileBytes},
      {"FLIS/INTRO.MPEG", formats::kMaxMovieFileBytes},
      {"TRACKS\\3.ADP", formats::kMaxSoundFileBytes},
      {"SOUNDS/step.wav", formats::kMaxSoundFileBytes},
      {"SOUNDS/step.wav.bak", formats::kMaxGameFileBytes},
      {"MESHES/MISC/shadows.3DT", formats::kMaxGameFileBytes},
  };
  for (auto const& c : cases) EXPECT_EQ(formats::gameFileSizeCap(c.path), c.cap) << c.path;
  // Far above any real file of its kind, and never above the larger caps.
  EXPECT_GE(formats::kMaxGameFileBytes, uint64_t{64} << 20);
  EXPECT_LT(formats::kMaxGameFileBytes, formats::kMaxMovieFileBytes);
}

// Without a size given, each file is held to its kind's cap: a sparse file one
// byte past it is refused from its size, at once, and names the file.
TEST_F(GameFilesFolderTest, FilesPastTheirKindsCapAreRefusedUnread) {
  struct Case { std::string path; uint64_t size; };
  // The 2 << 30 row is 2147483648, one more than a signed 32-bit size can hold.
  Case const cases[] = {
      {"IAM/START", formats::ScenarioState::kStartFileSize + 1},
      {"IAM/AREA", formats::kMaxGameFileBytes + 1},
      {"IAM/AREA", uint64_t{2} << 30},
      {"FLIS/GAME.mpg", formats::kMaxMovieFileBytes + 1},
      {"TRACKS/1.ADP", formats::kMaxSoundFileBytes + 1},
  };
  for (auto const& c : cases) {
    std::filesystem::resize_file(folder.write(c.path, std::string_view("")), c.size);
    auto read = files.read(c.path);
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_EQ(read.error(), "Game files: too large: " + c.path + " (" + std::to_string(c.size) +
                                " bytes, at most " + std::to_string(formats::gameFileSizeCap(c.path)) + ")");
  }
  // A start file of its own size reads whole.
  std::filesystem::resize_file(folder.write("IAM/START", std::string_view("")), formats::ScenarioState::kStartFileSize);
  EXPECT_EQ(files.read("IAM/START").value().size(), formats::ScenarioState::kStartFileSize);
}

TEST(GameFilesMissingFolderTest, MissingGameFolderIsNotFound) {
  // Construction does not report the missing folder; the first read does, and its message gives
  // the game path rather than the folder.
  GameFiles files("/nonexistent/zalvern/folder");
  auto read = files.read("IAM/START");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "Game files: not found: IAM/START");
}

}  // namespace
}  // namespace zalvern

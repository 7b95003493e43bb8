/*
 * Runs the log setup against a throwaway preference folder and reads back the file it leaves. The
 * fixture points SDL's data home at the temporary folder before it asks for the preference folder,
 * each test first plants something under the log's name, and the tear-down restores the logger and
 * unsets the variable.
 */
#include "platform/log_setup.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <string>

#include "formats/path_text.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

namespace fs = std::filesystem;

std::string readText(fs::path const& path) {
  auto const bytes = testing::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The preference folder moved into a temporary folder (through the data home
// that SDL derives it from); the default logger is given back afterwards.
class LogSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string const home = pathToUtf8(root_.path());
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "XDG_DATA_HOME", home.c_str(), true);
    folder_ = prefFolder();
    ASSERT_FALSE(folder_.empty());
    // Ends the test before it can write or replace a log outside the temporary folder.
    ASSERT_TRUE(pathToUtf8(folder_).starts_with(home));
  }
  void TearDown() override {
    spdlog::set_default_logger(previous_);
    SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "XDG_DATA_HOME");
  }

  testing::TempFolder root_;
  fs::path folder_;
  // Taken while the fixture is built, so before a test calls logSetup.
  std::shared_ptr<spdlog::logger> previous_ = spdlog::default_logger();
};

TEST_F(LogSetupTest, StartsAFreshFile) {
  root_.write(pathToUtf8(fs::relative(folder_ / "new-zalvern.log", root_.path())), "last run\n");
  logSetup("new-zalvern.log");
  spdlog::info("this run");
  // The file is read while the logger is still alive, so buffered lines must be pushed out first.
  spdlog::default_logger()->flush();
  std::string const text = readText(folder_ / "new-zalvern.log");
  EXPECT_EQ(text.find("last run"), std::string::npos);
  EXPECT_NE(text.find("this run"), std::string::npos);
}

TEST_F(LogSetupTest, ALinkInItsPlaceIsReplacedNotFollowed) {
  fs::path const target = root_.write("game/IAM/GLOBAL", "game data");
  fs::create_symlink(target, folder_ / "new-zalvern.log");
  logSetup("new-zalvern.log");
  spdlog::info("logged");
  spdlog::default_logger()->flush();
  EXPECT_EQ(readText(target), "game data");
  EXPECT_FALSE(fs::is_symlink(folder_ / "new-zalvern.log"));
  EXPECT_NE(readText(folder_ / "new-zalvern.log").find("logged"), std::string::npos);
}

}  // namespace
}  // namespace zalvern

// End-to-end runs of the program: exit codes and the start-up's messages.
#include <gtest/gtest.h>

#include "tests/support/program_runner.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

using testing::runProgram;
using testing::TempFolder;
using testing::TempGameFolder;

TEST(ProgramTest, AutomatedRunWithoutGameFolderExitsOne) {
  TempFolder home;
  auto const run = runProgram({"--slot", "0", "--frames", "1"}, home.path(), {"ZALVERN_GAME_DIR="});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("new-zalvern 0.1.1"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Game: "), std::string::npos) << run.output;
}

TEST(ProgramTest, FolderWithoutInstallationFailsToStart) {
  TempFolder home;
  TempGameFolder game;
  auto const run = runProgram({"--game-dir", game.path().string(), "--slot", "0"}, home.path());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("Game: IAM/START: Game files: not found: IAM/START"), std::string::npos) << run.output;
}

TEST(ProgramTest, FramesRunsThatManyFramesAndExitsZero) {
  TempFolder home;
  TempGameFolder game;
  game.writeInstallationMarkers();
  auto const run = runProgram({"--game-dir", game.path().string(), "--nofmv", "--frames", "3", "--debug"},
                              home.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("GPU: backend "), std::string::npos) << run.output;
  // The log file lands in the preference folder.
  EXPECT_TRUE(std::filesystem::exists(home.path() / "data" / "Zalvern" / "new-zalvern" / "new-zalvern.log"));
}

TEST(ProgramTest, ViewerOptionsAreRefusedWithTheirMessage) {
  TempFolder home;
  TempGameFolder game;
  game.writeInstallationMarkers();
  auto const run = runProgram({"--game-dir", game.path().string(), "--model", "X.3DO", "--frames", "0"},
                              home.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("--model: viewer option, pass it to zalvern-viewer"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace zalvern

/*
 * Checks how savesFilePath picks its path: an override is returned as given, relative or not;
 * otherwise an existing file or folder is matched whatever its case. The folder is built up step
 * by step, so the order of checks matters.
 */
#include "game/session/saves_path.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace zalvern::game {
namespace {

using testing::TempFolder;

TEST(SavesPathTest, FirstHitWins) {
  TempFolder game;
  GameFiles const files(game.path());
  EXPECT_EQ(savesFilePath(files, "/elsewhere/GAMES"), std::filesystem::path("/elsewhere/GAMES"));
  EXPECT_EQ(savesFilePath(files, {}), game.path() / "IAM" / "GAMES") << "nothing there yet";

  game.makeFolder("iam");
  EXPECT_EQ(savesFilePath(files, {}), game.path() / "iam" / "GAMES") << "beside the game's own IAM folder";

  game.write("iam/Games", "x");
  EXPECT_EQ(savesFilePath(files, {}), game.path() / "iam" / "Games");
  EXPECT_EQ(savesFilePath(files, "other"), std::filesystem::path("other"));
}

}  // namespace
}  // namespace zalvern::game

// Two runs of the program on one save-games file, as two players of one
// machine would have them: the first lists the slots on its save menu and
// waits for its player's keys; the second saves into the slot the first
// listed as free and ends; then the first saves. Both games stay in the file.
// The first run is driven by keys on an X display of the test's own and
// waits for what it shows; the second is an automated run of held inputs.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/games_file.h"
#include "tests/support/game_run.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/x_display.h"

namespace zalvern {
namespace {

using namespace std::chrono_literals;
using testing::SyntheticGame;

std::string savedName(std::vector<uint8_t> const& saves, int slot) {
  auto const parsed =
      formats::parseSaveSlot(std::span(saves).subspan(formats::saveSlotOffset(slot), formats::kSaveSlotSize));
  return parsed.ok() ? parsed.value().name : std::string("(unreadable)");
}

std::span<uint8_t const> slotOf(std::vector<uint8_t> const& saves, int slot) {
  return std::span<uint8_t const>(saves).subspan(formats::saveSlotOffset(slot), formats::kSaveSlotSize);
}

TEST(SharedSavesTest, TwoRunsSavingInTurnOnOneFileKeepBothGames) {
  testing::SavedGameRun game({});
  testing::TempFolder secondHome;  // the second run's log and output, apart from the first's
  testing::TempFolder secondTemporary;
  testing::XDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  // A save killed while it wrote left its temporary file beside the file.
  std::filesystem::path const stale = game.run.home.write("GAMES.tmp", std::vector<uint8_t>(4096, 0xEE));

  // The first run: the saved game loaded, its save menu opened over it and
  // its save entry taken (held inputs, one step each): the slot page lists
  // the file, slot 1 free, and waits on the new-save row for the player.
  std::vector<std::string> environment = testing::programRunEnvironment(game.run.temporary);
  environment.push_back(display.environment());
  testing::RunningProgram first({"--game-dir", game.run.game.path().string(), "--nofmv", "--save", game.saves.string(),
                                 "--slot", "0", "--open-screen", "30", "--hold", "0", "30", "--hold", "0x10", "1"},
                                game.run.home.path(), environment);
  ASSERT_TRUE(first.started());
  display.pointAt(600, 400);
  bool const listed = display.waitForMark(testing::slotPageShown, 120s);
  ASSERT_TRUE(listed) << first.finish(60s).output;
  EXPECT_FALSE(std::filesystem::exists(stale)) << "the start removed the killed save's temporary file";
  std::vector<uint8_t> const listedFile = testing::readFile(game.saves);
  ASSERT_EQ(savedName(listedFile, 1), "");

  // Meanwhile the second run saves its game into slot 1 through its own save
  // menu, and ends.
  std::vector<std::string> const held = {"--hold", "0",    "30",   "--hold", "0x10", "1", "--hold", "0", "40",
                                         "--hold", "0x10", "1",    "--hold", "0",    "10", "--hold", "0x10", "1"};
  std::vector<std::string> secondArgs = {"--game-dir", game.run.game.path().string(), "--nofmv", "--save",
                                         game.saves.string(), "--slot", "0", "--open-screen", "30"};
  secondArgs.insert(secondArgs.end(), held.begin(), held.end());
  secondArgs.insert(secondArgs.end(), {"--screenshot", (secondHome.path() / "second.bmp").string(), "--run-frames", "200"});
  testing::ProgramRun const second =
      testing::runProgram(secondArgs, secondHome.path(), testing::programRunEnvironment(secondTemporary));
  ASSERT_EQ(second.exitCode, 0) << second.output;
  std::vector<uint8_t> const afterSecond = testing::readFile(game.saves);
  ASSERT_EQ(afterSecond.size(), formats::kGamesFileSize);
  ASSERT_EQ(savedName(afterSecond, 1), SyntheticGame::kSavedName) << "the second run saved into slot 1";

  // The first run's save, from the new-save row it listed: the buttons, then
  // their save.
  bool const saved = testing::saveThroughTheMenu(display, game.saves);
  first.signal(SIGINT);
  testing::ProgramRun const firstRun = first.finish(60s);
  ASSERT_TRUE(saved) << "the first run did not save\n" << firstRun.output;

  std::vector<uint8_t> const saves = testing::readFile(game.saves);
  ASSERT_EQ(saves.size(), formats::kGamesFileSize);
  EXPECT_EQ(savedName(saves, SyntheticGame::kSavedSlot), SyntheticGame::kSavedName) << "the old game stays";
  EXPECT_TRUE(std::ranges::equal(slotOf(saves, 1), slotOf(afterSecond, 1))) << "the second run's game stays";
  EXPECT_EQ(savedName(saves, 2), SyntheticGame::kSavedName) << "the first run's game goes into the slot free now";
  EXPECT_EQ(savedName(saves, 3), "");
  EXPECT_TRUE(testing::engineProblems(firstRun).empty()) << firstRun.output;
  EXPECT_TRUE(testing::engineProblems(second).empty()) << second.output;
}

}  // namespace
}  // namespace zalvern

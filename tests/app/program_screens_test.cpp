// End-to-end runs of the program through the 2D screens of the synthetic
// game: a slot loaded through the start menu, the pause menu held up by the
// menu key, a terminal opened by automation and one opened by the area's
// script, each checked in the screenshot by region and in the recorded
// positions of the player.

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>

#include "formats/games_file.h"
#include "formats/recording.h"
#include "formats/trace_file.h"
#include "tests/app/screenshot_pixels.h"
#include "tests/support/program_runner.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

using testing::SyntheticGame;

// The menu key's bit of a held mask, and the forward action.
constexpr uint32_t kMenuKey = 0x80000000;
constexpr uint32_t kForward = SyntheticGame::kForwardInput;
constexpr uint32_t kCloseKey = 0x2000;

struct ScreensGame {
  explicit ScreensGame(testing::SyntheticGameVariant variant = {}) {
    variant.startMenu = true;
    variant.savedGame = true;
    testing::writeSyntheticGame(game, variant);
    game.writeInstallationMarkers();
  }
  testing::ProgramRun run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--game-dir", game.path().string(), "--nofmv"});
    return testing::runProgram(args, home.path(),
                               {"SDL_AUDIO_DRIVER=dummy", "TMPDIR=" + temporary.path().string(),
                                "VK_LAYER_DISABLES=VK_VALIDATION_FEATURE_DISABLE_SHADER_VALIDATION_CACHE_EXT"});
  }
  // The player's recorded position of every frame of a recording.
  std::vector<std::array<float, 3>> positions(std::filesystem::path const& record) const {
    std::vector<std::array<float, 3>> out;
    formats::readTraceFile(formats::traceFilePath(record), [&](formats::TraceRecord const& r) {
      if (r.type != static_cast<uint16_t>(formats::TraceRecordType::frameCheck)) return;
      std::array<float, 3> p{};
      for (std::size_t i = 0; i < 3; ++i) p[i] = std::bit_cast<float>(r.values[2 + i]);
      out.push_back(p);
    });
    return out;
  }
  std::string shot(char const* name) const { return (home.path() / name).string(); }

  testing::TempFolder home;
  testing::TempFolder temporary;
  testing::TempGameFolder game;
};

std::string hex(uint32_t mask) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", mask);
  return text;
}

bool noEngineErrors(testing::ProgramRun const& run) {
  return run.output.find("engine error") == std::string::npos && run.output.find("[error]") == std::string::npos;
}

TEST(ProgramScreensTest, ASlotChosenOnTheStartMenuLoads) {
  ScreensGame screens;
  std::filesystem::path const saves = screens.home.path() / "GAMES";
  {
    std::ofstream out(saves, std::ios::binary);
    std::vector<uint8_t> const bytes = testing::syntheticSavesFile(3);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto const run = screens.run({"--save", saves.string(), "--slot", "3", "--frames", "200"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::size_t const requested = run.output.find(": save 3 requested from the start menu");
  ASSERT_NE(requested, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Game: area 0 loaded", requested), std::string::npos) << run.output;
  EXPECT_TRUE(noEngineErrors(run)) << run.output;
}

// The menu key held with the forward action: the pause menu comes up over
// the saved game and stays, the game is suspended and the player stands.
TEST(ProgramScreensTest, TheMenuKeyShowsThePauseMenuAndThePlayerStands) {
  ScreensGame screens;
  std::filesystem::path const record = screens.home.path() / "runs" / "pause";
  std::string const shot = screens.shot("pause.bmp");
  auto const run = screens.run({"--slot", "0", "--hold", hex(kMenuKey | kForward), "20", "--hold", hex(kForward), "60",
                                "--record", record.string(), "--screenshot", shot, "--run-frames", "150"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("game suspended (pause)"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("game resumed"), std::string::npos) << run.output;
  std::vector<std::array<float, 3>> const positions = screens.positions(record);
  ASSERT_EQ(positions.size(), 150u);
  // From the first held frame (60 after the request, which comes within a
  // few frames of the start) the player stays where the saved game put it.
  std::array<float, 3> const held = positions[75];
  for (std::size_t i = 75; i < positions.size(); ++i) {
    EXPECT_EQ(positions[i], held) << "frame " << i + 1;
  }
  // The same frame without the menu key: the menu's dimming and texts are
  // what differs.
  std::string const plain = screens.shot("plain.bmp");
  auto const unpaused = screens.run({"--slot", "0", "--screenshot", plain, "--run-frames", "150"});
  ASSERT_EQ(unpaused.exitCode, 0) << unpaused.output;
  ScreenshotPixels const paused(shot);
  ScreenshotPixels const playing(plain);
  ASSERT_EQ(paused.width, 1280);
  ASSERT_EQ(playing.width, 1280);
  double const whole = changedShare(paused, playing, {0, 0, 1280, 720});
  EXPECT_GT(whole, 0.5) << "the pause menu dims the world";
}

TEST(ProgramScreensTest, AnOpenedTerminalShowsItsTilesAndItsPrompt) {
  ScreensGame screens;
  std::string const shot = screens.shot("terminal.bmp");
  auto const run = screens.run({"--slot", "0", "--open-screen", "5", "--screenshot", shot, "--run-frames", "120"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  EXPECT_GT(colourShare(picture, {0, 0, 1280, 720}, {SyntheticGame::kTerminalColour}), 0.1) << "the page's tiles";
  EXPECT_TRUE(noEngineErrors(run)) << run.output;
}

// The terminal variant: area 0's script opens terminal 5 and waits; the
// close key held once its opening pause is over closes it, and the player,
// given back its control, walks.
TEST(ProgramScreensTest, AScriptsTerminalClosesByKeysAndThePlayerWalksAgain) {
  ScreensGame screens({.terminal = true});
  std::filesystem::path const record = screens.home.path() / "runs" / "terminal";
  std::string const up = screens.shot("up.bmp");
  auto const shown = screens.run({"--slot", "0", "--screenshot", up, "--run-frames", "90"});
  ASSERT_EQ(shown.exitCode, 0) << shown.output;
  ScreenshotPixels const terminal(up);
  EXPECT_GT(colourShare(terminal, {0, 0, 1280, 720}, {SyntheticGame::kTerminalColour}), 0.1);

  std::string const down = screens.shot("down.bmp");
  auto const closed = screens.run({"--slot", "0", "--hold", "0", "240", "--hold", hex(kCloseKey), "30", "--hold", "0",
                                   "10", "--hold", hex(kForward), "60", "--record", record.string(), "--screenshot",
                                   down, "--run-frames", "420"});
  ASSERT_EQ(closed.exitCode, 0) << closed.output;
  ScreenshotPixels const after(down);
  EXPECT_LT(colourShare(after, {0, 0, 1280, 720}, {SyntheticGame::kTerminalColour}), 0.01) << "closed";
  std::vector<std::array<float, 3>> const positions = screens.positions(record);
  ASSERT_EQ(positions.size(), 420u);
  EXPECT_NE(positions[340], positions.back()) << "the player walks";
  EXPECT_TRUE(noEngineErrors(closed)) << closed.output;
}

// The save menu opened over the loaded game and driven by held keys (its
// save, then the new-slot row's save) writes the game into the first free
// slot of the --save copy; every other byte of the file stays as it was.
TEST(ProgramScreensTest, TheSaveMenuWritesOneSlotOfTheCopy) {
  ScreensGame screens;
  std::filesystem::path const saves = screens.home.path() / "GAMES";
  std::vector<uint8_t> const before = testing::syntheticSavesFile();
  {
    std::ofstream out(saves, std::ios::binary);
    out.write(reinterpret_cast<char const*>(before.data()), static_cast<std::streamsize>(before.size()));
  }
  std::string const validate = hex(0x10);
  auto const run = screens.run({"--save", saves.string(), "--slot", "0", "--open-screen", "30", "--hold", "0", "30",
                                "--hold", validate, "1", "--hold", "0", "40", "--hold", validate, "1", "--hold", "0",
                                "10", "--hold", validate, "1", "--screenshot", screens.shot("saved.bmp"),
                                "--run-frames", "200"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::ifstream in(saves, std::ios::binary);
  std::vector<uint8_t> const after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(after.size(), before.size());
  std::size_t const written = formats::saveSlotOffset(1);  // the first free slot
  std::string const name(reinterpret_cast<char const*>(after.data() + written));
  EXPECT_EQ(name, SyntheticGame::kSavedName);
  std::size_t changedOutside = 0;
  for (std::size_t i = formats::kGamesHeaderSize; i < after.size(); ++i) {
    if ((i < written || i >= written + formats::kSaveSlotSize) && after[i] != before[i]) ++changedOutside;
  }
  EXPECT_EQ(changedOutside, 0u) << "the other slots are untouched";
  EXPECT_TRUE(noEngineErrors(run)) << run.output;
}

// A recorded run that saves through the save menu, replayed: the replay plays
// the same save into its own copy of the recording's GAMES, identically, and
// writes neither the --save file the recording saved into nor the
// recording's GAMES nor the game's own.
TEST(ProgramScreensTest, AReplayedSaveLeavesEveryGamesFileAsItWas) {
  ScreensGame screens;
  std::vector<uint8_t> const before = testing::syntheticSavesFile();
  std::filesystem::path const saves = screens.home.write("GAMES", before);
  std::filesystem::path const record = screens.home.path() / "runs" / "save";
  std::string const validate = hex(0x10);
  std::vector<std::string> const saveMenu = {"--open-screen", "30", "--hold", "0", "30", "--hold", validate, "1",
                                             "--hold", "0", "40", "--hold", validate, "1", "--hold", "0", "10",
                                             "--hold", validate, "1", "--screenshot", screens.shot("saved.bmp"),
                                             "--run-frames", "200"};
  std::vector<std::string> recordArgs = {"--save", saves.string(), "--slot", "0", "--record", record.string()};
  recordArgs.insert(recordArgs.end(), saveMenu.begin(), saveMenu.end());
  auto const recorded = screens.run(recordArgs);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
  ASSERT_TRUE(recorded.output.find("Record: 200 frames in " + record.string()) != std::string::npos)
      << recorded.output;
  std::vector<uint8_t> const saved = testing::readFile(saves);
  ASSERT_EQ(saved.size(), before.size());
  std::string const name(reinterpret_cast<char const*>(saved.data() + formats::saveSlotOffset(1)));
  ASSERT_EQ(name, SyntheticGame::kSavedName) << "the recorded run saved";
  EXPECT_EQ(testing::readFile(record / "GAMES"), before) << "the recording keeps the file as it was at its start";
  std::vector<uint8_t> const gameSaves = testing::readFile(screens.game.path() / "IAM" / "GAMES");

  std::vector<std::string> replayArgs = {"--replay", record.string()};
  replayArgs.insert(replayArgs.end(), saveMenu.begin(), saveMenu.end());
  auto const replayed = screens.run(replayArgs);
  EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_TRUE(replayed.output.find("Replay: end of recording at frame 200, all identical") != std::string::npos)
      << replayed.output;
  EXPECT_EQ(testing::readFile(saves), saved) << "the replay did not write the --save file";
  EXPECT_EQ(testing::readFile(record / "GAMES"), before) << "nor the recording's GAMES";
  EXPECT_EQ(testing::readFile(screens.game.path() / "IAM" / "GAMES"), gameSaves) << "nor the game's";
  EXPECT_TRUE(std::filesystem::is_empty(screens.temporary.path())) << "the replay's copy is removed";
  EXPECT_TRUE(noEngineErrors(replayed)) << replayed.output;
}

}  // namespace
}  // namespace zalvern

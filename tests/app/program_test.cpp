// End-to-end runs of the program: exit codes and the start-up's messages.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <array>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "formats/recording.h"
#include "formats/trace_file.h"
#include "platform/engine_version.h"
#include "tests/support/adp_writer.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/game_run.h"
#include "tests/support/program_runner.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/trace_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_writer.h"
#include "tests/support/x_server.h"

namespace zalvern {
namespace {

using testing::runProgram;
using testing::TempFolder;
using testing::TempGameFolder;

using testing::printed;

TEST(ProgramTest, AutomatedRunWithoutGameFolderExitsOne) {
  TempFolder home;
  auto const run = runProgram({"--slot", "0", "--frames", "1"}, home.path(), {"ZALVERN_GAME_DIR="});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("new-zalvern " + std::string(engineVersion())), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Game: "), std::string::npos) << run.output;
}

// One case run by hand, as the README shows: the test program started from
// another folder, without the build folder that ctest hands it, still runs
// the program of its own build.
TEST(ProgramTest, ACaseRunByHandFromAnotherFolderRunsTheProgramOfItsBuild) {
  TempFolder home;
  struct HandRun {
    explicit HandRun(std::filesystem::path const& folder) : folder(std::filesystem::current_path()) {
      if (char const* set = std::getenv("ZALVERN_TEST_BINARY_DIR")) binaryDir = set;
      ::unsetenv("ZALVERN_TEST_BINARY_DIR");
      std::filesystem::current_path(folder);
    }
    ~HandRun() {
      std::filesystem::current_path(folder);
      if (binaryDir) ::setenv("ZALVERN_TEST_BINARY_DIR", binaryDir->c_str(), 1);
    }
    std::filesystem::path folder;
    std::optional<std::string> binaryDir;
  };
  testing::ProgramRun run;
  {
    HandRun const byHand(home.path());
    run = runProgram({"--slot", "0", "--frames", "1"}, home.path(), {"ZALVERN_GAME_DIR="});
  }
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("new-zalvern " + std::string(engineVersion())), std::string::npos) << run.output;
}

// The test run's shared display taken away: while it lives, the test's
// DISPLAY names a display that no server serves. Xvfb's -displayfd takes the
// lowest free numbers; this one is far above them, with no server's socket or
// lock file.
class NoSharedDisplay {
 public:
  NoSharedDisplay() {
    if (char const* set = std::getenv("DISPLAY")) display_ = set;
    int number = 60000;
    auto const taken = [](int n) {
      std::error_code error;
      return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n), error) ||
             std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock", error);
    };
    while (taken(number)) ++number;
    name_ = ":" + std::to_string(number);
    ::setenv("DISPLAY", name_.c_str(), 1);
  }
  ~NoSharedDisplay() {
    if (display_) ::setenv("DISPLAY", display_->c_str(), 1);
    else ::unsetenv("DISPLAY");
  }
  NoSharedDisplay(NoSharedDisplay const&) = delete;
  NoSharedDisplay& operator=(NoSharedDisplay const&) = delete;

  std::string const& name() const { return name_; }

 private:
  std::optional<std::string> display_;
  std::string name_;
};

// A run that finds no display on the shared one is run again on an X server
// of its own, however the test starts it: the run's output is the repeat's,
// and the test's output names the display that was missing.
TEST(ProgramTest, ARunThatFindsNoDisplayRunsAgainOnADisplayOfItsOwn) {
  struct Case {
    char const* name;
    std::function<testing::ProgramRun(std::vector<std::string> const&, testing::GameRun const&)> run;
  };
  Case const cases[] = {
      {"a run",
       [](std::vector<std::string> const& args, testing::GameRun const& game) {
         return runProgram(args, game.home.path(), testing::programRunEnvironment(game.temporary));
       }},
      {"a run under a launcher that gives no display",
       [](std::vector<std::string> const& args, testing::GameRun const& game) {
         return runProgram(args, game.home.path(), testing::programRunEnvironment(game.temporary),
                           {"timeout", "-s", "KILL", "120"});
       }},
      {"a program started in the background",
       [](std::vector<std::string> const& args, testing::GameRun const& game) {
         testing::RunningProgram program(args, game.home.path(), testing::programRunEnvironment(game.temporary));
         return program.finish(std::chrono::seconds(120));
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameRun const game;
    testing::ProgramRun run;
    std::string missing;
    std::string said;
    {
      NoSharedDisplay const gone;
      missing = gone.name();
      ::testing::internal::CaptureStderr();
      run = c.run({"--game-dir", game.game.path().string(), "--nofmv", "--frames", "3"}, game);
      said = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_NE(said.find("The program found no X display at DISPLAY=" + missing + " "), std::string::npos) << said;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(printed(run, "GPU: backend ")) << run.output;
    EXPECT_FALSE(printed(run, "No available video device")) << run.output;
  }
}

// A run whose output shows a message of the Vulkan validation layer fails the
// test that made it: here a launcher prints one before the program starts.
TEST(ProgramTest, ValidationOutputFailsTheRun) {
  TempFolder home;
  std::vector<std::string> const launcher{
      "sh", "-c", "echo 'Validation Error: [ VUID-vkCmdDraw-None-08600 ] Object 0: handle = 0x1'; exec \"$@\"", "sh"};
  testing::ProgramRun run;
  EXPECT_NONFATAL_FAILURE(run = runProgram({"--slot", "0", "--frames", "1"}, home.path(), {"ZALVERN_GAME_DIR="}, launcher),
                          "Validation Error: [ VUID-vkCmdDraw-None-08600 ]");
  EXPECT_EQ(run.exitCode, 1) << run.output;  // the program itself ran
  EXPECT_EQ(testing::validationMessages("[warning] Game: validation of the folder\nVUID-x\nValidation Warning: [ y ]\n"),
            (std::vector<std::string>{"VUID-x", "Validation Warning: [ y ]"}));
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

// The frame loop with the game view and the debug window, on both clocks.
TEST(ProgramTest, NinetyFramesWithTheGameViewOnEitherClock) {
  struct Case {
    char const* name;
    std::vector<std::string> extra;
    char const* clockLine;
  };
  std::vector<Case> const cases = {
      {"fixed step", {"--deterministic"}, "Clock: deterministic (dt = 1, seed 7)"},
      {"measured", {}, "Clock: original (measured dt, 30 fps, seed 7)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder home;
    TempGameFolder game;
    game.writeInstallationMarkers();
    std::vector<std::string> args = {"--game-dir", game.path().string(), "--nofmv", "--frames", "90",
                                     "--debug", "--seed", "7"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto const run = runProgram(args, home.path(), {"SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(c.clockLine), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Engine settings: filtering bilinear, supersampling 1x, MSAA 1x"), std::string::npos)
        << run.output;
  }
}

TEST(ProgramTest, PlayToolPlaysGeneratedSoundsAndFailsOnMissingFiles) {
  TempFolder home;
  TempGameFolder game;
  std::vector<int16_t> const samples(4410, 1000);
  game.write("SOUNDS/beep.wav", testing::wavFile({}, testing::pcm16Bytes(samples)));
  game.write("TRACKS/2.ADP", testing::adpFile({1, 1024, 0, {}, -1}, testing::encodeImaMono(samples)));
  std::vector<std::string> const dummyAudio{"SDL_AUDIO_DRIVER=dummy"};

  for (std::string name : {"SOUNDS/beep.wav", "tracks\\2.adp"}) {
    auto const run = runProgram({"--game-dir", game.path().string(), "--play", name}, home.path(), dummyAudio);
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.output;
  }
  auto const missing = runProgram({"--game-dir", game.path().string(), "--play", "SOUNDS/none.wav"}, home.path(),
                                  dummyAudio);
  EXPECT_EQ(missing.exitCode, 1) << missing.output;
  EXPECT_NE(missing.output.find("Play: SOUNDS/none.wav: Game files: not found: SOUNDS/none.wav"), std::string::npos)
      << missing.output;
}

// The real game on the synthetic folder: area 0 loads and the player walks
// it for 90 frames without an engine error.
TEST(ProgramTest, TheSyntheticGamePlaysNinetyFrames) {
  TempFolder home;
  TempGameFolder game;
  testing::writeSyntheticGame(game);
  auto const run = runProgram({"--game-dir", game.path().string(), "--nofmv", "--deterministic", "--frames", "90"},
                              home.path(), {"SDL_AUDIO_DRIVER=dummy"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Game: area 0 loaded"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("InitializeScenario"), std::string::npos) << run.output;
}

// Start data that is there but empty stops an automated run at once.
TEST(ProgramTest, EmptyStartDataEndsAnAutomatedRun) {
  TempFolder home;
  TempGameFolder game;
  game.write("IAM/START", std::string_view(""));
  game.write("IAM/GLOBAL", std::string_view(""));
  auto const run = runProgram({"--game-dir", game.path().string(), "--slot", "0"}, home.path(),
                              {"SDL_AUDIO_DRIVER=dummy"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("Game: IAM/START: IAM\\START: expected size 0x1636"), std::string::npos) << run.output;
}

// A run recorded into a folder and replayed from it, on the synthetic game:
// the session's random state and shown area agree on every frame.
TEST(ProgramTest, RecordThenReplayAFolder) {
  TempFolder home;
  TempFolder temporary;
  TempGameFolder game;
  testing::writeSyntheticGame(game);
  game.writeInstallationMarkers();
  game.write("IAM/GAMES", "original saves");
  home.write("data/Zalvern/new-zalvern/engine.ini", "msaa = 2\ngame_dir = " + game.path().string() + "\n");
  std::filesystem::path const record = home.path() / "runs" / "first";
  std::string const shot = (home.path() / "shot.bmp").string();
  std::vector<std::string> const environment = testing::programRunEnvironment(temporary);

  // Screenshots may fail while the renderers are missing: the steps still run.
  auto const recorded = runProgram({"--game-dir", game.path().string(), "--record", record.string(), "--screenshot",
                                    shot, "--run-frames", "20"},
                                   home.path(), environment);
  EXPECT_TRUE(printed(recorded, "Record: into " + record.string())) << recorded.output;
  EXPECT_TRUE(printed(recorded, "Record: 20 frames in " + record.string())) << recorded.output;
  EXPECT_EQ(testing::readFile(record / "GAMES"), testing::readFile(game.path() / "IAM" / "GAMES"));
  auto const ini = testing::readFile(record / "engine.ini");
  std::string const iniText(ini.begin(), ini.end());
  EXPECT_NE(iniText.find("msaa = 2"), std::string::npos) << iniText;
  EXPECT_EQ(iniText.find("game_dir"), std::string::npos) << iniText;
  EXPECT_GT(std::filesystem::file_size(record / "trace.bin"), 4096u);

  auto const replayed = runProgram({"--game-dir", game.path().string(), "--replay", record.string(), "--slot", "3",
                                    "--screenshot", shot, "--run-frames", "25"},
                                   home.path(), environment);
  EXPECT_TRUE(printed(replayed, "Replay: 20 frames recorded by 0.1.1 (dt = 1), seed ")) << replayed.output;
  EXPECT_TRUE(printed(replayed, "--save, --slot: no effect, the recording's are used")) << replayed.output;
  EXPECT_TRUE(printed(replayed, "Clock: from the recording")) << replayed.output;
  EXPECT_TRUE(printed(replayed, "Replay: end of recording at frame 20, all identical")) << replayed.output;
  EXPECT_FALSE(printed(replayed, "Record: ")) << replayed.output;
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path())) << "the replay's folder is removed";
  EXPECT_EQ(testing::readFile(record / "GAMES"), testing::readFile(game.path() / "IAM" / "GAMES"));

  testing::TraceBuilder oracle;
  oracle.add(2, 1, {0, 99}).add(12, 1, {0x41}).add(3, 2, {5, 0x41D6D1}).add(14, 3, {27, 0x8000});
  std::string const tracePath = home.write("oracle.bin", oracle.bytes()).string();
  auto const traced = runProgram({"--game-dir", game.path().string(), "--replay", tracePath, "--screenshot", shot,
                                  "--run-frames", "5"},
                                 home.path(), environment);
  EXPECT_TRUE(printed(traced, "Replay: 3 trace frames with inputs, up to frame 3")) << traced.output;
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));

  std::string const notATrace = (home.path() / "none.bin").string();
  auto const missing = runProgram({"--game-dir", game.path().string(), "--replay", notATrace}, home.path(),
                                  environment);
  EXPECT_EQ(missing.exitCode, 1) << missing.output;
  EXPECT_TRUE(printed(missing, "Replay: Trace inputs: not a v2 oracle trace: " + notATrace)) << missing.output;
}

// The real session recorded for 120 steps replays identically.
TEST(ProgramTest, ARecordedSessionOf120StepsReplaysIdentically) {
  TempFolder home;
  TempFolder temporary;
  TempGameFolder game;
  testing::writeSyntheticGame(game);
  game.writeInstallationMarkers();
  std::filesystem::path const record = home.path() / "runs" / "walk";
  std::string const shot = (home.path() / "shot.bmp").string();
  std::vector<std::string> const environment = testing::programRunEnvironment(temporary);

  auto const recorded = runProgram({"--game-dir", game.path().string(), "--nofmv", "--record", record.string(),
                                    "--screenshot", shot, "--run-frames", "120"},
                                   home.path(), environment);
  ASSERT_TRUE(printed(recorded, "Record: 120 frames in " + record.string())) << recorded.output;
  EXPECT_TRUE(printed(recorded, "Game: area 0 loaded")) << recorded.output;
  EXPECT_FALSE(printed(recorded, "Game view: error: ")) << recorded.output;
  EXPECT_FALSE(printed(recorded, "Game view: warning: ")) << recorded.output;

  auto const replayed = runProgram({"--game-dir", game.path().string(), "--nofmv", "--replay", record.string(),
                                    "--screenshot", shot, "--run-frames", "120"},
                                   home.path(), environment);
  EXPECT_TRUE(printed(replayed, "Replay: end of recording at frame 120, all identical")) << replayed.output;
  EXPECT_FALSE(printed(replayed, "Replay: divergence")) << replayed.output;

  // The same recording with the forward action given to frame 40 alone: the
  // player takes a step of its walk in that frame, so the replay parts from
  // the recording there.
  constexpr uint32_t kChangedFrame = 40;
  std::filesystem::path const changed = home.path() / "runs" / "walk-changed";
  std::filesystem::copy(record, changed, std::filesystem::copy_options::recursive);
  testing::TraceBuilder edited;
  int changedInputs = 0;
  auto const header = formats::readTraceFile(formats::traceFilePath(record), [&](formats::TraceRecord const& r) {
    std::array<int32_t, 6> values = r.values;
    if (r.type == static_cast<uint16_t>(formats::TraceRecordType::frameInputs) && r.frame == kChangedFrame) {
      EXPECT_EQ(values[2], 0) << "the recorded frame had no input";
      values[2] = values[3] = static_cast<int32_t>(testing::SyntheticGame::kForwardInput);  // mask, first queued
      ++changedInputs;
    }
    edited.add(r.type, r.frame, values);
  });
  ASSERT_TRUE(header.has_value());
  ASSERT_EQ(changedInputs, 1);
  edited.headerText = *header;
  home.write("runs/walk-changed/trace.bin", edited.bytes());

  auto const diverged = runProgram({"--game-dir", game.path().string(), "--nofmv", "--replay", changed.string(),
                                    "--screenshot", shot, "--run-frames", "120"},
                                   home.path(), environment);
  EXPECT_TRUE(printed(diverged, "Replay: divergence at frame " + std::to_string(kChangedFrame) + ": "))
      << diverged.output;
  EXPECT_TRUE(printed(diverged, "Replay: end of recording at frame 120, divergence above after " +
                                     std::to_string(kChangedFrame - 1) + " identical frames"))
      << diverged.output;
}

// A run's log shows each of the session's warnings once, however many
// hundred steps it lasts: here the missing music track of area 0.
TEST(ProgramTest, ARunLogsEachWarningOnce) {
  TempFolder home;
  TempFolder temporary;
  TempGameFolder game;
  testing::writeSyntheticGame(game);
  game.writeInstallationMarkers();
  std::filesystem::remove(game.path() / "TRACKS" / "2.ADP");
  std::string const shot = (home.path() / "shot.bmp").string();
  auto const run = runProgram({"--game-dir", game.path().string(), "--nofmv", "--screenshot", shot, "--run-frames",
                               "350"},
                              home.path(), testing::programRunEnvironment(temporary));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::string const line = "Game view: error: Audio: TRACKS\\2.ADP: Game files: not found: TRACKS\\2.ADP";
  size_t count = 0;
  for (size_t at = run.output.find(line); at != std::string::npos; at = run.output.find(line, at + 1)) ++count;
  EXPECT_EQ(count, 1u) << run.output;
  EXPECT_TRUE(printed(run, "Game view: frame 300: ")) << run.output;
}

// An automated run asked to load a slot from the start menu: on a folder
// whose start opens no start menu it says that the slot was never requested
// and fails, however it runs; on one whose start opens the start menu the
// slot is requested there and loaded.
TEST(ProgramTest, AnAutomatedRunFailsWhenNoStartMenuLetItRequestItsSlot) {
  TempFolder home;
  TempGameFolder plain;
  testing::writeSyntheticGame(plain);
  TempGameFolder menu;
  testing::writeSyntheticGame(menu, {.startMenu = true, .savedGame = true});
  std::string const shot = (home.path() / "s.bmp").string();
  std::string const warning = ": save 0 not requested: no start menu has opened";
  struct Case {
    char const* name;
    TempGameFolder const* game;
    std::vector<std::string> run;
    std::string warned;  // the frame's part of the warning; empty: none
  };
  Case const cases[] = {
      {"screenshot after 60 frames", &plain, {"--run-frames", "60", "--screenshot", shot}, "frame 60"},
      {"screenshot with --frames, which steps nothing", &plain, {"--frames", "60", "--screenshot", shot}, "frame 0"},
      {"a window run of 60 frames", &plain, {"--frames", "60"}, "frame "},
      {"a start menu", &menu, {"--run-frames", "60", "--screenshot", shot}, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--game-dir", c.game->path().string(), "--slot", "0"};
    args.insert(args.end(), c.run.begin(), c.run.end());
    auto const run = runProgram(args, home.path(), {"SDL_AUDIO_DRIVER=dummy"});
    if (c.warned.empty()) {
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_FALSE(printed(run, warning)) << run.output;
      std::size_t const requested = run.output.find(": save 0 requested from the start menu");
      ASSERT_NE(requested, std::string::npos) << run.output;
      EXPECT_NE(run.output.find("Game: area 0 loaded", requested), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.exitCode, 1) << run.output;
      EXPECT_TRUE(printed(run, "Game view: " + c.warned)) << run.output;
      std::size_t const first = run.output.find(warning);
      ASSERT_NE(first, std::string::npos) << run.output;
      EXPECT_EQ(run.output.find(warning, first + 1), std::string::npos) << "one warning";
    }
  }
}

// The player of the saved game, loaded from the start menu, walks with the
// forward action held from 60 frames after the request: two units a frame
// along the room's floor, which stands under a turned parent away from the
// origin, through dozens of loops of its four-frame walk, until the room's
// wall stops it one unit short of its body's reach. The run replays
// identically.
TEST(ProgramTest, ThePlayerWalksTheTurnedRoomUntilItsWallStopsIt) {
  using testing::SyntheticGame;
  TempFolder home;
  TempFolder temporary;
  TempGameFolder game;
  testing::writeSyntheticGame(game, {.startMenu = true, .savedGame = true});
  std::filesystem::path const record = home.path() / "runs" / "walk";
  std::string const shot = (home.path() / "walk.bmp").string();
  std::vector<std::string> const environment = testing::programRunEnvironment(temporary);
  std::string const forward = std::to_string(SyntheticGame::kForwardInput);

  auto const recorded = runProgram({"--game-dir", game.path().string(), "--nofmv", "--slot", "0", "--hold", forward,
                                    "200", "--record", record.string(), "--screenshot", shot, "--run-frames", "200"},
                                   home.path(), environment);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
  ASSERT_TRUE(printed(recorded, "Record: 200 frames in " + record.string())) << recorded.output;

  struct Check {
    int32_t area;
    std::array<float, 3> position;
  };
  std::vector<Check> checks;
  auto const header = formats::readTraceFile(formats::traceFilePath(record), [&](formats::TraceRecord const& r) {
    if (r.type != static_cast<uint16_t>(formats::TraceRecordType::frameCheck)) return;
    Check c{r.values[1], {}};
    for (std::size_t i = 0; i < 3; ++i) c.position[i] = std::bit_cast<float>(r.values[2 + i]);
    checks.push_back(c);
  });
  ASSERT_TRUE(header.has_value());
  ASSERT_EQ(checks.size(), 200u);

  float const x = testing::worldPlace(SyntheticGame::kSavedPosition)[0];
  float const stop = SyntheticGame::kWallDistance + 12.0f + 1.0f;  // the body's widest sphere, one unit short
  EXPECT_EQ(checks.front().area, SyntheticGame::kTitleArea) << "the run starts on the title area";
  EXPECT_EQ(checks.back().area, SyntheticGame::kArea) << "the saved game is in area 0";
  int walked = 0;
  float const standing = checks.back().position[1];
  for (std::size_t i = 1; i < checks.size(); ++i) {
    Check const& before = checks[i - 1];
    Check const& now = checks[i];
    if (before.area != SyntheticGame::kArea || now.area != SyntheticGame::kArea) continue;
    float const step = before.position[2] - now.position[2];
    if (step == 0.0f) continue;
    SCOPED_TRACE(::testing::Message() << "frame " << i + 1);
    EXPECT_NEAR(now.position[0], x, 1e-3);
    EXPECT_NEAR(now.position[1], standing, 1e-3) << "on the floor";
    if (now.position[2] > stop + 2.0f) {
      EXPECT_NEAR(step, 2.0f, 1e-3);
    }
    ++walked;
  }
  // At least 100 frames of walking: more than 30 loops of the walk.
  EXPECT_GE(walked, 100);
  EXPECT_NEAR(checks.back().position[2], stop, 1e-2) << "stopped by the wall";
  EXPECT_NEAR(checks[checks.size() - 10].position[2], stop, 1e-2) << "and held there";
  EXPECT_NEAR(standing, SyntheticGame::kFloorHeight - SyntheticGame::kHipHeight, 1e-3) << "standing on the room's floor";

  auto const replayed = runProgram({"--game-dir", game.path().string(), "--nofmv", "--replay", record.string(),
                                    "--screenshot", shot, "--run-frames", "200"},
                                   home.path(), environment);
  EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_TRUE(printed(replayed, "Replay: end of recording at frame 200, all identical")) << replayed.output;
}

}  // namespace
}  // namespace zalvern

namespace zalvern {
namespace {

// The start-up sequence: three movies and the title image from a synthetic
// game folder; none of them with --nofmv.
TEST(ProgramMoviesTest, StartupMoviesThenTheTitleImage) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  testing::TempFolder home;
  testing::TempGameFolder game;
  game.writeInstallationMarkers();
  testing::ClipSpec spec;
  spec.video = "testsrc=size=32x32:rate=25";
  spec.frames = 10;
  spec.audio = "sine=frequency=440:sample_rate=32000";
  spec.audioSeconds = 0.4;
  auto const clip = testing::ffmpegMake(game.path(), clipArgs(spec), "clip.mpg");
  ASSERT_FALSE(clip.empty());
  for (char const* name : {"FLIS/KORVA.mpg", "FLIS/BRENTIX.mpg", "FLIS/GAME.mpg"}) game.write(name, clip);
  testing::BmpFixture bmp;
  bmp.width = 4;
  bmp.height = 2;
  bmp.storedPixels.assign(8, 0x336699);
  game.write("IMAGES/zalvern.BMP", testing::writeBmp(bmp).data());

  // A display of its own: other test windows cannot take the window's focus,
  // which would pause the movies.
  testing::XServer const screen("640x480x24");
  ASSERT_TRUE(screen.ready());
  auto const run = testing::runProgram({"--game-dir", game.path().string(), "--frames", "5"}, home.path(),
                                       {"SDL_AUDIO_DRIVER=dummy", screen.environment()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  size_t at = 0;
  for (char const* name : {"FLIS/KORVA.mpg", "FLIS/BRENTIX.mpg", "FLIS/GAME.mpg"}) {
    std::string const info = std::string("Movie: ") + name + ": 32 x 32, 25.00 fps, sound 32000 Hz";
    std::string const done = std::string("Movie: ") + name + ": 10 frame(s), finished";
    at = run.output.find(info, at);
    ASSERT_NE(at, std::string::npos) << info << "\n" << run.output;
    at = run.output.find(done, at);
    ASSERT_NE(at, std::string::npos) << done << "\n" << run.output;
  }
  EXPECT_NE(run.output.find("Splash: IMAGES/zalvern.BMP: 4 x 2, 5000 ms", at), std::string::npos) << run.output;

  auto const off = testing::runProgram({"--game-dir", game.path().string(), "--nofmv", "--frames", "2"}, home.path(),
                                       {"SDL_AUDIO_DRIVER=dummy"});
  EXPECT_EQ(off.exitCode, 0) << off.output;
  EXPECT_EQ(off.output.find("Movie: "), std::string::npos) << off.output;
}

}  // namespace
}  // namespace zalvern

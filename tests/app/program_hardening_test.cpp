// End-to-end runs of the program on the synthetic game with signals and bad
// input: batch and window runs stopped by SIGINT and SIGTERM, counts above their maximum,
// special files where the user's files go, links, damaged recordings and
// corrupt start-up data. Each run ends with its exit code and message, and
// leaves the game folder (and the save file where it must) as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "formats/games_file.h"
#include "formats/option_block.h"
#include "formats/recording.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/games_writer.h"
#include "tests/support/game_run.h"
#include "tests/support/program_runner.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"
#include "tests/support/trace_builder.h"

namespace zalvern {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::TempFolder;
using testing::TempGameFolder;
using testing::TraceBuilder;

// A synthetic game, a home (preference folder) and a temporary folder of its own.
struct RunWorld {
  RunWorld() { testing::writeSyntheticGame(game); }

  std::string gameDir() const { return game.path().string(); }
  fs::path engineIni() const { return home.path() / "data" / "Zalvern" / "new-zalvern" / "engine.ini"; }
  std::string shot() const { return (home.path() / "shot.bmp").string(); }
  // Dummy audio and the run's own temporary folder (where replays make their copies).
  std::vector<std::string> environment() const {
    return {"SDL_AUDIO_DRIVER=dummy", "ZALVERN_GAME_DIR=", "TMPDIR=" + temporary.path().string(),
            "VK_LAYER_DISABLES=VK_VALIDATION_FEATURE_DISABLE_SHADER_VALIDATION_CACHE_EXT"};
  }
  // A run that would block (on a FIFO, say) ends after two minutes instead of never.
  ProgramRun run(std::vector<std::string> const& args) const {
    return testing::runProgram(args, home.path(), environment(), {"timeout", "-s", "KILL", "120"});
  }
  // Every file of the game folder with its bytes.
  std::map<fs::path, std::vector<uint8_t>> gameFiles() const {
    std::map<fs::path, std::vector<uint8_t>> files;
    for (auto const& entry : fs::recursive_directory_iterator(game.path())) {
      files[entry.path()] = entry.is_regular_file() ? testing::readFile(entry.path()) : std::vector<uint8_t>{};
    }
    return files;
  }

  TempFolder home;
  TempFolder temporary;
  TempGameFolder game;
};

bool outputHolds(ProgramRun const& run, std::string const& text) { return testing::printed(run, text); }

// The number that the output holds between `before` and `after`, the first
// of them; none when it holds no such line.
std::optional<long> numberBetween(ProgramRun const& run, std::string const& before, std::string const& after) {
  std::string const& out = run.output;
  for (size_t at = out.find(before); at != std::string::npos; at = out.find(before, at + 1)) {
    size_t const start = at + before.size();
    size_t end = start;
    while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end]))) ++end;
    if (end > start && out.compare(end, after.size(), after) == 0) return std::stol(out.substr(start, end - start));
  }
  return std::nullopt;
}

// A test name from a case's description: its letters and digits, '_' for the rest.
std::string caseName(std::string const& text) {
  std::string name;
  for (char ch : text) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

fs::path fifoAt(fs::path const& path) {
  fs::create_directories(path.parent_path());
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  return path;
}

// A recording of `frames` frames by the trace writer's rules, made before the
// header counted its frames. With checks, each frame's is all zeros, which the
// synthetic game's random state is not: the game departs from it at frame 1.
std::vector<uint8_t> recordingFrames(uint32_t frames, bool checks = true) {
  TraceBuilder trace;
  trace.headerText = TraceBuilder::recordingHeader(7, -1, 1000, "engine=0.1.1\n");
  for (uint32_t frame = 1; frame <= frames; ++frame) {
    trace.add(64, frame, {0x3F800000, static_cast<int32_t>(1000 + frame * 1000 / 30)});
    if (checks) trace.add(68, frame, {});
  }
  return trace.bytes();
}

// The synthetic game opening on its start menu, which --slot loads from, with
// its saved game; `saves` is the save file, written at `path`.
std::vector<std::string> startMenuGame(RunWorld& w, std::filesystem::path const& path, std::vector<uint8_t> const& saves) {
  testing::SyntheticGameVariant variant;
  variant.startMenu = true;
  variant.savedGame = true;
  testing::writeSyntheticGame(w.game, variant);
  w.home.write(path.lexically_relative(w.home.path()).string(), saves);
  return {"--save", path.string()};
}

// The synthetic game opening on its start menu, with `file` of the game
// folder replaced by bytes of its size: zeros, or random bytes.
std::vector<std::string> startMenuWithDamagedFile(RunWorld& w, char const* file, bool random) {
  startMenuGame(w, w.home.path() / "GAMES", testing::syntheticSavesFile());
  std::vector<uint8_t> bytes(testing::readFile(w.game.path() / file).size());
  std::mt19937 generator(70);
  if (random) std::ranges::generate(bytes, [&generator] { return static_cast<uint8_t>(generator()); });
  w.game.write(file, bytes);
  return {"--save", (w.home.path() / "GAMES").string(), "--screenshot", w.shot(), "--run-frames", "5"};
}

// A quit signal ends a batch run between two steps: no screenshot, no table,
// exit code 1; a recording made meanwhile is closed whole.
TEST(ProgramHardeningTest, SignalsStopBatchRuns) {
  struct Case {
    char const* name;
    int signal;
    bool bench;
    char const* line;
  };
  Case const cases[] = {
      {"SIGINT, screenshot", SIGINT, false, "Screenshot: stopped"},
      {"SIGTERM, screenshot", SIGTERM, false, "Screenshot: stopped"},
      {"SIGINT, benchmark", SIGINT, true, "Bench: stopped"},
      {"SIGTERM, benchmark", SIGTERM, true, "Bench: stopped"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    RunWorld world;
    fs::path const record = world.home.path() / "record";
    std::vector<std::string> args = {"--game-dir", world.gameDir(), "--record", record.string()};
    if (c.bench) {
      args.insert(args.end(), {"--bench", "1000000"});
    } else {
      // --run-frames at its largest value: days of steps.
      args.insert(args.end(), {"--screenshot", world.shot(), "--run-frames", "2147483647"});
    }
    testing::RunningProgram program(args, world.home.path(), world.environment());
    ASSERT_TRUE(program.started());
    // Steps are running once the first status line is out, or for the
    // benchmark a moment after the start-up.
    if (c.bench) {
      ASSERT_TRUE(program.waitForOutput("Engine settings: filtering", std::chrono::seconds(120)));
      std::this_thread::sleep_for(std::chrono::seconds(2));
    } else {
      ASSERT_TRUE(program.waitForOutput("Game view: frame 100:", std::chrono::seconds(120)));
    }
    program.signal(c.signal);
    ProgramRun const run = program.finish(std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(outputHolds(run, c.line)) << run.output;
    EXPECT_FALSE(outputHolds(run, "written")) << run.output;
    EXPECT_FALSE(outputHolds(run, "phase (ms)")) << run.output;
    EXPECT_FALSE(fs::exists(world.shot()));
    EXPECT_TRUE(outputHolds(run, "Record: ")) << run.output;
    auto const recorded = formats::loadRecordingFile(record);
    ASSERT_TRUE(recorded.ok()) << recorded.error();
    EXPECT_GT(recorded.value().frames.size(), c.bench ? 0u : 99u);
    EXPECT_EQ(recorded.value().tail.leftOver, 0u) << "the recording was closed whole";
  }
}

// The folder question of a run that knows no game folder waits in a call that
// reads none of the window's events: a quit signal there ends the program at
// once, with a batch run's exit code, instead of waiting for an answer.
TEST(ProgramHardeningTest, SignalsStopTheFolderQuestion) {
  for (int const signal : {SIGTERM, SIGINT}) {
    std::string const name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
    SCOPED_TRACE(name);
    RunWorld world;
    testing::RunningProgram program({"--nofmv"}, world.home.path(), world.environment());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForOutput("Game folder: asking the player", std::chrono::seconds(120)));
    program.signal(signal);
    ProgramRun const run = program.finish(std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(outputHolds(run, "Game folder: stopped by a signal (" + name + ")")) << run.output;
    EXPECT_FALSE(outputHolds(run, "none chosen")) << run.output;
  }
}

// A quit signal ends a run of the window's loop after its frame. An automated
// run stopped before it did what it was asked (every frame of its replay
// run, the frames of --frames, the saved game of --slot asked for) fails and
// says how far it got; one stopped after, and an interactive run, end with 0.
// Each case is its own test, so that the shards share the runs.
struct StoppedRunCase {
  char const* name;
  // Prepares the world and gives the arguments after --game-dir.
  std::function<std::vector<std::string>(RunWorld&)> prepare;
  char const* running;  // the line after which the signal comes
  int signal;
  int exitCode;
  // A line the output holds: `said`, or `said`, a number and `then`.
  char const* said;
  char const* then;
  char const* notSaid;  // a text the output does not hold
};

std::vector<StoppedRunCase> const& stoppedRunCases() {
  auto menuSlot = [](RunWorld& w, std::vector<std::string> more) {
    std::vector<std::string> args = startMenuGame(w, w.home.path() / "GAMES", testing::syntheticSavesFile());
    args.insert(args.end(), {"--slot", "0"});
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  static std::vector<StoppedRunCase> const cases = {
      {"a replay before its recording's end",
       [](RunWorld& w) {
         // An hour of steps.
         w.home.write("rec/trace.bin", recordingFrames(100000, false));
         return std::vector<std::string>{"--replay", (w.home.path() / "rec").string()};
       },
       "Clock: from the recording", SIGTERM, 1, "Replay: stopped at frame ", " of 100000\n",
       "Replay: end of recording"},
      {"a replay after its recording's end",
       [](RunWorld& w) {
         w.home.write("rec/trace.bin", recordingFrames(10, false));
         return std::vector<std::string>{"--replay", (w.home.path() / "rec").string()};
       },
       "Replay: end of recording at frame 10, all identical", SIGTERM, 0, "", nullptr, "stopped"},
      {"a saved game before the frames asked for",
       [menuSlot](RunWorld& w) { return menuSlot(w, {"--frames", "1000000"}); },
       ": save 0 requested from the start menu", SIGINT, 1, "Run: stopped at frame ", " of 1000000\n",
       "save 0 not requested"},
      {"a saved game without --frames, once asked for",
       [menuSlot](RunWorld& w) { return menuSlot(w, {}); }, ": save 0 requested from the start menu", SIGTERM, 0,
       "", nullptr, "stopped at"},
      {"a saved game without --frames, before a start menu asked for it",
       [](RunWorld&) { return std::vector<std::string>{"--slot", "0"}; }, "Engine settings:", SIGTERM, 1,
       "save 0 not requested: no start menu has opened", nullptr, "stopped at"},
      {"an interactive run before its frames",
       [](RunWorld&) { return std::vector<std::string>{"--nofmv", "--frames", "1000000"}; }, "Engine settings:",
       SIGTERM, 0, "", nullptr, "stopped at"},
  };
  return cases;
}

class ProgramStoppedRunTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ProgramStoppedRunTest, EndsWithItsExitCode) {
  StoppedRunCase const& c = stoppedRunCases()[GetParam()];
  SCOPED_TRACE(c.name);
  RunWorld world;
  std::vector<std::string> args = {"--game-dir", world.gameDir()};
  std::vector<std::string> const more = c.prepare(world);
  args.insert(args.end(), more.begin(), more.end());
  testing::RunningProgram program(args, world.home.path(), world.environment());
  ASSERT_TRUE(program.started());
  bool const running = program.waitForOutput(c.running, std::chrono::seconds(120));
  program.signal(c.signal);
  ProgramRun const run = program.finish(std::chrono::seconds(60));
  ASSERT_TRUE(running) << run.output;
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  if (c.then != nullptr) {
    EXPECT_TRUE(numberBetween(run, c.said, c.then).has_value()) << c.said << "\n" << run.output;
  } else {
    EXPECT_TRUE(outputHolds(run, c.said)) << c.said << "\n" << run.output;
  }
  EXPECT_FALSE(outputHolds(run, c.notSaid)) << c.notSaid << "\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramStoppedRunTest, ::testing::Range<size_t>(0, stoppedRunCases().size()),
                         [](::testing::TestParamInfo<size_t> const& info) { return caseName(stoppedRunCases()[info.param].name); });

// Bad input of every kind ends with its message and exit code, and leaves the
// game folder as it was. Each case is its own test, so that the shards of the
// test program share the runs.
struct BadInputCase {
    char const* name;
    // Prepares the world and gives the arguments after --game-dir.
    std::function<std::vector<std::string>(RunWorld&)> prepare;
    int exitCode;
    // The lines the output holds, and further checks after the run.
    std::function<std::vector<std::string>(RunWorld const&)> lines;
  std::function<void(RunWorld const&, ProgramRun const&)> check;
};

std::vector<BadInputCase> const& badInputCases() {
  using Case = BadInputCase;
  auto none = [](RunWorld const&, ProgramRun const&) {};
  auto shotArgs = [](RunWorld const& w, std::vector<std::string> more) {
    std::vector<std::string> args = {"--screenshot", w.shot(), "--run-frames", "5"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  auto const validSaves =
      testing::writeSaveGamesImage(formats::GameSettingsBlock().serialize(), {{.slot = 2, .name = "Kept"}});
  // An engine.ini an editor saved as UTF-16, with the byte-order mark given
  // or none: refused as such and said once, the game on the defaults.
  auto utf16Settings = [shotArgs](char const* name, bool mark) {
    return Case{name,
                [shotArgs, mark](RunWorld& w) {
                  w.home.write("data/Zalvern/new-zalvern/engine.ini",
                               testing::utf16Text("msaa = 8\r\n", true, mark));
                  return shotArgs(w, {});
                },
                0,
                [](RunWorld const& w) {
                  return std::vector<std::string>{
                      "Engine settings: cannot read " + w.engineIni().string() +
                          ": it is UTF-16 text; engine.ini is read as UTF-8; its settings are not used",
                      "MSAA 1x"};
                },
                [](RunWorld const&, ProgramRun const& run) { EXPECT_EQ(testing::timesPrinted(run, "UTF-16"), 1u); }};
  };

  static std::vector<Case> const cases = {
      // Counts: refused by the number given, before anything starts.
      {"a benchmark above its maximum",
       [](RunWorld&) { return std::vector<std::string>{"--bench", "99999999999"}; }, 1,
       [](RunWorld const&) { return std::vector<std::string>{"--bench 99999999999: out of range (1 to 1000000)"}; },
       none},
      {"a negative benchmark",
       [](RunWorld&) { return std::vector<std::string>{"--bench", "-5"}; }, 1,
       [](RunWorld const&) { return std::vector<std::string>{"--bench -5: out of range (1 to 1000000)"}; }, none},
      {"a negative slot and step count",
       [shotArgs](RunWorld& w) {
         std::vector<std::string> args = shotArgs(w, {"--slot", "-5"});
         args.insert(args.end(), {"--run-frames", "-1"});
         return args;
       },
       1,
       [](RunWorld const&) {
         return std::vector<std::string>{"--slot -5: out of range (0 to 2147483647)",
                                         "--run-frames -1: out of range (0 to 2147483647)"};
       },
       none},

      // Special files where the user's files go: refused by name, never opened.
      {"a FIFO as the save file",
       [shotArgs](RunWorld& w) { return shotArgs(w, {"--save", fifoAt(w.home.path() / "GAMES").string()}); }, 1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Game: IAM\\GAMES: " + (w.home.path() / "GAMES").string() +
                                         ": not a regular file"};
       },
       none},
      {"a FIFO as trace.bin",
       [shotArgs](RunWorld& w) {
         fifoAt(w.home.path() / "rec" / "trace.bin");
         return shotArgs(w, {"--replay", (w.home.path() / "rec").string()});
       },
       1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Replay: Recording: " + (w.home.path() / "rec" / "trace.bin").string() +
                                         ": not a regular file"};
       },
       none},
      // Special files where the run's outputs go: refused by name, never opened.
      {"a FIFO as the screenshot",
       [](RunWorld& w) {
         return std::vector<std::string>{"--screenshot", fifoAt(w.home.path() / "shot.fifo").string(), "--run-frames",
                                         "5"};
       },
       1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Screenshot: " + (w.home.path() / "shot.fifo").string() +
                                         ": not a regular file"};
       },
       none},
      {"a FIFO as the benchmark's table",
       [](RunWorld& w) {
         return std::vector<std::string>{"--bench", "2", "--bench-csv", fifoAt(w.home.path() / "bench.csv").string()};
       },
       1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Bench: " + (w.home.path() / "bench.csv").string() + ": not a regular file"};
       },
       none},
      {"a FIFO where a screenshot of the sequence goes",
       [shotArgs](RunWorld& w) {
         fifoAt(w.home.path() / "shot_4.bmp");
         return shotArgs(w, {"--screenshot-sequence", "2"});
       },
       1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Screenshot " + (w.home.path() / "shot_4.bmp").string() +
                                             ": Game view: screenshot: " + (w.home.path() / "shot_4.bmp").string() +
                                             ": not a regular file",
                                         "Screenshot " + w.shot() + ": written"};
       },
       none},
      {"a FIFO as the --replay file",
       [shotArgs](RunWorld& w) { return shotArgs(w, {"--replay", fifoAt(w.home.path() / "trace.fifo").string()}); }, 1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Replay: Trace inputs: " + (w.home.path() / "trace.fifo").string() +
                                         ": not a regular file"};
       },
       none},
      {"a FIFO as engine.ini",
       [shotArgs](RunWorld& w) {
         fifoAt(w.engineIni());
         return shotArgs(w, {});
       },
       0,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Engine settings: " + w.engineIni().string() +
                                         ": not a regular file; its settings are not used"};
       },
       none},
      {"a folder as engine.ini, said once",
       [shotArgs](RunWorld& w) {
         fs::create_directories(w.engineIni());
         return shotArgs(w, {});
       },
       0,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Engine settings: cannot read " + w.engineIni().string() +
                                         "; its settings are not used"};
       },
       [](RunWorld const&, ProgramRun const& run) { EXPECT_EQ(testing::timesPrinted(run, "Engine settings: cannot read"), 1u); }},
      utf16Settings("a UTF-16 engine.ini, said once", true),
      utf16Settings("a UTF-16 engine.ini without a byte-order mark, said once", false),
      {"links to regular files: the save file and engine.ini",
       [shotArgs, validSaves](RunWorld& w) {
         fs::path const saves = w.home.write("real/GAMES", validSaves);
         fs::create_symlink(saves, w.home.path() / "GAMES");
         fs::path const ini = w.home.write("real/engine.ini", std::string_view("msaa = 2\n"));
         fs::create_directories(w.engineIni().parent_path());
         fs::create_symlink(ini, w.engineIni());
         return shotArgs(w, {"--save", (w.home.path() / "GAMES").string()});
       },
       0, [](RunWorld const&) { return std::vector<std::string>{"supersampling 1x, MSAA 2x", "Screenshot "}; },
       [validSaves](RunWorld const& w, ProgramRun const&) {
         EXPECT_EQ(testing::readFile(w.home.path() / "real" / "GAMES"), validSaves);
         EXPECT_TRUE(fs::is_symlink(w.home.path() / "GAMES"));
       }},

      // engine.ini's folder name.
      {"a NUL in engine.ini's game folder",
       [](RunWorld& w) {
         w.home.write("data/Zalvern/new-zalvern/engine.ini", "game_dir = " + w.gameDir() + std::string(1, '\0') + "x\n");
         return std::vector<std::string>{"--game-dir", "", "--slot", "0"};
       },
       1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Game folder: " + w.gameDir() +
                                         "\\x00x (engine.ini) ignored: its name holds a control character"};
       },
       none},

      {"a NUL in engine.ini's game folder, with --game-dir, said once",
       [shotArgs](RunWorld& w) {
         w.home.write("data/Zalvern/new-zalvern/engine.ini",
                      "game_dir = " + w.gameDir() + std::string(1, '\0') + "x\n");
         return shotArgs(w, {});
       },
       0,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Game folder: " + w.gameDir() +
                                         "\\x00x (engine.ini) ignored: its name holds a control character"};
       },
       [](RunWorld const&, ProgramRun const& run) {
         EXPECT_EQ(testing::timesPrinted(run, "ignored: its name holds a control character"), 1u);
       }},

      // Recording and replay.
      {"a record start that fails leaves no trace.bin",
       [shotArgs](RunWorld& w) {
         w.home.write("rec/GAMES", "older");
         w.game.write("IAM/GAMES", "saves");
         return shotArgs(w, {"--record", (w.home.path() / "rec").string()});
       },
       1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Game: Record: GAMES: " + (w.home.path() / "rec" / "GAMES").string() + ": " +
                                         std::make_error_code(std::errc::file_exists).message()};
       },
       [](RunWorld const& w, ProgramRun const&) {
         EXPECT_FALSE(fs::exists(w.home.path() / "rec" / "trace.bin"));
         EXPECT_EQ(testing::readFile(w.home.path() / "rec" / "GAMES").size(), 5u);
       }},
      {"a dangling link as the save file is recorded as none",
       [shotArgs](RunWorld& w) {
         fs::create_symlink(w.home.path() / "nowhere", w.home.path() / "GAMES");
         return shotArgs(w, {"--save", (w.home.path() / "GAMES").string(), "--record", (w.home.path() / "rec").string()});
       },
       0, [](RunWorld const& w) { return std::vector<std::string>{"Record: 5 frames in " + (w.home.path() / "rec").string()}; },
       [](RunWorld const& w, ProgramRun const&) {
         EXPECT_TRUE(fs::exists(w.home.path() / "rec" / "trace.bin"));
         EXPECT_FALSE(fs::exists(fs::symlink_status(w.home.path() / "rec" / "GAMES")));
         EXPECT_TRUE(fs::is_symlink(w.home.path() / "GAMES"));
       }},
      {"a replay copy that fails leaves no folder",
       [shotArgs](RunWorld& w) {
         w.home.write("rec/trace.bin", recordingFrames(10));
         w.home.write("rec/GAMES", std::vector<uint8_t>(formats::kGamesFileSize, 1));
         fifoAt(w.home.path() / "rec" / "engine.ini");
         return shotArgs(w, {"--replay", (w.home.path() / "rec").string()});
       },
       1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Game: Replay: " + (w.home.path() / "rec" / "engine.ini").string() +
                                         ": not a regular file"};
       },
       [](RunWorld const& w, ProgramRun const&) { EXPECT_TRUE(fs::is_empty(w.temporary.path())); }},
      {"an intact recording",
       [](RunWorld& w) {
         w.home.write("rec/trace.bin", recordingFrames(10, false));
         return std::vector<std::string>{"--screenshot", w.shot(), "--run-frames", "12", "--replay",
                                         (w.home.path() / "rec").string()};
       },
       0, [](RunWorld const&) { return std::vector<std::string>{"Replay: 10 frames recorded by 0.1.1"}; },
       [](RunWorld const&, ProgramRun const& run) { EXPECT_FALSE(outputHolds(run, "damaged")) << run.output; }},
      {"a recording the game departs from",
       [](RunWorld& w) {
         w.home.write("rec/trace.bin", recordingFrames(10));
         return std::vector<std::string>{"--screenshot", w.shot(), "--run-frames", "12", "--replay",
                                         (w.home.path() / "rec").string()};
       },
       1,
       [](RunWorld const&) {
         return std::vector<std::string>{"Replay: divergence at frame 1: ",
                                         "Replay: the game diverged from the recording at frame 1"};
       },
       none},
      {"junk after a recording's header",
       [shotArgs](RunWorld& w) {
         auto bytes = recordingFrames(0);
         bytes.insert(bytes.end(), 500, 0xAB);
         w.home.write("rec/trace.bin", bytes);
         return shotArgs(w, {"--replay", (w.home.path() / "rec").string()});
       },
       1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Replay: " + (w.home.path() / "rec" / "trace.bin").string() +
                                             " is damaged: reading stopped at frame 0, 500 byte(s) left over",
                                         "Replay: stopped early at frame 0: the file is damaged"};
       },
       none},
      {"a recording cut in its last record",
       [](RunWorld& w) {
         auto bytes = recordingFrames(10);
         bytes.resize(bytes.size() - 10);
         w.home.write("rec/trace.bin", bytes);
         return std::vector<std::string>{"--screenshot", w.shot(), "--run-frames", "12", "--replay",
                                         (w.home.path() / "rec").string()};
       },
       1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Replay: " + (w.home.path() / "rec" / "trace.bin").string() +
                                             " is damaged: reading stopped at frame 10, 26 byte(s) left over",
                                         "Replay: stopped early at frame 10: the file is damaged"};
       },
       none},

      {"a replay cut short by --frames",
       [](RunWorld& w) {
         w.home.write("rec/trace.bin", recordingFrames(100, false));
         // Five frames of the window take 20 steps at most.
         return std::vector<std::string>{"--replay", (w.home.path() / "rec").string(), "--frames", "5"};
       },
       1, [](RunWorld const&) { return std::vector<std::string>{"Replay: 100 frames recorded by 0.1.1"}; },
       [](RunWorld const&, ProgramRun const& run) {
         std::optional<long> const frame = numberBetween(run, "Replay: stopped at frame ", " of 100\n");
         ASSERT_TRUE(frame.has_value()) << run.output;
         EXPECT_LE(*frame, 20) << run.output;
         EXPECT_FALSE(outputHolds(run, "Replay: end of recording")) << run.output;
       }},

      // Damaged data that loads: one warning names the file, and the run goes
      // on without its texts.
      {"a zero-filled start-menu text bank",
       [](RunWorld& w) { return startMenuWithDamagedFile(w, "IAM/Menu", false); }, 0,
       [](RunWorld const&) { return std::vector<std::string>{"Game view: error: Text bank IAM/Menu: no texts"}; },
       [](RunWorld const&, ProgramRun const& run) { EXPECT_EQ(testing::timesPrinted(run, "IAM/Menu"), 1u); }},
      {"a start-menu text bank of random bytes",
       [](RunWorld& w) { return startMenuWithDamagedFile(w, "IAM/Menu", true); }, 0,
       [](RunWorld const&) {
         return std::vector<std::string>{"Game view: error: Text bank IAM/Menu: not text: byte 0x"};
       },
       [](RunWorld const&, ProgramRun const& run) { EXPECT_EQ(testing::timesPrinted(run, "IAM/Menu"), 1u); }},
      {"a zero-filled font",
       [](RunWorld& w) { return startMenuWithDamagedFile(w, "FONTS/MENUINTR.FNT", false); }, 0,
       [](RunWorld const&) {
         return std::vector<std::string>{"Game view: error: Fonts: FONTS/MENUINTR.FNT: no glyphs",
                                         "Screenshot "};
       },
       [](RunWorld const&, ProgramRun const& run) { EXPECT_EQ(testing::timesPrinted(run, "MENUINTR"), 1u); }},

      // A saved game asked for that does not load, and a save that fails: the
      // run goes on on the title, or with its game, and fails at its end.
      {"a damaged saved game",
       [shotArgs](RunWorld& w) {
         auto saves = testing::syntheticSavesFile();
         // The state's first section no longer starts where sections start.
         saves[formats::saveSlotOffset(0) + formats::kSaveSlotHeaderSize + 8] ^= 0x40;
         auto args = startMenuGame(w, w.home.path() / "GAMES", saves);
         args.insert(args.end(), {"--slot", "0"});
         return shotArgs(w, args);
       },
       1,
       [](RunWorld const&) {
         return std::vector<std::string>{
             "Game: the saved game did not load: Save slot 0: Scenario state: section 0 misplaced"};
       },
       none},
      {"a slot past the last",
       [shotArgs](RunWorld& w) {
         auto args = startMenuGame(w, w.home.path() / "GAMES", testing::syntheticSavesFile());
         args.insert(args.end(), {"--slot", "256"});
         return shotArgs(w, args);
       },
       1, [](RunWorld const&) { return std::vector<std::string>{"256"}; }, none},
      {"a saved game asked for without a save file",
       [shotArgs](RunWorld& w) {
         auto args = startMenuGame(w, w.home.path() / "GAMES", {});
         fs::remove(w.home.path() / "GAMES");
         args.insert(args.end(), {"--slot", "0"});
         return shotArgs(w, args);
       },
       1,
       [](RunWorld const&) {
         return std::vector<std::string>{"Game: the saved game did not load: IAM/GAMES: slot 0 unreadable"};
       },
       none},
      {"a save into a read-only save file",
       [](RunWorld& w) {
         auto args = startMenuGame(w, w.home.path() / "GAMES", testing::syntheticSavesFile());
         fs::permissions(w.home.path() / "GAMES", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         // The save menu over the loaded game, its save and the new slot's.
         std::string const validate = testing::hexMask(0x10);
         args.insert(args.end(), {"--slot", "0", "--open-screen", "30", "--hold", "0", "30", "--hold", validate, "1",
                                  "--hold", "0", "40", "--hold", validate, "1", "--hold", "0", "10", "--hold",
                                  validate, "1", "--screenshot", w.shot(), "--run-frames", "200"});
         return args;
       },
       1,
       [](RunWorld const&) {
         return std::vector<std::string>{"Game: a save failed: SaveCurrentGameToSlot: slot 1 not saved", "written"};
       },
       [](RunWorld const& w, ProgramRun const&) {
         EXPECT_EQ(testing::readFile(w.home.path() / "GAMES"), testing::syntheticSavesFile()) << "the file is safe";
       }},
      {"a damaged input trace",
       [shotArgs](RunWorld& w) {
         TraceBuilder trace;
         trace.add(12, 1, {1}).add(12, 2, {0}).add(12, 3, {0}, 9);
         w.home.write("oracle.bin", trace.bytes());
         return shotArgs(w, {"--replay", (w.home.path() / "oracle.bin").string()});
       },
       1,
       [](RunWorld const& w) {
         return std::vector<std::string>{"Replay: " + (w.home.path() / "oracle.bin").string() +
                                             " is damaged: reading stopped at frame 2, 36 byte(s) left over",
                                         "Replay: stopped early at frame 2: the file is damaged"};
       },
       none},
  };
  return cases;
}

class ProgramBadInputTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ProgramBadInputTest, EndsWithItsMessage) {
  BadInputCase const& c = badInputCases()[GetParam()];
  SCOPED_TRACE(c.name);
  RunWorld world;
  std::vector<std::string> args = {"--game-dir", world.gameDir()};
  std::vector<std::string> const more = c.prepare(world);
  if (more.size() >= 2 && more[0] == "--game-dir") {
    args = more;
    args.erase(args.begin(), args.begin() + 2);
  } else {
    args.insert(args.end(), more.begin(), more.end());
  }
  auto const before = world.gameFiles();
  ProgramRun const run = world.run(args);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  for (std::string const& line : c.lines(world)) EXPECT_TRUE(outputHolds(run, line)) << line << "\n" << run.output;
  c.check(world, run);
  EXPECT_EQ(world.gameFiles(), before) << "the game folder is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramBadInputTest, ::testing::Range<size_t>(0, badInputCases().size()),
                         [](::testing::TestParamInfo<size_t> const& info) { return caseName(badInputCases()[info.param].name); });

// Start-up data that does not read is reported at once, with its file and the
// reader's message, and an automated run whose start area (its records, decor
// and scene script), player or object table did not load fails, however few
// frames it runs. Each file is a case of its own: each runs the program.
struct CorruptStartFile {
  char const* file;
  char const* message;
};

class CorruptStartDataTest : public ::testing::TestWithParam<CorruptStartFile> {};

TEST_P(CorruptStartDataTest, FailsAnAutomatedRun) {
  CorruptStartFile const& c = GetParam();
  SCOPED_TRACE(c.file);
  RunWorld world;
  auto bytes = testing::readFile(world.game.path() / c.file);
  bytes.resize(40);
  world.game.write(c.file, bytes);
  auto const before = world.gameFiles();
  ProgramRun const run = world.run({"--game-dir", world.gameDir(), "--screenshot", world.shot(), "--run-frames", "5"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  size_t const reported = run.output.find(std::string("Game: ") + c.message);
  EXPECT_NE(reported, std::string::npos) << run.output;
  EXPECT_LT(reported, run.output.find("Screenshot ")) << "reported when it happens";
  EXPECT_TRUE(outputHolds(run, std::string("Game: the start data did not load: ") + c.message)) << run.output;
  EXPECT_EQ(world.gameFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptStartDataTest,
    ::testing::Values(
        CorruptStartFile{"IAM/AREA", "InitializeScenario: area 0: IAM/AREA: IAM: truncated page directory"},
        CorruptStartFile{"IAM/SCENE", "InitializeScenario: area 0: IAM/SCENE: IAM: truncated page directory"},
        CorruptStartFile{"ANIMS/HEROANIM.CTL", "InitializeScenario: ANIMS/HEROANIM.CTL: CTL: missing \"CE70\" magic"},
        CorruptStartFile{"MESHES/PERSOS/HERO.3DO", "InitializeScenario: Perso: HERO.3DO: HERO.3DO: 3DO: "},
        CorruptStartFile{"MESHES/DECORS/DECOR0.3DO", "InitializeScenario: Scene graph: area 0: decor DECOR0.3DO: "},
        CorruptStartFile{"SCPTDATA/AREA0.SCX", "InitializeScenario: AREA0.SCX: SCX: "},
        CorruptStartFile{"IAM/OBJECT", "IAM/OBJECT: no whole object record in 40 byte(s)"}),
    [](::testing::TestParamInfo<CorruptStartFile> const& info) { return caseName(info.param.file); });

// The same run on the intact game passes, and an interactive run with a frame
// limit keeps its exit code 0 while it reports a start area that did not load.
TEST(ProgramHardeningTest, StartDataFailsOnlyAnAutomatedRunAndOnlyWhenItDoesNotLoad) {
  RunWorld world;
  ProgramRun const intact = world.run({"--game-dir", world.gameDir(), "--screenshot", world.shot(), "--run-frames", "5"});
  EXPECT_EQ(intact.exitCode, 0) << intact.output;
  EXPECT_FALSE(outputHolds(intact, "start data")) << intact.output;
  auto bytes = testing::readFile(world.game.path() / "IAM" / "AREA");
  bytes.resize(40);
  world.game.write("IAM/AREA", bytes);
  ProgramRun const interactive = world.run({"--game-dir", world.gameDir(), "--nofmv", "--frames", "3"});
  EXPECT_EQ(interactive.exitCode, 0) << interactive.output;
  EXPECT_TRUE(outputHolds(interactive, "Game: InitializeScenario: area 0: IAM/AREA: ")) << interactive.output;
}

// A game file of gigabytes is refused from its size on disk, at once and by
// name, however long reading it would take: the start file, whose format fixes
// its size, and an area archive, far past any real one.
TEST(ProgramHardeningTest, HugeGameFilesAreRefusedFromTheirSize) {
  struct Case {
    char const* file;
    char const* message;
  };
  Case const cases[] = {
      {"IAM/START", "Game: IAM/START: Game files: too large: IAM/START (2147483648 bytes, at most 5686)"},
      {"IAM/AREA",
       "Game: the start data did not load: InitializeScenario: area 0: Game files: too large: IAM/AREA "
       "(2147483648 bytes, at most 134217728)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    RunWorld world;
    fs::resize_file(world.game.path() / c.file, uint64_t{2} << 30);  // sparse: nothing is written
    ProgramRun const run = world.run({"--game-dir", world.gameDir(), "--screenshot", world.shot(), "--run-frames", "5"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(outputHolds(run, c.message)) << run.output;
    EXPECT_EQ(fs::file_size(world.game.path() / c.file), uint64_t{2} << 30);
  }
}

// A recording keeps the save-games file whole, whatever its size, so that
// its replay reads the very file the recorded run read: the save that the
// run's file refused (it is not of the save-games size) is refused in the
// replay too, and the replay stays identical to the recording. Each size is
// its own test, so that the shards share the runs.
class ProgramRecordedSavesTest : public ::testing::TestWithParam<std::ptrdiff_t> {};

TEST_P(ProgramRecordedSavesTest, AreReplayedAsRecorded) {
  RunWorld world;
  std::vector<uint8_t> saves = testing::syntheticSavesFile();
  saves.resize(static_cast<size_t>(static_cast<std::ptrdiff_t>(saves.size()) + GetParam()), 0x5A);
  fs::path const savesPath = world.home.path() / "GAMES";
  std::vector<std::string> const save = startMenuGame(world, savesPath, saves);
  fs::path const record = world.home.path() / "rec";
  // The save menu over the loaded game, its save and the new slot's; the
  // screen is opened by the view, in the replay as in the run.
  std::string const validate = testing::hexMask(0x10);
  std::vector<std::string> const steps = {"--open-screen", "30", "--screenshot", world.shot(), "--run-frames", "200"};
  std::vector<std::string> recordArgs = {"--game-dir", world.gameDir(), "--slot", "0", "--record", record.string(),
                                         "--hold", "0", "30", "--hold", validate, "1", "--hold", "0", "40",
                                         "--hold", validate, "1", "--hold", "0", "10", "--hold", validate, "1"};
  recordArgs.insert(recordArgs.end(), save.begin(), save.end());
  recordArgs.insert(recordArgs.end(), steps.begin(), steps.end());
  std::string const refused = "Game view: error: SaveCurrentGameToSlot: IAM\\GAMES: ";
  std::string const size =
      " is " + std::to_string(saves.size()) + " bytes, expected " + std::to_string(formats::kGamesFileSize);
  std::string const failed = "Game: a save failed: SaveCurrentGameToSlot: slot 1 not saved";

  ProgramRun const recorded = world.run(recordArgs);
  ASSERT_TRUE(outputHolds(recorded, "Record: 200 frames in " + record.string())) << recorded.output;
  EXPECT_TRUE(outputHolds(recorded, refused + savesPath.string() + size)) << recorded.output;
  EXPECT_TRUE(outputHolds(recorded, failed)) << recorded.output;
  EXPECT_EQ(testing::readFile(record / "GAMES"), saves) << "copied whole";

  std::vector<std::string> replayArgs = {"--game-dir", world.gameDir(), "--replay", record.string()};
  replayArgs.insert(replayArgs.end(), steps.begin(), steps.end());
  ProgramRun const replayed = world.run(replayArgs);
  // The replay's copy, in the run's temporary folder, refused at the same size.
  EXPECT_TRUE(outputHolds(replayed, refused + (world.temporary.path() / "new-zalvern-rejeu-").string()))
      << replayed.output;
  EXPECT_TRUE(outputHolds(replayed, "/GAMES" + size)) << replayed.output;
  EXPECT_TRUE(outputHolds(replayed, failed)) << replayed.output;
  EXPECT_TRUE(outputHolds(replayed, "Replay: end of recording at frame 200, all identical")) << replayed.output;
  EXPECT_FALSE(outputHolds(replayed, "Replay: divergence")) << replayed.output;
  EXPECT_EQ(replayed.exitCode, recorded.exitCode) << recorded.output << "\n" << replayed.output;
  EXPECT_EQ(testing::readFile(savesPath), saves);
  EXPECT_EQ(testing::readFile(record / "GAMES"), saves);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProgramRecordedSavesTest, ::testing::Values(std::ptrdiff_t{4096}, std::ptrdiff_t{-4096}),
                         [](::testing::TestParamInfo<std::ptrdiff_t> const& info) {
                           return std::string(info.param > 0 ? "Larger" : "Smaller");
                         });

// A recording whose writing fails (here the disk fills up, as a limit on the
// size of the files the run writes) fails the run, and its end does not claim
// the frames it lost.
TEST(ProgramHardeningTest, ARecordingThatCouldNotBeWrittenFailsTheRun) {
  RunWorld world;
  fs::path const record = world.home.path() / "rec";
  ProgramRun run;
  {
    testing::FileSizeLimit const full(64 * 1024);
    run = world.run({"--game-dir", world.gameDir(), "--record", record.string(), "--run-frames", "1000", "--bench",
                     "1"});
  }
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(outputHolds(run, "Bench: done")) << run.output;
  size_t const failed = run.output.find("Record: write failed at frame ");
  ASSERT_NE(failed, std::string::npos) << run.output;
  std::string const frame = run.output.substr(failed + 30, run.output.find(',', failed) - failed - 30);
  EXPECT_TRUE(outputHolds(run, "Record: 1001 frames run, the recording in " + record.string() + " stops before frame " +
                                   frame))
      << run.output;
  EXPECT_FALSE(outputHolds(run, "Record: 1001 frames in")) << run.output;

  // An interactive run that records fails on it too, however it ends: here
  // by a quit signal, after which it would otherwise end with 0.
  fs::path const played = world.home.path() / "played";
  ProgramRun stopped;
  {
    testing::FileSizeLimit const full(64 * 1024);
    testing::RunningProgram program(
        {"--game-dir", world.gameDir(), "--nofmv", "--deterministic", "--record", played.string()},
        world.home.path(), world.environment());
    ASSERT_TRUE(program.started());
    // The output goes where the batch run's went: this run's own first.
    bool const writeFailed = program.waitForOutput("Record: into " + played.string(), std::chrono::seconds(120)) &&
                             program.waitForOutput("Record: write failed at frame ", std::chrono::seconds(180));
    program.signal(SIGINT);
    stopped = program.finish(std::chrono::seconds(60));
    ASSERT_TRUE(writeFailed) << stopped.output;
  }
  EXPECT_EQ(stopped.exitCode, 1) << stopped.output;
  EXPECT_TRUE(outputHolds(stopped, "the recording in " + played.string() + " stops before frame ")) << stopped.output;
}

// A recording run killed in its middle leaves a recording that was never
// closed: its replay says so and fails, and so does the replay of one that
// was closed but lost its last records.
TEST(ProgramHardeningTest, AReplayOfARecordingThatIsNotWholeFails) {
  RunWorld world;
  fs::path const record = world.home.path() / "killed";
  {
    testing::RunningProgram program({"--game-dir", world.gameDir(), "--record", record.string(), "--screenshot",
                                     world.shot(), "--run-frames", "2147483647"},
                                    world.home.path(), world.environment());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForOutput("Game view: frame 200:", std::chrono::seconds(120)));
    program.signal(SIGKILL);
    program.finish(std::chrono::seconds(60));
  }
  auto const killed = formats::loadRecordingFile(record);
  ASSERT_TRUE(killed.ok()) << killed.error();
  EXPECT_EQ(killed.value().count, formats::Recording::Count::open);
  EXPECT_GE(killed.value().wholeFrames(), 199u);

  ProgramRun const replayed =
      world.run({"--game-dir", world.gameDir(), "--replay", record.string(), "--screenshot", world.shot(),
                 "--run-frames", "50"});
  EXPECT_EQ(replayed.exitCode, 1) << replayed.output;
  EXPECT_TRUE(outputHolds(replayed, "Replay: " + formats::traceFilePath(record).string() + " was never closed"))
      << replayed.output;
  EXPECT_TRUE(outputHolds(replayed, "Replay: the recording was never closed: its run is not all there"))
      << replayed.output;

  // A recording closed whole replays without a fault; without its last record
  // it disagrees with its count.
  fs::path const closed = world.home.path() / "closed";
  ProgramRun const recorded = world.run({"--game-dir", world.gameDir(), "--record", closed.string(), "--screenshot",
                                         world.shot(), "--run-frames", "30"});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
  ProgramRun const whole = world.run({"--game-dir", world.gameDir(), "--replay", closed.string(), "--screenshot",
                                      world.shot(), "--run-frames", "30"});
  EXPECT_EQ(whole.exitCode, 0) << whole.output;
  EXPECT_TRUE(outputHolds(whole, "Replay: end of recording at frame 30, all identical")) << whole.output;
  fs::resize_file(formats::traceFilePath(closed), fs::file_size(formats::traceFilePath(closed)) - 36);
  ProgramRun const dropped = world.run({"--game-dir", world.gameDir(), "--replay", closed.string(), "--screenshot",
                                        world.shot(), "--run-frames", "30"});
  EXPECT_EQ(dropped.exitCode, 1) << dropped.output;
  EXPECT_TRUE(outputHolds(dropped, "Replay: the recording does not hold the 30 frame(s) it counts")) << dropped.output;
}

}  // namespace
}  // namespace zalvern

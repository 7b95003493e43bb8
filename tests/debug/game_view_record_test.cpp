// Recording a run through the game view and replaying it, with the check of
// every frame, and replaying an input trace of the first engine.
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

#include "debug/game_view.h"
#include "formats/recording.h"
#include "tests/debug/fake_session.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/trace_builder.h"

namespace zalvern::debug {
namespace {

using spdlog::level::err;
using spdlog::level::info;
using spdlog::level::warn;
using testing::FakeSession;
using testing::LogCapture;
using testing::readFile;
using testing::TempFolder;
using testing::TempGameFolder;
using testing::TraceBuilder;
namespace fs = std::filesystem;

// rfind with position 0 can match at the start of the line and nowhere else, so this is a prefix
// test. A line that merely contains the head further on is not counted.
size_t linesStartingWith(LogCapture const& log, spdlog::level::level_enum level, std::string_view head) {
  size_t n = 0;
  for (auto const& line : log.at(level)) n += line.rfind(head, 0) == 0 ? 1 : 0;
  return n;
}

// Shared ground for recording and replay tests. record() makes a run into record_ and keeps a copy
// of its fake session in recorded_. A test then loads record_ into a second view, starts it with
// start() and compares the new fake's lists with recorded_.
class GameViewRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
    // SDL's dummy driver needs no sound hardware, so the tests run on a machine without any.
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    game_.writeInstallationMarkers();
    game_.write("IAM/GAMES", "original saves");
    // The user's settings: a recording has to keep the msaa line and leave out game_dir, which
    // names a place on one machine.
    home_.write("data/Zalvern/new-zalvern/engine.ini", "msaa = 4\ngame_dir = /somewhere/else\n");
    // Two levels deep, with neither folder made here, so that starting a recording has to create
    // both.
    record_ = temp_.path() / "runs" / "first";
  }

  // Starts `view` on a new fake session; the fake stays owned by the view.
  FakeSession& start(GameView& view, int slot = -1, std::optional<uint32_t> seed = std::nullopt) {
    // The raw pointer is taken before the factory moves the unique_ptr on. Moving the pointer
    // leaves the object where it is, so the returned reference stays good for as long as the view
    // keeps the session.
    auto owned = std::make_unique<FakeSession>();
    FakeSession* fake = owned.get();
    fake->saves = game_.path() / "IAM" / "GAMES";
    // The lambda refers to a local of this function, so it may be called during init() below but
    // not later. It can also deliver a single session: a second call would hand over an empty
    // pointer.
    view.setSessionFactory([&owned](GameFiles const&) -> Result<std::unique_ptr<game::ViewSession>> {
      return std::unique_ptr<game::ViewSession>(std::move(owned));
    });
    // The clock comes before init(), which already gives the session its seed and its first game
    // time.
    view.startClock(true, seed);
    // The result is kept for the caller to judge, since some tests expect a failure. A fatal gtest
    // assertion could not stand here anyway, because it needs a function returning void.
    init_ = view.init(nullptr, nullptr, game_.path(), slot, "", true, false);
    return *fake;
  }

  // Records 100 steps with typed text and mouse motion.
  void record(std::optional<uint32_t> seed = 77u) {
    GameView view;
    // Set before start(), because init() is what opens the recording.
    view.automation().recordFolder = record_;
    FakeSession& fake = start(view, 4, seed);
    // This returns from record() alone. The calling test goes on, and its own checks then fail as
    // well.
    ASSERT_TRUE(init_) << view.lastError();
    // Must be on before the character below, or the view would not pass it to the game.
    fake.textWanted = true;
    // Both inputs arrive between two steps: the character after three steps, the motion after
    // five. They therefore belong to the frames that follow, the fourth and the sixth.
    for (int i = 0; i < 100; ++i) {
      if (i == 3) view.keyToGame('x');
      if (i == 5) {
        SDL_Event motion{};
        motion.type = SDL_EVENT_MOUSE_MOTION;
        motion.motion.xrel = 3.0f;
        motion.motion.yrel = -2.0f;
        view.handleEvent(motion);
      }
      // The time passed in has no effect on the game time here, as start() chose the fixed clock.
      // That is why a recording made at any speed can be compared exactly.
      view.step(steadyNowUs());
    }
    // Copied before finish(), which ends the session and with it the fake.
    recorded_ = fake;
    // The view put these callables into the session. The copy outlives the view, so it must not
    // keep them.
    recorded_.hooks = {};
    recorded_.drawOverride = {};
    view.finish();
  }

  // Root of the data folder that XDG_DATA_HOME points to.
  TempFolder home_;
  TempFolder temp_;
  TempGameFolder game_;
  fs::path record_;
  // The fake as it stood after the last recorded step, the reference for a replay.
  FakeSession recorded_;
  bool init_ = false;
};

// Records 100 frames, replays them on a new view and compares every list the two fakes kept. It
// then steps past the end and checks that the replay wrote nothing into the recording itself.
TEST_F(GameViewRecordTest, RecordThenReplayIsIdentical) {
  {
    // Captured in a block of its own, so that the lines of the recording run do not mix with the
    // replay's, which are counted further down.
    LogCapture log;
    record();
    EXPECT_TRUE(log.has(info, "Record: into " + record_.string()));
    EXPECT_TRUE(log.has(info, "Record: 100 frames in " + record_.string()));
  }
  EXPECT_EQ(readFile(record_ / "GAMES"), readFile(game_.path() / "IAM" / "GAMES"));
  // A closed count means that finish() wrote the number of frames into the header. A run that was
  // cut off would leave it open.
  auto const closed = formats::loadRecordingFile(record_);
  ASSERT_TRUE(closed.ok()) << closed.error();
  EXPECT_EQ(closed.value().count, formats::Recording::Count::closed);
  EXPECT_EQ(closed.value().countedFrames, 100u);
  auto const ini = readFile(record_ / "engine.ini");
  std::string const iniText(ini.begin(), ini.end());
  EXPECT_NE(iniText.find("msaa = 4"), std::string::npos);
  EXPECT_EQ(iniText.find("game_dir"), std::string::npos);
  EXPECT_EQ(recorded_.typed, std::vector<int>{'x'});

  LogCapture log;
  GameView view;
  // Loaded before start(), since init() takes the clock, the seed, the slot and the copies of the
  // files from it.
  ASSERT_TRUE(view.loadRecording(record_)) << view.lastError();
  EXPECT_TRUE(log.has(info, "Replay: 100 frames recorded by 0.1.1 (dt = 1), seed 77"));
  // Slot 2 differs from the recorded slot 4 on purpose, and no seed is given, so both values
  // checked below can come from nowhere but the recording.
  FakeSession& fake = start(view, 2);
  ASSERT_TRUE(init_) << view.lastError();
  EXPECT_TRUE(log.has(info, "Clock: from the recording"));
  EXPECT_EQ(fake.seed, 77u);
  EXPECT_TRUE(fake.exactEnd);
  // The replay works on a copy in a folder of its own. The save file and the settings it uses must
  // both lie there, and the folder must be gone after finish().
  fs::path const copy = fake.saveOverride.parent_path();
  EXPECT_EQ(copy.filename().string().rfind("new-zalvern-rejeu-", 0), 0u) << copy;
  EXPECT_EQ(fake.saveOverride.filename(), "GAMES");
  EXPECT_EQ(fake.engineIni, copy / "engine.ini");
  fake.textWanted = true;
  // The fake writes a save of 5 bytes during the run. The recorded one, "original saves", has 14,
  // so the size tells which of the two a file holds.
  fake.saveAt = 10;

  view.keyToGame('q');  // live typing is ignored during a replay
  view.runFrames(100);
  EXPECT_EQ(fake.loads, std::vector<int>{4}) << "the recording's slot, not the argument";
  EXPECT_EQ(fake.masks, recorded_.masks);
  EXPECT_EQ(fake.clocks, recorded_.clocks);
  EXPECT_EQ(fake.steps, recorded_.steps);
  EXPECT_EQ(fake.typed, recorded_.typed);
  EXPECT_EQ(fake.flags, recorded_.flags);
  EXPECT_EQ(fake.rand, recorded_.rand);
  // Covers every kind of replay warning at once, a divergence as well as a damaged file.
  EXPECT_EQ(linesStartingWith(log, warn, "Replay: "), 0u);
  EXPECT_TRUE(log.has(info, "Replay: end of recording at frame 100, all identical"));
  EXPECT_TRUE(view.replayFaults().empty());

  // Past the end: neutral frames, the game time going on at 30 steps per second.
  uint32_t const last = fake.clocks.back();
  view.runFrames(3);
  // Steps of 1000/30 ms are counted from the last recorded time and cut to whole milliseconds:
  // 33.3, 66.7 and 100 give 33, 66 and 100.
  EXPECT_EQ(std::vector<uint32_t>(fake.clocks.end() - 3, fake.clocks.end()),
            (std::vector<uint32_t>{last + 33, last + 66, last + 100}));
  // Three more frames have run since the end was reached, and none of them may announce it again.
  EXPECT_EQ(linesStartingWith(log, info, "Replay: end of recording"), 1u);

  EXPECT_EQ(readFile(fake.saveOverride).size(), 5u) << "the replayed game saved into its copy";
  view.finish();
  EXPECT_FALSE(fs::exists(copy));
  // The save made at frame 10 went to the copy, so the recording can be replayed again with the
  // same start.
  auto const games = readFile(record_ / "GAMES");
  EXPECT_EQ(std::string(games.begin(), games.end()), "original saves");
}

// The end of a recorded run on the measured clock: the recording's line,
// then the clock's.
TEST_F(GameViewRecordTest, FinishSaysTheRecordingBeforeTheClock) {
  // Set up by hand, because start() always picks the fixed clock, which prints no closing
  // statistics.
  GameView view;
  view.automation().recordFolder = record_;
  auto owned = std::make_unique<FakeSession>();
  view.setSessionFactory([&owned](GameFiles const&) -> Result<std::unique_ptr<game::ViewSession>> {
    return std::unique_ptr<game::ViewSession>(std::move(owned));
  });
  view.startClock(false, 5u);
  ASSERT_TRUE(view.init(nullptr, nullptr, game_.path(), -1, "", true, false)) << view.lastError();
  uint64_t const t = steadyNowUs();
  // Two steps with made-up times one second apart: the clock's line needs more than one measured
  // step.
  view.step(t);
  view.step(t + 1'000'000);
  LogCapture log;
  view.finish();
  std::vector<std::string> ends;
  for (std::string const& line : log.at(info)) {
    // Both closing lines contain this phrase. The text before the first colon names who wrote the
    // line, and the order of the names is what is tested.
    if (line.find(" frames in ") != std::string::npos) ends.push_back(line.substr(0, line.find(':')));
  }
  EXPECT_EQ(ends, (std::vector<std::string>{"Record", "Clock"}));
}

// The fake changes its state at frame 40, so 39 frames match. Later frames must not add further
// reports, and the 20 frames beyond the recording's 100 must not either.
TEST_F(GameViewRecordTest, AnInjectedDivergenceIsReportedOnce) {
  record();
  LogCapture log;
  GameView view;
  ASSERT_TRUE(view.loadRecording(record_));
  FakeSession& fake = start(view);
  ASSERT_TRUE(init_) << view.lastError();
  fake.textWanted = true;
  fake.divergeAt = 40;
  view.runFrames(120);
  // One warning in all and one of the expected kind, taken together, rule out any other warning.
  EXPECT_EQ(linesStartingWith(log, warn, "Replay: "), 1u);
  EXPECT_EQ(linesStartingWith(log, warn, "Replay: divergence at frame 40: rand "), 1u);
  EXPECT_TRUE(log.has(info, "Replay: end of recording at frame 100, divergence above after 39 identical frames"));
  // The same fault is kept for the caller, who can fail the run without searching the log.
  EXPECT_EQ(view.replayFaults(), std::vector<std::string>{"Replay: the game diverged from the recording at frame 40"});
  view.finish();
}

// A run that did not force its seed seeds itself from the game time, which the
// replay restores; forcing the recorded seed would change later reseeds.
TEST_F(GameViewRecordTest, TheSeedIsForcedOnlyWhenTheRecordedRunForcedIt) {
  record(std::nullopt);
  auto const loaded = formats::loadRecordingFile(record_);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_FALSE(loaded.value().seedForced);
  // With no seed given, the run's seed is the first game time handed to the session.
  EXPECT_EQ(loaded.value().seed, recorded_.clocks.front());

  GameView view;
  ASSERT_TRUE(view.loadRecording(record_));
  // The seed 5 given here must be ignored, as the recording decides whether a seed is forced.
  FakeSession& fake = start(view, -1, 5u);
  ASSERT_TRUE(init_) << view.lastError();
  EXPECT_FALSE(fake.seed.has_value());
  // Restoring the start time is what gives the game the same seed as in the recorded run.
  EXPECT_EQ(fake.clocks.front(), loaded.value().startMs);
  view.finish();
}

// A start that fails leaves nothing of its own behind: no trace.bin that would
// refuse the next recording and replay as no frames, no copy, no folder.
TEST_F(GameViewRecordTest, RecordingStartFailuresLeaveNothingBehind) {
  // One way for the start to fail: prepare puts the obstacle in place, and error builds the
  // expected message from the paths, which differ from case to case.
  struct Case {
    char const* name;
    std::function<void(TempFolder const&, fs::path const& saves)> prepare;
    std::function<std::string(fs::path const& record, fs::path const& saves)> error;
    bool folderStays;  // the record folder was there before
  };
  std::vector<Case> const cases = {
      {"a recording already there", [](TempFolder const& t, fs::path const&) { t.write("runs/first/trace.bin", ""); },
       [](fs::path const& r, fs::path const&) { return "Recording: " + r.string() + " already holds one"; }, true},
      {"a GAMES file already there", [](TempFolder const& t, fs::path const&) { t.write("runs/first/GAMES", "older"); },
       [](fs::path const& r, fs::path const&) {
         // The system's own wording is asked for, so the check does not depend on the platform's
         // message text.
         return "Record: GAMES: " + (r / "GAMES").string() + ": " +
                std::make_error_code(std::errc::file_exists).message();
       },
       true},
      {"the save file is a folder",
       [](TempFolder const&, fs::path const& saves) {
         // A folder cannot replace a file of the same name, so the file has to go first.
         fs::remove(saves);
         fs::create_directory(saves);
       },
       [](fs::path const&, fs::path const& saves) { return "Record: GAMES: " + saves.string() + ": not a regular file"; },
       false},
      {"the settings copy cannot be written",
       [](TempFolder const& t, fs::path const&) { t.write("runs/first/engine.ini/keep", "mine"); },
       [](fs::path const& r, fs::path const&) { return "Engine settings: cannot write " + (r / "engine.ini").string(); },
       true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // New folders in each round keep the leftovers of one case from deciding the next.
    TempFolder temp;
    TempGameFolder game;
    game.write("IAM/GAMES", "original saves");
    fs::path const saves = game.path() / "IAM" / "GAMES";
    record_ = temp.path() / "runs" / "first";
    c.prepare(temp, saves);
    // Listed after prepare, so the list includes the obstacle itself, and left empty when there is
    // no record folder yet.
    std::vector<fs::path> before;
    if (fs::exists(record_)) {
      for (auto const& entry : fs::recursive_directory_iterator(record_)) before.push_back(entry.path());
    }
    GameView view;
    view.automation().recordFolder = record_;
    auto owned = std::make_unique<FakeSession>();
    FakeSession& fake = *owned;
    fake.saves = saves;
    view.setSessionFactory([&owned](GameFiles const&) -> Result<std::unique_ptr<game::ViewSession>> {
      return std::unique_ptr<game::ViewSession>(std::move(owned));
    });
    EXPECT_FALSE(view.init(nullptr, nullptr, game.path(), -1, "", true, false));
    EXPECT_EQ(view.lastError(), c.error(record_, saves));
    // The recording has to be in place before the session starts, so a failure here must leave the
    // session unstarted.
    EXPECT_EQ(fake.starts, 0);
    if (c.folderStays) {
      std::vector<fs::path> after;
      for (auto const& entry : fs::recursive_directory_iterator(record_)) after.push_back(entry.path());
      // A directory iterator promises no order, so both lists are sorted before they are compared.
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, before);
    } else {
      // Checks the parent folder: the start created both levels and has to remove both.
      EXPECT_FALSE(fs::exists(temp.path() / "runs")) << "the folders the start made are gone";
    }
    view.finish();
  }
}

// A save file that is a link leading nowhere is no save file for the game, nor
// for a recording: the recording starts, without a copy.
TEST_F(GameViewRecordTest, ADanglingLinkAsTheSaveFileIsRecordedAsNone) {
  fs::remove(game_.path() / "IAM" / "GAMES");
  fs::create_symlink(game_.path() / "IAM" / "nowhere", game_.path() / "IAM" / "GAMES");
  record();
  EXPECT_TRUE(fs::exists(record_ / "trace.bin"));
  // symlink_status looks at the link itself. Plain exists() follows it and would miss a dangling
  // link copied into the recording.
  EXPECT_FALSE(fs::exists(fs::symlink_status(record_ / "GAMES")));
}

// A save file that the game could not read without blocking (a FIFO) stops the
// start before the game reads anything.
TEST_F(GameViewRecordTest, AFifoAsTheSaveFileIsRefused) {
  fs::path const saves = game_.path() / "IAM" / "GAMES";
  fs::remove(saves);
  // Opening a FIFO for reading waits until someone opens it for writing, so a start that tried it
  // would hang the test.
  ASSERT_EQ(::mkfifo(saves.c_str(), 0600), 0);
  GameView view;
  FakeSession& fake = start(view);
  EXPECT_FALSE(init_);
  EXPECT_EQ(view.lastError(), "IAM\\GAMES: " + saves.string() + ": not a regular file");
  EXPECT_EQ(fake.starts, 0);
  view.finish();
}

// A recording whose file is damaged replays what could be read and says where
// reading stopped; the run has run short of input once it reaches that frame.
TEST_F(GameViewRecordTest, ADamagedRecordingSaysWhereItStopped) {
  record();
  auto bytes = readFile(record_ / "trace.bin");
  // The empty callback skips the records, since just the header text is wanted here.
  auto const header = formats::readTraceFile(record_ / "trace.bin", [](formats::TraceRecord const&) {});
  ASSERT_TRUE(header.has_value());
  // Cut inside the records of frame 30.
  TraceBuilder cut;
  cut.headerText = *header;
  uint32_t lastWhole = 0;
  (void)formats::readTraceFile(record_ / "trace.bin", [&](formats::TraceRecord const& r) {
    // Frames up to 30 are copied with their original header, which still counts 100 frames.
    if (r.frame <= 30) {
      cut.add(r.type, r.frame, r.values);
      lastWhole = r.frame;
    }
  });
  auto damaged = cut.bytes();
  // A record takes 36 bytes. Taking 20 off the end leaves 16 of the last one, the count in the
  // warning below.
  damaged.resize(damaged.size() - 20);
  temp_.write("damaged/trace.bin", damaged);

  LogCapture log;
  GameView view;
  ASSERT_TRUE(view.loadRecording(temp_.path() / "damaged"));
  EXPECT_TRUE(log.has(warn, "Replay: " + (temp_.path() / "damaged" / "trace.bin").string() +
                                " is damaged: reading stopped at frame 30, 16 byte(s) left over"));
  start(view);
  ASSERT_TRUE(init_) << view.lastError();
  view.runFrames(29);
  // The 29 frames before the cut are whole, so the replay has not yet run short. Playing frame 30
  // is what sets it.
  EXPECT_FALSE(view.replayCutAt().has_value());
  view.runFrames(1);
  EXPECT_EQ(view.replayCutAt(), 30u);
  view.finish();
  // Guards the setup: the recording had records for frame 30, so the cut did fall into that frame.
  EXPECT_EQ(lastWhole, 30u);

  GameView whole;
  ASSERT_TRUE(whole.loadRecording(record_));
  start(whole);
  // 50 frames beyond the end, which is not the same as a recording that was cut.
  whole.runFrames(150);
  EXPECT_FALSE(whole.replayCutAt().has_value()) << "an intact recording never runs short";
  whole.finish();
}

// A recording that is not whole by its frame count (its run was killed, or
// it lost records after it was closed) says so when it loads, and fails the
// replay however few of its frames the run plays.
TEST_F(GameViewRecordTest, ARecordingThatIsNotWholeFailsTheReplay) {
  record();
  auto const header = formats::readTraceFile(record_ / "trace.bin", [](formats::TraceRecord const&) {});
  ASSERT_TRUE(header.has_value());
  // With a line break at both ends, the search can match nothing but the whole line.
  std::string const closedLine = "\nframes=100\n";
  ASSERT_NE(header->find(closedLine), std::string::npos) << *header;
  std::string killedHeader = *header;
  killedHeader.replace(killedHeader.find(closedLine), closedLine.size(), "\nframes=open\n");
  // The records up to frame `last`, then the file cut by `drop` bytes.
  auto copy = [this](std::string const& text, uint32_t last, size_t drop) {
    TraceBuilder trace;
    trace.headerText = text;
    (void)formats::readTraceFile(record_ / "trace.bin", [&](formats::TraceRecord const& r) {
      if (r.frame <= last) trace.add(r.type, r.frame, r.values);
    });
    auto bytes = trace.bytes();
    bytes.resize(bytes.size() - drop);
    return bytes;
  };
  struct Case {
    char const* name;
    std::vector<uint8_t> file;
    std::string warning;  // after the file's name
    std::string fault;
  };
  // The first case has whole records but an open count. The second has a count of 100 but lacks
  // its last 36 bytes, one record, so frame 100 is incomplete and 99 remain.
  std::vector<Case> const cases = {
      {"killed after frame 60", copy(killedHeader, 60, 0),
       " was never closed (its run was killed or could not write it): 60 whole frame(s) recorded",
       "Replay: the recording was never closed: its run is not all there"},
      {"closed, then its last record dropped", copy(*header, 100, 36),
       " is damaged: closed at 100 frame(s), 99 whole frame(s) read",
       "Replay: the recording does not hold the 100 frame(s) it counts"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path const folder = temp_.path() / "cut";
    // Both cases use this folder, so nothing of the first may remain for the second.
    fs::remove_all(folder);
    temp_.write("cut/trace.bin", c.file);
    LogCapture log;
    GameView view;
    ASSERT_TRUE(view.loadRecording(folder)) << view.lastError();
    EXPECT_TRUE(log.has(warn, "Replay: " + (folder / "trace.bin").string() + c.warning));
    FakeSession& fake = start(view);
    ASSERT_TRUE(init_) << view.lastError();
    // The recorded character falls within the ten frames played, and the fake has to accept it as
    // the recorded one did, or a divergence would join the expected fault.
    fake.textWanted = true;
    view.runFrames(10);
    EXPECT_EQ(view.replayFaults(), std::vector<std::string>{c.fault});
    view.finish();
  }
}

// Replayed mouse-look deltas as large as a record holds add up in the queue
// while nothing drains it: the sums stay at the ends of the 32-bit range.
TEST_F(GameViewRecordTest, ReplayedMouseLookSumsSaturate) {
  TraceBuilder trace;
  trace.headerText = TraceBuilder::recordingHeader();
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    trace.add(64, frame, {0x3F800000, static_cast<int32_t>(1000 + 33 * frame)});
    // Any two of these added in plain 32-bit arithmetic would overflow, and three frames of them
    // follow one another.
    trace.add(65, frame, {INT32_MAX, INT32_MIN});
  }
  temp_.write("look/trace.bin", trace.bytes());
  GameView view;
  ASSERT_TRUE(view.loadRecording(temp_.path() / "look"));
  FakeSession& fake = start(view);
  ASSERT_TRUE(init_) << view.lastError();
  view.runFrames(3);
  // Deltas not yet consumed are added to the waiting pair, so three frames still make one entry.
  ASSERT_EQ(fake.inputQueues().mouse.size(), 1u);
  EXPECT_EQ(fake.inputQueues().mouse.front(), (std::pair<int32_t, int32_t>{INT32_MAX, INT32_MIN}));
  view.finish();
}

// A recording that cannot be written any more says so once; the run goes on.
TEST_F(GameViewRecordTest, AFailedWriteIsReportedOnceAndTheRunGoesOn) {
  LogCapture log;
  GameView view;
  view.automation().recordFolder = record_;
  FakeSession& fake = start(view);
  ASSERT_TRUE(init_) << view.lastError();
  {
    // Room for ten more records of 36 bytes. This run writes two a frame, so five frames fit and
    // the sixth fails. The limit is lifted at the end of the block.
    testing::FileSizeLimit const limit(fs::file_size(record_ / "trace.bin") + 10 * 36);
    view.runFrames(20);
  }
  EXPECT_EQ(fake.steps.size(), 20u);
  EXPECT_EQ(log.at(err), std::vector<std::string>{"Record: write failed at frame 6, the rest is lost"});
  // Its end does not claim the frames that were lost.
  EXPECT_FALSE(view.endRecording());
  EXPECT_TRUE(log.has(err, "Record: 20 frames run, the recording in " + record_.string() + " stops before frame 6"));
  EXPECT_EQ(linesStartingWith(log, info, "Record: 20 frames in"), 0u);
  view.finish();
  // The failed write and the closing line make two. finish() must not add a third after
  // endRecording().
  EXPECT_EQ(linesStartingWith(log, err, "Record: "), 2u) << "ended once";
  auto const loaded = formats::loadRecordingFile(record_);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value().frames.size(), 5u) << "the frames written whole before the failure";
  // The count stays open, so a later replay can tell that the run is not all there.
  EXPECT_EQ(loaded.value().count, formats::Recording::Count::open);
}

// A missing save file is not an error. The recording simply has no copy, and a replay still points
// the game at its own folder for a new save.
TEST_F(GameViewRecordTest, WithoutASavesFileTheRecordingHasNone) {
  fs::remove(game_.path() / "IAM" / "GAMES");
  record();
  EXPECT_TRUE(fs::exists(record_ / "trace.bin"));
  EXPECT_FALSE(fs::exists(record_ / "GAMES"));

  GameView view;
  ASSERT_TRUE(view.loadRecording(record_));
  FakeSession& fake = start(view);
  ASSERT_TRUE(init_) << view.lastError();
  fake.saveAt = 1;
  view.runFrames(1);
  EXPECT_EQ(readFile(fake.saveOverride).size(), 5u) << "the game creates its file in the replay's folder";
  view.finish();
}

TEST_F(GameViewRecordTest, RecordedCapturesAnswerTheOptionsScreen) {
  // The recorded captures are matched by device and not by their order: frame 1 holds device 1
  // with code 57, then device 4 with code 3, while the fake asks for device 4 first.
  TraceBuilder trace;
  trace.headerText = TraceBuilder::recordingHeader(7, -1, 1000, "engine=0.0.1\n");
  trace.add(64, 1, {0x3F800000, 1033}).add(67, 1, {1, 57}).add(67, 1, {4, 3}).add(68, 1, {1, 1});
  trace.add(64, 2, {0x3F800000, 1066}).add(67, 2, {1, 30});
  temp_.write("trace/trace.bin", trace.bytes());

  LogCapture log;
  GameView view;
  ASSERT_TRUE(view.loadRecording(temp_.path() / "trace"));
  EXPECT_TRUE(log.has(warn, "Replay: this engine is 0.1.1, the game may diverge from the recording"));
  FakeSession& fake = start(view);
  ASSERT_TRUE(init_) << view.lastError();
  // The devices the fake asks for in each step. The second request for device 1 shows that an
  // answer is used up once given.
  fake.captureDevices = {4, 1, 1};
  view.runFrames(3);
  EXPECT_EQ(fake.captures, (std::vector<std::pair<bool, int>>{
                               {true, 3}, {true, 57}, {false, 0},  // frame 1
                               {false, 0}, {true, 30}, {false, 0},  // frame 2
                               {false, 0}, {false, 0}, {false, 0},  // past the end
                           }));
  EXPECT_EQ(linesStartingWith(log, warn, "Replay: divergence"), 1u) << "frame 1's check differs from the fake's";
  EXPECT_TRUE(log.has(info, "Replay: end of recording at frame 2, divergence above after 0 identical frames"));
  view.finish();
}

// The error names the folder that was asked for.
TEST_F(GameViewRecordTest, UnreadableRecordingFolder) {
  GameView view;
  EXPECT_FALSE(view.loadRecording(temp_.path() / "none"));
  EXPECT_EQ(view.lastError(), "Recording: " + (temp_.path() / "none").string() + " unreadable");
}

// An input trace of the first engine: its masks, queued inputs, mouse motions
// and Escape drive the steps, and its draws answer the game's by caller key.
TEST_F(GameViewRecordTest, InputTraceDrivesTheStepsAndAnswersDraws) {
  constexpr uint32_t kPick = 0x41D6D1;
  constexpr uint32_t kWeather = 0x4816DD;
  TraceBuilder trace;
  trace.add(2, 1, {0, 1234})
      .add(12, 1, {0x41})
      .add(15, 2, {0x8, 0, 2})
      .add(15, 2, {0x2, 0, 1})
      .add(16, 2, {5, -4, 0, 1})
      .add(3, 2, {17, static_cast<int32_t>(kPick)})
      .add(3, 2, {900, static_cast<int32_t>(kWeather)})
      .add(3, 2, {18, static_cast<int32_t>(kPick)})
      .add(14, 3, {27, 0x8000})
      .add(12, 5, {static_cast<int32_t>(0x80000002u)});
  auto const path = temp_.write("oracle.bin", trace.bytes());

  LogCapture log;
  GameView view;
  FakeSession& fake = start(view, 3);
  ASSERT_TRUE(init_) << view.lastError();
  // Unlike a recording, an input trace is loaded after the start, so its seed has to reach a
  // session that is already running.
  ASSERT_TRUE(view.loadReplay(path.string())) << view.lastError();
  EXPECT_TRUE(log.has(info, "Replay: 4 trace frames with inputs, up to frame 5"));
  EXPECT_EQ(fake.seed, 1234u);
  EXPECT_EQ(fake.seedNow, 1234u);
  EXPECT_FALSE(fake.exactEnd);
  ASSERT_TRUE(fake.drawOverride);
  EXPECT_EQ(fake.drawOverride(kPick), std::nullopt) << "no frame runs";

  // Four draws a step, twenty in five steps, so frame 2 has the indices 4 to 7. The trace lists
  // 17, 900 and 18 there, and the weather key still gets 900 although it asks first.
  fake.drawKeys = {kWeather, kPick, kPick, kPick};
  view.runFrames(5);
  EXPECT_TRUE(fake.loads.empty()) << "the slot request is cancelled";
  // The mask of frame 1 holds until the next one in frame 5, where bit 31 is taken off: 0x80000002
  // becomes 0x2.
  EXPECT_EQ(fake.masks, (std::vector<uint32_t>{0x41, 0x41, 0x41, 0x41, 0x2}));
  ASSERT_EQ(fake.draws.size(), 20u);
  EXPECT_EQ(std::vector<std::optional<int>>(fake.draws.begin() + 4, fake.draws.begin() + 8),
            (std::vector<std::optional<int>>{900, 17, 18, std::nullopt}));
  // Samples from the frames without recorded draws: 0 to 3 are frame 1, 8 is frame 3, 12 is frame
  // 4, and 16 and 19 are frame 5.
  for (size_t i : {0u, 1u, 2u, 3u, 8u, 12u, 16u, 19u}) EXPECT_EQ(fake.draws[i], std::nullopt) << i;
  std::vector<bool> pauses;
  for (auto const& [pause, start] : fake.flags) {
    pauses.push_back(pause);
    EXPECT_FALSE(start);
  }
  // The Escape recorded in frame 3 pauses in frame 4, and bit 31 of the mask in frame 5 does not
  // pause.
  EXPECT_EQ(pauses, (std::vector<bool>{false, false, false, true, false}));

  std::string error;
  EXPECT_FALSE(view.loadReplay((temp_.path() / "none.bin").string()));
  EXPECT_EQ(view.lastError(), "Trace inputs: not a v2 oracle trace: " + (temp_.path() / "none.bin").string());
  view.finish();
}

TEST_F(GameViewRecordTest, InputTraceFillsTheQueues) {
  TraceBuilder trace;
  trace.add(12, 1, {0x41}).add(15, 2, {0x8, 0, 2}).add(15, 2, {0x2, 0, 1}).add(16, 2, {5, -4, 0, 1});
  // A frame with more queued inputs and mouse motions than the queues start
  // with room for: all of them are queued.
  constexpr int32_t kEvents = 67;
  std::vector<uint32_t> allMasks;
  std::vector<std::pair<int32_t, int32_t>> allMotions;
  for (int32_t i = 0; i < kEvents; ++i) {
    // Each mask and each motion is different, so a lost, doubled or misplaced entry shows in the
    // comparison.
    trace.add(15, 4, {0x100 + i, 0, i}).add(16, 4, {i, -i, 0, i});
    allMasks.push_back(static_cast<uint32_t>(0x100 + i));
    allMotions.emplace_back(i, -i);
  }
  auto const path = temp_.write("oracle.bin", trace.bytes());
  GameView view;
  FakeSession& fake = start(view);
  ASSERT_TRUE(init_) << view.lastError();
  ASSERT_TRUE(view.loadReplay(path.string())) << view.lastError();
  // This trace has no seed record, so the session keeps its own seeding.
  EXPECT_FALSE(fake.seed.has_value());

  using testing::queuedValues;
  view.runFrames(1);
  // A frame without queued inputs fills the queue with 16 copies of the held mask.
  EXPECT_EQ(queuedValues(fake.inputQueues().masks), std::vector<uint32_t>(16, 0x41u));
  EXPECT_TRUE(fake.inputQueues().mouse.empty());
  view.runFrames(1);
  // The third value of the records gives the order, so 0x2 with 1 comes before 0x8 with 2. The
  // held mask adds nothing to a frame that has queued inputs.
  EXPECT_EQ(queuedValues(fake.inputQueues().masks), (std::vector<uint32_t>{0x2, 0x8}));
  EXPECT_EQ(queuedValues(fake.inputQueues().mouse), (std::vector<std::pair<int32_t, int32_t>>{{5, -4}}));
  view.runFrames(1);
  EXPECT_TRUE(fake.inputQueues().mouse.empty()) << "emptied in every frame";
  view.runFrames(1);
  EXPECT_EQ(fake.inputQueues().masks.size(), allMasks.size());
  EXPECT_EQ(fake.inputQueues().mouse.size(), allMotions.size());
  EXPECT_EQ(queuedValues(fake.inputQueues().masks), allMasks) << "every queued input, in order";
  EXPECT_EQ(queuedValues(fake.inputQueues().mouse), allMotions);
  view.finish();
}

}  // namespace
}  // namespace zalvern::debug

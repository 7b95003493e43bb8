/*
 * Tests that a run's recorded frames survive the trip to disk and back, and that damaged traces
 * are rejected or cut short in a defined way. Traces come from two sources: a TraceWriter opened
 * by startRecordingFile, or a TraceBuilder whose header and records a test can spoil. They are
 * read back either from memory through parseRecording or from a folder through loadRecordingFile,
 * and several tests compare the result with the StepRecords that went in. A frame must be opened
 * by its type-64 record before its mouse, list or check records, and a writer has to be closed for
 * the header to carry a frame count.
 */
#include "formats/recording.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>

#include <sys/stat.h>

#include "formats/trace_writer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"
#include "tests/support/trace_builder.h"

namespace zalvern::formats {
namespace {

using testing::FileSizeLimit;
using testing::TempFolder;
using testing::TraceBuilder;

constexpr uint16_t kInputs = 64;
constexpr uint16_t kMouse = 65;
constexpr uint16_t kCheck = 68;

// Record fields are 32-bit integers, so floats travel as their bit pattern. Comparing those
// integers also tells -0.0f from 0.0f, which a float comparison would not.
int32_t bits(float value) { return std::bit_cast<int32_t>(value); }

// The list lengths matter outside this helper. One inputs record, one for the mouse, three
// characters and two captures make seven records, and the frame count test adds a check and relies
// on eight per frame.
StepRecord sampleFrame(uint32_t gameTime) {
  StepRecord step;
  step.dt = 0.75f;
  step.gameTime = gameTime;
  step.inputMask = 0x2005;
  step.firstQueuedMask = 0x3005;
  step.pauseKey = true;
  step.padStart = false;
  step.mouseDx = -3;
  step.mouseDy = 12;
  // 0xE9 lies above the 7-bit range and 13 is a control character, so both show that character
  // codes come back unaltered.
  step.typedChars = {'a', 0xE9, 13};
  step.bindingCaptures = {{1, 57}, {4, 2}};
  return step;
}

void expectSameStep(StepRecord const& a, StepRecord const& b) {
  // Compared as bits, so a dt that differs in the sign of zero or in its last bit fails.
  EXPECT_EQ(std::bit_cast<uint32_t>(a.dt), std::bit_cast<uint32_t>(b.dt));
  EXPECT_EQ(a.gameTime, b.gameTime);
  EXPECT_EQ(a.inputMask, b.inputMask);
  EXPECT_EQ(a.firstQueuedMask, b.firstQueuedMask);
  EXPECT_EQ(a.pauseKey, b.pauseKey);
  EXPECT_EQ(a.padStart, b.padStart);
  EXPECT_EQ(a.mouseDx, b.mouseDx);
  EXPECT_EQ(a.mouseDy, b.mouseDy);
  EXPECT_EQ(a.typedChars, b.typedChars);
  EXPECT_EQ(a.bindingCaptures, b.bindingCaptures);
}

TEST(RecordingTest, WriterToReaderRoundTrip) {
  TempFolder temp;
  // Neither "runs" nor "first" exists yet, so starting the recording has to create both levels.
  std::filesystem::path const folder = temp.path() / "runs" / "first";
  RecordingInfo info;
  info.engine = "0.1.1";
  info.measured = true;
  info.finishOnExactEnd = false;
  // Above 2147483647, so a start time or game time handled as a signed 32-bit number would not
  // come back equal. The seed below takes the largest 32-bit value for the same effect.
  info.startMs = 4000000000u;
  info.seed = 0xFFFFFFFFu;
  info.slot = -1;
  info.seedForced = false;
  auto started = startRecordingFile(folder, info);
  ASSERT_TRUE(started.ok()) << started.error();
  TraceWriter writer = std::move(started).value();

  StepRecord first = sampleFrame(4000000033u);
  StepRecord second;  // no mouse, no lists: only its type-64 record
  second.gameTime = 4000000066u;
  second.padStart = true;
  StepRecord third = sampleFrame(4000000100u);
  third.typedChars.clear();

  ASSERT_TRUE(writeFrameInputs(writer, 1, first));
  // The first two check values are plain integers and the last four are float bit patterns; the
  // file treats the six alike.
  writer.writeFrameCheck({0x7FFF1234, 3, bits(1.5f), bits(-2.0f), bits(0.25f), bits(90.0f)});
  ASSERT_TRUE(writeFrameInputs(writer, 2, second));  // frame 2 has no check
  ASSERT_TRUE(writeFrameInputs(writer, 3, third));
  writer.writeCapturedInput(2, 13);  // captured live, after the frame's inputs
  writer.writeFrameCheck({1, 1, 1, 1, 1, 1});
  writer.writeFrameCheck({-5, 2, 0, 0, 0, bits(-0.0f)});  // the second check wins
  EXPECT_EQ(writer.frame(), 3u);
  // Closing comes before loading because it completes the file, including the frame count in the
  // header.
  writer.close();

  auto loaded = loadRecordingFile(folder);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  Recording const& r = loaded.value();
  EXPECT_EQ(r.engine, "0.1.1");
  EXPECT_TRUE(r.measured);
  EXPECT_FALSE(r.finishOnExactEnd);
  EXPECT_EQ(r.startMs, 4000000000u);
  EXPECT_EQ(r.seed, 0xFFFFFFFFu);
  EXPECT_EQ(r.slot, -1);
  EXPECT_FALSE(r.seedForced);
  ASSERT_EQ(r.frames.size(), 3u);
  // The checks run parallel to the frames: frame 2 wrote none, yet it has an entry, whose
  // `present` flag is false.
  ASSERT_EQ(r.checks.size(), 3u);
  expectSameStep(r.frame(1), first);
  expectSameStep(r.frame(2), second);
  // The live capture was written while the writer was at frame 3, so it is expected behind the two
  // captures that frame already had.
  third.bindingCaptures.emplace_back(2, 13);
  expectSameStep(r.frame(3), third);

  EXPECT_TRUE(r.check(1).present);
  EXPECT_EQ(r.check(1).values, (std::array<int32_t, 6>{0x7FFF1234, 3, bits(1.5f), bits(-2.0f), bits(0.25f),
                                                       bits(90.0f)}));
  EXPECT_FALSE(r.check(2).present);
  // bits(-0.0f) is 0x80000000, so this also shows that the sign of a zero is kept.
  EXPECT_EQ(r.check(3).values, (std::array<int32_t, 6>{-5, 2, 0, 0, 0, bits(-0.0f)}));
  // Frames count from 1, so 0 and 4 lie on either side of the three recorded ones. Asking for them
  // yields an absent check instead of an error.
  EXPECT_FALSE(r.check(0).present);
  EXPECT_FALSE(r.check(4).present);
}

TEST(RecordingTest, HeaderOfTheEngineAndItsLengthLimit) {
  TempFolder temp;
  RecordingInfo info;
  info.engine = "0.1.1";
  info.startMs = 33;
  info.seed = 9;
  info.slot = 12;
  info.seedForced = true;
  // The result, and the writer in it, is a temporary that ends with this statement. close() is not
  // called on it, so the header below still reads frames=open.
  ASSERT_TRUE(startRecordingFile(temp.path(), info).ok());
  auto const bytes = testing::readFile(traceFilePath(temp.path()));
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "ZALVTRC2");
  EXPECT_EQ(traceHeaderText(bytes),
            "source=engine\nsession_record=1\nengine=0.1.1\nmeasured=0\nfinish_on_exact_end=0\nstart_ms=33\n"
            "seed=9\nslot=12\nseed_forced=1\nframes=open\n");

  // "source=engine\n" and "k=" + value + "\n" make 14 + 3 + the value's length.
  for (size_t const total : {4079u, 4080u}) {
    SCOPED_TRACE(total);
    std::filesystem::path const path = temp.path() / ("long" + std::to_string(total));
    // Taking 17 from the total leaves 4062 characters for the first text and 4063 for the second,
    // one on each side of the limit.
    auto created = TraceWriter::create(path, {{"k", std::string(total - 17, 'v')}});
    if (total == 4079) {
      ASSERT_TRUE(created.ok()) << created.error();
      created.value().close();
      // readTraceFile returns the header text itself, without the padding that fills the 4096
      // bytes, so its size can be compared with the total directly.
      auto const header = readTraceFile(path, [](TraceRecord const&) {});
      ASSERT_TRUE(header.has_value());
      EXPECT_EQ(header->size(), 4079u);
    } else {
      ASSERT_FALSE(created.ok());
      EXPECT_EQ(created.error(), "Trace: header too long");
      EXPECT_EQ(std::filesystem::file_size(path), 0u) << "the created file stays, empty";
    }
  }
}

// Frame 1 with a check, frame 2 with mouse motion: the base of the damaged files.
TraceBuilder twoFrames() {
  TraceBuilder trace;
  trace.headerText = TraceBuilder::recordingHeader();
  // An inputs record holds the dt bits, the game time, the two input masks and a field of key
  // flags, where 1 comes back as pauseKey. The builder numbers the records itself unless a
  // sequence number is passed as the last argument of add.
  trace.add(kInputs, 1, {bits(1.0f), 1033, 4, 4, 0, 0})
      .add(kCheck, 1, {11, 0, 0, 0, 0, 0})
      .add(kInputs, 2, {bits(1.0f), 1066, 8, 8, 1, 0})
      .add(kMouse, 2, {5, -6, 0, 0, 0, 0});
  return trace;
}

TEST(RecordingTest, DamagedFiles) {
  struct Case {
    char const* name;
    // Changes the intact two-frame trace in place, or replaces it altogether when the fault must
    // come before its records.
    std::function<void(TraceBuilder&)> damage;
    std::string error;    // empty: the file loads
    size_t frames = 0;    // when it loads
  };
  // Two kinds of fault are told apart. A wrong sequence number ends the reading quietly: after
  // four records number 5 is due, so 7 stops it, and the frames read so far still load. Records in
  // good sequence that do not fit together, or a header that cannot be used, reject the whole
  // file. Header rows that append a line work because the last value of a key wins, so
  // "seed=4294967296", one past the 32-bit range, displaces the valid seed.
  std::vector<Case> const cases = {
      {"intact", [](TraceBuilder&) {}, "", 2},
      {"sequence break: the rest is ignored",
       [](TraceBuilder& t) { t.add(kInputs, 3, {}, 7).add(kInputs, 4); }, "", 2},
      {"sequence starting at 2",
       [](TraceBuilder& t) {
         // Started afresh, because the two-frame trace already holds a record numbered 1. The lone
         // record here carries 2, so reading stops before it and the result is a valid recording
         // without frames.
         t = TraceBuilder();
         t.headerText = TraceBuilder::recordingHeader();
         t.add(kInputs, 1, {}, 2);
       },
       "", 0},
      {"type 65 first",
       [](TraceBuilder& t) {
         // Frame 1 does get its type-64 record, but after the mouse record, and that order is
         // already an error.
         t = TraceBuilder();
         t.headerText = TraceBuilder::recordingHeader();
         t.add(kMouse, 1).add(kInputs, 1);
       },
       "Recording: F: record for frame 1 without the frame"},
      {"frames out of order", [](TraceBuilder& t) { t.add(kInputs, 4); }, "Recording: F: frame 4 out of order"},
      {"check of an earlier frame", [](TraceBuilder& t) { t.add(kCheck, 1); },
       "Recording: F: record for frame 1 without the frame"},
      {"unknown types are skipped", [](TraceBuilder& t) { t.add(3, 2, {5, 0x41D6D1}).add(999, 2); }, "", 2},
      {"foreign size fields",
       [](TraceBuilder& t) {
         // Both frames still load although these fields differ from the usual 36 and 4096.
         t.recordSize = 40;
         t.headerSize = 512;
       },
       "", 2},
      {"wrong magic", [](TraceBuilder& t) { t.magic = "ZALVTRC1"; }, "Recording: F unreadable"},
      {"no session_record",
       [](TraceBuilder& t) { t.headerText = "source=engine\nmeasured=0\nfinish_on_exact_end=0\nstart_ms=1\nseed=1\nslot=1\n"; },
       "Recording: F: unknown format"},
      {"session_record 2", [](TraceBuilder& t) { t.headerText += "session_record=2\n"; },
       "Recording: F: unknown format"},
      {"missing slot",
       [](TraceBuilder& t) {
         // A key can't be taken away by appending, so the header is written out in full without
         // its slot line.
         t.headerText = "source=engine\nsession_record=1\nmeasured=0\nfinish_on_exact_end=0\nstart_ms=1\nseed=1\n";
       },
       "Recording: F: incomplete header"},
      {"seed followed by a blank", [](TraceBuilder& t) { t.headerText += "seed=7 \n"; },
       "Recording: F: incomplete header"},
      {"seed beyond 32 bits", [](TraceBuilder& t) { t.headerText += "seed=4294967296\n"; },
       "Recording: F: incomplete header"},
      {"negative start", [](TraceBuilder& t) { t.headerText += "start_ms=-1\n"; }, "Recording: F: incomplete header"},
      {"slot with a plus sign", [](TraceBuilder& t) { t.headerText += "slot=+3\n"; },
       "Recording: F: incomplete header"},
      {"malformed seed_forced", [](TraceBuilder& t) { t.headerText += "seed_forced=yes\n"; },
       "Recording: F: incomplete header"},
      {"grouping fault wins over the header",
       [](TraceBuilder& t) {
         // This header alone would give "unknown format", having no session_record. The expected
         // error is the one about frame 9, so faults in the records are reported ahead of faults
         // in the header.
         t.headerText = "source=engine\n";
         t.add(kInputs, 9);
       },
       "Recording: F: frame 9 out of order"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one case's damage does not carry over into the next.
    TraceBuilder trace = twoFrames();
    c.damage(trace);
    // "F" stands in for the path and is what the error messages quote.
    auto const loaded = parseRecording(trace.bytes(), "F");
    if (c.error.empty()) {
      ASSERT_TRUE(loaded.ok()) << loaded.error();
      EXPECT_EQ(loaded.value().frames.size(), c.frames);
    } else {
      ASSERT_FALSE(loaded.ok());
      EXPECT_EQ(loaded.error(), c.error);
    }
  }

  auto const shortFile = twoFrames().bytes();
  // One byte short of a full header. The span merely views shortFile, so the vector has to stay
  // alive through the call.
  EXPECT_EQ(parseRecording(std::span(shortFile).first(4095), "F").error(), "Recording: F unreadable");
}

TEST(RecordingTest, HeaderFieldsAndTrailingBytes) {
  TraceBuilder trace = twoFrames();
  // A repeated key keeps its last value; lines without "=" and unknown keys are skipped.
  trace.headerText = "source=engine\nsession_record=1\nengine=0.0.9\nmeasured=2\nfinish_on_exact_end=0\n"
                     "start_ms=5\nseed=5\nslot=-2147483648\nnonsense\nslot=-1\ncolour=blue\nengine=x=y\n";
  auto bytes = trace.bytes();
  // A record takes 36 bytes, so 35 can't form another one and both frames still load.
  bytes.insert(bytes.end(), 35, 0xAB);  // less than a record at the end
  auto const loaded = parseRecording(bytes, "F");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  Recording const& r = loaded.value();
  // The line is split at its first "=", so the rest, "x=y", is the value, and it replaces the
  // earlier 0.0.9.
  EXPECT_EQ(r.engine, "x=y");
  // The header says measured=2, so values other than 1 also count as true.
  EXPECT_TRUE(r.measured);
  EXPECT_FALSE(r.finishOnExactEnd);
  EXPECT_EQ(r.slot, -1);
  EXPECT_TRUE(r.seedForced) << "recordings that do not say had their seed forced";
  ASSERT_EQ(r.frames.size(), 2u);
  // `frames` is indexed from 0 while frame() and check() take numbers from 1, so frames[1] is
  // frame 2.
  EXPECT_TRUE(r.frames[1].pauseKey);
  EXPECT_EQ(r.frames[1].mouseDx, 5);
  EXPECT_EQ(r.frames[1].mouseDy, -6);
  EXPECT_TRUE(r.check(1).present);
  EXPECT_FALSE(r.check(2).present);
}

TEST(RecordingTest, FramesPastTheEndAreNeutral) {
  TraceBuilder trace;
  trace.headerText = TraceBuilder::recordingHeader(7, -1, 500);
  trace.add(kInputs, 1, {bits(0.5f), 1000, 4, 4, 3, 0}).add(kMouse, 1, {1, 1});
  auto const loaded = parseRecording(trace.bytes(), "F");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  Recording const& r = loaded.value();

  // Time past the end runs on from the last recorded frame at 1000 ms/30 per frame. The offset is
  // worked out from the whole distance: frame 4 is 3 * 1000 / 30 = 100 ms after frame 1, whereas
  // adding 33 three times would give 1099. Frame 0 gets the last frame's time with no offset.
  for (auto const& [n, time] : std::vector<std::pair<uint32_t, uint32_t>>{{2, 1033}, {3, 1066}, {4, 1100}, {0, 1000}}) {
    SCOPED_TRACE(n);
    StepRecord const step = r.frame(n);
    EXPECT_EQ(step.gameTime, time);
    // A neutral frame has a dt of 1.0f and does not repeat the 0.5f of the last recorded one; its
    // masks, keys and mouse motion are likewise cleared.
    EXPECT_EQ(step.dt, 1.0f);
    EXPECT_EQ(step.inputMask, 0u);
    EXPECT_FALSE(step.pauseKey || step.padStart);
    EXPECT_EQ(step.mouseDx, 0);
  }
  // The top of the frame numbers: the offset is computed without wrapping.
  uint64_t const far = (uint64_t{UINT32_MAX} - 1) * 1000 / 30;
  // The product needs more than 32 bits, so it is formed in 64, and the sum alone is cut down to
  // the 32-bit game time at the end.
  EXPECT_EQ(r.frame(UINT32_MAX).gameTime, static_cast<uint32_t>(1000 + far));

  // copyFrame overwrites every field of a filled record.
  StepRecord reused = r.frame(1);
  // Frame 1 has neither characters nor captures, so the lists are filled by hand; without that, a
  // copy that forgot to clear them would pass.
  reused.typedChars = {1, 2};
  reused.bindingCaptures = {{1, 1}};
  r.copyFrame(2, reused);
  EXPECT_TRUE(reused.typedChars.empty());
  EXPECT_TRUE(reused.bindingCaptures.empty());
  EXPECT_EQ(reused.mouseDx, 0);

  Recording empty;
  // With no frames to continue from, time counts from startMs: frame 1 is at 70 + 33 = 103.
  empty.startMs = 70;
  EXPECT_EQ(empty.frame(1).gameTime, 103u);
  EXPECT_EQ(empty.frame(0).gameTime, 70u);
}

TEST(RecordingTest, FolderThatHoldsARecordingIsRefused) {
  TempFolder temp;
  // An empty trace file is enough for the refusal, and its size is checked afterwards to show that
  // the refused start wrote nothing into it.
  temp.write("done/trace.bin", "");
  auto const again = startRecordingFile(temp.path() / "done", {});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Recording: " + (temp.path() / "done").string() + " already holds one");
  EXPECT_EQ(std::filesystem::file_size(temp.path() / "done" / "trace.bin"), 0u);

  EXPECT_TRUE(isRecordingFolder(temp.path() / "done"));
  temp.makeFolder("odd/trace.bin");
  EXPECT_TRUE(isRecordingFolder(temp.path() / "odd")) << "anything at the trace's path counts";
  EXPECT_FALSE(isRecordingFolder(temp.path()));
  // Here the path is the trace file itself, and nothing can lie beneath a regular file.
  EXPECT_FALSE(isRecordingFolder(temp.path() / "done" / "trace.bin"));

  temp.write("plain", "x");
  auto const underFile = startRecordingFile(temp.path() / "plain" / "sub", {});
  ASSERT_FALSE(underFile.ok());
  // rfind with position 0 tests for a prefix, which leaves the reason after the last colon free to
  // vary.
  EXPECT_EQ(underFile.error().rfind("Recording: " + (temp.path() / "plain" / "sub").string() + ": ", 0), 0u)
      << underFile.error();
}

TEST(RecordingTest, AFailedWriteStopsTheWriterForGood) {
  TempFolder temp;
  std::filesystem::path const path = temp.path() / "trace.bin";
  {
    // Room for the header and two records. The writer is declared after the limit, so it is
    // destroyed first, while the limit object still exists.
    FileSizeLimit const limit(4096 + 2 * 36);
    auto created = TraceWriter::create(path, {{"session_record", "1"}});
    ASSERT_TRUE(created.ok()) << created.error();
    TraceWriter writer = std::move(created).value();
    StepRecord step;
    EXPECT_TRUE(writeFrameInputs(writer, 1, step));
    step.typedChars = {'a', 'b', 'c'};
    // Frame 1 took one record. Frame 2 needs four, its inputs and three characters, which makes
    // five where two fit.
    EXPECT_FALSE(writeFrameInputs(writer, 2, step));
    EXPECT_FALSE(writer.active());
    step.typedChars.clear();
    // Frame 3 would need a single record, but a writer that has failed once refuses whatever
    // follows.
    EXPECT_FALSE(writeFrameInputs(writer, 3, step));
    writer.close();
  }
  // An upper bound, since how much of the failed frame reached the file is left open.
  EXPECT_LE(std::filesystem::file_size(path), 4096u + 2 * 36);
  std::vector<uint32_t> frames;
  ASSERT_TRUE(readTraceFile(path, [&frames](TraceRecord const& r) { frames.push_back(r.frame); }).has_value());
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), 1u) << "what was written before the failure stays readable";
  EXPECT_EQ(std::count(frames.begin(), frames.end(), 3u), 0);

  // Linux has this device, which can be opened but fails writes as if the disk were full. That
  // gets past the creation and makes the header write fail; elsewhere the step is skipped.
  if (std::filesystem::exists("/dev/full")) {
    auto const full = TraceWriter::create("/dev/full", {});
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error(), "Trace: cannot write header");
  }
  auto const folder = TraceWriter::create(temp.path(), {});
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Trace: cannot create " + temp.path().string());
}

TEST(RecordingTest, UnreadableFolder) {
  TempFolder temp;
  auto const missing = loadRecordingFile(temp.path() / "none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Recording: " + (temp.path() / "none").string() + " unreadable");

  // A FIFO would block the reading until something writes into it.
  std::filesystem::create_directories(temp.path() / "fifo");
  std::filesystem::path const fifo = traceFilePath(temp.path() / "fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The error names the trace path inside the folder, while a missing recording is reported under
  // the folder's own path.
  EXPECT_EQ(loadRecordingFile(temp.path() / "fifo").error(), "Recording: " + fifo.string() + ": not a regular file");
  EXPECT_FALSE(readTraceFile(fifo, [](TraceRecord const&) {}).has_value());
}

// Where reading stopped, in memory and from a file (whose records are read in
// chunks): a whole trace leaves no byte over, a damaged one says how many and
// after which frame.
TEST(RecordingTest, ReadingKeepsWhereItStoppedAndWhatWasLeft) {
  // Takes its bytes by value, so the caller's trace stays whole.
  auto cut = [](std::vector<uint8_t> bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
  };
  auto withJunk = [](std::vector<uint8_t> bytes, size_t count) {
    bytes.insert(bytes.end(), count, 0xAB);
    return bytes;
  };
  TraceBuilder headerOnly;
  headerOnly.headerText = TraceBuilder::recordingHeader();
  TraceBuilder broken = twoFrames();
  // Number 9 stands where 5 is due, so this record and the one after it are left over: 2 * 36 = 72
  // bytes.
  broken.add(kInputs, 3, {}, 9).add(kInputs, 4);
  TraceBuilder longRun;  // more records than one chunk holds, then a break
  longRun.headerText = TraceBuilder::recordingHeader();
  for (uint32_t frame = 1; frame <= 9000; ++frame) longRun.add(kInputs, frame);
  longRun.add(kInputs, 9001, {}, 1).add(kInputs, 9002);

  struct Case {
    char const* name;
    std::vector<uint8_t> file;
    size_t frames;
    TraceTail tail;
  };
  // Dropping 16 bytes leaves 20 of the last record, which is frame 2's mouse motion; the frame
  // itself was already opened, so it still counts. The 500 junk bytes would hold 13 records, but
  // none continues the sequence, so the whole 500 are left over.
  std::vector<Case> const cases = {
      {"whole", twoFrames().bytes(), 2, {2, 0}},
      {"the last record cut", cut(twoFrames().bytes(), 16), 2, {2, 20}},
      {"junk after the header", withJunk(headerOnly.bytes(), 500), 0, {0, 500}},
      {"a broken sequence", broken.bytes(), 2, {2, 72}},
      {"a break in a later chunk", longRun.bytes(), 9000, {9000, 72}},
  };
  TempFolder temp;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const parsed = parseRecording(c.file, "F");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed.value().frames.size(), c.frames);
    EXPECT_EQ(parsed.value().tail.lastFrame, c.tail.lastFrame);
    EXPECT_EQ(parsed.value().tail.leftOver, c.tail.leftOver);

    temp.write("rec/trace.bin", c.file);
    auto const loaded = loadRecordingFile(temp.path() / "rec");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value().frames.size(), c.frames);
    EXPECT_EQ(loaded.value().tail.lastFrame, c.tail.lastFrame);
    EXPECT_EQ(loaded.value().tail.leftOver, c.tail.leftOver);
  }
}

// The header counts a recording's frames once its writer has closed it whole.
// A recording whose run was killed keeps saying it is open, one cut or short
// of a record disagrees with its count, and one made before the count was kept
// has nothing to compare and is taken as it is.
TEST(RecordingTest, TheFrameCountTellsWhetherARecordingIsWhole) {
  TempFolder temp;
  // A recording of `frames` frames, each its inputs and its check; closed
  // whole when asked, else left as a killed run leaves it.
  auto recorded = [&temp](std::string const& name, uint32_t frames, bool close) {
    auto started = startRecordingFile(temp.path() / name, {});
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda has
    // to return the bytes.
    EXPECT_TRUE(started.ok()) << started.error();
    {
      // The inner block ends the writer's life before the file is read back, closed or not.
      TraceWriter writer = std::move(started).value();
      for (uint32_t frame = 1; frame <= frames; ++frame) {
        EXPECT_TRUE(writeFrameInputs(writer, frame, sampleFrame(1000 + frame)));
        writer.writeFrameCheck({static_cast<int32_t>(frame), 0, 0, 0, 0, 0});
      }
      if (close) {
        EXPECT_TRUE(writer.close());
        EXPECT_TRUE(writer.close()) << "the answer stays";
      }
    }
    return testing::readFile(traceFilePath(temp.path() / name));
  };
  auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  // Each frame of `recorded` is eight records: its inputs, its mouse motion,
  // three typed characters, two captures and its check.
  constexpr size_t kFrameBytes = 8 * kTraceRecordSize;
  std::vector<uint8_t> const closed = recorded("closed", 200, true);
  std::vector<uint8_t> const killed = recorded("killed", 200, false);
  // Guards the sizes used for cutting below: 4096 + 200 * 288 = 61696 bytes. If sampleFrame gains
  // or loses a record, the test stops here and kFrameBytes has to follow.
  ASSERT_EQ(closed.size(), kTraceHeaderSize + 200 * kFrameBytes);
  TraceBuilder older;
  older.headerText = TraceBuilder::recordingHeader();
  older.add(kInputs, 1, {bits(1.0f), 1033}).add(kCheck, 1, {1});

  struct Case {
    char const* name;
    std::vector<uint8_t> file;
    Recording::Count count;
    // The number in the header; it stays 0 unless the recording was closed.
    uint32_t counted;
    // Frames that have their check, which is the last record written for a frame. Losing just that
    // record turns 200 into 199.
    uint32_t whole;
    // For a closed file the two numbers must agree and nothing may follow the last record, so 40
    // bytes of junk spoil a 200 to 200 match.
    bool matches;
  };
  // In the file cut in half, 30848 bytes remain, of which 26752 are records. Divided by 288 that
  // gives 92 whole frames, and the started 93rd is not counted.
  std::vector<Case> const cases = {
      {"closed whole", closed, Recording::Count::closed, 200, 200, true},
      {"closed with no frame", recorded("empty", 0, true), Recording::Count::closed, 0, 0, true},
      {"never closed", killed, Recording::Count::open, 0, 200, false},
      {"killed before its last check was written", cut(killed, killed.size() - kTraceRecordSize),
       Recording::Count::open, 0, 199, false},
      {"killed before its first frame", recorded("header", 0, false), Recording::Count::open, 0, 0, false},
      {"closed, then cut in half", cut(closed, closed.size() / 2), Recording::Count::closed, 200,
       static_cast<uint32_t>((closed.size() / 2 - kTraceHeaderSize) / kFrameBytes), false},
      {"closed, then cut at a frame", cut(closed, kTraceHeaderSize + 150 * kFrameBytes), Recording::Count::closed,
       200, 150, false},
      {"closed, then cut to its header", cut(closed, kTraceHeaderSize), Recording::Count::closed, 200, 0, false},
      {"closed, its last record dropped", cut(closed, closed.size() - kTraceRecordSize), Recording::Count::closed,
       200, 199, false},
      {"closed, with junk after it", [&] {
         auto bytes = closed;
         bytes.insert(bytes.end(), 40, 0xAB);
         return bytes;
       }(),
       Recording::Count::closed, 200, 200, false},
      {"made before the count was kept", older.bytes(), Recording::Count::none, 0, 1, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const parsed = parseRecording(c.file, "F");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    Recording const& r = parsed.value();
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.countedFrames, c.counted);
    EXPECT_EQ(r.wholeFrames(), c.whole);
    EXPECT_EQ(r.matchesCount(), c.matches);
  }
  // The line breaks on both sides make this match a complete line, so a longer number starting
  // with 200 would not pass.
  EXPECT_NE(traceHeaderText(closed).find("\nframes=200\n"), std::string::npos) << traceHeaderText(closed);
  EXPECT_EQ(traceHeaderText(closed).find("open"), std::string::npos) << "the count takes the place of \"open\"";

  // A frames line has to hold "open" in lower case or a plain number that fits 32 bits. A bad
  // value makes the header incomplete; it is not treated like a missing line.
  for (char const* value : {"", "-1", "12x", "4294967296", "Open"}) {
    SCOPED_TRACE(value);
    older.headerText = TraceBuilder::recordingHeader() + "frames=" + value + "\n";
    EXPECT_EQ(parseRecording(older.bytes(), "F").error(), "Recording: F: incomplete header");
  }
}

// A recording whose writing failed, or whose closing fails, is never counted
// as whole: its header keeps saying it is open.
TEST(RecordingTest, ARecordingThatCouldNotBeWrittenStaysOpen) {
  TempFolder temp;
  auto started = startRecordingFile(temp.path() / "full", {});
  ASSERT_TRUE(started.ok()) << started.error();
  TraceWriter writer = std::move(started).value();
  {
    // Each frame here takes two records, its inputs and its check, so four frames need eight where
    // three fit.
    FileSizeLimit const limit(kTraceHeaderSize + 3 * kTraceRecordSize);
    for (uint32_t frame = 1; frame <= 4; ++frame) {
      // The result is ignored, because which call fails first does not matter; the writer's state
      // is checked after the loop.
      writeFrameInputs(writer, frame, StepRecord{});
      writer.writeFrameCheck({});
    }
    EXPECT_FALSE(writer.active());
    // Closed while the limit still applies. The false answer goes with a header left at open,
    // which the reload below confirms.
    EXPECT_FALSE(writer.close());
  }
  auto const loaded = loadRecordingFile(temp.path() / "full");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value().count, Recording::Count::open);
  EXPECT_FALSE(loaded.value().matchesCount());
}

}  // namespace
}  // namespace zalvern::formats

/*
 * Checks how a recorded event trace becomes the inputs of single frames. TraceBuilder strings
 * together records of a type, a frame and arguments; loadBytes or load reads them, and the results
 * are then asked for by frame number, together with the seed, the last frame and what was left
 * unread at the end. One TraceInputs can be loaded repeatedly, each successful load replacing the
 * one before. Refusals are compared by their full message, which ends with or contains the given
 * name.
 */
#include "formats/trace_inputs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/temp_folder.h"
#include "tests/support/trace_builder.h"

namespace zalvern::formats {
namespace {

using testing::TraceBuilder;

// Record types, passed as the first argument of add. The arguments depend on the type: a queued
// key has its order in third place and a mouse event in fourth.
constexpr uint16_t kSeed = 2;
constexpr uint16_t kDraw = 3;
constexpr uint16_t kState = 12;
constexpr uint16_t kKey = 14;
constexpr uint16_t kQueued = 15;
constexpr uint16_t kMouse = 16;

TEST(TraceInputsTest, FramesCollectTheirInputsInOrder) {
  TraceBuilder trace;
  trace.headerText = "source=oracle\n";
  // Queued keys and mouse events are added out of order on purpose, so that the sorting within a
  // frame can be seen.
  trace.add(kDraw, 1, {99, 0x41D6D1})          // before the seed: ignored
      .add(kSeed, 1, {0, 1234})
      .add(kSeed, 2, {0, 999})                  // only the first seed counts
      .add(kState, 1, {0x41})
      .add(kQueued, 1, {0x8, 0, 2})
      .add(kQueued, 1, {0x2, 0, 1})
      .add(kQueued, 1, {0x1, 0, 1})
      .add(kMouse, 1, {10, 20, 0, 5})
      .add(kMouse, 1, {-3, 4, 0, 2})
      .add(kMouse, 1, {-4, 9, 0, 2})
      .add(kDraw, 2, {17, 0x41D6D1})
      .add(kDraw, 2, {32767, 0x4816DD})
      .add(kDraw, 2, {0, 0x41D6D1})
      .add(kKey, 10, {27, 0x8000})              // Escape down: frame 11 pauses
      .add(kKey, 12, {27, 0})                   // Escape up: nothing
      .add(kKey, 13, {65, 0x8000})              // another key: nothing
      .add(99, 40, {});                         // unknown type, still the last frame

  TraceInputs inputs;
  std::string error;
  ASSERT_TRUE(inputs.loadBytes(trace.bytes(), "t.bin", &error)) << error;
  EXPECT_EQ(inputs.seed(), 1234u);
  EXPECT_EQ(inputs.lastFrame(), 40u);
  // Frames 1, 2 and 11. Frame 12, 13 and 40 have records but no input, so they get no entry.
  EXPECT_EQ(inputs.frames().size(), 3u);

  TraceInputs::Frame const* one = inputs.frame(1);
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(one->hasMask);
  EXPECT_EQ(one->mask, 0x41u);
  // Pairs of order and value, sorted by order first. The two with order 1 were recorded as 0x2,
  // 0x1 and come back by value.
  EXPECT_EQ(one->keyEvents, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0x1}, {1, 0x2}, {2, 0x8}}));
  ASSERT_EQ(one->mouseEvents.size(), 3u);
  // Both events of order 2 go ahead of order 5, and their tie puts dx -4 before -3, although -3
  // was recorded first.
  EXPECT_EQ(one->mouseEvents[0].dx, -4);
  EXPECT_EQ(one->mouseEvents[0].dy, 9);
  EXPECT_EQ(one->mouseEvents[1].dx, -3);
  EXPECT_EQ(one->mouseEvents[2].order, 5u);
  EXPECT_TRUE(one->draws.empty());
  EXPECT_FALSE(one->pauseKey);

  TraceInputs::Frame const* two = inputs.frame(2);
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(two->hasMask);
  // Draws are not sorted: they stay in recorded order, with the drawn value moved to second place.
  // 32767 is the largest value accepted.
  EXPECT_EQ(two->draws, (std::vector<std::pair<int32_t, int32_t>>{{0x41D6D1, 17}, {0x4816DD, 32767}, {0x41D6D1, 0}}));

  TraceInputs::Frame const* eleven = inputs.frame(11);
  ASSERT_NE(eleven, nullptr);
  EXPECT_TRUE(eleven->pauseKey);
  // Escape went down in frame 10, but the pause belongs to the frame after it.
  EXPECT_EQ(inputs.frame(10), nullptr);
  EXPECT_EQ(inputs.frame(13), nullptr);
  EXPECT_EQ(inputs.frame(14), nullptr);
}

TEST(TraceInputsTest, RefusedTraces) {
  struct Case {
    char const* name;
    std::function<void(TraceBuilder&)> build;
    std::string error;  // empty: accepted
  };
  // A seed alone is no input, and draws without a seed are dropped, so both traces count as empty.
  // In the last case the 9 breaks the record sequence; if that record were read, its draw of -1
  // would refuse the trace.
  std::vector<Case> const cases = {
      {"wrong magic", [](TraceBuilder& t) { t.magic = "ZALVTRC1"; t.add(kState, 1); },
       "Trace inputs: not a v2 oracle trace: t.bin"},
      {"only a seed", [](TraceBuilder& t) { t.add(kSeed, 1, {0, 5}); }, "Trace inputs: no inputs in trace: t.bin"},
      {"draws without a seed", [](TraceBuilder& t) { t.add(kDraw, 1, {5, 1}); },
       "Trace inputs: no inputs in trace: t.bin"},
      {"Escape up only", [](TraceBuilder& t) { t.add(kKey, 1, {27, 0}); }, "Trace inputs: no inputs in trace: t.bin"},
      {"draw of -1", [](TraceBuilder& t) { t.add(kSeed, 1, {0, 5}).add(kDraw, 3, {-1, 1}); },
       "Trace inputs: random draw -1 out of range in frame 3: t.bin"},
      {"draw of 32768", [](TraceBuilder& t) { t.add(kSeed, 1, {0, 5}).add(kDraw, 4, {32768, 1}); },
       "Trace inputs: random draw 32768 out of range in frame 4: t.bin"},
      {"a bad draw before the seed is ignored", [](TraceBuilder& t) { t.add(kDraw, 1, {-7, 1}).add(kState, 1); },
       ""},
      {"frames past the sequence break are not read",
       [](TraceBuilder& t) { t.add(kState, 1).add(kSeed, 1, {0, 1}).add(kDraw, 2, {-1, 1}, 9); }, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    TraceBuilder trace;
    c.build(trace);
    // A new object and an empty error for each case, so an accepted trace can be seen to leave the
    // error empty.
    TraceInputs inputs;
    std::string error;
    bool const loaded = inputs.loadBytes(trace.bytes(), "t.bin", &error);
    EXPECT_EQ(loaded, c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  TraceInputs inputs;
  // A failing load must also cope with a null error pointer.
  EXPECT_FALSE(inputs.loadBytes(std::vector<uint8_t>(100, 0), "t.bin", nullptr));
}

TEST(TraceInputsTest, TheLastFrameNumberHasNoFrameAfterIt) {
  TraceBuilder trace;
  // Frame UINT32_MAX + 1 would wrap to 0, so the Escape key here must neither create frame 0 nor
  // pause its own frame.
  trace.add(kState, UINT32_MAX, {3}).add(kKey, UINT32_MAX, {27, 0x8000});
  TraceInputs inputs;
  std::string error;
  ASSERT_TRUE(inputs.loadBytes(trace.bytes(), "t.bin", &error)) << error;
  EXPECT_EQ(inputs.lastFrame(), UINT32_MAX);
  EXPECT_EQ(inputs.frames().size(), 1u);
  EXPECT_EQ(inputs.frame(0), nullptr);
  EXPECT_FALSE(inputs.frame(UINT32_MAX)->pauseKey);
}

TEST(TraceInputsTest, LoadsAFileAndReplacesTheEarlierTrace) {
  testing::TempFolder temp;
  TraceBuilder first;
  first.add(kSeed, 1, {0, 8}).add(kState, 5, {1});
  TraceBuilder second;
  second.add(kState, 2, {2});
  auto const a = temp.write("a.bin", first.bytes());
  auto const b = temp.write("b.bin", second.bytes());

  TraceInputs inputs;
  std::string error;
  ASSERT_TRUE(inputs.load(a.string(), &error)) << error;
  EXPECT_EQ(inputs.seed(), 8u);
  ASSERT_TRUE(inputs.load(b.string(), &error)) << error;
  // The second trace has no seed, and the 8 from the first must not linger.
  EXPECT_FALSE(inputs.seed().has_value());
  EXPECT_EQ(inputs.frame(5), nullptr);
  EXPECT_EQ(inputs.lastFrame(), 2u);

  EXPECT_FALSE(inputs.load((temp.path() / "none.bin").string(), &error));
  // A missing file gives the same message as one with the wrong content.
  EXPECT_EQ(error, "Trace inputs: not a v2 oracle trace: " + (temp.path() / "none.bin").string());

  // A FIFO would block the reading until something writes into it.
  std::filesystem::path const fifo = temp.path() / "fifo.bin";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(inputs.load(fifo.string(), &error));
  EXPECT_EQ(error, "Trace inputs: " + fifo.string() + ": not a regular file");

  // A cut record: the trace loads what was whole and says what was left.
  TraceBuilder third;
  third.add(kState, 1, {1}).add(kState, 2, {2});
  auto bytes = third.bytes();
  // The last record was 36 bytes, so cutting 6 leaves 30 that cannot be read. Frame 2 is lost with
  // it and frame 1 becomes the last.
  bytes.resize(bytes.size() - 6);
  ASSERT_TRUE(inputs.load(temp.write("cut.bin", bytes).string(), &error)) << error;
  EXPECT_EQ(inputs.frames().size(), 1u);
  EXPECT_EQ(inputs.tail().lastFrame, 1u);
  EXPECT_EQ(inputs.tail().leftOver, 30u);
  ASSERT_TRUE(inputs.load(b.string(), &error)) << error;
  // Loading a whole file clears the count left by the cut one.
  EXPECT_EQ(inputs.tail().leftOver, 0u);
}

}  // namespace
}  // namespace zalvern::formats

// The per-frame cost of recording a run (the frame's inputs and its check)
// and of replaying one (the recorded frame and its check), and the heap
// allocations each makes once started: none is expected.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "formats/recording.h"
#include "formats/trace_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/trace_builder.h"

#include "tests/bench/allocation_counter.h"

using zalvern::bench::allocations;

namespace {

using namespace zalvern;

// Expects `before` to be read right ahead of the loop, so that setup is left out, and has to be
// called before any cleanup that could allocate. The result is an average: 5 allocations over
// 1,000 frames show as 0.005.
void perFrame(benchmark::State& state, uint64_t before) {
  state.counters["allocations_per_frame"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_RecordFrame(benchmark::State& state) {
  testing::TempFolder temp;
  auto started = formats::startRecordingFile(temp.path() / "run", {});
  if (!started.ok()) {
    state.SkipWithError(started.error().c_str());
    return;
  }
  formats::TraceWriter writer = std::move(started).value();
  // One step serves every frame; its typed characters are allocated here, before the count starts.
  formats::StepRecord step;
  step.mouseDx = 3;
  step.typedChars = {'a', 'b'};
  uint32_t frame = 0;
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    // Frame numbers start at 1 and rise without a gap, and the inputs and the check of a frame
    // carry the same number.
    ++frame;
    formats::writeFrameInputs(writer, frame, step);
    writer.writeFrameCheck({static_cast<int32_t>(frame), 1, 2, 3, 4, 5});
  }
  // Taken before the close, so whatever closing the file allocates is not charged to the frames.
  perFrame(state, before);
  writer.close();
}
BENCHMARK(BM_RecordFrame);

void BM_ReplayFrame(benchmark::State& state) {
  constexpr uint32_t kFrames = 1000;
  testing::TraceBuilder trace;
  trace.headerText = testing::TraceBuilder::recordingHeader();
  for (uint32_t n = 1; n <= kFrames; ++n) {
    // Each frame gets three entries with its own number, and the second value of the first entry
    // grows by 33 a frame, reaching 33,000 at frame 1,000.
    trace.add(64, n, {0x3F800000, static_cast<int32_t>(n * 33)}).add(66, n, {'a'}).add(68, n, {1, 2, 3, 4, 5, 6});
  }
  auto loaded = formats::parseRecording(trace.bytes(), "bench");
  if (!loaded.ok()) {
    state.SkipWithError(loaded.error().c_str());
    return;
  }
  formats::Recording const recording = std::move(loaded).value();
  // Starting from a copy of a real frame gives the step its contents before the count begins; the
  // loop then copies into the same object.
  formats::StepRecord step = recording.frame(1);
  uint32_t n = 0;
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    // Runs from 1 to 1,010 and back to 1: 1,010 % 1,010 + 1 = 1. Ten of every 1,010 passes thus
    // ask for a frame beyond the 1,000 recorded.
    n = n % (kFrames + 10) + 1;  // past the end too
    recording.copyFrame(n, step);
    benchmark::DoNotOptimize(recording.check(n));
  }
  perFrame(state, before);
}
BENCHMARK(BM_ReplayFrame);

}  // namespace

#pragma once
// Recording: a run of play read back from a recording folder's trace.bin, the
// inputs of every frame and the check of the game's state after it (random
// state, area, player position and yaw), against which a replay measures
// divergence. Frames count from 1; a frame past the end is a neutral frame
// that lets a replay go on with no input at 30 steps per second.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"
#include "formats/step_record.h"
#include "formats/trace_file.h"

namespace zalvern::formats {

// The header line that counts a recording's frames: "open" from the start of
// the recording until its writer closes it whole, then the number of frames.
inline constexpr std::string_view kRecordingFrameCountKey = "frames";
inline constexpr std::string_view kRecordingOpen = "open";

struct FrameCheck {
  std::array<int32_t, 6> values{};  // random state, area, then the bits of x, y, z and yaw
  bool present = false;
};

struct Recording {
  std::string engine;
  bool measured = false;
  bool finishOnExactEnd = false;
  uint32_t startMs = 0;
  uint32_t seed = 0;
  int32_t slot = -1;
  // Whether the recorded run forced its seed on the random stream; a run that
  // did not let the game seed itself from the game time.
  bool seedForced = true;
  std::vector<StepRecord> frames;  // frame N at index N - 1
  std::vector<FrameCheck> checks;  // parallel to frames
  // Where reading the trace ended: bytes left over mean the file is damaged
  // (junk, a cut record) and the recording stops short there.
  TraceTail tail;
  // What the header's count line says: nothing in recordings made before the
  // count was kept, "open" in one that was never closed whole (its run was
  // killed, or its writing failed), else the frames its writer closed it at.
  enum class Count { none, open, closed };
  Count count = Count::none;
  uint32_t countedFrames = 0;  // when closed

  Recording() = default;
  Recording(Recording&&) = default;
  Recording& operator=(Recording&&) = default;
  Recording(Recording const&) = delete;
  Recording& operator=(Recording const&) = delete;

  // Frame n (from 1), or the neutral frame for n = 0 and past the end.
  StepRecord frame(uint32_t n) const;
  // The same into `out`, reusing its lists' storage.
  void copyFrame(uint32_t n, StepRecord& out) const;
  // The check of frame n; an empty one (not present) outside the frames.
  FrameCheck check(uint32_t n) const;
  // The frames read whole, with their check, which is the last record of
  // each frame: every frame, but the last when its check is missing.
  uint32_t wholeFrames() const;
  // Whether the records are those the count line promises: as many whole
  // frames as counted and nothing left over. A recording without a count
  // line has nothing to compare and is taken as it is.
  bool matchesCount() const;
};

// Groups accepted trace records into frames and checks. The first grouping
// fault is kept and later records are ignored.
class RecordingBuilder {
 public:
  void add(TraceRecord const& record);
  // The recording with the header's fields; `folder` is the folder's name as
  // the messages show it.
  Result<Recording> finish(std::string_view headerText, std::string const& folder, TraceTail const& tail = {}) &&;

 private:
  Recording recording_;
  std::optional<std::string> fault_;
};

// Reads a recording's trace held in memory; messages begin with "Recording: "
// and `folder`.
Result<Recording> parseRecording(Bytes file, std::string const& folder);

// The folder joined with "trace.bin".
std::filesystem::path traceFilePath(std::filesystem::path const& folder);
// Something, of any kind, exists at traceFilePath(path).
bool isRecordingFolder(std::filesystem::path const& path);
// A path as UTF-8 text, as the recording's messages show it.
std::string pathText(std::filesystem::path const& path);
// Reads the folder's trace.bin; a FIFO, device or socket there is refused
// unopened.
Result<Recording> loadRecordingFile(std::filesystem::path const& folder);

}  // namespace zalvern::formats

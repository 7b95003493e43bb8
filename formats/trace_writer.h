#pragma once
// TraceWriter: writes trace.bin, the header first and then one 36-byte record
// per call. After a failed write it stops for good and says so only through
// `active`, so that a run goes on when its recording cannot. Also the start
// of a recording in a folder, which never overwrites another recording; its
// header counts the recording's frames once the writer has closed it whole,
// so that a recording cut short (a killed run, a failed write) says so.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "formats/result.h"
#include "formats/step_record.h"

namespace zalvern::formats {

// What a new recording's header holds.
struct RecordingInfo {
  std::string engine;
  bool measured = false;
  bool finishOnExactEnd = false;
  uint32_t startMs = 0;
  uint32_t seed = 0;
  int32_t slot = -1;
  bool seedForced = false;
};

class TraceWriter {
 public:
  using Header = std::vector<std::pair<std::string, std::string>>;

  // Creates (or empties) the file and writes its header: "source=engine",
  // then the pairs in order, one "key=value" line each.
  static Result<TraceWriter> create(std::filesystem::path const& path, Header const& header);

  TraceWriter(TraceWriter&&) = default;
  TraceWriter& operator=(TraceWriter&&) = default;

  // Appends one record of the current frame; nothing once inactive.
  void write(uint16_t type, std::array<int32_t, 6> const& values);
  void writeCapturedInput(int32_t device, int32_t code);
  void writeFrameCheck(std::array<int32_t, 6> const& values);
  bool flush();
  void setFrame(uint32_t frame) { frame_ = frame; }
  uint32_t frame() const { return frame_; }
  bool active() const { return active_; }
  // Flushes the records, writes the frame count (the current frame) into the
  // header's count line when it has one, and closes the file. False when the
  // file is not whole: a write had failed, or the flush, the count or the
  // closing failed; the count line then keeps saying the recording is open.
  // Once closed, the answer stays.
  bool close();

 private:
  TraceWriter(std::ofstream out, Header header) : out_(std::move(out)), header_(std::move(header)) {}
  bool writeFrameCount();

  std::ofstream out_;
  Header header_;
  uint32_t sequence_ = 0;
  uint32_t frame_ = 0;
  bool active_ = true;
  bool closedWhole_ = false;
};

// Sets the frame and writes its inputs (types 64 to 67), then flushes.
// Returns whether the writer is still active.
bool writeFrameInputs(TraceWriter& writer, uint32_t frame, StepRecord const& step);

// Creates the folder (with its parents) and its trace.bin with the header of
// `info`, whose count line says the recording is open until the writer closes
// it. Refused when something is already at the trace's path.
Result<TraceWriter> startRecordingFile(std::filesystem::path const& folder, RecordingInfo const& info);

}  // namespace zalvern::formats

#pragma once
// The container of trace.bin: an 8-byte magic, a 4096-byte header holding
// "key=value" text, then 36-byte records numbered 1, 2, 3, ... The engine's own
// recordings and the first engine's input traces share it. Reading stops,
// without an error, at the first record whose number breaks the sequence;
// callers give each record its meaning by type.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "formats/byte_reader.h"

namespace zalvern::formats {

inline constexpr std::string_view kTraceMagic = "ZALVTRC2";
inline constexpr uint32_t kTraceRecordSize = 36;
inline constexpr uint32_t kTraceHeaderSize = 4096;
inline constexpr size_t kTraceHeaderTextOffset = 16;
// Records are read this many at a time.
inline constexpr size_t kTraceChunkRecords = 8192;

// Record types of the engine's recordings.
enum class TraceRecordType : uint16_t {
  seed = 2,
  randomDraw = 3,
  inputState = 12,
  keyEvent = 14,
  queuedInput = 15,
  mouseMotion = 16,
  frameInputs = 64,
  mouseLook = 65,
  typedChar = 66,
  capturedInput = 67,
  frameCheck = 68,
};

struct TraceRecord {
  uint32_t sequence = 0;
  uint32_t frame = 0;
  uint16_t type = 0;
  std::array<int32_t, 6> values{};
};

using TraceRecordSink = std::function<void(TraceRecord const&)>;

// Where the reading of a trace's records ended: the frame of the last record
// accepted (0 when none was) and the bytes after it that were not read as
// records (a broken sequence, a cut record). A whole trace leaves none over.
struct TraceTail {
  uint32_t lastFrame = 0;
  uint64_t leftOver = 0;
};

// Accepts the records of a trace in order while their numbers run 1, 2, 3, ...
class TraceRecordSequence {
 public:
  // Hands each accepted whole record of `chunk` to `sink`; a trailing part of
  // less than a record is ignored. False once the sequence has broken: the
  // rest of the trace is to be ignored.
  bool feed(Bytes chunk, TraceRecordSink const& sink);
  bool broken() const { return broken_; }
  uint64_t accepted() const { return last_; }
  uint32_t lastFrame() const { return lastFrame_; }

 private:
  uint32_t last_ = 0;
  uint32_t lastFrame_ = 0;
  bool broken_ = false;
};

// The header text: the bytes from offset 16 up to the first NUL of the header.
std::string traceHeaderText(Bytes header);

// Reads a whole trace held in memory. No value when it is shorter than the
// header or lacks the magic; otherwise the header text, the accepted records
// having gone to `sink` and, when `tail` is given, where reading ended. The
// record-size and header-size fields are not trusted.
std::optional<std::string> readTraceBytes(Bytes file, TraceRecordSink const& sink, TraceTail* tail = nullptr);

// The same for a file, read in chunks of kTraceChunkRecords records. No value
// also when the file cannot be opened or is not a regular file (a FIFO would
// block the opening).
std::optional<std::string> readTraceFile(std::filesystem::path const& path, TraceRecordSink const& sink,
                                         TraceTail* tail = nullptr);

}  // namespace zalvern::formats

/*
 * Rebuilds a recording from a stream of trace records and answers questions about its frames. A
 * reader feeds records to RecordingBuilder::add in file order, then finish() checks the header
 * text and moves the recording out. The callback cannot stop the reader, so a grouping fault is
 * held in the builder and reported by finish(). Frames and checks grow together, one of each per
 * frame, and the lookups rely on that.
 */
#include "formats/recording.h"

#include <bit>
#include <charconv>
#include <map>
#include <string>

#include "formats/regular_file.h"

namespace zalvern::formats {
namespace {

constexpr uint32_t kStepsPerSecond = 30;

using HeaderFields = std::map<std::string, std::string, std::less<>>;

// Splits each line at its first '=', so a value may contain more of them. Lines without one are
// skipped, and a repeated key keeps its last value.
HeaderFields headerFields(std::string_view text) {
  HeaderFields fields;
  while (!text.empty()) {
    size_t const end = text.find('\n');
    // On a last line without a line feed, end is npos and substr takes all that remains.
    std::string_view const line = text.substr(0, end);
    size_t const equals = line.find('=');
    if (equals != std::string_view::npos) {
      fields.insert_or_assign(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return fields;
}

// Digits only (an optional leading '-' when signed), at least one, the whole
// text, fitting 32 bits.
template <typename T>
std::optional<T> decimal(HeaderFields const& fields, std::string_view key) {
  // A missing key and a malformed value give the same nullopt.
  auto const found = fields.find(key);
  if (found == fields.end()) return std::nullopt;
  std::string const& text = found->second;
  if (text.empty()) return std::nullopt;
  T value{};
  // from_chars takes no leading space or '+', and fails on overflow. It stops quietly at the first
  // foreign character, so the end test is what refuses "12x".
  auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

void Recording::copyFrame(uint32_t n, StepRecord& out) const {
  if (n >= 1 && n <= frames.size()) {
    out = frames[n - 1];
    return;
  }
  uint32_t const count = static_cast<uint32_t>(frames.size());
  // The neutral frames continue from the last recorded time, or from the start time when nothing
  // was recorded.
  uint32_t const last = frames.empty() ? startMs : frames.back().gameTime;
  // In 64 bits: a frame far past the end must not wrap the product. The game
  // clock itself wraps as a 32-bit millisecond counter does.
  uint64_t const beyond = n > count ? static_cast<uint64_t>(n - count) : 0;
  out.dt = 1.0f;
  // Multiplying before dividing keeps the rounding from adding up: 1, 2 and 3 frames past the end
  // are 33, 66 and 100 ms on, where repeated steps of 33 would reach 99. Frame 0 has nothing
  // beyond and gets the last time itself.
  out.gameTime = last + static_cast<uint32_t>(beyond * 1000 / kStepsPerSecond);
  out.inputMask = 0;
  out.firstQueuedMask = 0;
  out.pauseKey = false;
  out.padStart = false;
  out.mouseDx = 0;
  out.mouseDy = 0;
  out.typedChars.clear();
  out.bindingCaptures.clear();
}

StepRecord Recording::frame(uint32_t n) const {
  StepRecord out;
  copyFrame(n, out);
  return out;
}

FrameCheck Recording::check(uint32_t n) const {
  if (n >= 1 && n <= checks.size()) return checks[n - 1];
  return {};
}

// checks is as long as frames, so read > 0 also makes checks.back() valid.
uint32_t Recording::wholeFrames() const {
  auto const read = static_cast<uint32_t>(frames.size());
  return read > 0 && !checks.back().present ? read - 1 : read;
}

bool Recording::matchesCount() const {
  switch (count) {
    case Count::none:
      return true;
    case Count::open:
      return false;
    case Count::closed:
      // The middle test catches a last frame that lost its check: closed at 100 with 100 frames
      // read but the last unchecked, wholeFrames() is 99 and the answer is false.
      return frames.size() == countedFrames && wholeFrames() == countedFrames && tail.leftOver == 0;
  }
  return false;
}

void RecordingBuilder::add(TraceRecord const& record) {
  if (fault_) return;
  auto const& v = record.values;
  size_t const count = recording_.frames.size();
  if (record.type == static_cast<uint16_t>(TraceRecordType::frameInputs)) {
    // Frame numbers must run 1, 2, 3 without a gap or repeat, since frame N is later looked up at
    // index N - 1.
    if (record.frame != count + 1) {
      fault_ = "frame " + std::to_string(record.frame) + " out of order";
      return;
    }
    StepRecord& step = recording_.frames.emplace_back();
    // The trace value holds the float's bits, so a numeric conversion would give a wrong step
    // length.
    step.dt = std::bit_cast<float>(v[0]);
    step.gameTime = static_cast<uint32_t>(v[1]);
    step.inputMask = static_cast<uint32_t>(v[2]);
    step.firstQueuedMask = static_cast<uint32_t>(v[3]);
    step.pauseKey = (v[4] & 1) != 0;
    step.padStart = (v[4] & 2) != 0;
    // An empty check goes in with its frame to keep the lists parallel; a frameCheck record fills
    // it in later.
    recording_.checks.emplace_back();
    return;
  }
  // Other records must belong to the frame opened last: after frame 7, a record for 6 or 8 is a
  // fault. This holds for unknown types too, which are otherwise ignored below.
  if (count == 0 || record.frame != count) {
    fault_ = "record for frame " + std::to_string(record.frame) + " without the frame";
    return;
  }
  StepRecord& step = recording_.frames.back();
  // Typed characters and captures collect in order of arrival, while a second mouseLook or
  // frameCheck for the same frame replaces the first.
  switch (static_cast<TraceRecordType>(record.type)) {
    case TraceRecordType::mouseLook:
      step.mouseDx = v[0];
      step.mouseDy = v[1];
      break;
    case TraceRecordType::typedChar:
      step.typedChars.push_back(static_cast<uint8_t>(v[0] & 0xFF));
      break;
    case TraceRecordType::capturedInput:
      step.bindingCaptures.emplace_back(v[0], v[1]);
      break;
    case TraceRecordType::frameCheck:
      recording_.checks.back() = FrameCheck{v, true};
      break;
    default:
      break;
  }
}

// Callable just on an rvalue, because it moves the recording out and leaves the builder spent. A
// grouping fault is reported ahead of any header problem.
Result<Recording> RecordingBuilder::finish(std::string_view headerText, std::string const& folder,
                                           TraceTail const& tail) && {
  std::string const prefix = "Recording: " + folder + ": ";
  if (fault_) return Failure{prefix + *fault_};
  HeaderFields const fields = headerFields(headerText);
  auto const format = fields.find("session_record");
  if (format == fields.end() || format->second != "1") return Failure{prefix + "unknown format"};

  auto const measured = decimal<uint32_t>(fields, "measured");
  auto const exactEnd = decimal<uint32_t>(fields, "finish_on_exact_end");
  auto const startMs = decimal<uint32_t>(fields, "start_ms");
  auto const seed = decimal<uint32_t>(fields, "seed");
  auto const slot = decimal<int32_t>(fields, "slot");
  // Recordings that do not say whether the seed was forced had it forced.
  auto const seedForced = fields.contains("seed_forced") ? decimal<uint32_t>(fields, "seed_forced")
                                                         : std::optional<uint32_t>(1);
  // Recordings made before the count was kept have no count line.
  auto const countLine = fields.find(kRecordingFrameCountKey);
  bool const open = countLine != fields.end() && countLine->second == kRecordingOpen;
  // With no count line, or an open one, 0 stands in, so that nullopt is left to mean a count that
  // is not a valid number.
  auto const counted = countLine == fields.end() || open ? std::optional<uint32_t>(0)
                                                          : decimal<uint32_t>(fields, kRecordingFrameCountKey);
  // These test whether a value was read, not what it is: "seed=0" passes, while an empty or
  // missing seed fails.
  if (!measured || !exactEnd || !startMs || !seed || !slot || !seedForced || !counted) {
    return Failure{prefix + "incomplete header"};
  }
  recording_.count = countLine == fields.end() ? Recording::Count::none
                     : open                    ? Recording::Count::open
                                               : Recording::Count::closed;
  recording_.countedFrames = *counted;
  recording_.measured = *measured != 0;
  recording_.finishOnExactEnd = *exactEnd != 0;
  recording_.startMs = *startMs;
  recording_.seed = *seed;
  recording_.slot = *slot;
  recording_.seedForced = *seedForced != 0;
  auto const engine = fields.find("engine");
  recording_.engine = engine != fields.end() ? engine->second : std::string();
  recording_.tail = tail;
  // The move is required: recording_ is a member, so it would not be moved implicitly, and
  // Recording cannot be copied.
  return std::move(recording_);
}

Result<Recording> parseRecording(Bytes file, std::string const& folder) {
  RecordingBuilder builder;
  TraceTail tail;
  // The tail is filled during this call, so finish() has to come after it.
  auto const header = readTraceBytes(file, [&builder](TraceRecord const& record) { builder.add(record); }, &tail);
  if (!header) return Failure{"Recording: " + folder + " unreadable"};
  return std::move(builder).finish(*header, folder, tail);
}

std::filesystem::path traceFilePath(std::filesystem::path const& folder) { return folder / "trace.bin"; }

bool isRecordingFolder(std::filesystem::path const& path) {
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling link named trace.bin still counts as
  // something there. A failed lookup yields not_found or none.
  auto const type = std::filesystem::symlink_status(traceFilePath(path), ec).type();
  return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

std::string pathText(std::filesystem::path const& path) {
  // u8string() gives UTF-8 on every platform, where string() would use the native narrow encoding.
  std::u8string const text = path.u8string();
  return std::string(reinterpret_cast<char const*>(text.data()), text.size());
}

Result<Recording> loadRecordingFile(std::filesystem::path const& folder) {
  std::string const name = pathText(folder);
  std::filesystem::path const trace = traceFilePath(folder);
  // Must come before the read, since opening a FIFO can block until a writer appears. A missing
  // file passes this test and is reported as unreadable below.
  if (isSpecialFile(trace)) return Failure{"Recording: " + notRegularFileMessage(trace)};
  RecordingBuilder builder;
  TraceTail tail;
  auto const header = readTraceFile(
      trace, [&builder](TraceRecord const& record) { builder.add(record); }, &tail);
  if (!header) return Failure{"Recording: " + name + " unreadable"};
  return std::move(builder).finish(*header, name, tail);
}

}  // namespace zalvern::formats

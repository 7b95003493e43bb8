/*
 * Writes a trace from start to end: startRecordingFile makes the folder and the header,
 * writeFrameInputs turns one step into numbered records, and close puts the frame count into the
 * header. The writer keeps the record number, the current frame and a copy of the header pairs,
 * from which the text area is rebuilt at the end. setFrame has to come before a frame's records,
 * because write stamps each one with the writer's current frame. A failed write or flush clears
 * active_, after which write does nothing and close returns false.
 */
#include "formats/trace_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <system_error>

#include "formats/recording.h"
#include "formats/trace_file.h"

namespace zalvern::formats {
namespace fs = std::filesystem;

namespace {

// Stores the lowest byte first whatever the machine's own order: 4096 (0x1000) becomes 00 10 00
// 00.
void storeTraceU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

std::string flag(bool value) { return value ? "1" : "0"; }

// 4096 - 16 = 4080 bytes, so the text itself can have at most 4079.
constexpr size_t kTraceHeaderTextRoom = kTraceHeaderSize - kTraceHeaderTextOffset;

// The header's text area: "source=engine", then one "key=value" line per
// pair, padded with NULs. None when the text leaves no room for one NUL.
std::optional<std::array<uint8_t, kTraceHeaderTextRoom>> headerTextArea(TraceWriter::Header const& header) {
  std::string text = "source=engine\n";
  for (auto const& [key, value] : header) text += key + "=" + value + "\n";
  if (text.size() >= kTraceHeaderTextRoom) return std::nullopt;
  std::array<uint8_t, kTraceHeaderTextRoom> area{};
  std::memcpy(area.data(), text.data(), text.size());
  return area;
}

}  // namespace

Result<TraceWriter> TraceWriter::create(fs::path const& path, Header const& header) {
  // Binary mode keeps record bytes that happen to equal a newline from being translated on
  // platforms that do so.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return Failure{"Trace: cannot create " + pathText(path)};

  auto const text = headerTextArea(header);
  if (!text) return Failure{"Trace: header too long"};
  std::array<uint8_t, kTraceHeaderSize> block{};
  // The magic fills bytes 0 to 7, the two sizes 8 to 15, and the text area the rest of the block
  // from 16.
  std::memcpy(block.data(), kTraceMagic.data(), kTraceMagic.size());
  storeTraceU32(block.data() + 8, kTraceRecordSize);
  storeTraceU32(block.data() + 12, kTraceHeaderSize);
  std::memcpy(block.data() + kTraceHeaderTextOffset, text->data(), text->size());
  out.write(reinterpret_cast<char const*>(block.data()), block.size());
  if (!out) return Failure{"Trace: cannot write header"};
  return TraceWriter(std::move(out), header);
}

void TraceWriter::write(uint16_t type, std::array<int32_t, 6> const& values) {
  if (!active_) return;
  // Raised before it is stored, so the first record gets number 1, which readers require.
  ++sequence_;
  std::array<uint8_t, kTraceRecordSize> record{};
  storeTraceU32(record.data(), sequence_);
  storeTraceU32(record.data() + 4, frame_);
  // The type takes bytes 8 and 9, while 10 and 11 stay zero. The six values start at 12 and end
  // the record at 12 + 6 x 4 = 36.
  record[8] = static_cast<uint8_t>(type);
  record[9] = static_cast<uint8_t>(type >> 8);
  for (size_t i = 0; i < values.size(); ++i) storeTraceU32(record.data() + 12 + 4 * i, static_cast<uint32_t>(values[i]));
  out_.write(reinterpret_cast<char const*>(record.data()), record.size());
  if (!out_) active_ = false;
}

void TraceWriter::writeCapturedInput(int32_t device, int32_t code) {
  write(static_cast<uint16_t>(TraceRecordType::capturedInput), {device, code, 0, 0, 0, 0});
}

void TraceWriter::writeFrameCheck(std::array<int32_t, 6> const& values) {
  write(static_cast<uint16_t>(TraceRecordType::frameCheck), values);
}

bool TraceWriter::flush() {
  // Buffered bytes go out here, so an error that write could not see yet shows up now.
  out_.flush();
  if (!out_) active_ = false;
  return active_;
}

// Replaces the whole text area, since a count of another length shifts the text after it and the
// NUL padding must cover what the old text leaves. A header without a count line needs no update
// and counts as success.
bool TraceWriter::writeFrameCount() {
  auto const line = std::find_if(header_.begin(), header_.end(),
                                 [](auto const& pair) { return pair.first == kRecordingFrameCountKey; });
  if (line == header_.end()) return true;
  // This is the number last given to setFrame, not a tally of the frames written.
  line->second = std::to_string(frame_);
  auto const text = headerTextArea(header_);
  if (!text) return false;
  // Writing 4080 bytes from offset 16 leaves the stream at 4096, on the first record. A record
  // written after this would overwrite it, so close makes this its last write.
  out_.seekp(static_cast<std::streamoff>(kTraceHeaderTextOffset));
  out_.write(reinterpret_cast<char const*>(text->data()), static_cast<std::streamsize>(text->size()));
  out_.flush();
  return static_cast<bool>(out_);
}

bool TraceWriter::close() {
  // A repeated close gives the stored answer and touches nothing.
  if (!out_.is_open()) return closedWhole_;
  // The records first: the count may only say what the file holds.
  bool whole = active_ && flush() && writeFrameCount();
  // The file is closed even when an earlier step failed; an error in closing itself also makes the
  // answer false.
  out_.close();
  if (out_.fail()) whole = false;
  active_ = false;
  closedWhole_ = whole;
  return whole;
}

bool writeFrameInputs(TraceWriter& writer, uint32_t frame, StepRecord const& step) {
  writer.setFrame(frame);
  // Bit 1 is padStart and bit 0 is pauseKey, so both together give 3.
  int32_t const flags = (step.padStart ? 2 : 0) + (step.pauseKey ? 1 : 0);
  // bit_cast stores the 32 bits of dt unchanged, where a conversion to an integer would lose any
  // fraction.
  writer.write(static_cast<uint16_t>(TraceRecordType::frameInputs),
               {std::bit_cast<int32_t>(step.dt), static_cast<int32_t>(step.gameTime),
                static_cast<int32_t>(step.inputMask), static_cast<int32_t>(step.firstQueuedMask), flags, 0});
  // A frame without a mouseLook record therefore means no mouse movement.
  if (step.mouseDx != 0 || step.mouseDy != 0) {
    writer.write(static_cast<uint16_t>(TraceRecordType::mouseLook), {step.mouseDx, step.mouseDy, 0, 0, 0, 0});
  }
  // The unsigned type keeps bytes above 127 positive: 0xE9 is stored as 233.
  for (uint8_t c : step.typedChars) writer.write(static_cast<uint16_t>(TraceRecordType::typedChar), {c, 0, 0, 0, 0, 0});
  for (auto const& [device, code] : step.bindingCaptures) writer.writeCapturedInput(device, code);
  // Flushing after each frame lets a killed run keep the frames already written.
  return writer.flush();
}

Result<TraceWriter> startRecordingFile(fs::path const& folder, RecordingInfo const& info) {
  std::string const name = pathText(folder);
  std::error_code ec;
  // symlink_status looks at a link itself, so even a link to nowhere counts as something in the
  // way. A folder that does not exist yet gives not_found.
  auto const existing = fs::symlink_status(traceFilePath(folder), ec).type();
  if (existing != fs::file_type::not_found) {
    // Type none means the lookup itself failed, so whether a recording exists is unknown and
    // nothing is created.
    if (existing == fs::file_type::none) return Failure{"Recording: " + name + ": " + ec.message()};
    return Failure{"Recording: " + name + " already holds one"};
  }
  fs::create_directories(folder, ec);
  if (ec) return Failure{"Recording: " + name + ": " + ec.message()};
  // The count line has to be there from the start, because writeFrameCount replaces it but does
  // not add one.
  return TraceWriter::create(traceFilePath(folder), {{"session_record", "1"},
                                                     {"engine", info.engine},
                                                     {"measured", flag(info.measured)},
                                                     {"finish_on_exact_end", flag(info.finishOnExactEnd)},
                                                     {"start_ms", std::to_string(info.startMs)},
                                                     {"seed", std::to_string(info.seed)},
                                                     {"slot", std::to_string(info.slot)},
                                                     {"seed_forced", flag(info.seedForced)},
                                                     {std::string(kRecordingFrameCountKey),
                                                      std::string(kRecordingOpen)}});
}

}  // namespace zalvern::formats

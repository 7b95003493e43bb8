/*
 * Reads a trace, a fixed-size header followed by fixed-size records, and hands the records to a
 * sink in order. TraceRecordSequence carries the last number and a broken flag from chunk to chunk
 * and accepts nothing more after the first gap. The memory and file readers both feed it, return
 * the header text, and describe the tail as the last frame and the bytes not accepted.
 */
#include "formats/trace_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "formats/regular_file.h"

namespace zalvern::formats {

namespace {

bool hasTraceMagic(Bytes header) {
  return header.size() >= kTraceHeaderSize &&
         std::memcmp(header.data(), kTraceMagic.data(), kTraceMagic.size()) == 0;
}

TraceRecord decodeRecord(uint8_t const* p) {
  TraceRecord record;
  record.sequence = loadU32(p);
  record.frame = loadU32(p + 4);
  record.type = loadU16(p + 8);
  for (size_t i = 0; i < record.values.size(); ++i) record.values[i] = loadI32(p + 12 + 4 * i);
  return record;
}

}  // namespace

bool TraceRecordSequence::feed(Bytes chunk, TraceRecordSink const& sink) {
  // A partial record at the end of a chunk is dropped, not carried over, so every chunk but the
  // last must hold whole records.
  for (size_t at = 0; !broken_ && chunk.size() - at >= kTraceRecordSize; at += kTraceRecordSize) {
    TraceRecord const record = decodeRecord(chunk.data() + at);
    // The number after 0xFFFFFFFF would wrap to 0, which no record may carry.
    if (last_ == UINT32_MAX || record.sequence != last_ + 1) {
      broken_ = true;
      break;
    }
    last_ = record.sequence;
    lastFrame_ = record.frame;
    sink(record);
  }
  return !broken_;
}

std::string traceHeaderText(Bytes header) {
  size_t const end = std::min<size_t>(header.size(), kTraceHeaderSize);
  if (end <= kTraceHeaderTextOffset) return {};
  auto const first = header.begin() + kTraceHeaderTextOffset;
  // The text ends at the first zero byte, or at the end of the header if there is none.
  auto const last = std::find(first, header.begin() + end, uint8_t{0});
  return std::string(first, last);
}

std::optional<std::string> readTraceBytes(Bytes file, TraceRecordSink const& sink, TraceTail* tail) {
  if (!hasTraceMagic(file)) return std::nullopt;
  TraceRecordSequence sequence;
  Bytes const records = file.subspan(kTraceHeaderSize);
  sequence.feed(records, sink);
  if (tail != nullptr) *tail = {sequence.lastFrame(), records.size() - sequence.accepted() * kTraceRecordSize};
  return traceHeaderText(file.first(kTraceHeaderSize));
}

std::optional<std::string> readTraceFile(std::filesystem::path const& path, TraceRecordSink const& sink,
                                         TraceTail* tail) {
  std::ifstream in = openRegularFile(path);
  if (!in) return std::nullopt;
  std::vector<uint8_t> buffer(kTraceHeaderSize);
  in.read(reinterpret_cast<char*>(buffer.data()), kTraceHeaderSize);
  if (static_cast<size_t>(in.gcount()) != kTraceHeaderSize || !hasTraceMagic(buffer)) return std::nullopt;
  std::string text = traceHeaderText(buffer);

  TraceRecordSequence sequence;
  uint64_t recordBytes = 0;
  // A whole number of records, so that full reads never split one between two calls of feed.
  buffer.resize(kTraceChunkRecords * kTraceRecordSize);
  while (in) {
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    // The last, short read sets the stream's fail state but still delivers bytes, so the count is
    // what decides.
    auto const got = static_cast<size_t>(in.gcount());
    recordBytes += got;
    if (got == 0 || !sequence.feed(Bytes(buffer.data(), got), sink)) break;
  }
  if (tail != nullptr) {
    // What follows a break is not read, only measured.
    if (sequence.broken()) {
      // An earlier read may have left the end-of-file and fail bits set, and tellg would then
      // return -1.
      in.clear();
      in.seekg(0, std::ios::end);
      std::streamoff const end = in.tellg();
      if (end >= static_cast<std::streamoff>(kTraceHeaderSize)) recordBytes = static_cast<uint64_t>(end) - kTraceHeaderSize;
    }
    *tail = {sequence.lastFrame(), recordBytes - sequence.accepted() * kTraceRecordSize};
  }
  return text;
}

}  // namespace zalvern::formats

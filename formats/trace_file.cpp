#include "formats/trace_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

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
  for (size_t at = 0; !broken_ && chunk.size() - at >= kTraceRecordSize; at += kTraceRecordSize) {
    TraceRecord const record = decodeRecord(chunk.data() + at);
    // The number after 0xFFFFFFFF would wrap to 0, which no record may carry.
    if (last_ == UINT32_MAX || record.sequence != last_ + 1) {
      broken_ = true;
      break;
    }
    last_ = record.sequence;
    sink(record);
  }
  return !broken_;
}

std::string traceHeaderText(Bytes header) {
  size_t const end = std::min<size_t>(header.size(), kTraceHeaderSize);
  if (end <= kTraceHeaderTextOffset) return {};
  auto const first = header.begin() + kTraceHeaderTextOffset;
  auto const last = std::find(first, header.begin() + end, uint8_t{0});
  return std::string(first, last);
}

std::optional<std::string> readTraceBytes(Bytes file, TraceRecordSink const& sink) {
  if (!hasTraceMagic(file)) return std::nullopt;
  TraceRecordSequence sequence;
  sequence.feed(file.subspan(kTraceHeaderSize), sink);
  return traceHeaderText(file.first(kTraceHeaderSize));
}

std::optional<std::string> readTraceFile(std::filesystem::path const& path, TraceRecordSink const& sink) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> buffer(kTraceHeaderSize);
  in.read(reinterpret_cast<char*>(buffer.data()), kTraceHeaderSize);
  if (static_cast<size_t>(in.gcount()) != kTraceHeaderSize || !hasTraceMagic(buffer)) return std::nullopt;
  std::string text = traceHeaderText(buffer);

  TraceRecordSequence sequence;
  buffer.resize(kTraceChunkRecords * kTraceRecordSize);
  while (in) {
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    auto const got = static_cast<size_t>(in.gcount());
    if (got == 0 || !sequence.feed(Bytes(buffer.data(), got), sink)) break;
  }
  return text;
}

}  // namespace zalvern::formats

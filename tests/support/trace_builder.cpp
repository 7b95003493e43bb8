/*
 * Collects records and lays them out after a header block. Numbering happens when a record is
 * added, while the public header fields are read only when the bytes are built.
 */
#include "tests/support/trace_builder.h"

#include <algorithm>

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

TraceBuilder& TraceBuilder::add(uint16_t type, uint32_t frame, std::array<int32_t, 6> const& values,
                                uint32_t sequence) {
  // An explicit number also moves the counter: after 10, the next unnumbered record is 11.
  uint32_t const number = sequence != 0 ? sequence : next_;
  records_.push_back({number, frame, type, values});
  next_ = number + 1;
  return *this;
}

std::vector<uint8_t> TraceBuilder::bytes() const {
  ByteWriter out;
  out.fixedString(magic, 8).u32(recordSize).u32(headerSize);
  // The text area always ends at 4096, whatever headerSize claims, and records are always written
  // as 36 bytes.
  out.fixedString(headerText, 4096 - 16);
  for (auto const& r : records_) {
    out.u32(r.sequence).u32(r.frame).u16(r.type).u16(0);
    for (int32_t v : r.values) out.i32(v);
  }
  return std::move(out).take();
}

std::string TraceBuilder::recordingHeader(uint32_t seed, int32_t slot, uint32_t startMs, std::string const& extra) {
  return "source=engine\nsession_record=1\nengine=0.1.1\nmeasured=0\nfinish_on_exact_end=1\nstart_ms=" +
         std::to_string(startMs) + "\nseed=" + std::to_string(seed) + "\nslot=" + std::to_string(slot) + "\n" +
         extra;
}

}  // namespace zalvern::testing

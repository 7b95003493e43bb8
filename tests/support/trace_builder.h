#pragma once
// Builds trace.bin files byte by byte, damaged ones included: any magic, size
// fields, header text and record numbering.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zalvern::testing {

struct TraceRecordLayout {
  uint32_t sequence = 0;  // 0: the next number of the sequence
  uint32_t frame = 0;
  uint16_t type = 0;
  std::array<int32_t, 6> values{};
};

class TraceBuilder {
 public:
  std::string magic = "ZALVTRC2";
  uint32_t recordSize = 36;
  uint32_t headerSize = 4096;
  std::string headerText;  // copied to offset 16, cut at the end of the header

  // Appends a record numbered after the previous one unless it says otherwise.
  TraceBuilder& add(uint16_t type, uint32_t frame, std::array<int32_t, 6> const& values = {},
                    uint32_t sequence = 0);
  std::vector<uint8_t> bytes() const;

  // The header text of an engine recording with these fields; extra lines follow.
  static std::string recordingHeader(uint32_t seed = 7, int32_t slot = -1, uint32_t startMs = 1000,
                                     std::string const& extra = "");

 private:
  std::vector<TraceRecordLayout> records_;
  uint32_t next_ = 1;
};

}  // namespace zalvern::testing

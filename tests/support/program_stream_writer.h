#pragma once
// Writes MPEG-1 program streams around elementary streams, with the stream
// layer cases an encoder does not make: a system header that announces no
// audio, invalid time-stamp flags, a header longer than its packet's length.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zalvern::testing {

struct PsPacket {
  int streamId = 0xE0;
  std::vector<uint8_t> payload;
  int timeStampFlags = 0;  // 0 none, 2 PTS, 3 PTS and DTS, 1 invalid
  bool stdBuffer = false;
  int stuffing = 0;        // 0xFF bytes after the length
  int lengthDelta = 0;     // added to the length field
};

struct PsSpec {
  int audioBound = 1;
  int videoBound = 1;
  bool systemHeader = true;
  bool endCode = true;
};

std::vector<uint8_t> programStream(PsSpec const& spec, std::vector<PsPacket> const& packets);

// Cuts an elementary stream into packets of at most `size` payload bytes.
std::vector<PsPacket> packetize(int streamId, std::vector<uint8_t> const& stream, size_t size);

// Alternates the packets of two lists, `first` leading.
std::vector<PsPacket> interleave(std::vector<PsPacket> const& first, std::vector<PsPacket> const& second);

}  // namespace zalvern::testing

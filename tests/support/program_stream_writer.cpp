/*
 * Wraps elementary streams as an MPEG-1 program stream: bytes are cut into packets, two packet
 * lists can be alternated, and the list is written after a single pack header whose clock is zero.
 */
#include "tests/support/program_stream_writer.h"

#include <algorithm>

#include "tests/support/bit_writer.h"

namespace zalvern::testing {
namespace {

// Spreads a 33-bit time over five bytes: the prefix, then groups of 3, 15 and 15 bits, each closed
// by a marker bit. 9000 is below 32768, so it sits wholly in the last group.
void timeStamp(BitWriter& out, int prefix, uint64_t value) {
  out.bits(static_cast<uint32_t>(prefix), 4);
  out.bits(static_cast<uint32_t>((value >> 30) & 7), 3).bits(1, 1);
  out.bits(static_cast<uint32_t>((value >> 15) & 0x7FFF), 15).bits(1, 1);
  out.bits(static_cast<uint32_t>(value & 0x7FFF), 15).bits(1, 1);
}

}  // namespace

std::vector<uint8_t> programStream(PsSpec const& spec, std::vector<PsPacket> const& packets) {
  BitWriter out;
  out.bits(0x000001BA, 32);
  timeStamp(out, 0x2, 0);
  out.bits(1, 1).bits(0x3FFFFF, 22).bits(1, 1);
  if (spec.systemHeader) {
    // The length 6 covers the 24 + 11 + 13 bits that follow; no per-stream entries are written.
    out.bits(0x000001BB, 32).bits(6, 16);
    out.bits(1, 1).bits(0x3FFFFF, 22).bits(1, 1);
    out.bits(static_cast<uint32_t>(spec.audioBound), 6).bits(0, 1).bits(0, 1).bits(1, 1).bits(1, 1).bits(1, 1);
    out.bits(static_cast<uint32_t>(spec.videoBound), 5).bits(0xFF, 8);
  }
  for (PsPacket const& packet : packets) {
    // Built apart, since the length field goes out first and needs its size.
    BitWriter header;
    for (int i = 0; i < packet.stuffing; ++i) header.bits(0xFF, 8);
    if (packet.stdBuffer) header.bits(0x1, 2).bits(1, 1).bits(46, 13);
    switch (packet.timeStampFlags) {
      case 3:
        timeStamp(header, 0x3, 9000);
        timeStamp(header, 0x1, 6000);
        break;
      case 2:
        timeStamp(header, 0x2, 9000);
        break;
      case 1:
        header.bits(0x1F, 8);
        break;
      default:
        header.bits(0x0F, 8);
        break;
    }
    // The delta changes the field alone, not the bytes written: a 5-byte header, 100 payload bytes
    // and a delta of -102 announce 3.
    int const length = static_cast<int>(header.data().size() + packet.payload.size()) + packet.lengthDelta;
    out.bits(0x00000100u | static_cast<uint32_t>(packet.streamId), 32);
    out.bits(static_cast<uint32_t>(length) & 0xFFFF, 16);
    out.bytes(header.data());
    out.bytes(packet.payload);
  }
  if (spec.endCode) out.bits(0x000001B9, 32);
  return std::move(out).take();
}

std::vector<PsPacket> packetize(int streamId, std::vector<uint8_t> const& stream, size_t size) {
  std::vector<PsPacket> packets;
  // `size` is the step, so it must be above zero. Ten bytes cut at 4 give 4, 4 and 2.
  for (size_t offset = 0; offset < stream.size(); offset += size) {
    PsPacket packet;
    packet.streamId = streamId;
    size_t const end = std::min(stream.size(), offset + size);
    packet.payload.assign(stream.begin() + static_cast<long>(offset), stream.begin() + static_cast<long>(end));
    packets.push_back(std::move(packet));
  }
  return packets;
}

std::vector<PsPacket> interleave(std::vector<PsPacket> const& first, std::vector<PsPacket> const& second) {
  std::vector<PsPacket> out;
  // The longer list's remainder follows unbroken.
  for (size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
    if (i < first.size()) out.push_back(first[i]);
    if (i < second.size()) out.push_back(second[i]);
  }
  return out;
}

}  // namespace zalvern::testing

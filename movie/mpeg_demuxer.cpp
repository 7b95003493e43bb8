/*
 * Splits a program stream into packets, with one buffer position as the place where the work goes
 * on. nextPacket() first has hasHeaders() read the two headers, then steps over the payload handed
 * out before, finds a packet start code, parses the packet's header and answers a pointer into the
 * buffer. What a call could not finish stays in startCode_ or pendingPacket_, and the next call
 * takes it up from there. probe() clears this packet state but leaves the header flags as they
 * are.
 */
#include "movie/mpeg_demuxer.h"

namespace zalvern {
namespace {

bool isPacketType(int code) {
  return code == MpegDemuxer::kPrivateStream1 || (code >= MpegDemuxer::kAudioStream && code <= 0xC3) ||
         code == MpegDemuxer::kVideoStream;
}

}  // namespace

MpegDemuxer::MpegDemuxer(std::unique_ptr<MpegBitBuffer> buffer) : buffer_(std::move(buffer)) {}

bool MpegDemuxer::hasHeaders() {
  if (hasHeaders_) return true;
  MpegBitBuffer& b = *buffer_;

  if (!hasPackHeader_) {
    // A header found but not yet held whole leaves its code in startCode_, so the next call waits
    // for its bits instead of searching on to a later one.
    if (startCode_ != kPackHeader && b.findStartCode(kPackHeader) == -1) return false;
    startCode_ = kPackHeader;
    if (!b.has(64)) return false;
    startCode_ = -1;
    // The code is already forgotten here, so after a wrong first nibble the next call searches for
    // another pack.
    if (b.read(4) != 0x2) return false;  // not an MPEG-1 pack
    b.skip(3 + 1 + 15 + 1 + 15 + 1);      // system clock reference
    b.skip(1 + 22 + 1);                   // marker, mux rate, marker
    hasPackHeader_ = true;
  }

  if (!hasSystemHeader_) {
    if (startCode_ != kSystemHeader && b.findStartCode(kSystemHeader) == -1) return false;
    startCode_ = kSystemHeader;
    if (!b.has(56)) return false;
    startCode_ = -1;
    b.skip(16);  // header length
    b.skip(24);  // rate bound
    audioStreamCount_ = static_cast<int>(b.read(6));
    b.skip(5);  // fixed, CSPS, audio lock, video lock, marker
    videoStreamCount_ = static_cast<int>(b.read(5));
    hasSystemHeader_ = true;
  }

  hasHeaders_ = true;
  return true;
}

bool MpegDemuxer::probe(uint64_t maxBytes) {
  MpegBitBuffer& b = *buffer_;
  uint64_t const previous = b.bitIndex();
  bool sawVideo = false;
  bool sawAudio[4] = {false, false, false, false};
  for (;;) {
    int const code = b.nextStartCode();
    if (code == -1) break;
    if (code == kVideoStream) sawVideo = true;
    if (code >= kAudioStream && code <= kAudioStream + 3) sawAudio[code - kAudioStream] = true;
    if ((b.bitIndex() >> 3) - (previous >> 3) > maxBytes) break;
  }
  videoStreamCount_ = sawVideo ? 1 : 0;
  audioStreamCount_ = 0;
  for (bool seen : sawAudio) audioStreamCount_ += seen ? 1 : 0;

  // The search may have run to the end of the data, so the end mark is taken back together with
  // the position.
  b.setBitIndex(previous);
  b.setHasEnded(false);
  currentPacket_.length = 0;
  pendingPacket_.length = 0;
  startCode_ = -1;
  return sawVideo || audioStreamCount_ > 0;
}

std::optional<MpegPacket> MpegDemuxer::nextPacket() {
  if (!hasHeaders()) return std::nullopt;
  MpegBitBuffer& b = *buffer_;

  if (currentPacket_.length != 0) {
    // The payload is stepped over here and not when it was handed out, because its pointer was
    // taken from the buffer's position.
    if (!b.has(currentPacket_.length << 3)) return std::nullopt;
    b.skip(currentPacket_.length << 3);
    currentPacket_.length = 0;
  }
  if (pendingPacket_.length != 0) return completePacket();

  for (;;) {
    int code = startCode_;
    if (code == -1) {
      do {
        code = b.nextStartCode();
      } while (code != -1 && !isPacketType(code));
      if (code == -1) return std::nullopt;
    }
    bool refused = false;
    auto packet = parsePacketHeader(code, refused);
    if (!refused) return packet;
  }
}

std::optional<MpegPacket> MpegDemuxer::parsePacketHeader(int type, bool& refused) {
  MpegBitBuffer& b = *buffer_;
  startCode_ = type;
  // Until 128 bits are held nothing is consumed; without stuffing the longest header takes 16 + 2
  // + 16 + 2 + 76 = 112 of them.
  if (!b.has(128)) return std::nullopt;
  startCode_ = -1;

  // The header fields are counted against the packet's own length; a header
  // longer than that length makes the packet unusable.
  int64_t length = static_cast<int64_t>(b.read(16));
  length -= static_cast<int64_t>(b.skipBytes(0xFF));
  // Without the STD field these two bits are the zeros that lead the time stamp nibble; with it,
  // the 16 skipped bits take in those zeros, so the flags come next on either path.
  if (b.read(2) == 0x1) {
    b.skip(16);  // STD buffer scale and size
    length -= 2;
  }
  uint32_t const flags = b.read(2);
  // 2 + 2 + 36 + 40 bits make the 10 bytes taken off.
  if (flags == 0x3) {
    b.skip(36 + 40);  // presentation and decoding time stamps
    length -= 10;
  } else if (flags == 0x2) {
    b.skip(36);
    length -= 5;
  } else if (flags == 0x0) {
    b.skip(4);
    length -= 1;
  } else {
    // Invalid flags: the packet stays pending and is delivered as it stands
    // by the next call.
    pendingPacket_ = {type, length > 0 ? static_cast<uint64_t>(length) : 0, nullptr};
    return std::nullopt;
  }
  if (length < 0) {
    // Told apart from missing data, this sends nextPacket() on to the next start code.
    refused = true;
    return std::nullopt;
  }
  pendingPacket_ = {type, static_cast<uint64_t>(length), nullptr};
  return completePacket();
}

std::optional<MpegPacket> MpegDemuxer::completePacket() {
  MpegBitBuffer& b = *buffer_;
  if (!b.has(pendingPacket_.length << 3)) return std::nullopt;
  currentPacket_ = {pendingPacket_.type, pendingPacket_.length, b.data() + (b.bitIndex() >> 3)};
  pendingPacket_.length = 0;
  return currentPacket_;
}

}  // namespace zalvern

#pragma once
// MpegDemuxer: the MPEG-1 program stream of a whole file held in memory, read
// into its pack and system headers and the packets of its elementary streams
// (video 0xE0, audio 0xC0..0xC3, private stream 1 0xBD). Every step can be
// resumed: a call that lacks data answers none and the next one goes on.

#include <cstdint>
#include <memory>
#include <optional>

#include "movie/mpeg_bit_buffer.h"

namespace zalvern {

struct MpegPacket {
  int type = 0;                   // stream id
  uint64_t length = 0;            // payload bytes
  uint8_t const* data = nullptr;  // first payload byte, inside the file buffer
};

class MpegDemuxer {
 public:
  static constexpr int kPackHeader = 0xBA;
  static constexpr int kSystemHeader = 0xBB;
  static constexpr int kPrivateStream1 = 0xBD;
  static constexpr int kAudioStream = 0xC0;
  static constexpr int kVideoStream = 0xE0;

  explicit MpegDemuxer(std::unique_ptr<MpegBitBuffer> buffer);

  // The pack and system headers were read (once; resumable).
  bool hasHeaders();
  // Counts the streams by their start codes in the next maxBytes bytes, then
  // returns to where it was. True when any stream was seen.
  bool probe(uint64_t maxBytes);
  // The next packet of a known stream, or none.
  std::optional<MpegPacket> nextPacket();

  int audioStreamCount() const { return audioStreamCount_; }
  int videoStreamCount() const { return videoStreamCount_; }
  bool hasEnded() const { return buffer_->hasEnded(); }
  MpegBitBuffer& buffer() { return *buffer_; }

 private:
  std::optional<MpegPacket> parsePacketHeader(int type, bool& refused);
  std::optional<MpegPacket> completePacket();

  std::unique_ptr<MpegBitBuffer> buffer_;
  int startCode_ = -1;
  bool hasPackHeader_ = false;
  bool hasSystemHeader_ = false;
  bool hasHeaders_ = false;
  int audioStreamCount_ = 0;
  int videoStreamCount_ = 0;
  MpegPacket currentPacket_;
  MpegPacket pendingPacket_;  // header parsed, payload not yet held
};

}  // namespace zalvern

#pragma once
// AdpStream: incremental decoding of an ADP file (music tracks, voice-overs,
// jingles) into interleaved signed 16-bit stereo.
//
// File: a 16-byte header (payload bytes per block, codec byte, voice count,
// track count), a table of track ids, then blocks. Each block holds, per
// track, a 12-byte entry for the selected track and a 16-byte entry, then 24
// bytes per voice, then the payload; entries are skipped. Codec state runs on
// across blocks. Codec bytes: 0 IMA as the descriptor says, 1 IMA stereo,
// 2 filter ADPCM mono, 3 filter ADPCM stereo.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "audio/adp_codecs.h"
#include "formats/result.h"

namespace zalvern::audio {

// What the caller knows of a stream before reading it.
struct AdpDescriptor {
  uint32_t rate = 22050;  // output rate of the IMA codecs
  uint32_t kind = 2;      // 1 mono, 2 stereo (IMA codec byte 0 only)
};

enum class AdpError : uint8_t {
  None,
  TruncatedHeader,
  TooManyVoices,
  TooManyTracks,
  TruncatedTrackIds,
  TruncatedFrame,
  InvalidFilter,
  FinalBlock,
};

// The message of an error ("ADP stream: ..."); empty for None.
std::string_view adpErrorMessage(AdpError error);

// The result of one decode call, without any allocation (the audio thread decodes).
struct AdpDecoded {
  uint32_t bytes = 0;
  AdpError error = AdpError::None;
};

class AdpStream {
 public:
  using File = std::shared_ptr<std::vector<uint8_t> const>;

  static constexpr uint32_t kMaxVoices = 200;
  static constexpr uint32_t kMaxTracks = 30;
  static constexpr uint32_t kFilterRate = 21600;

  // Reads the header: fails with "ADP stream: truncated header" without a
  // file or when it is shorter than 16 bytes, and with the header's own
  // message when its voice or track count is out of range or its track ids
  // are cut short. Decoding goes on from the first block.
  static Result<AdpStream> open(File file, AdpDescriptor descriptor, int32_t wantedTrack);

  // Whether the file holds blocks to play, for a player that wants to refuse
  // a broken file before it plays: "truncated frame" when no payload byte
  // follows the first block's entries, or when a block announces more payload
  // than the whole file holds (a short last block, which ends the data early,
  // is fine). Decoding itself plays whatever there is.
  AdpError blocksError() const;

  // Writes up to destination.size() bytes of stereo frames; 0 when the data
  // has run out. IMA codecs write whole frames only.
  Result<uint32_t> decode(std::span<uint8_t> destination);
  AdpDecoded decodeInto(std::span<uint8_t> destination);

  // Back to the start of the file; the header is read again by the next decode.
  // The codec byte stays the header's.
  void rewind();

  uint32_t rate() const { return rate_; }
  uint32_t codecByte() const { return codecByte_; }
  uint32_t kind() const { return kind_; }

 private:
  AdpStream(File file, AdpDescriptor descriptor, int32_t wantedTrack);

  AdpError readHeader();
  AdpError nextBlock();
  AdpDecoded decodeIma(std::span<uint8_t> destination);
  AdpDecoded decodeFilter(std::span<uint8_t> destination);
  // The file from the read position on (empty past the end).
  std::span<uint8_t const> unread() const;
  void consume(uint64_t bytes);

  static constexpr uint32_t kNoTrack = UINT32_MAX;

  File file_;
  AdpDescriptor descriptor_;
  int32_t wantedTrack_ = -1;
  uint32_t rate_ = 0;
  uint32_t codecByte_ = 0;
  uint32_t kind_ = 2;
  uint32_t bytesPerInput_ = 4;  // output bytes per input byte: 8 mono, 4 stereo
  uint32_t remaining_ = 0;      // input bytes not yet consumed
  bool headerRead_ = false;
  uint32_t payloadLeft_ = 0;
  uint32_t partial_ = 0;  // IMA: output bytes already made from the byte in progress
  uint64_t offset_ = 0;
  uint32_t payloadPerBlock_ = 0;
  uint32_t voices_ = 0;
  uint32_t tracks_ = 0;
  uint32_t selectedTrack_ = kNoTrack;
  ImaState ima_;
  FilterState filter_;
};

}  // namespace zalvern::audio

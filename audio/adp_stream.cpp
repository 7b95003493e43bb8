/*
 * Decodes an ADP file held in memory, in portions of whatever size the caller asks for. Opening
 * reads the header; each decode call then goes to the IMA or the filter path by the codec byte,
 * and both paths step over a block's entries whenever the payload of the previous block is used
 * up. The read offset, the bytes remaining, the payload left and the codec state persist between
 * calls, so a portion may end in the middle of a block. Rewinding clears these and makes the next
 * decode read the header again. Errors travel as plain enum values and become text only in the
 * Result-returning calls.
 */
#include "audio/adp_stream.h"

#include <algorithm>
#include <string>

#include "formats/byte_reader.h"

namespace zalvern::audio {
namespace {

uint32_t clampedSize(AdpStream::File const& file) {
  // The count of remaining bytes is 32 bits wide, so a larger file is cut to that count instead of
  // wrapping to a small one.
  return static_cast<uint32_t>(std::min<uint64_t>(file->size(), UINT32_MAX));
}

bool isFilterCodec(uint32_t codecByte) { return codecByte == 2 || codecByte == 3; }

}  // namespace

std::string_view adpErrorMessage(AdpError error) {
  switch (error) {
    case AdpError::None: return {};
    case AdpError::TruncatedHeader: return "ADP stream: truncated header";
    case AdpError::TooManyVoices: return "Game internal error : too much voices";
    case AdpError::TooManyTracks: return "Game internal error : too much tracks";
    case AdpError::TruncatedTrackIds: return "ADP stream: truncated track ids";
    case AdpError::TruncatedFrame: return "ADP stream: truncated frame";
    case AdpError::InvalidFilter: return "ADP stream: invalid filter";
    case AdpError::FinalBlock: return "ADP stream: final block (the original loops forever)";
  }
  return {};
}

AdpStream::AdpStream(File file, AdpDescriptor descriptor, int32_t wantedTrack)
    : file_(std::move(file)), descriptor_(descriptor), wantedTrack_(wantedTrack) {
  // Reads the codec byte straight from the file, before the header is parsed, so the file must
  // exist and hold at least four bytes; open() checks for 16 first. Filter codecs ignore the
  // descriptor's rate.
  rate_ = isFilterCodec((*file_)[3]) ? kFilterRate : descriptor_.rate;
  kind_ = descriptor_.kind;
  // A mono byte holds two samples, each written to both channels: 2 x 2 x 2 = 8 bytes. A stereo
  // byte makes one frame of 4.
  bytesPerInput_ = kind_ == 1 ? 8 : 4;
  remaining_ = clampedSize(file_);
}

Result<AdpStream> AdpStream::open(File file, AdpDescriptor descriptor, int32_t wantedTrack) {
  if (!file || file->size() < 16) return Failure{std::string(adpErrorMessage(AdpError::TruncatedHeader))};
  AdpStream stream(std::move(file), descriptor, wantedTrack);
  if (AdpError const error = stream.readHeader(); error != AdpError::None) {
    return Failure{std::string(adpErrorMessage(error))};
  }
  return stream;
}

void AdpStream::rewind() {
  remaining_ = clampedSize(file_);
  offset_ = 0;
  headerRead_ = false;
  payloadLeft_ = 0;
  partial_ = 0;
  // The predictors must restart from zero; otherwise the start of the file would be decoded on top
  // of the history left by its end.
  ima_ = {};
  filter_ = {};
}

std::span<uint8_t const> AdpStream::unread() const {
  std::span<uint8_t const> const all(*file_);
  // Past the end an empty span is returned, because subspan() with an offset beyond the size is
  // undefined.
  return offset_ < all.size() ? all.subspan(static_cast<size_t>(offset_)) : std::span<uint8_t const>{};
}

void AdpStream::consume(uint64_t bytes) {
  offset_ += bytes;
  remaining_ -= static_cast<uint32_t>(std::min<uint64_t>(bytes, remaining_));
}

AdpError AdpStream::readHeader() {
  // Set before the checks, so a header that fails is not parsed again by the next decode call.
  headerRead_ = true;
  auto const header = unread();
  if (remaining_ < 16 || header.size() < 16) return AdpError::TruncatedHeader;
  // The top byte of the first word is the codec byte, so it is masked off: 0x02000800 means 2048
  // payload bytes.
  payloadPerBlock_ = formats::loadU32(header.data()) & 0xFFFFFF;
  codecByte_ = header[3];
  voices_ = formats::loadU32(header.data() + 4);
  tracks_ = formats::loadU32(header.data() + 12);
  // Codec bytes 1 to 3 override the kind the caller gave; with 0 the kind and the byte ratio stay
  // as they were.
  if (codecByte_ == 1 || codecByte_ == 3) {
    kind_ = 2;
    bytesPerInput_ = 4;
  } else if (codecByte_ == 2) {
    kind_ = 1;
    bytesPerInput_ = 8;
  }
  if (voices_ > kMaxVoices) return AdpError::TooManyVoices;
  if (tracks_ > kMaxTracks) return AdpError::TooManyTracks;
  uint64_t const headerBytes = 16 + uint64_t{4} * tracks_;
  if (remaining_ < headerBytes || header.size() < headerBytes) return AdpError::TruncatedTrackIds;
  // No count reaches this value, so without a match the test `selectedTrack_ < tracks_` fails and
  // no extra entry is skipped. If an id occurs twice, the last one wins.
  selectedTrack_ = kNoTrack;
  for (uint32_t i = 0; i < tracks_; ++i) {
    if (formats::loadI32(header.data() + 16 + 4 * i) == wantedTrack_) selectedTrack_ = i;
  }
  // Reached only when everything fits; a failed header leaves the read position where it was.
  consume(headerBytes);
  return AdpError::None;
}

AdpError AdpStream::blocksError() const {
  uint64_t const size = file_->size();
  // The header and its track ids, then the first block's entries.
  uint64_t entries = formats::extentOf(formats::extentOf(16, tracks_, 4), tracks_, 16);
  if (selectedTrack_ < tracks_) entries = formats::extentOf(entries, 1, 12);
  entries = formats::extentOf(entries, voices_, 24);
  // At least one payload byte must follow the entries. With 2 tracks, one of them selected, and 2
  // voices they end at 16 + 8 + 32 + 12 + 48 = 116, so 117 bytes is the smallest file accepted.
  if (size <= entries || payloadPerBlock_ == 0 || payloadPerBlock_ > size) return AdpError::TruncatedFrame;
  return AdpError::None;
}

AdpError AdpStream::nextBlock() {
  // Per track: 12 bytes more for the selected one, then 16; then 24 per voice.
  // A header that failed its limits can leave huge counts here: the sums are
  // taken in 64 bits and checked against what is left as a whole.
  uint64_t skip = formats::extentOf(0, tracks_, 16);
  if (selectedTrack_ < tracks_) skip += 12;
  skip = formats::extentOf(skip, voices_, 24);
  // Nothing is consumed on failure, so asking again gives the same error.
  if (skip > remaining_ || skip > unread().size()) return AdpError::TruncatedFrame;
  consume(skip);
  payloadLeft_ = payloadPerBlock_;
  return AdpError::None;
}

Result<uint32_t> AdpStream::decode(std::span<uint8_t> destination) {
  AdpDecoded const result = decodeInto(destination);
  if (result.error != AdpError::None) return Failure{std::string(adpErrorMessage(result.error))};
  return result.bytes;
}

AdpDecoded AdpStream::decodeInto(std::span<uint8_t> destination) {
  // The byte count is returned in 32 bits.
  if (destination.size() > UINT32_MAX) destination = destination.first(UINT32_MAX);
  if (!headerRead_) {
    if (AdpError const error = readHeader(); error != AdpError::None) return {0, error};
  }
  return isFilterCodec(codecByte_) ? decodeFilter(destination) : decodeIma(destination);
}

AdpDecoded AdpStream::decodeIma(std::span<uint8_t> destination) {
  uint64_t const bpi = bytesPerInput_;
  // Whole frames only, so the byte in progress is always split at a frame.
  uint64_t const limit = std::min<uint64_t>(destination.size() & ~size_t{3}, bpi * remaining_);
  uint64_t written = 0;
  while (written < limit) {
    if (payloadLeft_ == 0) {
      if (AdpError const error = nextBlock(); error != AdpError::None) {
        // What is already written is delivered first. The payload is still 0, so the next call
        // meets the same error with nothing written and reports it then.
        if (written > 0) break;
        return {0, error};
      }
    }
    uint64_t w = remaining_;
    uint64_t r = 0;
    // A byte in progress still counts as remaining, but only part of its output is due. Mono with
    // 10 bytes remaining and 4 output bytes already made can give 9 x 8 + 4 = 76.
    if (partial_ > 0) {
      w = remaining_ - 1;
      r = bpi - partial_;
    }
    uint64_t n = bpi * w + r;
    n = std::min(n, limit - written);
    uint64_t const blockBytes = bpi * payloadLeft_;
    // Stops at the end of the block's payload, so the next block's entries are not decoded as
    // sound. The comparison keeps the unsigned subtraction from wrapping.
    n = std::min(n, blockBytes > partial_ ? blockBytes - partial_ : 0);
    // Happens with a block that announces no payload; without this exit the loop would not
    // advance.
    if (n == 0) break;
    w = n / bpi;
    r = n % bpi;

    auto const out = destination.subspan(static_cast<size_t>(written), static_cast<size_t>(n));
    size_t read = 0;
    if (kind_ == 1) read = decodeImaMono(ima_, unread(), out);
    else if (kind_ == 2) read = decodeImaStereo(ima_, unread(), out);
    // The offset moves when a byte is read, but the counters only when its last output byte is
    // made, so the two differ while a mono byte is half used.
    offset_ += read;

    written += n;
    remaining_ -= static_cast<uint32_t>(std::min<uint64_t>(w, remaining_));
    payloadLeft_ -= static_cast<uint32_t>(std::min<uint64_t>(w, payloadLeft_));
    partial_ += static_cast<uint32_t>(r);
    // The leftovers completed the open byte. Mono with 4 bytes made and n = 12 has w = 1 and r =
    // 4: the sum reaches 8, so a second input byte is counted off and none stays open.
    if (partial_ >= bpi) {
      partial_ -= static_cast<uint32_t>(bpi);
      if (remaining_ > 0) --remaining_;
      if (payloadLeft_ > 0) --payloadLeft_;
    }
  }
  return {static_cast<uint32_t>(written), AdpError::None};
}

AdpDecoded AdpStream::decodeFilter(std::span<uint8_t> destination) {
  // At most 7 (mono) or 3 (stereo) output bytes per input byte left: a call
  // never runs into the end of the data.
  uint64_t outLeft = std::min<uint64_t>(destination.size(), uint64_t{bytesPerInput_ * 15 / 16} * remaining_);
  uint64_t written = 0;
  while (outLeft > 0) {
    if (payloadLeft_ == 0) {
      if (AdpError const error = nextBlock(); error != AdpError::None) return {0, error};
    }
    // Limited to the current block's payload, so a group cut by a block's end waits in `filter_`
    // and goes on after the next block's entries.
    uint64_t const inLeft = std::min<uint64_t>({outLeft, payloadLeft_, remaining_});
    auto input = unread();
    input = input.first(static_cast<size_t>(std::min<uint64_t>(inLeft, input.size())));
    auto const out = destination.subspan(static_cast<size_t>(written), static_cast<size_t>(outLeft));
    FilterRun const run = kind_ == 1 ? decodeFilterMono(filter_, input, out) : decodeFilterStereo(filter_, input, out);
    if (run.invalidFilter) return {0, AdpError::InvalidFilter};
    consume(run.consumed);
    payloadLeft_ -= static_cast<uint32_t>(std::min<uint64_t>(run.consumed, payloadLeft_));
    written += run.produced;
    outLeft -= run.produced;
    // No progress means that repeating the same run would change nothing, so the loop has to end
    // here.
    if (run.consumed == 0 && run.produced == 0) {
      // An end marker or an empty block: what this call made is still
      // delivered; a call that makes nothing at all ends the stream.
      if (written > 0) break;
      return {0, AdpError::FinalBlock};
    }
  }
  return {static_cast<uint32_t>(written), AdpError::None};
}

}  // namespace zalvern::audio

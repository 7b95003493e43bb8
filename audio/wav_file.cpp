/*
 * Reads a WAV file in place: the fixed header fields come first, then a walk over the chunks until
 * the samples are found. The result borrows from the input buffer, which must outlive it.
 */
#include "audio/wav_file.h"

#include <cstring>

#include "formats/byte_reader.h"

namespace zalvern::audio {
namespace {

bool hasTag(std::span<uint8_t const> bytes, size_t offset, char const* tag) {
  size_t const length = std::strlen(tag);
  return formats::extentFits(bytes.size(), offset, length) && std::memcmp(bytes.data() + offset, tag, length) == 0;
}

}  // namespace

Result<WavData> parseWav(std::span<uint8_t const> bytes) {
  uint64_t const size = bytes.size();
  if (size == 0) return Failure{"bad filesize !"};
  if (size < 20) return Failure{"read error in header !"};
  // The second tag spans the form type and the first chunk's name, so a file whose format chunk is
  // not first is refused.
  if (!hasTag(bytes, 0, "RIFF") || !hasTag(bytes, 8, "WAVEfmt ")) return Failure{"bad wav format !"};
  // The last field read below, bitsPerSample, ends at byte 35, so 36 bytes are needed.
  if (size <= 35) return Failure{"read error in pcm header !"};

  uint8_t const* const p = bytes.data();
  WavData wav;
  wav.formatTag = formats::loadU16(p + 20);
  if (wav.formatTag != 1) return Failure{"bad wav format !"};
  wav.channels = formats::loadU16(p + 22);
  wav.rate = formats::loadU32(p + 24);
  wav.byteRate = formats::loadU32(p + 28);
  wav.blockAlign = formats::loadU16(p + 32);
  wav.bitsPerSample = formats::loadU16(p + 34);
  if (size < 38) return Failure{"cant read dummy byte for extended header !"};

  // A format block with a zero extension size carries two more bytes before
  // the chunks; the walk starts after them.
  uint64_t offset = formats::loadU16(p + 36) == 0 ? 38 : 36;
  for (;;) {
    if (!formats::extentFits(size, offset, 8)) return Failure{"read error in data header !"};
    bool const isData = hasTag(bytes, static_cast<size_t>(offset), "data");
    uint64_t const chunkSize = formats::loadU32(p + offset + 4);
    // Offsets are 64-bit and a chunk size has 32 bits, so these sums cannot wrap. Each pass moves
    // on by at least 8 bytes, which ends the loop on any input.
    uint64_t const body = offset + 8;
    if (!formats::extentFits(size, body, chunkSize)) {
      return Failure{isData ? "read error in wave file !" : "read error in data header !"};
    }
    if (isData) {
      wav.samples = bytes.subspan(static_cast<size_t>(body), static_cast<size_t>(chunkSize));
      return wav;
    }
    offset = body + chunkSize;
  }
}

}  // namespace zalvern::audio

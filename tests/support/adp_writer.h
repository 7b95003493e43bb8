#pragma once
// ADP files for tests: the header, the block layout with its track and voice
// entries, and small encoders for the two ADPCM codecs. Each encoder runs its
// own model of the decoder and picks, sample by sample, the nibble that lands
// closest to the input, so decoding a written file must give back samples
// close to the ones it was made from.

#include <cstdint>
#include <span>
#include <vector>

namespace zalvern::testing {

struct AdpLayout {
  uint8_t codecByte = 0;  // 0 IMA (descriptor's kind), 1 IMA stereo, 2 filter mono, 3 filter stereo
  uint32_t payloadPerBlock = 4096;
  uint32_t voices = 0;
  std::vector<int32_t> trackIds;
  // Index of the track whose block entries carry 12 more bytes (the one a
  // reader selects), -1 none.
  int selectedTrack = -1;
};

// Header, track ids, then the payload cut into blocks, each preceded by its
// track and voice entries (filled with 0xEE: readers must skip them).
std::vector<uint8_t> adpFile(AdpLayout const& layout, std::span<uint8_t const> payload);

// IMA ADPCM: mono packs two samples per byte (high nibble first), stereo one
// frame per byte (high nibble left).
std::vector<uint8_t> encodeImaMono(std::span<int16_t const> samples);
std::vector<uint8_t> encodeImaStereo(std::span<int16_t const> interleaved);

// Filter ADPCM in groups of 30 samples per channel (the input is padded with
// zeros to whole groups): mono groups are a header byte and 15 data bytes,
// stereo groups two headers and 15 (left, right) byte pairs.
std::vector<uint8_t> encodeFilterMono(std::span<int16_t const> samples);
std::vector<uint8_t> encodeFilterStereo(std::span<int16_t const> interleaved);

}  // namespace zalvern::testing

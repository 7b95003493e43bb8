#pragma once
// The two ADPCM codecs of ADP streams: an IMA ADPCM variant (mono or stereo)
// and a filter-predicting ADPCM in groups of 16 or 32 bytes (mono or stereo).
// Both write interleaved signed 16-bit little-endian stereo; mono codecs write
// every sample to both channels. Neither ever reads outside `input` nor writes
// outside `output`.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zalvern::audio {

// ---- IMA ADPCM ----

struct ImaChannel {
  int16_t predictor = 0;
  int8_t index = 0;  // 0..88 into the step table
};

struct ImaState {
  ImaChannel channel[2];
  bool lowNibbleNext = false;  // mono: the held byte's low nibble comes next
  uint8_t held = 0;
};

// The step table of IMA ADPCM (89 steps, 7 .. 32767).
int imaStep(int index);

// One nibble through one channel: updates the channel and returns the sample.
// Unlike textbook IMA the difference has no step / 8 term.
int16_t decodeImaNibble(ImaChannel& channel, unsigned nibble);

// Decode ceil(output.size() / 4) frames (bytes past the end of `output` are
// dropped). Mono takes the high nibble of a byte first, then its low nibble;
// stereo takes one byte per frame, high nibble left, low nibble right. Stops
// early when `input` runs out. Returns the input bytes read.
size_t decodeImaMono(ImaState& state, std::span<uint8_t const> input, std::span<uint8_t> output);
size_t decodeImaStereo(ImaState& state, std::span<uint8_t const> input, std::span<uint8_t> output);

// ---- Filter ADPCM ----

struct FilterChannel {
  int32_t s1 = 0;  // last output before clamping
  int32_t s2 = 0;  // the one before
  uint8_t shift = 0;
  uint8_t filter = 0;
  uint8_t held = 0;
};

struct FilterState {
  FilterChannel channel[2];
  uint32_t position = 0;  // step within the current group; 0 = a header is next
};

struct FilterRun {
  size_t consumed = 0;  // input bytes read
  size_t produced = 0;  // output bytes written
  bool invalidFilter = false;
};

// The predictor coefficient pairs (K0, K1) of filters 0..4, in 1/64.
inline constexpr int kFilterK0[5] = {0, 60, 115, 98, 122};
inline constexpr int kFilterK1[5] = {0, 0, -52, -55, -60};

// One nibble through one channel: updates s1 and s2 and returns the clamped sample.
int16_t decodeFilterNibble(FilterChannel& channel, unsigned nibble);

// Runs until the input or the output budget is used up, or a group header is
// an end marker (bit 7 set; it is left unread). A header naming a filter above
// 4 stops the run with invalidFilter set. Group position and channel state
// carry over to the next run.
FilterRun decodeFilterMono(FilterState& state, std::span<uint8_t const> input, std::span<uint8_t> output);
FilterRun decodeFilterStereo(FilterState& state, std::span<uint8_t const> input, std::span<uint8_t> output);

}  // namespace zalvern::audio

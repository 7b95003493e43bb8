/*
 * Turns ADPCM nibbles into signed 16-bit samples and stores them as little-endian stereo. The
 * nibble functions advance the prediction of one channel, and the run functions above them split
 * bytes, choose the channel and watch both buffers. State is passed in by reference and keeps the
 * half-used byte, so a run may stop between two nibbles and the next one carries on there. The IMA
 * runs fix their frame limit beforehand, while the filter runs walk through a group position and
 * report what they consumed and produced.
 */
#include "audio/adp_codecs.h"

#include <algorithm>

namespace zalvern::audio {
namespace {

constexpr int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Magnitudes 0 to 3 move one step size down, 4 to 7 move two to eight up. Both halves are equal
// because bit 3 is only the sign.
constexpr int8_t kImaIndexMoves[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

int16_t clampSample(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
}

// Writes one 16-bit sample at byte `at` when it fits entirely in `output`.
void putSample(std::span<uint8_t> output, size_t at, int16_t sample) {
  // Needed for the rounded-up last frame: with 6 output bytes the second frame writes its left
  // sample at 4, and the right one at 6 is dropped whole.
  if (at + 2 > output.size()) return;
  // Going through the unsigned type gives the plain bit pattern: -2 becomes 0xFFFE and is stored
  // as FE, FF.
  auto const bits = static_cast<uint16_t>(sample);
  output[at] = static_cast<uint8_t>(bits & 0xFF);
  output[at + 1] = static_cast<uint8_t>(bits >> 8);
}

void putFrame(std::span<uint8_t> output, size_t at, int16_t left, int16_t right) {
  putSample(output, at, left);
  putSample(output, at + 2, right);
}

}  // namespace

int imaStep(int index) { return kImaSteps[std::clamp(index, 0, 88)]; }

int16_t decodeImaNibble(ImaChannel& channel, unsigned nibble) {
  nibble &= 15;
  // The step is taken before the index moves, so a nibble scales with the step its predecessors
  // chose. The index is not checked here; it must already be within 0..88, which the clamp below
  // maintains.
  int const step = kImaSteps[channel.index];
  channel.index = static_cast<int8_t>(std::clamp(channel.index + kImaIndexMoves[nibble], 0, 88));
  // The parts are summed before the shift, which keeps their fractions: step 7 with nibble 7 gives
  // (28 + 14 + 7) >> 2 = 12, where shifting each part alone would give 11.
  int const delta = ((nibble & 4 ? 4 * step : 0) + (nibble & 2 ? 2 * step : 0) + (nibble & 1 ? step : 0)) >> 2;
  int const next = channel.predictor + ((nibble & 8) ? -delta : delta);
  // The clamped value is what the next nibble builds on, unlike the filter codec, which keeps its
  // history unclamped.
  channel.predictor = clampSample(next);
  return channel.predictor;
}

size_t decodeImaMono(ImaState& state, std::span<uint8_t const> input, std::span<uint8_t> output) {
  size_t const frames = (output.size() + 3) / 4;
  size_t read = 0;
  for (size_t f = 0; f < frames; ++f) {
    unsigned nibble;
    if (!state.lowNibbleNext) {
      if (read >= input.size()) break;
      state.held = input[read++];
      nibble = state.held >> 4;
    } else {
      nibble = state.held & 15;
    }
    // Flipped only once a nibble is in hand, so running out of input leaves the state ready for
    // the same high nibble.
    state.lowNibbleNext = !state.lowNibbleNext;
    int16_t const sample = decodeImaNibble(state.channel[0], nibble);
    putFrame(output, f * 4, sample, sample);
  }
  return read;
}

size_t decodeImaStereo(ImaState& state, std::span<uint8_t const> input, std::span<uint8_t> output) {
  // One byte makes one frame, so the smaller bound is both the frame count and the number of bytes
  // read.
  size_t const frames = std::min((output.size() + 3) / 4, input.size());
  for (size_t f = 0; f < frames; ++f) {
    uint8_t const byte = input[f];
    int16_t const left = decodeImaNibble(state.channel[0], byte >> 4);
    int16_t const right = decodeImaNibble(state.channel[1], byte & 15);
    putFrame(output, f * 4, left, right);
  }
  return frames;
}

int16_t decodeFilterNibble(FilterChannel& channel, unsigned nibble) {
  // The nibble is the top four bits of a signed 16-bit value, scaled down by the shift.
  int const scaled = static_cast<int16_t>(static_cast<uint16_t>((nibble & 15) << 12)) >> channel.shift;
  // Products are taken in 64 bits because the history may fill 32. With filter 2, s1 = 640 and s2
  // = 320 this is (73600 - 16640) / 64 = 890. The division rounds toward zero, which a right shift
  // would not do for negative sums.
  int64_t const predicted =
      (int64_t{channel.s1} * kFilterK0[channel.filter] + int64_t{channel.s2} * kFilterK1[channel.filter]) / 64;
  int64_t const sample = scaled + predicted;
  channel.s2 = channel.s1;
  // Kept unclamped; a run of switching filters could in principle leave the
  // 32-bit range, which wraps instead of overflowing.
  channel.s1 = static_cast<int32_t>(sample);
  return clampSample(sample);
}

namespace {

// Reads a group header into `channel`; false when the run must stop here.
bool readGroupHeader(FilterChannel& channel, std::span<uint8_t const> input, FilterRun& run) {
  if (run.consumed >= input.size()) return false;
  uint8_t const header = input[run.consumed];
  if (header & 0x80) return false;  // end marker: left in place
  // Filters index five-entry tables, so a larger number must be refused before it reaches the
  // channel. The header stays unconsumed.
  if ((header >> 4) > 4) {
    run.invalidFilter = true;
    return false;
  }
  channel.shift = header & 15;
  channel.filter = header >> 4;
  ++run.consumed;
  return true;
}

}  // namespace

FilterRun decodeFilterMono(FilterState& state, std::span<uint8_t const> input, std::span<uint8_t> output) {
  // Group: one header byte, then 15 data bytes of two samples each (low nibble first).
  FilterRun run;
  FilterChannel& channel = state.channel[0];
  for (;;) {
    // Position 0 is the header and 1..30 are the samples of 15 bytes. A header makes no output, so
    // it is read even when the output is already full.
    if (state.position == 0) {
      if (!readGroupHeader(channel, input, run)) break;
      state.position = 1;
      continue;
    }
    // Tested before a byte is fetched, so a full output never costs input; the high nibble of a
    // byte already fetched waits in `held`.
    if (run.produced + 4 > output.size()) break;
    unsigned const sampleIndex = state.position - 1;  // 0..29
    unsigned nibble;
    if (sampleIndex % 2 == 0) {
      if (run.consumed >= input.size()) break;
      channel.held = input[run.consumed++];
      nibble = channel.held & 15;
    } else {
      nibble = channel.held >> 4;
    }
    int16_t const sample = decodeFilterNibble(channel, nibble);
    putFrame(output, run.produced, sample, sample);
    run.produced += 4;
    state.position = state.position == 30 ? 0 : state.position + 1;
  }
  return run;
}

FilterRun decodeFilterStereo(FilterState& state, std::span<uint8_t const> input, std::span<uint8_t> output) {
  // Group: left header, right header, then 15 pairs (left byte, right byte);
  // per pair the samples go left low, right low, left high, right high.
  FilterRun run;
  for (;;) {
    // Positions 0 and 1 are the left and right headers, 2..61 the sixty samples of 15 byte pairs.
    if (state.position < 2) {
      if (!readGroupHeader(state.channel[state.position], input, run)) break;
      ++state.position;
      continue;
    }
    // The budget is counted in single samples, so a run can end after a left sample; the saved
    // position makes the next run start with the right one.
    if (run.produced + 2 > output.size()) break;
    unsigned const step = (state.position - 2) % 4;
    // Steps 0 to 3 are left low, right low, left high, right high. Two bytes are open at once,
    // which is why each channel holds its own.
    FilterChannel& channel = state.channel[step % 2];
    unsigned nibble;
    if (step < 2) {
      if (run.consumed >= input.size()) break;
      channel.held = input[run.consumed++];
      nibble = channel.held & 15;
    } else {
      nibble = channel.held >> 4;
    }
    putSample(output, run.produced, decodeFilterNibble(channel, nibble));
    run.produced += 2;
    state.position = state.position == 61 ? 0 : state.position + 1;
  }
  return run;
}

}  // namespace zalvern::audio

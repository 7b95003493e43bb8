/*
 * Builds ADP test files in two separate steps: the encoders turn samples into payload bytes, and
 * adpFile wraps any payload in a header and blocks without looking at the codec. Both codecs pick
 * nibbles by trial against the state a decoder would hold, so each channel has its own model, fed
 * in sample order and kept for the whole stream. IMA settles one sample at a time, while the
 * filter codec settles 30 together because they share a header.
 */
#include "tests/support/adp_writer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "tests/support/byte_writer.h"

namespace zalvern::testing {
namespace {

// ---- IMA model ----

constexpr int kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct ImaModel {
  int predictor = 0;
  int index = 0;

  // Bit 3 is the sign and the low three bits count quarter steps: from the initial state, nibble 7
  // moves the predictor by 7 * 7 >> 2 = 12 and the index to 8, where the step is 16.
  ImaModel after(unsigned nibble) const {
    int const step = kSteps[index];
    int const magnitude = (step * static_cast<int>(nibble & 7)) >> 2;
    ImaModel next;
    next.predictor = std::clamp(predictor + ((nibble & 8) ? -magnitude : magnitude), -32768, 32767);
    // 88 is the last entry of kSteps, so the next lookup stays in range.
    next.index = std::clamp(index + kMoves[nibble & 7], 0, 88);
    return next;
  }

  // The nibble whose output lands closest to `target`; the model moves on.
  unsigned encode(int target) {
    unsigned best = 0;
    int bestError = std::numeric_limits<int>::max();
    for (unsigned nibble = 0; nibble < 16; ++nibble) {
      int const error = std::abs(after(nibble).predictor - target);
      // The strict comparison keeps the lowest nibble on a tie, so 0 wins over 8, which gives the
      // same predictor.
      if (error < bestError) {
        bestError = error;
        best = nibble;
      }
    }
    *this = after(best);
    return best;
  }
};

// ---- Filter model ----

constexpr int kK0[5] = {0, 60, 115, 98, 122};
constexpr int kK1[5] = {0, 0, -52, -55, -60};
constexpr size_t kGroupSamples = 30;

struct FilterModel {
  int64_t s1 = 0;
  int64_t s2 = 0;

  int64_t output(unsigned nibble, int filter, int shift) const {
    // The nibble goes to the top of a 16-bit word so that the cast extends its sign: 15 gives
    // -4096 at shift 0 and -1 at shift 12.
    int const scaled = static_cast<int16_t>(static_cast<uint16_t>((nibble & 15) << 12)) >> shift;
    // Weights are in 64ths and the division truncates toward zero: filter 2 with s1 = 100 and s2 =
    // 50 adds (11500 - 2600) / 64 = 139.
    return scaled + (s1 * kK0[filter] + s2 * kK1[filter]) / 64;
  }
};

struct GroupCode {
  uint8_t header = 0;
  unsigned nibbles[kGroupSamples] = {};
};

// Tries every filter and shift on one group and keeps the closest result.
GroupCode encodeGroup(FilterModel& model, int16_t const* samples) {
  GroupCode best;
  int64_t bestError = std::numeric_limits<int64_t>::max();
  FilterModel bestModel = model;
  for (int filter = 0; filter < 5; ++filter) {
    for (int shift = 0; shift <= 12; ++shift) {
      // Each candidate starts from the history the previous group left; only the winner's end
      // state goes back to the caller's model.
      FilterModel trial = model;
      GroupCode code;
      code.header = static_cast<uint8_t>(filter << 4 | shift);
      int64_t error = 0;
      for (size_t i = 0; i < kGroupSamples; ++i) {
        unsigned pick = 0;
        int64_t pickError = std::numeric_limits<int64_t>::max();
        for (unsigned nibble = 0; nibble < 16; ++nibble) {
          int64_t const out = std::clamp<int64_t>(trial.output(nibble, filter, shift), -32768, 32767);
          int64_t const e = std::abs(out - samples[i]);
          if (e < pickError) {
            pickError = e;
            pick = nibble;
          }
        }
        // The error is measured on the clamped output, but the history takes the unclamped one,
        // which can pass the 16-bit range.
        int64_t const out = trial.output(pick, filter, shift);
        trial.s2 = trial.s1;
        trial.s1 = out;
        code.nibbles[i] = pick;
        error += pickError * pickError;
      }
      if (error < bestError) {
        bestError = error;
        best = code;
        bestModel = trial;
      }
    }
  }
  model = bestModel;
  return best;
}

std::vector<int16_t> channelPadded(std::span<int16_t const> interleaved, size_t channel, size_t channels) {
  std::vector<int16_t> out;
  for (size_t i = channel; i < interleaved.size(); i += channels) out.push_back(interleaved[i]);
  // Rounds up to whole groups: 31 samples become 60, and an empty channel stays empty.
  out.resize((out.size() + kGroupSamples - 1) / kGroupSamples * kGroupSamples, 0);
  return out;
}

}  // namespace

std::vector<uint8_t> adpFile(AdpLayout const& layout, std::span<uint8_t const> payload) {
  ByteWriter w;
  // Low byte first, in 24 bits: 4096 goes out as 00 10 00.
  w.u8(layout.payloadPerBlock & 0xFF).u8((layout.payloadPerBlock >> 8) & 0xFF).u8((layout.payloadPerBlock >> 16) & 0xFF);
  w.u8(layout.codecByte).u32(layout.voices).u32(0).u32(static_cast<uint32_t>(layout.trackIds.size()));
  for (int32_t id : layout.trackIds) w.i32(id);
  // With a block size of 0 the cutting loop would never advance, so it uses 1; the header still
  // says 0.
  size_t const perBlock = std::max<size_t>(layout.payloadPerBlock, 1);
  for (size_t at = 0; at < payload.size(); at += perBlock) {
    for (size_t t = 0; t < layout.trackIds.size(); ++t) {
      // With two tracks, one of them selected, and one voice, 16 + 28 + 24 = 68 bytes precede each
      // block's payload.
      if (static_cast<int>(t) == layout.selectedTrack) w.bytes(std::vector<uint8_t>(12, 0xEE));
      w.bytes(std::vector<uint8_t>(16, 0xEE));
    }
    w.bytes(std::vector<uint8_t>(size_t{24} * layout.voices, 0xEE));
    w.bytes(payload.subspan(at, std::min(perBlock, payload.size() - at)));
  }
  return std::move(w).take();
}

std::vector<uint8_t> encodeImaMono(std::span<int16_t const> samples) {
  ImaModel model;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < samples.size(); i += 2) {
    unsigned const high = model.encode(samples[i]);
    // An odd count leaves the last low nibble at 0, which adds nothing to the predictor, so it
    // decodes as a repeat of the last sample.
    unsigned const low = i + 1 < samples.size() ? model.encode(samples[i + 1]) : 0;
    out.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return out;
}

std::vector<uint8_t> encodeImaStereo(std::span<int16_t const> interleaved) {
  ImaModel left;
  ImaModel right;
  std::vector<uint8_t> out;
  // A trailing sample without a partner is dropped.
  for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    unsigned const l = left.encode(interleaved[i]);
    unsigned const r = right.encode(interleaved[i + 1]);
    out.push_back(static_cast<uint8_t>(l << 4 | r));
  }
  return out;
}

std::vector<uint8_t> encodeFilterMono(std::span<int16_t const> samples) {
  std::vector<int16_t> const padded = channelPadded(samples, 0, 1);
  FilterModel model;
  std::vector<uint8_t> out;
  for (size_t g = 0; g < padded.size(); g += kGroupSamples) {
    GroupCode const code = encodeGroup(model, padded.data() + g);
    out.push_back(code.header);
    for (size_t i = 0; i < kGroupSamples; i += 2) {
      // The earlier sample takes the low nibble, the reverse of the IMA packing.
      out.push_back(static_cast<uint8_t>(code.nibbles[i + 1] << 4 | code.nibbles[i]));
    }
  }
  return out;
}

std::vector<uint8_t> encodeFilterStereo(std::span<int16_t const> interleaved) {
  std::vector<int16_t> const left = channelPadded(interleaved, 0, 2);
  std::vector<int16_t> const right = channelPadded(interleaved, 1, 2);
  FilterModel leftModel;
  FilterModel rightModel;
  std::vector<uint8_t> out;
  for (size_t g = 0; g < left.size(); g += kGroupSamples) {
    GroupCode const l = encodeGroup(leftModel, left.data() + g);
    GroupCode const r = encodeGroup(rightModel, right.data() + g);
    out.push_back(l.header);
    out.push_back(r.header);
    for (size_t i = 0; i < kGroupSamples; i += 2) {
      // Left and right bytes alternate, so one group fills 2 + 30 = 32 bytes.
      out.push_back(static_cast<uint8_t>(l.nibbles[i + 1] << 4 | l.nibbles[i]));
      out.push_back(static_cast<uint8_t>(r.nibbles[i + 1] << 4 | r.nibbles[i]));
    }
  }
  return out;
}

}  // namespace zalvern::testing

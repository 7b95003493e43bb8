/*
 * Turns the audio stream into blocks of 1152 stereo sample pairs, one compressed frame per call.
 * decode() takes a byte count from decodeHeader(), waits until that many bytes are held, and then
 * lets decodeFrame() read bit allocations, scale factors and sample codes, in that order because
 * each stage decides how the next is read. readSamples() and requantize() fill sample_ with
 * integer subband values, which synthesize() turns into output floats with the help of earlier
 * vectors kept in v_. That history and vPos_ carry over from frame to frame, so frames must be
 * decoded in stream order. A nonzero nextFrameDataSize_ means that a header has been consumed and
 * its frame has not.
 */
#include "movie/mpeg_audio_decoder.h"

#include <cmath>
#include <cstring>

namespace zalvern {
namespace {

constexpr int kModeJointStereo = 1;
constexpr int kModeMono = 3;

// Index 3 holds 0 and sampleRateIndex_ starts at 3, which is how sampleRate() answers 0 before a
// header is accepted.
constexpr uint16_t kSampleRates[8] = {44100, 48000, 32000, 0, 22050, 24000, 16000, 0};
// kbit/s; the second half (the lower sampling rates) is never selected.
constexpr int16_t kBitrates[28] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384,
                                   8,  16, 24, 32, 40, 48, 56,  64,  80,  96,  112, 128, 144, 160};
// 2^25 x 2^(-k/3).
constexpr int kScaleFactorBase[3] = {0x2000000, 0x1965FEA, 0x1428A30};

// Allocation table choice: by mode (mono or not) and bit-rate index, then by
// that and the sample-rate index a byte (table << 6) | subband limit.
constexpr uint8_t kTableStep1[2][16] = {
    {0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0},
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 0, 0},
};
// Stereo at 192 kbit/s and 44100 Hz has bit-rate index 9, for which kTableStep1 gives 2; row 2,
// column 0 here then gives table 1 with 30 subbands.
constexpr uint8_t kTableStep2[3][3] = {
    {0 << 6 | 8, 0 << 6 | 8, 0 << 6 | 12},
    {1 << 6 | 27, 1 << 6 | 27, 1 << 6 | 27},
    {1 << 6 | 30, 1 << 6 | 27, 1 << 6 | 30},
};
// Per table and subband: (allocation bits << 4) | class row.
constexpr uint8_t kTableStep3[3][32] = {
    // Low-rate table.
    {0x44, 0x44, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34},
    // High-rate table.
    {0x43, 0x43, 0x43, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x31, 0x31, 0x31, 0x31, 0x31,
     0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    // Lower sampling rates: never selected.
    {0x45, 0x45, 0x45, 0x45, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x24, 0x24, 0x24, 0x24, 0x24,
     0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24},
};
// Class numbers by class row and allocation code; 0: no allocation.
constexpr uint8_t kClassRows[6][16] = {
    {0, 1, 2, 17},
    {0, 1, 2, 3, 4, 5, 6, 17},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17},
    {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
    {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
};

// Indexed by class number minus 1. A grouped class packs three codes into one number: three codes
// of 3 levels make 27 combinations, which fit in 5 bits.
constexpr MpegAudioDecoder::QuantClass kClasses[17] = {
    {3, true, 5},       {5, true, 7},       {7, false, 3},      {9, true, 10},      {15, false, 4},
    {31, false, 5},     {63, false, 6},     {127, false, 7},    {255, false, 8},    {511, false, 9},
    {1023, false, 10},  {2047, false, 11},  {4095, false, 12},  {8191, false, 13},  {16383, false, 14},
    {32767, false, 15}, {65535, false, 16},
};

// The standard's synthesis window D[0..256] times 65536; the rest follows
// from its symmetry.
constexpr int32_t kWindowHalf[257] = {
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -4, -4, -5,
    -5, -6, -7, -7, -8, -9, -10, -11, -13, -14, -16, -17, -19, -21, -24, -26,
    -29, -31, -35, -38, -41, -45, -49, -53, -58, -63, -68, -73, -79, -85, -91, -97,
    -104, -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183, -190, -196, -202, -208,
    213, 218, 222, 225, 227, 228, 228, 227, 224, 221, 215, 208, 200, 189, 177, 163,
    146, 127, 106, 83, 57, 29, -2, -36, -72, -111, -153, -197, -244, -294, -347, -401,
    -459, -519, -581, -645, -711, -779, -848, -919, -991, -1064, -1137, -1210, -1283, -1356, -1428, -1498,
    -1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962, -2001, -2032, -2057, -2075, -2085, -2087, -2080, -2063,
    2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535, 1414, 1280, 1131, 970, 794, 605, 402, 185,
    -45, -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
    -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
    -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    6574, 5959, 5288, 4561, 3776, 2935, 2037, 1082, 70, -998, -2122, -3300, -4533, -5818, -7154, -8540,
    -9975, -11455, -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
    -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992,
    75038,
};

std::array<float, 1024> makeWindow() {
  std::array<float, 512> d{};
  for (int i = 0; i < 257; ++i) {
    d[i] = static_cast<float>(kWindowHalf[i]) * 0.5f;
    // Index 0 has no mirror image, since 512 - 0 lies past the array. Mirrored values change sign
    // except at multiples of 64: d[1] is -0.5 and d[511] becomes 0.5, while d[64] and d[448] are
    // both 106.5.
    if (i != 0) d[512 - i] = (i % 64 == 0) ? d[i] : -d[i];
  }
  std::array<float, 1024> window{};
  // The second copy lets synthesize() start at an offset as high as 512 and read on without
  // wrapping; the highest index it reaches is 1023.
  for (int i = 0; i < 1024; ++i) window[i] = d[i % 512];
  return window;
}

// The matrixing: V[i] = sum over k of cos((16 + i)(2k + 1) pi / 64) S[k].
struct Matrix {
  alignas(32) float n[64][32];
  Matrix() {
    double const pi = std::acos(-1.0);
    for (int i = 0; i < 64; ++i) {
      for (int k = 0; k < 32; ++k) n[i][k] = static_cast<float>(std::cos((16 + i) * (2 * k + 1) * pi / 64.0));
    }
  }
};

// Built on first use and shared by all decoders; initialization of a local static runs once even
// when several threads arrive together.
Matrix const& matrix() {
  static Matrix const m;
  return m;
}

}  // namespace

std::array<float, 1024> const& MpegAudioDecoder::window() {
  static std::array<float, 1024> const w = makeWindow();
  return w;
}

MpegAudioDecoder::MpegAudioDecoder(std::unique_ptr<MpegBitBuffer> buffer) : buffer_(std::move(buffer)) {}

std::unique_ptr<MpegAudioDecoder> MpegAudioDecoder::create(std::unique_ptr<MpegBitBuffer> buffer) {
  std::unique_ptr<MpegAudioDecoder> decoder(new MpegAudioDecoder(std::move(buffer)));
  decoder->frame_.count = MpegAudioFrame::kSamples;
  // These two calls build the shared tables now, so that the first decoded frame does not bear the
  // cost.
  window();
  matrix();
  decoder->nextFrameDataSize_ = decoder->decodeHeader();
  return decoder;
}

bool MpegAudioDecoder::hasHeader() {
  if (hasHeader_) return true;
  // A header is looked for only while none is pending; reading another one here would lose the
  // place of the frame that follows the first.
  if (nextFrameDataSize_ == 0 && buffer_->has(48)) nextFrameDataSize_ = decodeHeader();
  return hasHeader_;
}

int MpegAudioDecoder::sampleRate() const { return kSampleRates[sampleRateIndex_]; }

// Consumes the header and leaves the position on the first byte of frame data. A refusal does not
// rewind, so the next call searches on from where this one stopped.
int MpegAudioDecoder::decodeHeader() {
  MpegBitBuffer& b = *buffer_;
  if (!b.has(48)) return 0;
  b.skipBytes(0x00);
  uint32_t const sync = b.read(11);
  if (sync != 0x7FF) {
    // Look through the bytes held for a Layer II sync: FF followed by FC or FD.
    uint64_t const length = b.length();
    uint8_t const* const data = b.data();
    // The 11 bits just read put this index one byte past the place that failed, so the search does
    // not test that place again.
    uint64_t i = b.bitIndex() >> 3;
    bool found = false;
    for (; i + 1 < length; ++i) {
      if (data[i] == 0xFF && (data[i + 1] == 0xFC || data[i + 1] == 0xFD)) {
        found = true;
        break;
      }
    }
    if (!found) {
      b.setBitIndex(length << 3);
      return 0;
    }
    // Steps over the 11 sync bits, so that both paths go on at the version field. The second bytes
    // FC and FD both give version 3 and layer 2 and differ only in the CRC bit.
    b.setBitIndex((i << 3) + 11);
  }

  version_ = static_cast<int>(b.read(2));
  layer_ = static_cast<int>(b.read(2));
  if (version_ != 3 || layer_ != 2) return 0;
  bool const hasCrc = b.read(1) == 0;
  // The field counts from 1, so a field of 0 becomes -1 and 15 becomes 14; both are refused below,
  // which keeps the index within the first half of kBitrates.
  int const bitrateIndex = static_cast<int>(b.read(4)) - 1;
  if (bitrateIndex < 0 || bitrateIndex > 13) return 0;
  int const sampleRateIndex = static_cast<int>(b.read(2));
  if (sampleRateIndex == 3) return 0;
  int const padding = static_cast<int>(b.read(1));
  b.skip(1);  // private bit
  int const mode = static_cast<int>(b.read(2));

  // Encoders switch between stereo and joint stereo from frame to frame; a
  // change between one and two channels, of bit rate or of sample rate is
  // refused.
  if (hasHeader_ && (bitrateIndex != bitrateIndex_ || sampleRateIndex != sampleRateIndex_ ||
                     (mode == kModeMono) != (mode_ == kModeMono))) {
    return 0;
  }
  // Stored only after every check has passed, so a refused header leaves the accepted bit rate,
  // sample rate and mode as they were.
  bitrateIndex_ = bitrateIndex;
  sampleRateIndex_ = sampleRateIndex;
  mode_ = mode;
  hasHeader_ = true;

  if (mode == kModeJointStereo) {
    // Subbands below the bound have separate codes per channel, those from it on share them. The
    // two bits give 4, 8, 12 or 16; mono shares from 0, and plain stereo gets 32, which
    // decodeFrame() cuts to the subband limit.
    bound_ = static_cast<int>(b.read(2)) * 4 + 4;
  } else {
    b.skip(2);
    bound_ = mode == kModeMono ? 0 : 32;
  }
  b.skip(4);  // copyright, original, emphasis
  if (hasCrc) b.skip(16);

  int const bitrate = kBitrates[bitrateIndex];
  int const sampleRate = kSampleRates[sampleRateIndex];
  // 1152 samples are 144 bytes per unit of bit rate over sample rate. At 192 kbit/s and 44100 Hz
  // this is 27648000 / 44100 = 626, or 627 with padding; without a CRC 622 bytes remain after the
  // header.
  int const frameSize = bitrate * 144000 / sampleRate + padding;
  return frameSize - (hasCrc ? 6 : 4);
}

MpegAudioFrame const* MpegAudioDecoder::decode() {
  if (nextFrameDataSize_ == 0) {
    if (!buffer_->has(48)) return nullptr;
    nextFrameDataSize_ = decodeHeader();
  }
  if (nextFrameDataSize_ <= 0) {
    nextFrameDataSize_ = 0;
    return nullptr;
  }
  // The size stays set here because the header bits are already consumed; a later call goes
  // straight to this test.
  if (!buffer_->has(static_cast<uint64_t>(nextFrameDataSize_) << 3)) return nullptr;

  // The next header follows the whole frame: bytes that the frame does not
  // use (ancillary data) are passed over by its length, so that a search for
  // the next header cannot run past the data held.
  uint64_t const frameEnd = buffer_->position() + (static_cast<uint64_t>(nextFrameDataSize_) << 3);
  decodeFrame();
  uint64_t const here = buffer_->position();
  if (here < frameEnd) buffer_->skip(frameEnd - here);
  nextFrameDataSize_ = 0;
  frame_.time = time_;
  samplesDecoded_ += static_cast<int>(MpegAudioFrame::kSamples);
  // Computed from the total count and not by adding up frame lengths, so rounding errors do not
  // accumulate. The frame just returned carries the time from before this update.
  time_ = static_cast<double>(samplesDecoded_) / static_cast<double>(sampleRate());
  return &frame_;
}

MpegAudioDecoder::QuantClass const* MpegAudioDecoder::readAllocation(int subband, int table) {
  uint8_t const entry = kTableStep3[table][subband];
  // With entry 0x43 the code has 4 bits and uses class row 3; a code of 3 gives class 5, which is
  // 15 levels in 4 ungrouped bits.
  uint8_t const cls = kClassRows[entry & 15][buffer_->read(entry >> 4)];
  if (cls == 0) return nullptr;
  return &kClasses[cls - 1];
}

void MpegAudioDecoder::decodeFrame() {
  MpegBitBuffer& b = *buffer_;
  int const table1 = mode_ == kModeMono ? 0 : 1;
  int const table2 = kTableStep1[table1][bitrateIndex_];
  int const step2 = kTableStep2[table2][sampleRateIndex_];
  int const limit = step2 & 63;
  int const table = step2 >> 6;
  // The allocation table has no entries for subbands from the limit on, so the bound must not pass
  // it.
  if (bound_ > limit) bound_ = limit;

  for (int sb = 0; sb < bound_; ++sb) {
    allocation_[0][sb] = readAllocation(sb, table);
    allocation_[1][sb] = readAllocation(sb, table);
  }
  for (int sb = bound_; sb < limit; ++sb) {
    allocation_[0][sb] = allocation_[1][sb] = readAllocation(sb, table);
  }

  int const channels = mode_ == kModeMono ? 1 : 2;
  for (int sb = 0; sb < limit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (allocation_[ch][sb] != nullptr) scaleFactorInfo_[ch][sb] = static_cast<uint8_t>(b.read(2));
    }
    if (mode_ == kModeMono) scaleFactorInfo_[1][sb] = scaleFactorInfo_[0][sb];
  }
  for (int sb = 0; sb < limit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (allocation_[ch][sb] == nullptr) continue;
      auto& sf = scaleFactor_[ch][sb];
      // The selector tells which thirds of the frame share a scale factor: 0 sends three, 1 shares
      // the first two, 2 shares all, 3 shares the last two. Parts 0 to 2 later pick from sf.
      switch (scaleFactorInfo_[ch][sb]) {
        case 0:
          sf[0] = static_cast<int>(b.read(6));
          sf[1] = static_cast<int>(b.read(6));
          sf[2] = static_cast<int>(b.read(6));
          break;
        case 1:
          sf[0] = sf[1] = static_cast<int>(b.read(6));
          sf[2] = static_cast<int>(b.read(6));
          break;
        case 2:
          sf[0] = sf[1] = sf[2] = static_cast<int>(b.read(6));
          break;
        default:
          sf[0] = static_cast<int>(b.read(6));
          sf[1] = sf[2] = static_cast<int>(b.read(6));
          break;
      }
    }
    if (mode_ == kModeMono) scaleFactor_[1][sb] = scaleFactor_[0][sb];
  }

  float* out = frame_.interleaved.data();
  // Three parts of four granules with three slots of 32 samples give the 1152 samples per channel.
  // The part matters only for choosing the scale factor.
  for (int part = 0; part < 3; ++part) {
    for (int granule = 0; granule < 4; ++granule) {
      for (int sb = 0; sb < bound_; ++sb) {
        readSamples(0, sb, part);
        readSamples(1, sb, part);
      }
      for (int sb = bound_; sb < limit; ++sb) {
        // Both channels share the codes of a jointly coded subband; each
        // scales them by its own scale factor.
        readSamples(0, sb, part);
        if (mode_ == kModeMono) {
          sample_[1][sb] = sample_[0][sb];
        } else {
          requantize(1, sb, part);
        }
      }
      for (int sb = limit; sb < 32; ++sb) {
        sample_[0][sb] = {0, 0, 0};
        sample_[1][sb] = {0, 0, 0};
      }
      for (int slot = 0; slot < 3; ++slot) {
        // Moves back once per slot, before both channels, because they share the position. Being a
        // multiple of 64 from 0 to 960, it leaves room for a whole 64-value vector without
        // wrapping.
        vPos_ = (vPos_ - 64) & 1023;
        for (int ch = 0; ch < 2; ++ch) synthesize(ch, slot, out + ch);
        out += 64;
      }
    }
  }
  b.align();
}

void MpegAudioDecoder::readSamples(int channel, int subband, int part) {
  QuantClass const* q = allocation_[channel][subband];
  auto& codes = codes_[subband];
  if (q == nullptr) {
    codes = {-1, -1, -1};
    sample_[channel][subband] = {0, 0, 0};
    return;
  }
  int const levels = q->levels;
  if (q->grouped) {
    // The first code is the lowest digit in base levels: with 3 levels, 14 splits into 2, 1, 1.
    int c = static_cast<int>(buffer_->read(q->bits));
    codes[0] = c % levels;
    c /= levels;
    codes[1] = c % levels;
    codes[2] = c / levels;
  } else {
    codes[0] = static_cast<int>(buffer_->read(q->bits));
    codes[1] = static_cast<int>(buffer_->read(q->bits));
    codes[2] = static_cast<int>(buffer_->read(q->bits));
  }
  requantize(channel, subband, part);
}

// Scales the codes last read for the subband, so readSamples() must have run for it first. Larger
// codes give smaller values, a reversed sign that the negative divisor in synthesize() turns back.
void MpegAudioDecoder::requantize(int channel, int subband, int part) {
  QuantClass const* q = allocation_[channel][subband];
  auto& out = sample_[channel][subband];
  if (q == nullptr || codes_[subband][0] < 0) {
    out = {0, 0, 0};
    return;
  }
  int const index = scaleFactor_[channel][subband][part];
  int factor = 0;
  if (index < 63) {
    int const shift = index / 3;
    // Each step of 3 in the index halves the factor, rounded to nearest: index 3 gives 2^24. Index
    // 63 has no factor and leaves silence.
    factor = (kScaleFactorBase[index % 3] + ((1 << shift) >> 1)) >> shift;
  }
  int const levels = q->levels;
  int const scale = 65536 / (levels + 1);
  int const middle = ((levels + 1) >> 1) - 1;
  for (int i = 0; i < 3; ++i) {
    // With 3 levels the scale is 16384 and the middle 1, so codes 0, 1, 2 become 16384, 0, -16384.
    int const value = (middle - codes_[subband][i]) * scale;
    // Multiplies by the factor and divides by 2^24 in two 12-bit halves, because the full product
    // could overflow 32 bits.
    out[i] = (value * (factor >> 12) + ((value * (factor & 4095) + 2048) >> 12)) >> 12;
  }
}

void MpegAudioDecoder::synthesize(int channel, int slot, float* out) {
  float s[32];
  for (int k = 0; k < 32; ++k) s[k] = static_cast<float>(sample_[channel][k][slot]);
  Matrix const& m = matrix();
  float* const v = v_[channel].data() + vPos_;
  for (int i = 0; i < 64; ++i) {
    float sum = 0.0f;
    for (int k = 0; k < 32; ++k) sum += m.n[i][k] * s[k];
    v[i] = sum;
  }

  std::array<float, 1024> const& w = window();
  float const* const ring = v_[channel].data();
  u_.fill(0.0f);
  // The ring is walked from its start, not from the newest vector, so the window offset is shifted
  // to make the newest vector meet coefficient 0. At vPos_ 960 this gives d = 32 and r = 32.
  int d = 512 - (vPos_ >> 1);
  int r = (vPos_ % 128) >> 1;
  while (r < 1024) {
    for (int j = 0; j < 32; ++j) u_[j] += w[d + j] * ring[r + j];
    r += 128;
    d += 64;
  }
  // The second pass takes the other half of the alternate vectors. From d = 544 and r = 1056 in
  // that example, both become 64, and eight more steps end within the ring.
  d -= 480;
  r = 1120 - r;
  while (r < 1024) {
    for (int j = 0; j < 32; ++j) u_[j] += w[d + j] * ring[r + j];
    r += 128;
    d += 64;
  }
  for (int j = 0; j < 32; ++j) out[j * 2] = u_[j] / -1090519040.0f;
}

}  // namespace zalvern

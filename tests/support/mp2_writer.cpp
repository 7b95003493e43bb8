/*
 * Builds complete Layer II frames bit by bit. The frame size follows from the bit rate, and the
 * subbands that carry the requested class are chosen once, before the first frame. The frames then
 * repeat that choice: header, optional CRC word, allocation codes, scale factor data, sample codes
 * and zero bits up to the frame size. The random sequence runs on from frame to frame, so equal
 * specs give equal bytes while the samples differ between frames.
 */
#include "tests/support/mp2_writer.h"

#include <array>

#include "tests/support/bit_writer.h"

namespace zalvern::testing {
namespace {

constexpr int kBitrates[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};

// The quantization levels that each allocation code stands for at 48 kHz
// with 56 kbit/s or more per channel: 27 subbands.
std::vector<int> const& levelsOfSubband(int sb) {
  // A value's position in its row is the allocation code to be written, so the order matters: 7
  // levels is code 2 in `low` but code 3 in `middle`.
  static std::vector<int> const low = {0, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
  static std::vector<int> const middle = {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535};
  static std::vector<int> const high = {0, 3, 5, 7, 9, 15, 31, 65535};
  static std::vector<int> const top = {0, 3, 5, 65535};
  if (sb < 3) return low;
  if (sb < 11) return middle;
  if (sb < 23) return high;
  return top;
}
// The widths fit the rows above: 16 entries need 4 bits, 8 need 3 and 4 need 2.
int allocationBits(int sb) { return sb < 11 ? 4 : (sb < 23 ? 3 : 2); }
constexpr int kSubbandLimit = 27;

// These classes pack three successive samples into one code.
bool grouped(int levels) { return levels == 3 || levels == 5 || levels == 9; }
// A grouped code must hold levels cubed values: 27 fit in 5 bits, 125 in 7, 729 in 10. For the
// others the loop finds the width of levels + 1 values, so 7 levels take 3 bits and 65535 take 16.
int codeBits(int levels) {
  if (levels == 3) return 5;
  if (levels == 5) return 7;
  if (levels == 9) return 10;
  int bits = 0;
  while ((1 << bits) < levels + 1) ++bits;
  return bits;
}

// Takes one bit per element, most significant first. The register's top bit compared with the
// incoming bit decides whether the polynomial is applied.
uint16_t crc16(std::vector<int> const& bits) {
  uint32_t crc = 0xFFFF;
  for (int bit : bits) {
    bool const top = ((crc >> 15) & 1u) != static_cast<uint32_t>(bit);
    crc = (crc << 1) & 0xFFFF;
    if (top) crc ^= 0x8005;
  }
  return static_cast<uint16_t>(crc);
}

}  // namespace

// Index 10 gives 144000 x 192 / 48000 = 576 bytes. The index must stay within 0 to 14, the bounds
// of the table.
int mp2FrameBytes(int bitrateIndex) { return 144000 * kBitrates[bitrateIndex] / 48000; }

std::vector<uint8_t> mp2Frames(Mp2Spec const& spec) {
  int const channels = spec.mode == 3 ? 1 : 2;
  // Below the bound the channels have codes of their own; from it upwards they share one set.
  // Extension 1 gives bound 8. Mono uses 0, which changes nothing with a single channel.
  int const bound = spec.mode == 1 ? spec.modeExtension * 4 + 4 : (spec.mode == 3 ? 0 : 32);
  int const frameBits = mp2FrameBytes(spec.bitrateIndex) * 8;
  uint32_t random = spec.seed;
  auto next = [&random] {
    random = random * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are dropped.
    return random >> 8;
  };

  // Which subbands carry the class: from 0 up while the frame has room.
  std::array<int, 32> code{};  // allocation code per subband, 0: none
  // The header and the allocation codes of all 27 subbands are paid for first, since empty
  // subbands write their code 0 too.
  int used = 32 + (spec.crc ? 16 : 0);
  for (int sb = 0; sb < kSubbandLimit; ++sb) {
    int const sharing = sb < bound ? channels : 1;
    used += allocationBits(sb) * sharing;
  }
  for (int sb = 0; sb < kSubbandLimit; ++sb) {
    auto const& levels = levelsOfSubband(sb);
    int index = 0;
    for (size_t i = 1; i < levels.size(); ++i) {
      if (levels[i] == spec.levels) index = static_cast<int>(i);
    }
    // A subband whose row lacks the class stays empty without ending the search: 9 levels first
    // appear at subband 3.
    if (index == 0) continue;
    int const coded = sb < bound ? channels : 1;
    // Twelve granules of three samples. The selection and the scale factor (2 + 6 bits) count per
    // channel even where samples are shared: 3 levels in plain stereo cost 2 x 60 + 2 x 8 = 136
    // bits.
    int const perChannel = 12 * (grouped(spec.levels) ? codeBits(spec.levels) : 3 * codeBits(spec.levels));
    int const cost = coded * perChannel + channels * (2 + 6);
    if (used + cost > frameBits) break;
    used += cost;
    code[sb] = index;
  }

  BitWriter out;
  for (int frame = 0; frame < spec.frames; ++frame) {
    BitWriter header;
    // The protection bit is inverted: 0 announces a CRC word.
    header.bits(0xFFF, 12).bits(1, 1).bits(2, 2).bits(spec.crc ? 0 : 1, 1);
    header.bits(static_cast<uint32_t>(spec.bitrateIndex), 4).bits(1, 2).bits(0, 1).bits(0, 1);
    header.bits(static_cast<uint32_t>(spec.mode), 2).bits(static_cast<uint32_t>(spec.modeExtension), 2);
    header.bits(0, 4);

    // Allocation and scale factor selection: the bits the CRC covers.
    BitWriter side;
    for (int sb = 0; sb < kSubbandLimit; ++sb) {
      int const coded = sb < bound ? channels : 1;
      for (int ch = 0; ch < coded; ++ch) side.bits(static_cast<uint32_t>(code[sb]), allocationBits(sb));
    }
    for (int sb = 0; sb < kSubbandLimit; ++sb) {
      if (code[sb] == 0) continue;
      for (int ch = 0; ch < channels; ++ch) side.bits(2, 2);  // one scale factor for all three parts
    }

    BitWriter frameBitsOut;
    frameBitsOut.bytes(header.data());
    if (spec.crc) {
      std::vector<int> covered;
      // The CRC also covers the second half of the header, bits 16 to 31, ahead of the side bits.
      for (int i = 16; i < 32; ++i) covered.push_back((header.data()[i / 8] >> (7 - i % 8)) & 1);
      for (size_t i = 0; i < side.bitCount(); ++i) covered.push_back((side.data()[i / 8] >> (7 - i % 8)) & 1);
      frameBitsOut.bits(crc16(covered), 16);
    }
    // The side data may end within a byte, so it is copied by bit count; whole bytes would insert
    // stray bits before the scale factors.
    for (size_t i = 0; i < side.bitCount(); ++i) frameBitsOut.bits((side.data()[i / 8] >> (7 - i % 8)) & 1, 1);
    for (int sb = 0; sb < kSubbandLimit; ++sb) {
      if (code[sb] == 0) continue;
      for (int ch = 0; ch < channels; ++ch) frameBitsOut.bits(static_cast<uint32_t>(spec.scaleFactors[ch]), 6);
    }
    int const levels = spec.levels;
    for (int granule = 0; granule < 12; ++granule) {
      for (int sb = 0; sb < kSubbandLimit; ++sb) {
        if (code[sb] == 0) continue;
        int const coded = sb < bound ? channels : 1;
        for (int ch = 0; ch < coded; ++ch) {
          if (grouped(levels)) {
            uint32_t const a = next() % static_cast<uint32_t>(levels);
            uint32_t const b = next() % static_cast<uint32_t>(levels);
            uint32_t const c = next() % static_cast<uint32_t>(levels);
            uint32_t const l = static_cast<uint32_t>(levels);
            // The first sample varies fastest: with 3 levels, samples 2, 1, 2 give 2 + 3 x (1 + 3
            // x 2) = 23.
            frameBitsOut.bits(a + l * (b + l * c), codeBits(levels));
          } else {
            for (int s = 0; s < 3; ++s) frameBitsOut.bits(next() % static_cast<uint32_t>(levels), codeBits(levels));
          }
        }
      }
    }
    while (frameBitsOut.bitCount() < static_cast<size_t>(frameBits)) frameBitsOut.bits(0, 1);
    out.bytes(frameBitsOut.data());
  }
  return std::move(out).take();
}

}  // namespace zalvern::testing

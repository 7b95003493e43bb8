#include "formats/lzss.h"

#include <cstring>

namespace zalvern::formats {

namespace {

// Copies `length` bytes from `distance` bytes back, with the byte-by-byte
// meaning of an overlapping copy.
void copyBack(uint8_t* out, std::size_t count, std::size_t distance, std::size_t length) {
  uint8_t* dst = out + count;
  uint8_t const* src = dst - distance;
  if (distance >= length) {
    std::memcpy(dst, src, length);
  } else if (distance == 1) {
    std::memset(dst, *src, length);
  } else {
    for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
  }
}

// The longest item writes 66 bytes; in 16-byte chunks, up to 80.
constexpr std::size_t kChunk = 16;
constexpr std::size_t kItemReach = 80;
// Room for eight items at once: then the items of a flag byte need no checks
// of the output's or the input's end.
constexpr std::size_t kGroupOutput = 8 * kItemReach;
constexpr std::size_t kGroupInput = 8 * 3 + 1;

// Fills `length` bytes with `value` in whole chunks (writes up to 15 bytes more).
inline void fillChunks(uint8_t* dst, uint8_t value, std::size_t length) {
  uint8_t pattern[kChunk];
  std::memset(pattern, value, kChunk);
  for (std::size_t i = 0; i < length; i += kChunk) std::memcpy(dst + i, pattern, kChunk);
}

// copyBack in whole chunks where the distance allows (writes up to 15 bytes more).
inline void copyChunks(uint8_t* dst, std::size_t distance, std::size_t length) {
  uint8_t const* src = dst - distance;
  if (distance >= kChunk) {
    for (std::size_t i = 0; i < length; i += kChunk) std::memcpy(dst + i, src + i, kChunk);
  } else if (distance >= 8) {
    for (std::size_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
  } else if (distance == 1) {
    fillChunks(dst, *src, length);
  } else {
    for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
  }
}

}  // namespace

Result<std::size_t> lzssDecompress(Bytes input, std::span<uint8_t> output) {
  if (input.size() < 2) return Failure{"LZSS: stream too short"};
  if (output.empty()) return Failure{"LZSS: empty output buffer"};

  uint8_t const* in = input.data();
  std::size_t const inSize = input.size();
  uint8_t* out = output.data();
  std::size_t const outSize = output.size();

  out[0] = in[0];
  std::size_t count = 1;
  std::size_t pos = 2;
  unsigned flags = in[1];
  int bitsLeft = 8;

  while (pos < inSize) {
    if (bitsLeft == 8 && outSize - count >= kGroupOutput && inSize - pos >= kGroupInput) {
      // The eight items of this flag byte, far from both ends.
      for (int item = 0; item < 8; ++item, flags <<= 1) {
        if ((flags & 0x80) == 0) {
          out[count++] = in[pos++];
          continue;
        }
        unsigned const control = in[pos];
        std::size_t const n = control >> 2;
        unsigned const kind = control & 3;
        if (kind == 0) {
          ++pos;
          fillChunks(out + count, out[count - 1], n + 2);
          count += n + 2;
          continue;
        }
        std::size_t const b1 = in[pos + 1];
        std::size_t const distance = kind == 1 ? b1 + 1 : kind == 2 ? (b1 << 8 | in[pos + 2]) + 1 : b1 << 8;
        pos += kind == 2 ? 3 : 2;
        if (distance == 0 || distance > count) return Failure{"LZSS: reference before start of output"};
        copyChunks(out + count, distance, n + 3);
        count += n + 3;
      }
      flags = in[pos++];
      continue;
    }
    if ((flags & 0x80) == 0) {
      if (count >= outSize) return Failure{"LZSS: output overflow"};
      out[count++] = in[pos++];
    } else {
      unsigned const control = in[pos];
      std::size_t const n = control >> 2;
      switch (control & 3) {
        case 0: {
          ++pos;
          std::size_t const length = n + 2;
          if (length > outSize - count) return Failure{"LZSS: output overflow"};
          std::memset(out + count, out[count - 1], length);
          count += length;
          break;
        }
        default: {
          unsigned const kind = control & 3;
          std::size_t const referenceBytes = kind == 2 ? 2 : 1;
          if (!extentFits(inSize, pos + 1, referenceBytes)) return Failure{"LZSS: truncated reference"};
          std::size_t distance = 0;
          if (kind == 1) distance = std::size_t{in[pos + 1]} + 1;
          else if (kind == 2) distance = (std::size_t{in[pos + 1]} << 8 | in[pos + 2]) + 1;
          else distance = std::size_t{in[pos + 1]} << 8;
          pos += 1 + referenceBytes;
          if (distance == 0 || distance > count) {
            return Failure{"LZSS: reference before start of output"};
          }
          std::size_t const length = n + 3;
          if (length > outSize - count) return Failure{"LZSS: output overflow"};
          copyBack(out, count, distance, length);
          count += length;
          break;
        }
      }
    }
    flags = (flags << 1) & 0xFF;
    if (--bitsLeft == 0) {
      if (pos < inSize) flags = in[pos++];
      bitsLeft = 8;
    }
  }
  return count;
}

}  // namespace zalvern::formats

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

#include "formats/lzss.h"

#include <bit>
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

// The longest item is 66 bytes; written in whole chunks, blocks or
// patterns, it may run up to 30 bytes further.
constexpr std::size_t kChunk = 16;
constexpr std::size_t kBlock = 32;
constexpr std::size_t kItemReach = 96;
// Room for eight items at once: then the items of a flag byte need no checks
// of the output's or the input's end.
constexpr std::size_t kGroupOutput = 8 * kItemReach;
constexpr std::size_t kGroupInput = 8 * 3 + 1;
// A far copy reaches 65,536 bytes back.
constexpr std::size_t kLongestDistance = 65536;

inline uint64_t load64(uint8_t const* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Fills `length` bytes with `value` in whole chunks. Out of line, as is
// fillPattern: the eight unrolled items of a flag byte stay small enough for
// the decoder's caches, and the copies they mostly make stay straight-line.
[[gnu::noinline]] void fillChunks(uint8_t* dst, uint8_t value, std::size_t length) {
  uint8_t pattern[kChunk];
  std::memset(pattern, value, kChunk);
  for (std::size_t i = 0; i < length; i += kChunk) std::memcpy(dst + i, pattern, kChunk);
}

// copyBack for a distance of 2 to 15, where a chunk would read bytes it has
// not written yet: the output repeats with the distance as its period, so
// the period is read once into a pattern held in registers, which is then
// stored at steps of a multiple of the period.
[[gnu::noinline]] void fillPattern(uint8_t* dst, std::size_t distance, std::size_t length) {
  uint8_t const* src = dst - distance;
  uint8_t* const end = dst + length;
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
  } else if (distance >= 8) {
    // Bytes 0-7 of the pattern, then 8-15: the period's last bytes and its start again.
    uint64_t const low = load64(src);
    std::size_t const rest = distance - 8;
    uint64_t const high =
        rest == 0 ? low : (load64(src + 8) & (~uint64_t{0} >> (64 - 8 * rest))) | (low << (8 * rest));
    do {
      store64(dst, low);
      store64(dst + 8, high);
      dst += distance;
    } while (dst < end);
  } else {
    uint64_t pattern = load64(src) & (~uint64_t{0} >> (64 - 8 * distance));
    for (std::size_t period = distance; period < 8; period *= 2) pattern |= pattern << (8 * period);
    std::size_t const step = 8 - 8 % distance;
    do {
      store64(dst, pattern);
      dst += step;
    } while (dst < end);
  }
}

// 32 bytes as one unaligned vector: with AVX2 (decodeGroupsAvx2), one load
// and one store.
typedef uint8_t Block __attribute__((vector_size(kBlock), aligned(1), may_alias));

// copyBack from `src`, `distance` bytes back, in whole chunks, blocks or
// patterns (writes up to 30 bytes more). A short copy takes one chunk; a long
// one three blocks where `kBlocks` and its source is at least a block back,
// else five chunks: fixed counts spare the loops' exits, which the mix of
// short and long items would mispredict. `kShortFirst` tests for a short
// copy first, for the near copies that are mostly short.
template <bool kBlocks, bool kShortFirst = false>
[[gnu::always_inline]] inline void copyChunks(uint8_t* dst, uint8_t const* src, std::size_t distance,
                                              std::size_t length) {
  if (kShortFirst && length <= kChunk && distance >= kChunk) [[likely]] {
    std::memcpy(dst, src, kChunk);
    return;
  }
  if (length > kChunk) {
    if (kBlocks && distance >= kBlock) [[likely]] {
      for (std::size_t i = 0; i < 3 * kBlock; i += kBlock) {
        *reinterpret_cast<Block*>(dst + i) = *reinterpret_cast<Block const*>(src + i);
      }
      return;
    }
    if (distance >= kChunk) {
      for (std::size_t i = 0; i < 5 * kChunk; i += kChunk) std::memcpy(dst + i, src + i, kChunk);
      return;
    }
  } else if (distance >= kChunk) [[likely]] {
    std::memcpy(dst, src, kChunk);
    return;
  }
  if (distance == 1) fillChunks(dst, *src, length);
  else fillPattern(dst, distance, length);
}

// Where the fast loop stands: the next item at `ip` under the flag byte
// `flags`, the next output byte at `op`.
struct Cursor {
  uint8_t const* ip;
  uint8_t* op;
  unsigned flags;
};

// Decodes whole flag groups while each has room for its longest form in both
// the input and the output, from at least 256 bytes into the output: then
// only far and page copies need their distance checked. Returns false at a
// reference before the start of the output. The output lies at least the
// longest distance above address 0 (see decompress), so a source address
// taken below it never wraps around.
template <bool kBlocks>
[[gnu::always_inline]] inline bool decodeGroups(Cursor& cursor, uint8_t const* inEnd, uint8_t* out,
                                                uint8_t* outEnd) {
  uint8_t const* ip = cursor.ip;
  uint8_t* op = cursor.op;
  unsigned flags = cursor.flags;
  uint8_t const* const ipLast = inEnd - kGroupInput;
  uint8_t* const opLast = outEnd - kGroupOutput;
  do {
    if (flags == 0) {
      // Eight literals.
      std::memcpy(op, ip, 8);
      op += 8;
      ip += 8;
    } else {
#pragma GCC unroll 8
      for (int item = 0; item < 8; ++item, flags <<= 1) {
        if ((flags & 0x80) == 0) {
          *op++ = *ip++;
          continue;
        }
        unsigned const control = ip[0];
        std::size_t const length = (control >> 2) + 3;
        unsigned const kind = control & 3;
        std::size_t distance;
        uint8_t const* src;
        // Far copies first: they make most of a texture's bytes.
        if (kind == 2) [[likely]] {
          distance = (std::size_t{ip[1]} << 8 | ip[2]) + 1;
          ip += 3;
          uintptr_t const from = reinterpret_cast<uintptr_t>(op) - distance;
          if (from < reinterpret_cast<uintptr_t>(out)) [[unlikely]] return false;
          src = reinterpret_cast<uint8_t const*>(from);
        } else if (kind == 1) [[likely]] {
          // A near copy makes its own copy, so that it jumps back once.
          distance = std::size_t{ip[1]} + 1;
          ip += 2;
          src = op - distance;
          copyChunks<kBlocks, true>(op, src, distance, length);
          op += length;
          continue;
        } else if (kind == 3) {
          distance = std::size_t{ip[1]} << 8;
          ip += 2;
          uintptr_t const from = reinterpret_cast<uintptr_t>(op) - distance;
          if (distance == 0 || from < reinterpret_cast<uintptr_t>(out)) return false;
          src = reinterpret_cast<uint8_t const*>(from);
        } else {
          // A run: n + 2 copies of the previous byte, a short one in two
          // 8-byte stores.
          ++ip;
          if (length - 1 <= kChunk) {
            uint64_t const value = op[-1] * uint64_t{0x0101010101010101};
            store64(op, value);
            store64(op + 8, value);
          } else {
            fillChunks(op, op[-1], length - 1);
          }
          op += length - 1;
          continue;
        }
        copyChunks<kBlocks>(op, src, distance, length);
        op += length;
      }
    }
    flags = *ip++;
  } while (ip <= ipLast && op <= opLast);
  cursor = {ip, op, flags};
  return true;
}

bool decodeGroupsPortable(Cursor& cursor, uint8_t const* inEnd, uint8_t* out, uint8_t* outEnd) {
  return decodeGroups<false>(cursor, inEnd, out, outEnd);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZALVERN_LZSS_AVX2 1
// The same loop where the processor has AVX2: a long copy takes three 32-byte
// moves instead of five 16-byte ones, and copies make most of the work.
[[gnu::target("avx2")]] bool decodeGroupsAvx2(Cursor& cursor, uint8_t const* inEnd, uint8_t* out,
                                              uint8_t* outEnd) {
  return decodeGroups<true>(cursor, inEnd, out, outEnd);
}
#endif

using GroupDecoder = bool (*)(Cursor&, uint8_t const*, uint8_t*, uint8_t*);

GroupDecoder fastestGroupDecoder() {
#ifdef ZALVERN_LZSS_AVX2
  if (__builtin_cpu_supports("avx2")) return decodeGroupsAvx2;
#endif
  return decodeGroupsPortable;
}

Result<std::size_t> decompress(Bytes input, std::span<uint8_t> output, GroupDecoder decodeGroups) {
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
    if (bitsLeft == 8 && count >= 256 && outSize - count >= kGroupOutput && inSize - pos >= kGroupInput &&
        reinterpret_cast<uintptr_t>(out) >= kLongestDistance) {
      Cursor cursor{in + pos, out + count, flags};
      if (!decodeGroups(cursor, in + inSize, out, out + outSize)) {
        return Failure{"LZSS: reference before start of output"};
      }
      pos = static_cast<std::size_t>(cursor.ip - in);
      count = static_cast<std::size_t>(cursor.op - out);
      flags = cursor.flags;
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

}  // namespace

Result<std::size_t> lzssDecompress(Bytes input, std::span<uint8_t> output) {
  static GroupDecoder const decodeGroups = fastestGroupDecoder();
  return decompress(input, output, decodeGroups);
}

namespace detail {

Result<std::size_t> lzssDecompressPortable(Bytes input, std::span<uint8_t> output) {
  return decompress(input, output, decodeGroupsPortable);
}

}  // namespace detail

}  // namespace zalvern::formats

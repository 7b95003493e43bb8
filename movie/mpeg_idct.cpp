#include "movie/mpeg_idct.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zalvern {
namespace {

// 0..255 without a branch.
inline uint8_t clamp255(int v) {
  v &= ~(v >> 31);          // below 0: 0
  v |= (255 - v) >> 31;     // above 255: all ones
  return static_cast<uint8_t>(v);
}

// One line of the transform, s[0], s[step] ... s[7 step], in place: on
// scalars, or on vectors that carry four lines side by side.
template <typename T>
inline void transformLine(T* s, int step) {
  T const s0 = s[0 * step], s1 = s[1 * step], s2 = s[2 * step], s3 = s[3 * step];
  T const s4 = s[4 * step], s5 = s[5 * step], s6 = s[6 * step], s7 = s[7 * step];
  T const b1 = s4;
  T const b3 = s2 + s6;
  T const b4 = s5 - s3;
  T const t1 = s1 + s7;
  T const t2 = s3 + s5;
  T const b6 = s1 - s7;
  T const b7 = t1 + t2;
  T const m0 = s0;
  T const x4 = ((b6 * 473 - b4 * 196 + 128) >> 8) - b7;
  T const x0 = x4 - (((t1 - t2) * 362 + 128) >> 8);
  T const x1 = m0 - b1;
  T const x2 = (((s2 - s6) * 362 + 128) >> 8) - b3;
  T const x3 = m0 + b1;
  T const y3 = x1 + x2;
  T const y4 = x3 + b3;
  T const y5 = x1 - x2;
  T const y6 = x3 - b3;
  T const y7 = -x0 - ((b4 * 473 + b6 * 196 + 128) >> 8);
  s[0 * step] = b7 + y4;
  s[1 * step] = x4 + y3;
  s[2 * step] = y5 - x0;
  s[3 * step] = y6 - y7;
  s[4 * step] = y6 + y7;
  s[5 * step] = x0 + y5;
  s[6 * step] = y3 - x4;
  s[7 * step] = y4 - b7;
}

#if defined(__SSE2__)

// Four 32-bit lanes: four columns, or four rows, of the block side by side.
using Lanes = int32_t __attribute__((vector_size(16)));

inline __m128i bits(Lanes v) { return reinterpret_cast<__m128i>(v); }
inline Lanes lanes(__m128i v) { return reinterpret_cast<Lanes>(v); }

inline void transpose4(Lanes* v) {
  __m128i const t0 = _mm_unpacklo_epi32(bits(v[0]), bits(v[1]));
  __m128i const t1 = _mm_unpacklo_epi32(bits(v[2]), bits(v[3]));
  __m128i const t2 = _mm_unpackhi_epi32(bits(v[0]), bits(v[1]));
  __m128i const t3 = _mm_unpackhi_epi32(bits(v[2]), bits(v[3]));
  v[0] = lanes(_mm_unpacklo_epi64(t0, t1));
  v[1] = lanes(_mm_unpackhi_epi64(t0, t1));
  v[2] = lanes(_mm_unpacklo_epi64(t2, t3));
  v[3] = lanes(_mm_unpackhi_epi64(t2, t3));
}

// Eight columns of 16-bit samples (rows 0..7 in each) into eight rows.
inline void transpose8(__m128i* v) {
  __m128i const a0 = _mm_unpacklo_epi16(v[0], v[1]);
  __m128i const a1 = _mm_unpackhi_epi16(v[0], v[1]);
  __m128i const a2 = _mm_unpacklo_epi16(v[2], v[3]);
  __m128i const a3 = _mm_unpackhi_epi16(v[2], v[3]);
  __m128i const a4 = _mm_unpacklo_epi16(v[4], v[5]);
  __m128i const a5 = _mm_unpackhi_epi16(v[4], v[5]);
  __m128i const a6 = _mm_unpacklo_epi16(v[6], v[7]);
  __m128i const a7 = _mm_unpackhi_epi16(v[6], v[7]);
  __m128i const b0 = _mm_unpacklo_epi32(a0, a2);
  __m128i const b1 = _mm_unpackhi_epi32(a0, a2);
  __m128i const b2 = _mm_unpacklo_epi32(a1, a3);
  __m128i const b3 = _mm_unpackhi_epi32(a1, a3);
  __m128i const b4 = _mm_unpacklo_epi32(a4, a6);
  __m128i const b5 = _mm_unpackhi_epi32(a4, a6);
  __m128i const b6 = _mm_unpacklo_epi32(a5, a7);
  __m128i const b7 = _mm_unpackhi_epi32(a5, a7);
  v[0] = _mm_unpacklo_epi64(b0, b4);
  v[1] = _mm_unpackhi_epi64(b0, b4);
  v[2] = _mm_unpacklo_epi64(b1, b5);
  v[3] = _mm_unpackhi_epi64(b1, b5);
  v[4] = _mm_unpacklo_epi64(b2, b6);
  v[5] = _mm_unpackhi_epi64(b2, b6);
  v[6] = _mm_unpacklo_epi64(b3, b7);
  v[7] = _mm_unpackhi_epi64(b3, b7);
}

// Eight rows of 16-bit samples to the picture. The 16-bit saturation of the
// samples changes nothing: a sample beyond it clamps to 0 or 255 either way.
inline void storeRows(__m128i const* rows, uint8_t* dest, int stride, bool intra) {
  __m128i const zero = _mm_setzero_si128();
  for (int y = 0; y < 8; ++y, dest += stride) {
    __m128i v = rows[y];
    if (!intra) {
      __m128i const prediction = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(dest));
      v = _mm_adds_epi16(v, _mm_unpacklo_epi8(prediction, zero));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dest), _mm_packus_epi16(v, v));
  }
}

// The transform on lanes: columns 0-3 and 4-7 as two sets of eight row
// vectors, then, transposed, rows 0-3 and 4-7 as two sets of eight column
// vectors.
void writeBlockLanes(int32_t const* block, uint8_t* dest, int stride, bool intra) {
  Lanes left[8];
  Lanes right[8];
  for (int k = 0; k < 8; ++k) {
    std::memcpy(&left[k], block + k * 8, sizeof(Lanes));
    std::memcpy(&right[k], block + k * 8 + 4, sizeof(Lanes));
  }
  transformLine(left, 1);
  transformLine(right, 1);

  transpose4(left);
  transpose4(right);
  transpose4(left + 4);
  transpose4(right + 4);
  Lanes top[8] = {left[0], left[1], left[2], left[3], right[0], right[1], right[2], right[3]};
  Lanes bottom[8] = {left[4], left[5], left[6], left[7], right[4], right[5], right[6], right[7]};
  transformLine(top, 1);
  transformLine(bottom, 1);

  __m128i rows[8];
  for (int k = 0; k < 8; ++k) rows[k] = _mm_packs_epi32(bits((top[k] + 128) >> 8), bits((bottom[k] + 128) >> 8));
  transpose8(rows);
  storeRows(rows, dest, stride, intra);
}

#else

void writeSamples(int32_t const* s, uint8_t* dest, int stride, bool intra) {
  for (int y = 0; y < 8; ++y, dest += stride, s += 8) {
    for (int x = 0; x < 8; ++x) dest[x] = clamp255(intra ? s[x] : dest[x] + s[x]);
  }
}

#endif

}  // namespace

void mpegInverseTransform(int32_t* block) {
  // A line with only its first coefficient gives that value everywhere.
  for (int i = 0; i < 8; ++i) {
    int32_t* const s = block + i;
    if ((s[8] | s[16] | s[24] | s[32] | s[40] | s[48] | s[56]) == 0) {
      for (int k = 1; k < 8; ++k) s[k * 8] = s[0];
      continue;
    }
    transformLine(s, 8);
  }
  // The row pass in 64 bits: corrupt coefficients cannot overflow it.
  for (int i = 0; i < 8; ++i) {
    int32_t* const s = block + i * 8;
    if ((s[1] | s[2] | s[3] | s[4] | s[5] | s[6] | s[7]) == 0) {
      int32_t const v = (s[0] + 128) >> 8;
      for (int k = 0; k < 8; ++k) s[k] = v;
      continue;
    }
    int64_t row[8];
    for (int k = 0; k < 8; ++k) row[k] = s[k];
    transformLine(row, 1);
    for (int k = 0; k < 8; ++k) s[k] = static_cast<int32_t>(std::clamp<int64_t>((row[k] + 128) >> 8, -65536, 65536));
  }
}

void mpegWriteBlock(int32_t* block, uint8_t* dest, int stride, bool intra) {
#if defined(__SSE2__)
  writeBlockLanes(block, dest, stride, intra);
  for (int k = 0; k < 16; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(block) + k, _mm_setzero_si128());
#else
  mpegInverseTransform(block);
  writeSamples(block, dest, stride, intra);
  std::memset(block, 0, 64 * sizeof(int32_t));
#endif
}

void mpegWriteDcBlock(int32_t dc, uint8_t* dest, int stride, bool intra) {
  int const value = (dc + 128) >> 8;
  if (intra) {
    uint8_t const v = clamp255(value);
    for (int y = 0; y < 8; ++y, dest += stride) std::memset(dest, v, 8);
    return;
  }
#if defined(__SSE2__)
  __m128i rows[8];
  std::fill(rows, rows + 8, _mm_set1_epi16(static_cast<int16_t>(std::clamp(value, -32768, 32767))));
  storeRows(rows, dest, stride, false);
#else
  for (int y = 0; y < 8; ++y, dest += stride) {
    for (int x = 0; x < 8; ++x) dest[x] = clamp255(dest[x] + value);
  }
#endif
}

}  // namespace zalvern

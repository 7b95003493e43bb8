#pragma once
// The video decoder's inverse transform and the writing of a decoded block
// into a picture. The transform is fixed point, on coefficients that
// dequantization has already multiplied by the scaling table: columns first,
// then rows, the row pass giving (result + 128) >> 8. Where SSE2 is there,
// four columns or rows go through it at once in 32-bit lanes, with the same
// results as the plain transform: dequantization keeps levels within
// -2048..2047 (and an intra DC within -2048..2047 times 256), so no value of
// the column pass goes beyond about 950,000, and no product of the row pass
// beyond 1.4 x 10^9.

#include <cstdint>

namespace zalvern {

// Transforms the 64 premultiplied coefficients of `block` (raster order, in
// the range that dequantization leaves) and writes the samples to the 8 x 8
// pixels at `dest`, rows `stride` bytes apart: an intra block replaces them,
// any other is added to the prediction there; every result is clamped to
// 0..255. Leaves the block cleared.
void mpegWriteBlock(int32_t* block, uint8_t* dest, int stride, bool intra);

// The same for a block whose only coefficient is `dc` (premultiplied, at
// position 0): every sample is (dc + 128) >> 8.
void mpegWriteDcBlock(int32_t dc, uint8_t* dest, int stride, bool intra);

// The plain transform in place, its row pass in 64 bits: each value becomes
// the rounded result, clamped to -65536..65536. The reference that
// mpegWriteBlock matches.
void mpegInverseTransform(int32_t* block);

}  // namespace zalvern

#pragma once
// The coefficients of one block of the video decoder: their codes read from
// the stream, each run and level dequantized and multiplied by the inverse
// transform's scaling. While 8 bytes are held, a code comes from one 64-bit
// read and the two-level coefficient table; nearer the end of the data, from
// the buffer's own reads, which answer 0 for missing bits and may fetch more.

#include <cstdint>

#include "movie/mpeg_bit_buffer.h"

namespace zalvern {

// Reads the coefficient codes of a block from position `n` (1 after the DC
// coefficient of an intra block, else 0) to its end of block, and stores each
// level, dequantized with `quantizer` and `matrix` (raster order), times the
// premultiplier, at its raster place in `block`. Answers the position after
// the last coefficient, or -1 when a run leads past position 63 (what was
// stored before stays).
int mpegReadCoefficients(MpegBitBuffer& buffer, int32_t* block, uint8_t const* matrix, int quantizer, bool intra,
                         int n);

}  // namespace zalvern

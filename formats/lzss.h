#pragma once
// The LZSS variant that compresses the pixel data of 3DT textures.
//
// Stream: the first output byte as is, a flag byte, then items governed by
// the flag bits from the most significant down (a new flag byte after every
// eight items). Flag 0: a literal byte. Flag 1: a control byte c whose low two
// bits select the kind and whose upper six bits give n = c >> 2:
//   0: n + 2 copies of the previous output byte
//   1: copy n + 3 bytes from distance (next byte + 1)
//   2: copy n + 3 bytes from distance (next two bytes, high first, + 1)
//   3: copy n + 3 bytes from distance (next byte x 256)
// A copy may overlap the bytes it writes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

// Decodes `input` into `output`, whose size is the expected size; returns the
// number of bytes decoded. Never writes past `output` nor reads past `input`;
// the bytes of `output` after the decoded ones may have been written to.
Result<std::size_t> lzssDecompress(Bytes input, std::span<uint8_t> output);

namespace detail {

// lzssDecompress without the wider moves it uses where the processor has
// them: the decoding every machine without them gets, for tests to reach.
Result<std::size_t> lzssDecompressPortable(Bytes input, std::span<uint8_t> output);

}  // namespace detail

}  // namespace zalvern::formats

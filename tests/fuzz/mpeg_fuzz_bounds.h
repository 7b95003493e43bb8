#pragma once
// Bounds on the work of one input of the MPEG fuzz targets. An input of a few
// kilobytes can announce a picture of 4095 x 4095 pixels, whose three planes
// (75 MB, zeroed) and every conversion to RGBA cost far more than decoding
// it, while the decoder reads any size the same way; and each Layer II frame
// costs the same synthesis arithmetic whatever it holds. The targets keep the
// sizes small and decode a few pictures and frames, so that an input takes
// well under a millisecond and the fuzzer tries a thousand a second.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/mpeg_video_decoder.h"

namespace zalvern::fuzzing {

// The largest picture side kept; odd sizes keep their last odd row or column.
inline constexpr uint32_t kMaxPictureSide = 64;

// A side held to kMaxPictureSide (plus one when it is odd); 0 stays 0, which
// the decoder refuses.
inline uint32_t boundedSide(uint32_t side) {
  return side <= kMaxPictureSide + 1 ? side : kMaxPictureSide + (side & 1);
}

// Rewrites the picture size of every video sequence header in the bytes
// (start code 00 00 01 B3, then 12 bits of width and 12 of height).
inline void boundPictureSizes(std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 7 <= bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1 || bytes[i + 3] != 0xB3) continue;
    uint8_t* const p = bytes.data() + i + 4;
    uint32_t const width = boundedSide((static_cast<uint32_t>(p[0]) << 4) | (p[1] >> 4));
    uint32_t const height = boundedSide((static_cast<uint32_t>(p[1] & 0x0F) << 8) | p[2]);
    p[0] = static_cast<uint8_t>(width >> 4);
    p[1] = static_cast<uint8_t>((width & 0x0F) << 4 | height >> 8);
    p[2] = static_cast<uint8_t>(height);
  }
}

// The top left corner of a picture, at most kCorner x kCorner pixels (plus the
// odd last row and column of an odd picture): the conversion runs the same
// code on it as on the whole picture.
inline constexpr uint32_t kCorner = 16;

inline MpegFrame pictureCorner(MpegFrame const& frame) {
  MpegFrame corner = frame;
  corner.width = std::min(frame.width, kCorner + (frame.width & 1));
  corner.height = std::min(frame.height, kCorner + (frame.height & 1));
  return corner;
}

}  // namespace zalvern::fuzzing

/*
 * Decodes a WRE file, which is a point count, a segment count, 12-byte points and 4-byte segments,
 * and refuses segments that name a missing point.
 */
#include "formats/wireframe.h"

namespace zalvern::formats {

Result<WreWireframe> parseWreWireframe(Bytes bytes) {
  if (bytes.size() < 8) return Failure{"WRE: truncated header"};
  uint8_t const* base = bytes.data();
  uint64_t const pointCount = loadU32(base);
  uint64_t const segmentCount = loadU32(base + 4);
  // 8 + 4 x (S + 3 P): at most 8 + 4 x 4 x 2^32, no wrap in 64 bits.
  if (bytes.size() < 8 + 4 * (segmentCount + 3 * pointCount)) return Failure{"WRE: truncated file"};

  WreWireframe wireframe;
  // The size check comes first, so the counts reserved here are bounded by the real length of the
  // file.
  wireframe.points.reserve(pointCount);
  for (uint64_t i = 0; i < pointCount; ++i) {
    uint8_t const* p = base + 8 + 12 * i;
    wireframe.points.push_back({loadF32(p), loadF32(p + 4), loadF32(p + 8)});
  }
  wireframe.segments.reserve(segmentCount);
  uint8_t const* segments = base + 8 + 12 * pointCount;
  for (uint64_t i = 0; i < segmentCount; ++i) {
    uint32_t const segment = loadU32(segments + 4 * i);
    // With 3 points, 0x00020001 joins points 1 and 2, while 0x00030000 fails because 3 >= 3.
    if ((segment & 0xFFFF) >= pointCount || (segment >> 16) >= pointCount) {
      return Failure{"WRE: segment index out of range"};
    }
    wireframe.segments.push_back(segment);
  }
  return wireframe;
}

}  // namespace zalvern::formats

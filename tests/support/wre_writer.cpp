/*
 * Writes both counts first, then the points, then the segments, and returns the writer itself, so
 * a caller can still add to the bytes.
 */
#include "tests/support/wre_writer.h"

namespace zalvern::testing {

ByteWriter writeWre(std::vector<std::array<float, 3>> const& points,
                    std::vector<std::pair<uint16_t, uint16_t>> const& segments) {
  ByteWriter w;
  w.u32(static_cast<uint32_t>(points.size())).u32(static_cast<uint32_t>(segments.size()));
  for (auto const& p : points) w.f32(p[0]).f32(p[1]).f32(p[2]);
  for (auto const& [first, second] : segments) w.u16(first).u16(second);
  return w;
}

}  // namespace zalvern::testing

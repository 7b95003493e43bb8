#pragma once
// WRE wireframes: the points and segments that the radar map draws.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

struct WreWireframe {
  std::vector<std::array<float, 3>> points;
  // Each segment: the second point index << 16 | the first.
  std::vector<uint32_t> segments;
};

Result<WreWireframe> parseWreWireframe(Bytes bytes);

}  // namespace zalvern::formats

// Parses arbitrary WRE wireframes; every segment must name existing points.
#include <cstddef>
#include <cstdint>

#include "formats/wireframe.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto result = zalvern::formats::parseWreWireframe({data, size});
  if (!result.ok()) return 0;
  auto const& w = result.value();
  for (uint32_t segment : w.segments) {
    if ((segment & 0xFFFF) >= w.points.size() || (segment >> 16) >= w.points.size()) __builtin_trap();
  }
  return 0;
}

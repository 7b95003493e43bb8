// Parses arbitrary 3DM morphs (root id and default root index from the first
// bytes) and reads through every accessor, inside and past the frames.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/morph.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::formats;
  if (size < 2) return 0;
  uint32_t const rootId = data[0];
  int32_t const defaultRoot = static_cast<int8_t>(data[1]);
  auto result = parseThreeDmMorph(std::vector<uint8_t>(data + 2, data + size), rootId, defaultRoot);
  if (!result.ok()) return 0;
  ThreeDmMorph const& m = result.value();
  int64_t const frames = static_cast<int64_t>(m.frameCount) + 1;
  float sum = 0;
  for (int64_t f = -1; f <= frames && f < 4; ++f) {
    for (int64_t t = -1; t <= static_cast<int64_t>(m.trackCount); ++t) sum += m.trackRotation(f, t)[0];
    sum += m.rootTranslation(f)[0];
    for (int64_t v = -1; v <= static_cast<int64_t>(m.vertexCount); ++v) sum += m.vertex(f, v).position[0];
  }
  return sum != sum ? 0 : 0;
}

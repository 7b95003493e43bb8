#include "tests/support/three_dm_writer.h"

namespace zalvern::testing {

ByteWriter writeThreeDm(ThreeDmSpec const& spec) {
  ByteWriter w;
  w.u32(spec.flags << 24 | (spec.extraBytes & 0xFFFFFF)).u32(spec.vertexCount).u32(spec.thirdWord);
  w.u32(static_cast<uint32_t>(spec.trackIds.size()));
  for (uint32_t id : spec.trackIds) w.u32(id);
  bool const hasRoot = spec.rootTrack >= 0 && static_cast<std::size_t>(spec.rootTrack) < spec.trackIds.size();
  for (auto const& frame : spec.frames) {
    for (std::size_t t = 0; t < spec.trackIds.size(); ++t) {
      if (hasRoot && t == static_cast<std::size_t>(spec.rootTrack)) {
        for (float v : frame.rootTranslation) w.f32(v);
      }
      std::array<float, 4> const q = t < frame.rotations.size() ? frame.rotations[t] : std::array<float, 4>{1, 0, 0, 0};
      for (float v : q) w.f32(v);
    }
    for (uint32_t i = 0; i < spec.vertexCount; ++i) {
      formats::Vertex const v = i < frame.vertices.size() ? frame.vertices[i] : formats::Vertex{};
      for (float c : v.position) w.f32(c);
      for (float c : v.normal) w.f32(c);
    }
    w.zeros(spec.extraBytes + (hasRoot ? 0 : 12));
  }
  return w;
}

}  // namespace zalvern::testing

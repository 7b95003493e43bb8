/*
 * Serialises a morph fixture: a header, the track ids, then for each frame the rotations, vertices
 * and padding.
 */
#include "tests/support/three_dm_writer.h"

namespace zalvern::testing {

ByteWriter writeThreeDm(ThreeDmFixture const& fixture) {
  ByteWriter w;
  // The first word packs flags into its top byte above a 24-bit extraBytes: flags 1 and extraBytes
  // 12 give 0x0100000C.
  w.u32(fixture.flags << 24 | (fixture.extraBytes & 0xFFFFFF)).u32(fixture.vertexCount).u32(fixture.thirdWord);
  w.u32(static_cast<uint32_t>(fixture.trackIds.size()));
  for (uint32_t id : fixture.trackIds) w.u32(id);
  bool const hasRoot = fixture.rootTrack >= 0 && static_cast<std::size_t>(fixture.rootTrack) < fixture.trackIds.size();
  for (auto const& frame : fixture.frames) {
    for (std::size_t t = 0; t < fixture.trackIds.size(); ++t) {
      if (hasRoot && t == static_cast<std::size_t>(fixture.rootTrack)) {
        for (float v : frame.rootTranslation) w.f32(v);
      }
      // Frames with too few rotations are filled up with the identity quaternion, w first.
      std::array<float, 4> const q = t < frame.rotations.size() ? frame.rotations[t] : std::array<float, 4>{1, 0, 0, 0};
      for (float v : q) w.f32(v);
    }
    for (uint32_t i = 0; i < fixture.vertexCount; ++i) {
      formats::Vertex const v = i < frame.vertices.size() ? frame.vertices[i] : formats::Vertex{};
      for (float c : v.position) w.f32(c);
      for (float c : v.normal) w.f32(c);
    }
    // Without a root track, 12 zero bytes stand in for the three translation floats, so the frame
    // size is the same either way.
    w.zeros(fixture.extraBytes + (hasRoot ? 0 : 12));
  }
  return w;
}

}  // namespace zalvern::testing

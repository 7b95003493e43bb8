#pragma once
// The 3DO model words the renderer reads beyond the model's own typed views:
// a face corner's texture coordinates as bytes (triangles keep them as uv
// words, quads as bytes), a node's opacity and animation track, and a
// light's ranges, intensity and colour.

#include <array>
#include <cstdint>

#include "formats/three_do_model.h"

namespace zalvern::render {

// Corner c's texture coordinates, in 1/256.
inline uint8_t faceU(formats::ThreeDoModel::Triangle const& t, std::size_t c) {
  return static_cast<uint8_t>(t.uvWord(c) & 0xFF);
}
inline uint8_t faceV(formats::ThreeDoModel::Triangle const& t, std::size_t c) {
  return static_cast<uint8_t>(t.uvWord(c) >> 8);
}
inline uint8_t faceU(formats::ThreeDoModel::Quad const& q, std::size_t c) { return q.u(c); }
inline uint8_t faceV(formats::ThreeDoModel::Quad const& q, std::size_t c) { return q.v(c); }

// A node's opacity 0..1 and the animation track it takes (-1 none).
inline float nodeOpacity(formats::ThreeDoModel::Node const& n) { return n.factor; }
inline int32_t nodeTrackId(formats::ThreeDoModel::Node const& n) { return static_cast<int32_t>(n.id); }

inline float lightOuterRange(formats::ThreeDoModel::Light const& l) { return l.values[0]; }
inline float lightInnerRange(formats::ThreeDoModel::Light const& l) { return l.values[1]; }
inline float lightIntensity(formats::ThreeDoModel::Light const& l) { return l.values[4]; }
// Blue, green, red.
inline std::array<uint8_t, 3> lightColour(formats::ThreeDoModel::Light const& l) { return l.bytes; }

}  // namespace zalvern::render

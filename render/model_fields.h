#pragma once
// Typed reads of the 3DO model's raw words as the renderer uses them: vertex
// position, normal and colour; face corners, texture words, material and
// normal; a node's bounding sphere and opacity; a light's ranges, intensity and
// colour. One place names every word the raster list and the lights read.

#include <array>
#include <bit>
#include <cstdint>

#include "formats/three_do_model.h"

namespace zalvern::render {

using ModelVec3 = std::array<float, 3>;

inline ModelVec3 vertexPosition(formats::ThreeDoModel::VertexRecord const& v) {
  return {std::bit_cast<float>(v.words[0]), std::bit_cast<float>(v.words[1]), std::bit_cast<float>(v.words[2])};
}
inline ModelVec3 vertexNormal(formats::ThreeDoModel::VertexRecord const& v) {
  return {std::bit_cast<float>(v.words[3]), std::bit_cast<float>(v.words[4]), std::bit_cast<float>(v.words[5])};
}
// 0x00RRGGBB.
inline uint32_t vertexColour(formats::ThreeDoModel::VertexRecord const& v) { return v.words[7]; }

// Faces: the material (texture) index, -1 for none; the texture word of a
// corner (low byte u, high byte v, in 1/256).
template <typename Face>
int32_t faceMaterial(Face const& face) {
  return static_cast<int32_t>(face.word);
}
template <typename Face>
uint8_t faceU(Face const& face, std::size_t corner) {
  return face.bytes[2 * corner];
}
template <typename Face>
uint8_t faceV(Face const& face, std::size_t corner) {
  return face.bytes[2 * corner + 1];
}
template <typename Face>
ModelVec3 faceNormal(Face const& face) {
  return face.values;
}

// A node's bounding sphere in its own frame, and its opacity 0..1.
inline float nodeRadius(formats::ThreeDoModel::Node const& n) { return std::bit_cast<float>(n.values[0]); }
inline ModelVec3 nodeCentre(formats::ThreeDoModel::Node const& n) {
  return {std::bit_cast<float>(n.values[1]), std::bit_cast<float>(n.values[2]), std::bit_cast<float>(n.values[3])};
}
inline float nodeOpacity(formats::ThreeDoModel::Node const& n) { return n.factor; }
// A node's animation track id.
inline int32_t nodeTrackId(formats::ThreeDoModel::Node const& n) { return static_cast<int32_t>(n.id); }

inline float lightOuterRange(formats::ThreeDoModel::Light const& l) { return l.values[0]; }
inline float lightInnerRange(formats::ThreeDoModel::Light const& l) { return l.values[1]; }
inline float lightIntensity(formats::ThreeDoModel::Light const& l) { return l.values[4]; }
// Blue, green, red.
inline std::array<uint8_t, 3> lightColour(formats::ThreeDoModel::Light const& l) { return l.bytes; }

}  // namespace zalvern::render

#pragma once
// Scene lights: the lights of a 3DO model (a decor, or an instance's light
// model) moved into view space, the per-vertex diffuse term of one light on
// one node with a linear fall-off between its inner and outer range, and the
// light cache that fades lights in and out over 500 ms when an object moves
// into or out of a light's box instead of switching them.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "formats/three_do_model.h"

namespace zalvern::game {
class SceneNodeTree;
}

namespace zalvern::render {

struct RasterLight {
  std::array<float, 3> position{};
  std::array<float, 3> direction{};
  float outerRange = 0.0f;
  float innerRange = 0.0f;
  float outerRangeSquared = 0.0f;
  float innerRangeSquared = 0.0f;
  float intensity = 0.0f;
  std::array<uint8_t, 3> colour{};  // blue, green, red
};

// Min x, y, z, then max x, y, z.
using LightBox = std::array<float, 6>;

// Node flags whose vertices lights leave alone (scrolling materials).
inline constexpr uint32_t kUnlitScrollFlags = 0x1000000 | 0x2000000;

// The model light in view space: position x rotation + translation,
// direction x rotation (row vectors).
RasterLight toViewLight(formats::ThreeDoModel::Light const& light, std::array<float, 9> const& cameraRotation,
                        std::array<float, 3> const& cameraTranslation);

LightBox lightBoxOf(formats::ThreeDoModel::Light const& light);

// Whether the box overlaps the cube of half size `halfSize` around `centre`
// (closed on every axis, in double precision).
bool lightBoxOverlaps(LightBox const& box, std::array<float, 3> const& centre, float halfSize);

struct ClipVertex;

// Adds one light's diffuse term to the colours of one node's transformed
// vertices. `nodePosition` is the node's view position, `nodeRotation` its
// rotation into view space; the normals come from the node's model vertices.
void lightVertices(RasterLight const& light, std::array<float, 3> const& nodePosition,
                   std::array<float, 9> const& nodeRotation, uint32_t nodeFlags, std::span<ClipVertex> clip,
                   std::span<formats::ThreeDoModel::VertexRecord const> vertices);

class LightCache {
 public:
  // Entries unused for longer than this restart from their targets.
  static constexpr uint32_t kStaleMs = 250;
  static constexpr uint32_t kPurgeEveryMs = 1000;
  static constexpr double kFadeMs = 500.0;

  // The smoothed weight of each light of `model` for one object (a tree and
  // a key); `reaches(i)` tells whether light i reaches it now. The vector
  // stays valid until the next call.
  std::vector<float> const& weights(game::SceneNodeTree const* tree, int32_t key,
                                    formats::ThreeDoModel const* model, std::size_t count,
                                    std::function<bool(std::size_t)> const& reaches, uint32_t nowMs);

  std::size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    formats::ThreeDoModel const* model = nullptr;
    uint32_t time = 0;
    std::vector<float> weights;
    std::vector<float> smoothed;
  };

  std::map<std::pair<game::SceneNodeTree const*, int32_t>, Entry> entries_;
  uint32_t lastPurge_ = 0;
};

}  // namespace zalvern::render

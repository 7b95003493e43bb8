#pragma once
// Character shadows: blob shadows laid on the ground below chosen body parts
// of the placed characters, one mesh per scene slot, drawn with the scene by
// the raster list. A mesh holds world-space points and triangles over them,
// each with its corners' texture words and grey colours, the shadow model
// whose materials apply, and an alpha.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/three_do_model.h"

namespace zalvern::render {

class CharacterShadows {
 public:
  static constexpr std::size_t kMaxPoints = 2000;
  static constexpr std::size_t kMaxTriangles = 1000;

  struct Triangle {
    std::array<uint16_t, 3> points{};
    std::array<std::array<uint8_t, 2>, 3> uvs{};  // u, v of each corner
    std::array<uint32_t, 3> colours{};            // 0x00RRGGBB
    formats::ThreeDoModel const* model = nullptr;
    int32_t material = -1;
    uint32_t flags = 0;
    float alpha = 0.5f;
  };

  struct Mesh {
    std::vector<std::array<float, 3>> points;  // world coordinates
    std::vector<Triangle> triangles;
  };
};

}  // namespace zalvern::render

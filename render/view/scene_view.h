#pragma once
// The camera description the game hands to the renderer: where the eye is,
// what it looks at, the roll and field of view, the viewport in pixels and the
// view's distances (near plane, fog band, far plane). The keep-4:3 flag makes
// a wide viewport keep the horizontal scale of a 4:3 picture of its height.

#include <array>
#include <cstdint>

namespace zalvern::render {

struct SceneView {
  std::array<float, 3> eye{0.0f, 0.0f, 0.0f};
  std::array<float, 3> target{0.0f, 0.0f, 1.0f};
  float roll = 0.0f;  // degrees
  float fov = 80.0f;  // degrees
  uint16_t viewportWidth = 1280;
  uint16_t viewportHeight = 720;
  float near = 2.0f;
  float fogStart = 0.0f;
  float fogEnd = 0.0f;
  float far = 0.0f;
  bool keep43 = false;
};

}  // namespace zalvern::render

#pragma once
// View math shared by the renderer, the effects and the game: the rotation
// that looks along a direction with a roll, the view transform of a
// SceneView (projection scales, camera rotation and translation, viewport
// centre and the view's distances, also as fixed point x 16384), the four
// side planes of the view frustum and the test of a sphere against them.
// Rotations are row-major 3 x 3 matrices; the columns of a look rotation are
// the camera's right, up and forward axes in world coordinates.

#include <array>
#include <cstdint>

#include "render/view/scene_view.h"

namespace zalvern::render {

using Rotation = std::array<float, 9>;

struct ViewTransform {
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  Rotation rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<float, 3> translation{};
  float centreX = 0.0f;
  float centreY = 0.0f;
  int32_t viewportWidth = 0;
  int32_t viewportHeight = 0;
  float nearDistance = 0.0f;
  float inverseNear = 0.0f;
  float farDistance = 0.0f;
  float scaleXOverNear = 0.0f;
  float scaleYOverNear = 0.0f;
  float fogStart = 0.0f;
  int32_t nearFixed = 0;
  int32_t fogStartFixed = 0;
  int32_t fogEndFixed = 0;
  int32_t farFixed = 0;
  std::array<float, 3> eye{};
};

// A point p lies outside the plane when normal . p + d > 0.
struct FrustumPlane {
  std::array<float, 3> normal{};
  float d = 0.0f;
};
using FrustumPlanes = std::array<FrustumPlane, 4>;

// The fixed-point depth of a distance: trunc(value x 16384); NaN or a value
// outside the 32-bit range gives INT32_MIN.
int32_t toFixedDepth(float value);

// The rotation looking along (dx, dy, dz) with a roll in degrees. A vertical
// or zero direction has yaw 0; a zero direction also has pitch 0.
Rotation lookRotation(float dx, float dy, float dz, float rollDegrees);

ViewTransform makeViewTransform(SceneView const& view);

// The side planes at the bottom (-y), top (+y), left (-x) and right (+x)
// edges of the picture, normals pointing out of the frustum.
FrustumPlanes frustumPlanes(SceneView const& view, ViewTransform const& transform);

// True when the sphere lies wholly outside one of the planes (NaN counts as
// outside). A degenerate plane (zero normal) never rejects a sphere of
// radius >= 0.
bool sphereOutsidePlanes(FrustumPlanes const& planes, float x, float y, float z, float radius);

}  // namespace zalvern::render

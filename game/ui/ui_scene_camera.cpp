/*
 * Frames a scene by placing the eye along z from the root, and turns the model through its
 * rotation hook.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/ui/ui_scenes.h"
#include "math/rotation.h"

namespace zalvern::game::ui {

namespace {

constexpr float kSceneFieldOfView = 50.0f;

}  // namespace

UiSceneCamera UiScene::camera(float distance) const {
  UiSceneCamera camera;
  if (!valid) return camera;
  camera.eye = position;
  camera.target = position;
  camera.fieldOfView = kSceneFieldOfView;
  if (!(distance > 0.0f)) {
    // The longest side of the box sets the distance: a side of 10 gives 10 / tan(50°) + 10, about
    // 18.4.
    float const size = std::max({boxMax[0] - boxMin[0], boxMax[1] - boxMin[1], boxMax[2] - boxMin[2]});
    float const tangent = std::tan(kSceneFieldOfView * std::numbers::pi_v<float> / 180.0f);
    distance = size / tangent + size;
  }
  camera.eye[2] += distance;
  return camera;
}

void UiScene::setYaw(int degrees) const {
  if (!valid || !setRotation) return;
  setRotation(math::eulerDegreesToMatrix(0.0f, static_cast<float>(degrees), 0.0f));
}

}  // namespace zalvern::game::ui

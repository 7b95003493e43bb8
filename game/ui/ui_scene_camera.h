#pragma once
// UiSceneCamera: where a 3D scene shown inside a 2D screen is looked at from:
// eye, target, roll and field of view, in the game's world units and degrees;
// and the three fixed camera distances of the screens.

#include <array>

namespace zalvern::game::ui {

inline constexpr float kSceneNearDistance = 10.0f;
inline constexpr float kSceneMediumDistance = 118.11024f;
inline constexpr float kSceneFarDistance = 393.70078f;

struct UiSceneCamera {
  std::array<float, 3> eye{};
  std::array<float, 3> target{};
  float roll = 0.0f;
  float fieldOfView = 0.0f;  // degrees

  bool operator==(UiSceneCamera const&) const = default;
};

}  // namespace zalvern::game::ui

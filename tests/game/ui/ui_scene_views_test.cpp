/*
 * Checks the camera, rotation and rectangle that 3D scenes get when they are shown inside a 2D
 * screen. The first tests call camera and setYaw directly on a UiScene. The fixture tests draw
 * through drawElementOfKind, or through the scene's own draw calls, and read back the Ui2dUiScene
 * commands left in the list. Hooks and plain structs supply the scenes, so no model is loaded and
 * nothing is rendered. The list keeps its commands from one draw to the next, so tests rely on
 * their order or clear it between cases.
 */
#include <cmath>
#include <map>
#include <vector>
#include <gtest/gtest.h>

#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_scenes.h"
#include "math/rotation.h"
#include "render/ui2d_list.h"

namespace zalvern::game::ui {
namespace {

// The box starts at zero, so boxMax is also its size. No rotation hook is set; tests that turn the
// scene add their own.
UiScene boxedScene(std::array<float, 3> boxMax) {
  UiScene scene;
  scene.id = 2;
  scene.valid = true;
  scene.position = {1.0f, 2.0f, 3.0f};
  scene.boxMin = {0.0f, 0.0f, 0.0f};
  scene.boxMax = boxMax;
  return scene;
}

TEST(UiSceneCamera, FramesTheBoxOrStandsAtTheGivenDistance) {
  UiScene const scene = boxedScene({10.0f, 40.0f, 20.0f});
  UiSceneCamera const framed = scene.camera(0.0f);
  EXPECT_EQ(framed.target, scene.position);
  EXPECT_EQ(framed.eye[0], 1.0f);
  EXPECT_EQ(framed.eye[1], 2.0f);
  EXPECT_NEAR(framed.eye[2] - 3.0f, 73.56f, 0.01f);
  EXPECT_EQ(framed.roll, 0.0f);
  EXPECT_EQ(framed.fieldOfView, 50.0f);
  // A negative distance frames the box just as zero does.
  EXPECT_NEAR(scene.camera(-5.0f).eye[2], framed.eye[2], 1e-4f);

  UiSceneCamera const medium = scene.camera(kSceneMediumDistance);
  EXPECT_EQ(medium.eye[2], 3.0f + kSceneMediumDistance);
  EXPECT_EQ(medium.fieldOfView, 50.0f);

  UiScene invalid = scene;
  invalid.valid = false;
  // Without a valid root the default camera comes back, even when a distance is given.
  EXPECT_EQ(invalid.camera(0.0f), UiSceneCamera{});
  EXPECT_EQ(invalid.camera(kSceneFarDistance), UiSceneCamera{});
}

TEST(UiSceneCamera, YawTurnsAboutTheVerticalAxisOnlyOnValidViews) {
  UiScene scene = boxedScene({1.0f, 1.0f, 1.0f});
  std::vector<std::array<float, 9>> written;
  scene.setRotation = [&](std::array<float, 9> const& m) { written.push_back(m); };
  scene.setYaw(90);
  scene.setYaw(-30);
  ASSERT_EQ(written.size(), 2u);
  // Yaw is absolute: the second call yields the matrix for -30 alone, not for 90 - 30 = 60.
  EXPECT_EQ(written[0], math::eulerDegreesToMatrix(0.0f, 90.0f, 0.0f));
  EXPECT_NEAR(written[0][2], 1.0f, 1e-6f);  // x turns into z
  EXPECT_NEAR(written[0][4], 1.0f, 1e-6f);  // y stays
  EXPECT_EQ(written[1], math::eulerDegreesToMatrix(0.0f, -30.0f, 0.0f));

  scene.valid = false;
  scene.setYaw(45);
  EXPECT_EQ(written.size(), 2u);
  // This scene is valid, so only the check for an empty hook keeps setYaw from calling an empty
  // std::function, which would throw.
  UiScene unhooked = boxedScene({1.0f, 1.0f, 1.0f});
  unhooked.setYaw(45);  // no hook: nothing to turn
}

// Scene kinds drawn into a 1280 x 960 frame.
class SceneViewKindsTest : public ::testing::Test {
 protected:
  SceneViewKindsTest() {
    ctx.text.width = 1280;
    ctx.text.height = 960;
    ctx.list = &list;
    view.x = 600;
    view.y = 10;
    view.width = 40;
    view.height = 30;
    view.layer = 7;
    hooks.sceneOfValue = [](int value) { return value; };
    // Looks the id up at draw time, so a test can fill scenes after construction. An unknown id
    // gives a default, invalid scene.
    hooks.sceneView = [this](int id) {
      auto it = scenes.find(id);
      return it == scenes.end() ? UiScene{} : it->second;
    };
  }

  // Keeps draw order and skips other payloads. The view's layer is 7, and its scene is expected
  // one below, on 6.
  std::vector<render::Ui2dUiScene> sceneCommands() const {
    std::vector<render::Ui2dUiScene> out;
    for (render::Ui2dCommand const& c : list.commands()) {
      if (auto const* p = std::get_if<render::Ui2dUiScene>(&c.payload)) {
        EXPECT_EQ(c.layer, 6);
        out.push_back(*p);
      }
    }
    return out;
  }

  render::Ui2dList list;
  UiDrawContext ctx;
  UiHookState hooks;
  UiElementView view;
  std::map<int, UiScene> scenes;
};

TEST_F(SceneViewKindsTest, MissingScenesAddNothingRootlessOnesAZeroCamera) {
  view.value = 9;  // no such scene
  // The kind counts as handled even though no command is added.
  EXPECT_TRUE(drawElementOfKind(kKindItemScene, view, {}, ctx, hooks));
  view.value = -1;
  EXPECT_TRUE(drawElementOfKind(kKindItemScene, view, {}, ctx, hooks));
  EXPECT_TRUE(list.commands().empty());

  UiScene rootless;
  rootless.id = 4;
  scenes[4] = rootless;
  view.value = 4;
  // The offset is in 640 x 480 units and is added before scaling: y is (10 + 5) * 960 / 480 = 30,
  // and x is 600 * 1280 / 640 = 1200.
  drawElementOfKind(kKindItemScene, view, {0, 5}, ctx, hooks);
  auto const commands = sceneCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].sceneId, 4);
  EXPECT_EQ(commands[0].eye, (std::array<float, 3>{}));
  EXPECT_EQ(commands[0].fov, 0.0f);
  // The element at the right edge keeps its full width; clipping is the renderer's.
  EXPECT_EQ(commands[0].rect.x, 1200);
  EXPECT_EQ(commands[0].rect.y, 30);
  EXPECT_EQ(commands[0].rect.width, 80);
  EXPECT_EQ(commands[0].rect.height, 60);
}

TEST_F(SceneViewKindsTest, FixedAndFramedDistancesTurnedByTheFrameYaw) {
  std::vector<std::array<float, 9>> turns;
  for (std::size_t i = 0; i < hooks.sceneViews.size(); ++i) {
    UiScene& scene = hooks.sceneViews[i];
    scene = boxedScene({10.0f, 40.0f, 20.0f});
    // Slot 0 holds scene 2, so the medium view's scene 5 comes from slot 3.
    scene.id = static_cast<int32_t>(i) + 2;
    // All slots record into one vector, so two entries after two draws show that no other scene
    // was turned.
    scene.setRotation = [&turns](std::array<float, 9> const& m) { turns.push_back(m); };
  }
  struct Case {
    unsigned kind;
    int sceneId;
    float distance;  // 0: framed
  };
  for (Case c : {Case{kKindSceneMedium, 5, kSceneMediumDistance}, Case{kKindScene2, 2, 0.0f},
                 Case{kKindScene3, 3, 0.0f}, Case{kKindScene4, 4, 0.0f}}) {
    list.clear();
    turns.clear();
    for (int yaw : {10, 20}) {
      ctx.sceneYaw = yaw;
      drawElementOfKind(c.kind, view, {}, ctx, hooks);
    }
    auto const commands = sceneCommands();
    ASSERT_EQ(commands.size(), 2u) << c.sceneId;
    EXPECT_EQ(commands[0].sceneId, c.sceneId);
    EXPECT_EQ(commands[0].fov, 50.0f);
    float const distance = commands[0].eye[2] - commands[0].target[2];
    EXPECT_NEAR(distance, c.distance > 0.0f ? c.distance : 73.56f, 0.01f) << c.sceneId;
    // The yaw is applied on every frame, so the model follows its changes.
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0], math::eulerDegreesToMatrix(0.0f, 10.0f, 0.0f));
    EXPECT_EQ(turns[1], math::eulerDegreesToMatrix(0.0f, 20.0f, 0.0f));
  }
}

TEST_F(SceneViewKindsTest, LiveViewAndTheShootScreenPlacements) {
  hooks.liveCamera.eye = {1.0f, 2.0f, 3.0f};
  hooks.liveCamera.fieldOfView = 65.0f;
  drawElementOfKind(kKindLiveView, view, {}, ctx, hooks);
  EXPECT_TRUE(list.commands().empty());
  hooks.liveSceneShown = 1;
  // The same draw added nothing while liveSceneShown was unset; now it adds scene 1 with the live
  // camera.
  drawElementOfKind(kKindLiveView, view, {}, ctx, hooks);

  UiScene scene = boxedScene({1.0f, 1.0f, 1.0f});
  scene.id = 3;
  scene.drawFar(view, {}, ctx);
  scene.drawNear(view, {}, ctx);
  auto const commands = sceneCommands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].sceneId, 1);
  EXPECT_EQ(commands[0].eye, hooks.liveCamera.eye);
  EXPECT_EQ(commands[0].fov, 65.0f);
  EXPECT_EQ(commands[1].fov, 20.0f);
  EXPECT_EQ(commands[1].eye[2], 3.0f + kSceneFarDistance);
  EXPECT_EQ(commands[2].fov, 50.0f);
  EXPECT_EQ(commands[2].eye[2], 3.0f + kSceneNearDistance);

  // Nothing without a draw list.
  ctx.list = nullptr;
  scene.drawNear(view, {}, ctx);
  // The list still holds the three earlier commands, so the last draw added none.
  EXPECT_EQ(sceneCommands().size(), 3u);
}

}  // namespace
}  // namespace zalvern::game::ui

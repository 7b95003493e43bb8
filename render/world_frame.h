#pragma once
// The pieces of a drawn world frame that need nothing of the running game:
// the ambient colour of an area's one-hour colour cycle with its flash
// window, the distances of the drawn view (from the area's fog distance, or
// the fixed underwater ones), the running environment animation that scrolls
// and shimmers materials, the reflected view of a mirror decor node, the crowd
// scale of the `crowd_detail` setting, and the raster list of a 3D model shown
// inside a 2D screen (a UI scene). The frame of a whole scene slot is built by
// the session's `buildWorldEntryFrame` from these.

#include <cstdint>
#include <span>
#include <vector>

#include "game/scene/scene_node_tree.h"
#include "render/model_materials.h"
#include "render/raster_records.h"
#include "render/scene_raster_list.h"
#include "render/ui2d_list.h"
#include "render/view/scene_view.h"

namespace zalvern::render {

// The running values that scroll and shimmer materials: x (0..256) drives the
// shimmer wave, y and z (0..1) scroll texture u and v.
struct EnvironmentAnimation {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  void advance(float dt);
};

struct AmbientCycle {
  uint32_t colour = 0;  // 0x00RRGGBB
  uint32_t flashLow = 0;
  uint32_t flashHigh = 0;
  bool flash = false;
};

// The drawn frame of one scene slot.
struct WorldEntryFrame {
  bool valid = false;
  SceneView view;  // the caller's, with near, fog and far replaced
  uint32_t ambient = 0;
  uint32_t flashLow = 0;
  uint32_t flashHigh = 0;
  bool flash = false;
  std::vector<DrawBucket> buckets;  // the mirrored view's first, then the main view's
  SceneRasterList::Stats stats;     // of the main view
};

// The raster list of a UI scene, with the depth and fog distances its renderer takes.
struct UiSceneDraw {
  std::vector<DrawBucket> buckets;
  float near = 2.0f;
  float far = 0.0f;
  float fogStart = 0.0f;
  float fogEnd = 0.0f;
  uint64_t triangles = 0;
};

// Distances of a view whose area has no fog of its own (and of UI scenes).
inline constexpr float kDefaultFar = 7874.0156f;
inline constexpr float kDefaultFogStart = 1968.5039f;
inline constexpr float kDefaultFogEnd = 7480.315f;
// The ambient colour and distances while the camera is underwater.
inline constexpr uint32_t kUnderwaterAmbient = 0x405028;
inline constexpr float kUnderwaterFar = 590.5512f;
inline constexpr float kUnderwaterFogStart = 147.6378f;
inline constexpr float kUnderwaterFogEnd = 561.0236f;

// The colour of the four-colour cycle at `timeMs`; mode 1 adds the flash window.
AmbientCycle ambientCycleColour(std::span<uint32_t const, 4> colours, int mode, int64_t timeMs);

// The caller's view with near 2 and the distances of the area's fog distance
// (0 and 200 or more count as 200), or the underwater ones.
SceneView drawnWorldView(SceneView const& view, uint32_t fogDistance, bool underwater);

// The level-of-detail scale of crowds for the `crowd_detail` setting (clamped to 0..3).
float crowdScaleOf(int crowdDetail);

// The grey 0x00GGGGGG of a model's light level (clamped to 0..1).
uint32_t lightLevelGrey(float level);

// Reflects the view across the plane of a mirror node; false (view
// unchanged) without geometry or when the eye is not in front of the plane.
bool mirrorView(game::SceneNodeTree const& tree, int node, SceneView& view);

SceneView uiSceneView(Ui2dUiScene const& scene);
// Builds the draw of a UI scene into `out` with `list`, both kept by the
// caller between frames so that their memory is reused.
void buildUiSceneRasterList(SceneRasterList& list, UiSceneDraw& out, Ui2dUiScene const& scene,
                            game::SceneNodeTree& tree, int group, MaterialsProvider const& materials, float width,
                            bool grayscale);
// The same with a list and a draw of its own.
UiSceneDraw buildUiSceneRasterList(Ui2dUiScene const& scene, game::SceneNodeTree& tree, int group,
                                   MaterialsProvider const& materials, float width, bool grayscale);

// The index of the only non-zero byte, or `fallback` when none or several are set.
int indexOfOnlySetFlag(std::span<uint8_t const> flags, int fallback);

}  // namespace zalvern::render

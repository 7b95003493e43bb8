// The pieces of a world frame: view distances, the ambient cycle, the
// environment animation, crowd scales, the mirror view and UI scenes.

#include "render/world_frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/bucket_fixture.h"
#include "tests/render/raster_fixture.h"

namespace zalvern::render {
namespace {

using testing::buildModel;
using testing::NodeSpec;
using testing::vertex;

// One row per fog setting. In these rows the far distance scales with fogDistance against 200, so
// 100 halves 7874.0156 to 3937.0078, while 0 and anything from 200 up give the full distance. Fog
// starts at 0.25 of far and ends at 0.95 of it. Under water far is 590.5512 even though that row
// also has fogDistance 100.
struct FogCase {
  uint32_t fogDistance;
  bool underwater;
  float far;
  float fogStart;
  float fogEnd;
};

TEST(WorldFrameView, DistancesFollowTheAreaFogOrTheWater) {
  FogCase const cases[] = {
      {0, false, 7874.0156f, 1968.5039f, 7480.315f},   {100, false, 3937.0078f, 984.25195f, 3740.1575f},
      {250, false, 7874.0156f, 1968.5039f, 7480.315f}, {200, false, 7874.0156f, 1968.5039f, 7480.315f},
      {100, true, 590.5512f, 147.6378f, 561.0236f},
  };
  SceneView caller;
  // The caller's near of 9 must come back as 2, while the eye and fov have to survive, so each
  // gets a value that a default could hardly match.
  caller.eye = {1, 2, 3};
  caller.near = 9.0f;
  caller.fov = 55.0f;
  for (FogCase const& c : cases) {
    SceneView const drawn = drawnWorldView(caller, c.fogDistance, c.underwater);
    EXPECT_FLOAT_EQ(drawn.far, c.far) << c.fogDistance << (c.underwater ? " underwater" : "");
    EXPECT_FLOAT_EQ(drawn.fogStart, c.fogStart) << c.fogDistance;
    EXPECT_FLOAT_EQ(drawn.fogEnd, c.fogEnd) << c.fogDistance;
    EXPECT_FLOAT_EQ(drawn.near, 2.0f);
    EXPECT_FLOAT_EQ(drawn.fov, 55.0f) << "the camera's own fields stay";
    EXPECT_EQ(drawn.eye, caller.eye);
  }
}

// flashLow and flashHigh hold the same grey level in each channel. They stay 0 in the mode 0 rows,
// where flash is false.
struct CycleCase {
  int64_t timeMs;
  int mode;
  uint32_t colour;
  uint32_t flashLow;
  uint32_t flashHigh;
  bool flash;
};

// The four colours sit 900000 ms apart and the cycle repeats after 3600000 ms. At 450000 the blend
// is halfway from the first to the second: 0x80, 0xFF and 0x40 halve to 0x40, 0x7F and 0x20. In
// mode 1 the flash window keeps a width of 127 while its low end moves with the time.
TEST(WorldFrameAmbient, OneHourCycleAndItsFlashWindow) {
  std::array<uint32_t, 4> const colours{0x000000, 0x80FF40, 0x102030, 0xFFFFFF};
  CycleCase const cases[] = {
      {0, 0, 0x000000, 0, 0, false},
      {450000, 0, 0x407F20, 0, 0, false},
      {3600000, 0, 0x000000, 0, 0, false},
      {900000, 0, 0x80FF40, 0, 0, false},
      {450000, 1, 0x407F20, 0x606060, 0xDFDFDF, true},  // e = 32 + 64: the window is 96..223
      {0, 1, 0x000000, 0x404040, 0xBFBFBF, true},
      {2700000, 1, 0xFFFFFF, 0x000000, 0x7F7F7F, true},
  };
  for (CycleCase const& c : cases) {
    AmbientCycle const cycle = ambientCycleColour(colours, c.mode, c.timeMs);
    EXPECT_EQ(cycle.colour, c.colour) << c.timeMs << " mode " << c.mode;
    EXPECT_EQ(cycle.flashLow, c.flashLow) << c.timeMs;
    EXPECT_EQ(cycle.flashHigh, c.flashHigh) << c.timeMs;
    EXPECT_EQ(cycle.flash, c.flash) << c.timeMs;
  }
}

TEST(WorldFrameAmbient, EachChannelBlendsOnItsOwn) {
  // Halfway, red falls by 127 from 255 to 0x80 and green rises by 127 from 0 to 0x7F. Averaging
  // the packed words instead would carry red's odd bit into green and give 0x7FFF80.
  std::array<uint32_t, 4> const colours{0xFF0000, 0x00FF00, 0, 0};
  EXPECT_EQ(ambientCycleColour(colours, 0, 450000).colour, 0x807F00u);
}

TEST(WorldFrameEnvironment, AdvanceWrapsEachValue) {
  // One unit of time adds 2 to x, which wraps at 256, and 0.0004 to y and z, which wrap at 1. So
  // 255 becomes 257 - 256 = 1, and 0.9999 becomes 1.0003 - 1 = 0.0003. The small values need an
  // absolute tolerance, because rounding near 1 is large relative to 0.0003.
  EnvironmentAnimation a{255.0f, 0.9999f, 0.5f};
  a.advance(1.0f);
  EXPECT_FLOAT_EQ(a.x, 1.0f);
  EXPECT_NEAR(a.y, 0.0003f, 1e-6f);
  EXPECT_NEAR(a.z, 0.5004f, 1e-6f);
  EnvironmentAnimation b{254.0f, 0.5f, 0.0f};
  b.advance(1.0f);
  EXPECT_FLOAT_EQ(b.x, 0.0f) << "256 wraps to 0";
}

TEST(WorldFrameCrowds, CrowdDetailScales) {
  // Negative detail counts as 0, each step up to 2 doubles the scale, and anything from 3 on gives
  // a scale of 0.
  std::pair<int, float> const cases[] = {{-1, 1.0f}, {0, 1.0f}, {1, 2.0f}, {2, 4.0f}, {3, 0.0f}, {7, 0.0f}};
  for (auto const& [detail, scale] : cases) EXPECT_FLOAT_EQ(crowdScaleOf(detail), scale) << detail;
}

TEST(WorldFrameCrowds, OnlySetFlag) {
  // The fallback 7 lies outside these two-entry lists, so it can't be mistaken for a found index.
  // The 3 in the last list shows that any non-zero value counts as set: if just 1 did, the answer
  // there would be 1.
  std::vector<uint8_t> const none{0, 0};
  std::vector<uint8_t> const second{0, 1};
  std::vector<uint8_t> const both{3, 1};
  EXPECT_EQ(indexOfOnlySetFlag(none, 7), 7);
  EXPECT_EQ(indexOfOnlySetFlag(second, 7), 1);
  EXPECT_EQ(indexOfOnlySetFlag(both, 7), 7);
}

// A mirror in the plane y = 0 facing up (+y): one triangle at the node's origin.
std::shared_ptr<formats::ThreeDoModel> mirrorModel(std::array<float, 3> normal, bool asQuad) {
  NodeSpec spec;
  spec.vertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 0, 1), vertex(1, 0, 1)};
  if (asQuad) {
    // The corners go round the edge of the square; vertex 3 lies diagonally opposite vertex 0, so
    // the order 0, 1, 2, 3 would cross over itself.
    spec.quads = {testing::quad(0, 1, 3, 2)};
  } else {
    spec.triangles = {testing::triangle(0, 1, 2)};
  }
  // The second, empty node gives the tests an existing index without any geometry.
  auto model = buildModel({spec, NodeSpec{}});
  // The normal is written over the built primitive, so a test can pick its direction and length
  // independently of the vertices.
  if (asQuad) {
    model->quads[0].values = normal;
  } else {
    model->triangles[0].values = normal;
  }
  return model;
}

TEST(WorldFrameMirror, ReflectsAnEyeInFrontOfThePlane) {
  auto model = mirrorModel({0, 1, 0}, false);
  game::SceneNodeTree tree(model);
  tree.node(0).position = {0, 5, 0};  // the plane y = 5
  SceneView view;
  view.eye = {1, 9, 2};
  view.target = {1, 6, 20};
  ASSERT_TRUE(mirrorView(tree, 0, view));
  // The eye is 4 above the plane at 5 and lands 4 below it, at 1; the target goes from 6 to 4 in
  // the same way.
  EXPECT_FLOAT_EQ(view.eye[1], 1.0f);
  EXPECT_FLOAT_EQ(view.eye[0], 1.0f);
  EXPECT_FLOAT_EQ(view.target[1], 4.0f);
  EXPECT_NEAR(view.roll, 180.0f, 1e-3f);
}

TEST(WorldFrameMirror, EyeBehindOrOnThePlaneOrNoGeometryLeavesTheView) {
  auto model = mirrorModel({0, 1, 0}, true);
  game::SceneNodeTree tree(model);
  tree.node(0).position = {0, 5, 0};
  // A height of 5 puts the eye exactly on the plane and 2 puts it behind; both must return false
  // and leave the eye as it was.
  for (float y : {5.0f, 2.0f}) {
    SceneView view;
    view.eye = {0, y, 0};
    EXPECT_FALSE(mirrorView(tree, 0, view)) << y;
    EXPECT_FLOAT_EQ(view.eye[1], y);
  }
  // This eye is in front of the plane, so the first two calls can fail just because of their node
  // index. The successful call comes last since it changes the view.
  SceneView view;
  view.eye = {0, 50, 0};
  EXPECT_FALSE(mirrorView(tree, 1, view)) << "the second node has no vertices";
  EXPECT_FALSE(mirrorView(tree, 9, view)) << "no such node";
  EXPECT_TRUE(mirrorView(tree, 0, view)) << "the quad's normal when there is no triangle";
}

TEST(WorldFrameMirror, NormalLongerThanOneKeepsTheRollFinite) {
  // The normal points down, so the eye at -10 is in front. A component of -1.5 is outside the
  // domain of the inverse sine and cosine, which give NaN there.
  auto model = mirrorModel({0, -1.5f, 0}, false);
  game::SceneNodeTree tree(model);
  SceneView view;
  view.eye = {0, -10, 0};
  ASSERT_TRUE(mirrorView(tree, 0, view));
  EXPECT_TRUE(std::isfinite(view.roll));
  EXPECT_NEAR(view.roll, -180.0f, 1e-3f);
}

TEST(WorldFrameUiScene, ViewOfTheCommand) {
  Ui2dUiScene scene;
  // A width of 0 is raised to 1 and a height of 70000 is cut to 65535, while the fov of 0.5 is
  // replaced by 80.
  scene.rect = {10, 20, 0, 70000};
  scene.eye = {1, 2, 3};
  scene.fov = 0.5f;
  scene.roll = 12.0f;
  SceneView const view = uiSceneView(scene);
  EXPECT_EQ(view.viewportWidth, 1);
  EXPECT_EQ(view.viewportHeight, 65535);
  EXPECT_FLOAT_EQ(view.fov, 80.0f);
  EXPECT_FLOAT_EQ(view.roll, 12.0f);
  EXPECT_FLOAT_EQ(view.far, 7874.0156f);
  EXPECT_FLOAT_EQ(view.fogStart, 1968.5039f);
  EXPECT_FLOAT_EQ(view.fogEnd, 7480.315f);
}

TEST(WorldFrameUiScene, EmptyRectangleOrMissingGroupDrawsNothing) {
  testing::TreeScene scene({testing::triangleAndQuad()});
  Ui2dUiScene command;
  // The zero width makes the builder return no buckets and a far of 0, whereas uiSceneView turns
  // the same width into 1.
  command.rect = {0, 0, 0, 100};
  command.target = {0, 0, 10};
  UiSceneDraw const empty = buildUiSceneRasterList(command, scene.tree, 0, testing::pageFive(), 640, false);
  EXPECT_TRUE(empty.buckets.empty());
  EXPECT_FLOAT_EQ(empty.near, 2.0f);
  EXPECT_FLOAT_EQ(empty.far, 0.0f);
  // With a valid width again, the missing index 3 is what leaves the next result empty.
  command.rect.width = 100;
  EXPECT_TRUE(buildUiSceneRasterList(command, scene.tree, 3, testing::pageFive(), 640, false).buckets.empty());
}

TEST(WorldFrameUiScene, TrianglesLandOnceAtTheCommandsOffset) {
  Ui2dUiScene command;
  command.rect = {300, 200, 100, 100};
  command.eye = {0, 0, 0};
  command.target = {0, 0, 10};
  command.fov = 90.0f;
  command.flags = 1;
  // Each call builds its own scene, so the two draws differ just in the rectangle's corner, which
  // replaces the one set above.
  auto drawAt = [&](int x, int y) {
    testing::TreeScene scene({testing::triangleAndQuad()});
    command.rect.x = x;
    command.rect.y = y;
    return buildUiSceneRasterList(command, scene.tree, 0, testing::pageFive(), 640, false);
  };
  UiSceneDraw const origin = drawAt(0, 0);
  UiSceneDraw const moved = drawAt(300, 200);
  ASSERT_FALSE(origin.buckets.empty());
  // One triangle plus a quad split into two.
  EXPECT_EQ(origin.triangles, 3u);
  EXPECT_FLOAT_EQ(moved.far, 7874.0156f);
  EXPECT_FLOAT_EQ(moved.fogStart, 1968.5039f);
  // Here fog ends at the far distance itself, not at 0.95 of it as in the view from uiSceneView.
  EXPECT_FLOAT_EQ(moved.fogEnd, 7874.0156f);
  ASSERT_EQ(origin.buckets.size(), moved.buckets.size());
  for (std::size_t b = 0; b < origin.buckets.size(); ++b) {
    ASSERT_EQ(origin.buckets[b].vertices.size(), moved.buckets[b].vertices.size());
    for (std::size_t v = 0; v < origin.buckets[b].vertices.size(); ++v) {
      DrawVertex const& a = origin.buckets[b].vertices[v];
      DrawVertex const& m = moved.buckets[b].vertices[v];
      // An offset applied twice would show up as 600 and 400.
      EXPECT_FLOAT_EQ(m.x, a.x + 300.0f);
      EXPECT_FLOAT_EQ(m.y, a.y + 200.0f);
      EXPECT_EQ(m.colour & 0xFFFFFFu, 0xFFFFFFu) << "white vertices";
      EXPECT_GE(a.x, 0.0f);
      EXPECT_LE(a.x, 100.0f) << "inside the scene's own rectangle before the offset";
    }
  }
}

// The grey floor of a UI scene's colours comes from its model's light level.
TEST(WorldFrameUiScene, TheModelsLightLevelIsTheColourFloor) {
  Ui2dUiScene command;
  command.rect = {0, 0, 100, 100};
  command.target = {0, 0, 10};
  command.fov = 90.0f;
  for (float const level : {0.0f, 1.0f}) {
    SCOPED_TRACE(level);
    testing::TreeScene scene({testing::triangleAndQuad()});
    // The level has to be set before the build, which bakes it into the vertex colours: 0 gives
    // 0x808080 and 1 gives white.
    scene.model->lightLevel = level;
    UiSceneDraw const drawn = buildUiSceneRasterList(command, scene.tree, 0, testing::pageFive(), 640, false);
    ASSERT_FALSE(drawn.buckets.empty());
    for (DrawBucket const& bucket : drawn.buckets) {
      for (DrawVertex const& vertex : bucket.vertices) {
        EXPECT_EQ(vertex.colour & 0xFFFFFFu, level == 0.0f ? 0x808080u : 0xFFFFFFu);
      }
    }
  }
}

TEST(WorldFrameUiScene, AKeptListAndDrawAreRefilledLikeFreshOnes) {
  testing::TreeScene scene({testing::triangleAndQuad()});
  Ui2dUiScene command;
  command.rect = {300, 200, 100, 100};
  command.target = {0, 0, 10};
  command.fov = 90.0f;
  Ui2dUiScene empty = command;
  empty.rect.width = 0;
  SceneRasterList list;
  UiSceneDraw draw;
  buildUiSceneRasterList(list, draw, command, scene.tree, 0, testing::pageFive(), 640, true);
  ASSERT_FALSE(draw.buckets.empty());
  // These addresses are kept for comparison and not read through, so they may outlive the buckets
  // they came from.
  std::vector<DrawVertex const*> const arrays = testing::vertexArraysOf(draw.buckets);

  // An empty command in between must clear the previous buckets, far distance and triangle count,
  // yet keep the vertex memory for the next fill.
  buildUiSceneRasterList(list, draw, empty, scene.tree, 0, testing::pageFive(), 640, true);
  EXPECT_TRUE(draw.buckets.empty());
  EXPECT_FLOAT_EQ(draw.far, 0.0f);
  EXPECT_EQ(draw.triangles, 0u);

  buildUiSceneRasterList(list, draw, command, scene.tree, 0, testing::pageFive(), 640, true);
  // Equal addresses prove the memory was reused; the comparison with a fresh build then shows that
  // no stale content came along with it.
  EXPECT_EQ(testing::vertexArraysOf(draw.buckets), arrays);
  UiSceneDraw const fresh = buildUiSceneRasterList(command, scene.tree, 0, testing::pageFive(), 640, true);
  testing::expectSameBuckets(draw.buckets, fresh.buckets);
  EXPECT_EQ(draw.triangles, fresh.triangles);
  EXPECT_FLOAT_EQ(draw.far, fresh.far);
  EXPECT_FLOAT_EQ(draw.fogStart, fresh.fogStart);
}

}  // namespace
}  // namespace zalvern::render

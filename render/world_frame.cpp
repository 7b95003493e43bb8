/*
 * Computes the colours, distances and camera views that a frame is drawn with, and turns one node
 * group into draw buckets for a rectangle of a 2D screen. Nothing is remembered here between
 * calls: what changes lives in the caller's objects, namely the animation, the mirrored view, and
 * the tree, list and draw given to the raster list builder. That builder applies the group's
 * transforms first, then derives view and light from scene and model, submits the tree and has the
 * list fill the buckets.
 */
#include "render/world_frame.h"

#include <algorithm>
#include <cmath>

namespace zalvern::render {

namespace {

constexpr int64_t kCycleMs = 3600000;
constexpr int64_t kQuarterMs = 900000;

// The result stays at its own bit position, so that the three channels can be joined with OR. The
// difference is signed, so a channel can also fall: from 200 to 100 at x 0.25 gives 200 - 25 =
// 175.
uint32_t blendChannel(uint32_t from, uint32_t to, float x, int shift) {
  int32_t const a = static_cast<int32_t>((from >> shift) & 0xFF);
  int32_t const b = static_cast<int32_t>((to >> shift) & 0xFF);
  int32_t const value = a + static_cast<int32_t>(static_cast<float>(b - a) * x);
  return (static_cast<uint32_t>(value) & 0xFF) << shift;
}

float dot3(std::array<float, 3> const& a, std::array<float, 3> const& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

// Each value wraps by one subtraction per call, which is enough while `dt` stays below 128 for x
// and 2500 for y and z.
void EnvironmentAnimation::advance(float dt) {
  x += 2.0f * dt;
  if (x >= 256.0f) x -= 256.0f;
  y += 0.0004f * dt;
  if (y > 1.0f) y -= 1.0f;
  z += 0.0004f * dt;
  if (z > 1.0f) z -= 1.0f;
}

// Each quarter hour blends one colour into the next, and the last blends back into the first, so
// the cycle has no jump. At 4950000 ms, t is 1350000, q is 1 and r is 450000: halfway from colour
// 1 to colour 2.
AmbientCycle ambientCycleColour(std::span<uint32_t const, 4> colours, int mode, int64_t timeMs) {
  int64_t const t = timeMs % kCycleMs;
  int64_t const q = t / kQuarterMs;
  int64_t const r = t % kQuarterMs;
  uint32_t const from = colours[static_cast<std::size_t>(q & 3)];
  uint32_t const to = colours[static_cast<std::size_t>((q + 1) & 3)];
  float const x = static_cast<float>(static_cast<double>(r) / 900000.0);
  AmbientCycle out;
  out.colour = blendChannel(from, to, x, 16) | blendChannel(from, to, x, 8) | blendChannel(from, to, x, 0);
  if (mode == 1) {
    // e runs from 0 to 63 within a quarter. The level therefore rises 64 to 127, falls 128 to 65
    // and 64 to 1, then rises 0 to 63, meeting the first quarter again.
    int64_t const e = r * 64 / kQuarterMs;
    int64_t level = 0;
    switch (q & 3) {
      case 0: level = e + 64; break;
      case 1: level = 128 - e; break;
      case 2: level = 64 - e; break;
      default: level = e; break;
    }
    uint32_t const low = static_cast<uint32_t>(level) & 0xFF;
    out.flashLow = low * 0x010101u;
    // The level is at most 128, so adding 127 reaches 255 at most and the mask cuts nothing off.
    // The multiplication copies the byte into all three channels.
    out.flashHigh = ((low + 127) & 0xFF) * 0x010101u;
    out.flash = true;
  }
  return out;
}

SceneView drawnWorldView(SceneView const& view, uint32_t fogDistance, bool underwater) {
  SceneView drawn = view;
  drawn.near = 2.0f;
  if (underwater) {
    drawn.far = kUnderwaterFar;
    drawn.fogStart = kUnderwaterFogStart;
    drawn.fogEnd = kUnderwaterFogEnd;
    return drawn;
  }
  // A fog distance of 50 puts far at about 1968.5, with fog from about 492.1 to 1870.1.
  uint32_t const d = fogDistance == 0 || fogDistance >= 200 ? 200 : fogDistance;
  float const far = static_cast<float>(d) * 39.37008f;
  drawn.far = far;
  drawn.fogStart = static_cast<float>(static_cast<double>(far) * 0.25);
  drawn.fogEnd = static_cast<float>(static_cast<double>(far) * 0.95);
  return drawn;
}

float crowdScaleOf(int crowdDetail) {
  static constexpr float kScales[4] = {1.0f, 2.0f, 4.0f, 0.0f};
  return kScales[std::clamp(crowdDetail, 0, 3)];
}

uint32_t lightLevelGrey(float level) {
  // `std::clamp` would pass a NaN through, and converting that to an integer is undefined, so it
  // counts as 0. A level of 0.5 gives 127, the grey 0x7F7F7F.
  float const clamped = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
  uint32_t const g = static_cast<uint32_t>(static_cast<int64_t>(clamped * 255.0f)) & 0xFF;
  return g * 0x010101u;
}

bool mirrorView(game::SceneNodeTree const& tree, int node, SceneView& view) {
  game::SceneNodeTree::ModelNode const found = tree.modelNodeOf(node);
  if (found.node == nullptr) return false;
  auto const vertices = tree.vertexSpan(node);
  if (vertices.empty()) return false;
  formats::ThreeDoModel const& model = *found.model;
  std::array<float, 3> n{};
  // The first triangle, or the first quad of a node without triangles, gives the normal for the
  // whole mirror, so the node's geometry has to be flat.
  if (found.node->triangleCount > 0) {
    if (found.node->firstTriangle >= model.triangles.size()) return false;
    n = model.triangles[found.node->firstTriangle].normal();
  } else {
    if (found.node->firstQuad >= model.quads.size()) return false;
    n = model.quads[found.node->firstQuad].normal();
  }
  auto const& position = tree.node(node).position;
  auto const first = vertices.front().position();
  std::array<float, 3> const onPlane{first[0] + position[0], first[1] + position[1], first[2] + position[2]};
  // With l, dot(n, p) + l is the signed distance of a point p from the plane, as long as n has
  // unit length.
  float const l = -dot3(n, onPlane);
  float const m = dot3(n, view.eye) + l;
  // Written as a negation so that a NaN distance is refused too. The view is changed only after
  // this last check.
  if (!(m > 0.0f)) return false;
  float const t = dot3(n, view.target) + l;
  for (int i = 0; i < 3; ++i) {
    // Moving a point back by twice its distance mirrors it: with a plane at y 0 facing up, an eye
    // at y 3 goes to -3. The target may lie on either side.
    view.eye[i] -= 2.0f * m * n[i];
    view.target[i] -= 2.0f * t * n[i];
  }
  // A stored normal that is not of unit length would take acos outside its domain.
  float const cosine = std::clamp(-n[1], -1.0f, 1.0f);
  // The roll in degrees replaces the caller's: an upright mirror (n[1] is 0) gives 0, one facing
  // straight along +y gives 180.
  view.roll = (std::acos(cosine) - 1.5707964f) * 2.0f * 57.29578f;
  return true;
}

SceneView uiSceneView(Ui2dUiScene const& scene) {
  SceneView view;
  view.eye = scene.eye;
  view.target = scene.target;
  view.roll = scene.roll;
  view.fov = scene.fov > 1.0f ? scene.fov : 80.0f;
  // The clamp keeps the 16-bit cast from wrapping and the size from becoming 0.
  view.viewportWidth = static_cast<uint16_t>(std::clamp(scene.rect.width, 1, 65535));
  view.viewportHeight = static_cast<uint16_t>(std::clamp(scene.rect.height, 1, 65535));
  view.near = 2.0f;
  view.fogStart = kDefaultFogStart;
  view.fogEnd = kDefaultFogEnd;
  view.far = kDefaultFar;
  view.keep43 = false;
  return view;
}

UiSceneDraw buildUiSceneRasterList(Ui2dUiScene const& scene, game::SceneNodeTree& tree, int group,
                                   MaterialsProvider const& materials, float width, bool grayscale) {
  SceneRasterList list;
  UiSceneDraw out;
  buildUiSceneRasterList(list, out, scene, tree, group, materials, width, grayscale);
  return out;
}

void buildUiSceneRasterList(SceneRasterList& list, UiSceneDraw& out, Ui2dUiScene const& scene,
                            game::SceneNodeTree& tree, int group, MaterialsProvider const& materials, float width,
                            bool grayscale) {
  // Everything starts afresh; the list keeps the buckets' memory.
  list.releaseBuckets(out.buckets);
  // The vector is moved aside while `out` takes its defaults; assigning them directly would drop
  // its storage.
  std::vector<DrawBucket> buckets = std::move(out.buckets);
  out = UiSceneDraw{};
  out.buckets = std::move(buckets);
  if (scene.rect.width <= 0 || scene.rect.height <= 0 || group < 0 || group >= tree.groupCount()) return;
  int root = tree.groupRoot(group);
  // The group's top nodes are chained as siblings. The step limit ends the walk even if that chain
  // runs in a circle.
  for (int steps = 0; steps < tree.nodeCount() && tree.valid(root); ++steps) {
    tree.applyTransforms(root);
    root = tree.node(root).nextSibling;
  }
  SceneView const view = uiSceneView(scene);
  RasterEnvironment environment;
  formats::ThreeDoModel const* model = tree.groupModel(group).get();
  // The model's light level is the darkest colour of the scene; a group without a model gets
  // black.
  environment.minColour = lightLevelGrey(model != nullptr ? model->lightLevel : 0.0f);
  environment.maxColour = 0xFFFFFF;
  environment.triangleLimit = 131072;
  environment.lighting = 1;
  list.reset(view, environment);
  list.submitTree(tree, group, materials, -1);
  DrawListSettings settings;
  settings.offsetX = static_cast<float>(scene.rect.x);
  settings.offsetY = static_cast<float>(scene.rect.y);
  settings.mirror = 0;
  settings.whiteVertices = static_cast<uint8_t>(scene.flags & 1u);
  settings.noFog = 1;
  settings.width = width;
  settings.grayscale = grayscale ? 1 : 0;
  list.buildDrawList(view, settings, out.buckets);
  out.near = 2.0f;
  out.far = kDefaultFar;
  out.fogStart = kDefaultFogStart;
  out.fogEnd = kDefaultFar;
  out.triangles = list.triangles().size();
}

int indexOfOnlySetFlag(std::span<uint8_t const> flags, int fallback) {
  int found = -1;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i] == 0) continue;
    // A second set byte settles the answer: {0, 1, 0} gives 1, {1, 0, 1} gives `fallback`.
    if (found >= 0) return fallback;
    found = static_cast<int>(i);
  }
  return found >= 0 ? found : fallback;
}

}  // namespace zalvern::render

// The passers' shadows: the shadow model, and each shadow placed on the
// ground under the passer's feet, turned to lie on the surface found there.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "formats/three_dt_texture.h"
#include "game/traffic/passer_system.h"
#include "math/rotation.h"

namespace zalvern::game {

namespace {

constexpr float kShadowScale = 0.07f;
constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979f;

}  // namespace

std::optional<std::string> PasserSystem::textureFault(formats::ThreeDoModel const& model) const {
  // Textures already held in memory, or a model without them, need no file and cannot fail here.
  if (model.textures.empty() || (model.textureBytes && !model.textureBytes->empty())) return std::nullopt;
  std::string const path = formats::textureFilePath(model);
  if (path.empty() || files == nullptr) return std::nullopt;
  Result<std::vector<uint8_t>> bytes = files->read(path);
  if (!bytes.ok()) return bytes.error();
  auto textures = formats::parseThreeDtTextures(model.textures, bytes.value());
  if (!textures.ok()) return path + ": " + textures.error();
  return std::nullopt;
}

void PasserSystem::loadShadowModel() {
  // shadowTree is set last, after each step has succeeded, so it doubles as the "loaded" mark that
  // makes later calls return here.
  if (shadowTree != nullptr || miscMeshes == nullptr) return;
  Result<ModelPtr> loaded = miscMeshes->load("shadows.3DO");
  if (!loaded.ok()) {
    reportError(loaded.error());
    return;
  }
  // A shadow whose texture cannot be had would be drawn as an opaque square:
  // none is drawn, and the file is named once.
  if (std::optional<std::string> fault = textureFault(*loaded.value())) {
    reportError(*fault);
    return;
  }
  auto tree = std::make_shared<SceneNodeTree>(std::move(loaded).value());
  shadowRoot = -1;
  // The first node without a parent is taken as the root that the scale is applied to.
  for (int n = 0; n < tree->nodeCount(); ++n) {
    if (tree->node(n).parent < 0) {
      shadowRoot = n;
      break;
    }
  }
  if (shadowRoot < 0) return;  // loaded again at the next call
  for (char axis : {'X', 'Y', 'Z'}) tree->setScale(shadowRoot, axis, kShadowScale, 8);
  shadowModel = std::move(tree);
  shadowTree = shadowModel.get();
}

void PasserSystem::updateShadow(Passer& p, TrafficObject& o) {
  // lod counts from 1. An object without a usable level keeps its previous shadow values.
  if (shadowTree == nullptr || o.skin == nullptr || !o.skin->tree || o.lod < 1 || o.lod > o.skin->lodCount) return;
  if (shadowsEnabled == 0 || o.drawn == 0) {
    p.noShadow = 1;
    return;
  }
  p.noShadow = 0;
  int const root = o.skin->lodRoot[static_cast<std::size_t>(o.lod - 1)];
  // The tree belongs to the skin and is shared by the passers wearing it, so this passer's pose
  // must be set just before placeShadow reads the feet.
  o.skin->tree->setPosition(root, o.drawPosition);
  o.skin->tree->setRotation(root, o.rotation);
  placeShadow(p, *o.skin, root);
  p.hasShadow = 1;
}

void PasserSystem::placeShadow(Passer& p, Skin const& skin, int rootNode) {
  SceneNodeTree& tree = *skin.tree;
  // The feet's transformedPosition is read below, so the new pose has to be worked through the
  // tree first.
  tree.applyTransforms(rootNode);
  if (skin.leftFoot < 0 || skin.rightFoot < 0) return;
  Vec3 const& left = tree.node(skin.leftFoot).transformedPosition;
  Vec3 const& right = tree.node(skin.rightFoot).transformedPosition;
  Vec3 const feet{(left[0] + right[0]) * 0.5f, (left[1] + right[1]) * 0.5f, (left[2] + right[2]) * 0.5f};

  Vec3 normal{0.0f, -1.0f, 0.0f};
  float height = feet[1];
  Vec3 hitNormal{};
  float distance = 0.0f;
  if (queryGround && queryGround(feet[0], feet[1], feet[2], hitNormal, distance)) {
    // The shadow sits 2 units off the ground, towards smaller y, where the default normal points:
    // feet at 100 and distance 10 give 108. Without a hit it stays at foot height.
    height = feet[1] + distance - 2.0f;
    normal = hitNormal;
  }
  p.shadowPosition = {feet[0], height, feet[2]};
  p.groundNormal = normal;

  float yaw = 0.0f;
  float const across = std::hypot(normal[2], normal[0]);
  // On nearly level ground the normal has no usable horizontal part; yaw stays 0 and the division
  // by a tiny value is avoided.
  if (across >= 1e-4f) {
    float degrees = std::acos(-normal[0] / across) * kRadiansToDegrees;
    if (normal[2] < 0.0f) degrees = -degrees;
    yaw = degrees / kRadiansToDegrees;
  }
  math::Mat3 const turn{std::cos(yaw), 0.0f, std::sin(yaw), 0.0f, 1.0f, 0.0f, -std::sin(yaw), 0.0f, std::cos(yaw)};
  math::Vec3 const m = math::vectorTimesMatrixXyz(normal[0], normal[1], normal[2], turn);
  float const length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  float tiltDegrees = 0.0f;
  if (length > 0.0f) {
    // Rounding can push the ratio just past 1, for which acos gives NaN.
    tiltDegrees = std::acos(std::clamp(m[0] / length, -1.0f, 1.0f)) * kRadiansToDegrees;
    if (m[1] / length < 0.0f) tiltDegrees = -tiltDegrees;
  }
  // Level ground must give no tilt: the normal (0, -1, 0) yields -90 degrees, and adding 90 makes
  // 0. The normal (0.6, -0.8, 0) yields yaw 180 and about -126.9 degrees, so a tilt of about
  // -36.9.
  float const tilt = (tiltDegrees + 90.0f) / kRadiansToDegrees;
  math::Mat3 const r = math::eulerToMatrix(0.0f, yaw, tilt);
  // Stores the transpose of the Euler matrix, its columns becoming rows.
  p.shadowRotation = {r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5], r[8]};
}

}  // namespace zalvern::game

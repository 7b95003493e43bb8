#include "render/character_shadows.h"

#include <algorithm>

#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/characters/scene_collision.h"
#include "game/scene/scene_node_tree.h"
#include "render/truncation.h"

namespace zalvern::render {

namespace {

using game::Perso;
using game::SceneNodeTree;

// Body parts of one row of the level table: the parts' indices in
// `Perso::bodyPartNodes`, their base size and greatest height, and the
// lowest level that draws them (every level up to 2 does).
struct PartRow {
  std::array<int, 4> parts;
  std::size_t count;
  float baseSize;
  float greatestHeight;
  int lowestLevel;
};

constexpr int kTopLevel = 2;
constexpr std::array<PartRow, 4> kPartRows{{
    {{7, 6, 5, 4}, 4, 14.0f, 70.86614f, 2},     // forearms and arms
    {{1}, 1, 12.0f, 70.86614f, 1},              // head
    {{10, 11, 12, 13}, 4, 12.0f, 55.11811f, 1},  // thighs and legs
    {{2}, 1, 10.0f, 141.73228f, -1},            // bust
}};

// Characters that cast no shadow: on a slider, falling, climbing or swimming.
bool castsNoShadow(int32_t controlMode) {
  return controlMode == Perso::kModeSlider || (controlMode >= 11 && controlMode <= 14);
}

uint32_t grey(uint32_t level) { return level << 16 | level << 8 | level; }

}  // namespace

void CharacterShadows::build(Input const& input, Meshes& meshes) {
  for (Mesh& mesh : meshes) {
    mesh.points.clear();
    mesh.triangles.clear();
  }
  if (input.persos == nullptr || input.shadowTree == nullptr || input.shadowNode < 0 || input.enabled == 0) return;
  game::PersoSystem& persos = *input.persos;
  CharacterShadows shadows(input, meshes);
  int const controlled = persos.controlledSlot();
  // One less than the player's; a level below the table's stays below it.
  int const othersLevel = std::max(input.level, -2) - 1;
  for (int slot = 0; slot < game::PersoSystem::kSlotCount; ++slot) {
    Perso& perso = *persos.perso(slot);
    if (perso.state != Perso::kPlaced || perso.rootNode < 0 || castsNoShadow(perso.controlMode)) continue;
    SceneNodeTree* tree = persos.treeOf(perso.sceneEntry);
    if (tree == nullptr || !tree->valid(perso.rootNode)) continue;
    if (slot == controlled) {
      if (input.hidePlayer == 0) shadows.addCharacter(perso, *tree, input.level);
    } else if (slot == input.fullLevelCharacter) {
      shadows.addCharacter(perso, *tree, input.level);
    } else if (perso.drawnInView != 0) {
      shadows.addCharacter(perso, *tree, othersLevel);
    }
  }
}

void CharacterShadows::addCharacter(Perso& perso, SceneNodeTree& tree, int level) {
  if (level > kTopLevel || level < kPartRows.back().lowestLevel) return;
  if (tree.valid(perso.rootNode)) tree.applyTransforms(perso.rootNode);
  for (PartRow const& row : kPartRows) {
    if (level < row.lowestLevel) continue;
    for (std::size_t i = 0; i < row.count; ++i) {
      int const node = perso.bodyPartNodes[static_cast<std::size_t>(row.parts[i])];
      addPart(perso, tree, node, row.baseSize, row.greatestHeight);
    }
  }
}

void CharacterShadows::addPart(Perso& perso, SceneNodeTree& tree, int node, float baseSize, float greatestHeight) {
  if (node < 0 || perso.pinnedSceneSlot < 0 || perso.pinnedSceneSlot > 1 || input_.shadowTree == nullptr) return;
  SceneNodeTree const& shadowTree = *input_.shadowTree;
  SceneNodeTree::ModelNode const part = tree.modelNodeOf(node);
  SceneNodeTree::ModelNode const shadow = shadowTree.modelNodeOf(input_.shadowNode);
  if (part.node == nullptr || shadow.node == nullptr) return;
  auto const corners = shadowTree.vertexSpan(input_.shadowNode);
  formats::ThreeDoModel const& shadowModel = *shadow.model;
  if (corners.size() < 4 || shadow.node->quadCount == 0 || shadow.node->firstQuad >= shadowModel.quads.size()) return;
  formats::ThreeDoModel::Quad const& face = shadowModel.quads[shadow.node->firstQuad];
  // The face's corners are the quad's first four points: a corner beyond them
  // would name the centre or another part's points.
  if (std::any_of(face.corners.begin(), face.corners.end(), [](uint16_t c) { return c >= 4; })) return;
  Mesh& mesh = meshes_[static_cast<std::size_t>(perso.pinnedSceneSlot)];
  // All five points or none: the triangles name every one of them.
  if (mesh.points.size() + kPartPoints > kMaxPoints) return;

  std::array<float, 3> const p = tree.node(node).transformedPosition;
  float above = 0.0f;  // the distance down to the ground
  bool grounded = false;
  if (input_.collision != nullptr) {
    game::GroundHit hit;
    if (input_.collision->probeGround(p[0], p[1], p[2], hit)) {
      above = hit.distance;
      grounded = true;
    }
  }
  if (greatestHeight < above) return;
  int64_t const shade = std::clamp<int64_t>(
      toIntOrZero(static_cast<double>(above) * 255.0 / static_cast<double>(greatestHeight)), 0, 255);
  uint32_t const colour = grey(static_cast<uint32_t>(255 - shade));

  // The shadow's scale: the shadow node's own, or the character's size over
  // the shadow's when both have one; larger parts widen it up to 1.5 times.
  SceneNodeTree::Node const& shadowNode = shadowTree.node(input_.shadowNode);
  float scaleX = shadowNode.scale[0];
  float scaleZ = shadowNode.scale[2];
  SceneNodeTree::ModelNode const root = tree.modelNodeOf(perso.rootNode);
  float const characterSize = root.node != nullptr ? root.node->boundingRadius() : 0.0f;
  float const shadowSize = shadow.node->boundingRadius();
  if (characterSize > 0.0f && shadowSize > 0.0f) scaleX = scaleZ = characterSize / shadowSize;
  float const k = std::min(1.5f, part.node->boundingRadius() / baseSize);
  std::array<float, 3> const scale{scaleX * k, shadowNode.scale[1] * k, scaleZ * k};

  // The quad's corners and its centre, 1 unit above the ground.
  auto const base = static_cast<uint16_t>(mesh.points.size());
  for (std::size_t c = 0; c < 4; ++c) {
    std::array<float, 3> const v = corners[c].position();
    mesh.points.push_back({p[0] + v[0] * scale[0], p[1] + (v[1] * scale[1] + above - 1.0f), p[2] + v[2] * scale[2]});
  }
  mesh.points.push_back({p[0], p[1] + above - 1.0f, p[2]});
  if (!grounded) return;

  uint32_t sumU = 0;
  uint32_t sumV = 0;
  for (std::size_t c = 0; c < 4; ++c) {
    sumU += face.u(c);
    sumV += face.v(c);
  }
  std::array<uint8_t, 2> const middle{static_cast<uint8_t>(sumU / 4), static_cast<uint8_t>(sumV / 4)};
  for (std::size_t i = 0; i < kPartTriangles && mesh.triangles.size() < kMaxTriangles; ++i) {
    std::size_t const next = (i + 1) % 4;
    Triangle& triangle = mesh.triangles.emplace_back();
    triangle.points = {static_cast<uint16_t>(base + face.corners[i]), static_cast<uint16_t>(base + face.corners[next]),
                       static_cast<uint16_t>(base + 4)};
    triangle.uvs = {{{face.u(i), face.v(i)}, {face.u(next), face.v(next)}, middle}};
    triangle.colours = {colour, colour, colour};
    triangle.model = &shadowModel;
    triangle.material = face.material();
    triangle.flags = shadowNode.flags;
    triangle.alpha = kAlpha;
    triangle.face = static_cast<int32_t>(shadow.node->firstQuad);
  }
}

}  // namespace zalvern::render

#pragma once
// Synthetic decors for the collision tests: nodes of quads and triangles
// given in world coordinates, each node placed at a position and, when asked,
// turned by a rotation whose inverse is baked into its vertices, so that the
// world geometry is the same either way. The tree's node 0 is an empty root
// at the origin, and every other node hangs under it.

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "formats/three_do_model.h"
#include "game/characters/collision_geometry.h"
#include "game/characters/scene_collision.h"
#include "game/scene/scene_node_tree.h"
#include "math/rotation.h"

namespace zalvern::testing {
using namespace zalvern::game;

struct WorldFace {
  std::vector<Vec3> corners;  // 3 or 4, in world coordinates
  Vec3 normal{};              // world
};

struct WorldNode {
  Vec3 position{};
  uint32_t flags = 0;
  std::vector<WorldFace> faces;
  uint32_t surfaceFlags = 0;
};

inline formats::ThreeDoModel::VertexRecord vertexAt(Vec3 const& p) {
  formats::ThreeDoModel::VertexRecord v;
  for (int i = 0; i < 3; ++i) v.words[static_cast<std::size_t>(i)] = std::bit_cast<uint32_t>(p[static_cast<std::size_t>(i)]);
  return v;
}

// A quad facing `normal`, on the axis-aligned rectangle between two corners
// (one coordinate equal in both).
inline WorldFace rectangle(Vec3 const& a, Vec3 const& b, Vec3 const& normal) {
  WorldFace f;
  f.normal = normal;
  if (a[1] == b[1]) {
    f.corners = {{a[0], a[1], a[2]}, {b[0], a[1], a[2]}, {b[0], a[1], b[2]}, {a[0], a[1], b[2]}};
  } else if (a[2] == b[2]) {
    f.corners = {{a[0], a[1], a[2]}, {b[0], a[1], a[2]}, {b[0], b[1], a[2]}, {a[0], b[1], a[2]}};
  } else {
    f.corners = {{a[0], a[1], a[2]}, {a[0], b[1], a[2]}, {a[0], b[1], b[2]}, {a[0], a[1], b[2]}};
  }
  return f;
}

// Stores faces given in world coordinates into a node standing at `origin`
// turned by `rotation` (a world point p is R (p - origin) in the node), with
// the node's bounds around them.
inline void appendFaces(formats::ThreeDoModel& model, formats::ThreeDoModel::Node& node,
                        std::vector<WorldFace> const& faces, Vec3 const& origin, math::Mat3 const& rotation) {
  node.firstVertex = static_cast<uint32_t>(model.vertices.size());
  node.firstTriangle = static_cast<uint32_t>(model.triangles.size());
  node.firstQuad = static_cast<uint32_t>(model.quads.size());
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (WorldFace const& f : faces) {
    uint16_t const first = static_cast<uint16_t>(model.vertices.size() - node.firstVertex);
    for (Vec3 const& c : f.corners) {
      Vec3 const local = math::matrixTimesVectorDouble(rotation, collision_math::sub(c, origin));
      model.vertices.push_back(vertexAt(local));
      for (std::size_t i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], local[i]);
        hi[i] = std::max(hi[i], local[i]);
      }
    }
    Vec3 const normal = math::matrixTimesVectorDouble(rotation, f.normal);
    if (f.corners.size() == 3) {
      formats::ThreeDoModel::Triangle t;
      t.corners = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)};
      t.values = normal;
      model.triangles.push_back(t);
    } else {
      formats::ThreeDoModel::Quad q;
      q.corners = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                   static_cast<uint16_t>(first + 3)};
      q.values = normal;
      model.quads.push_back(q);
    }
  }
  node.vertexCount = static_cast<uint32_t>(model.vertices.size()) - node.firstVertex;
  node.triangleCount = static_cast<uint32_t>(model.triangles.size()) - node.firstTriangle;
  node.quadCount = static_cast<uint32_t>(model.quads.size()) - node.firstQuad;
  if (faces.empty()) return;
  Vec3 centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  float const radius = static_cast<float>(collision_math::length(collision_math::sub(hi, centre))) + 1.0f;
  node.values[0] = std::bit_cast<uint32_t>(radius);
  for (std::size_t i = 0; i < 3; ++i) {
    node.values[1 + i] = std::bit_cast<uint32_t>(centre[i]);
    node.values[4 + i] = std::bit_cast<uint32_t>(lo[i] - 0.5f);
    node.values[7 + i] = std::bit_cast<uint32_t>(hi[i] + 0.5f);
  }
}

inline std::shared_ptr<formats::ThreeDoModel> buildDecor(std::vector<WorldNode> const& nodes,
                                                         math::Mat3 const& rotation) {
  auto model = std::make_shared<formats::ThreeDoModel>();
  model->name = "DECOR";
  model->topNode = 0;
  model->nodes.emplace_back();  // the root
  model->nodes[0].child = nodes.empty() ? -1 : 1;
  for (WorldNode const& wn : nodes) {
    formats::ThreeDoModel::Node node;
    node.flags = wn.flags;
    node.secondWord = wn.surfaceFlags;
    node.position = wn.position;
    node.parentOffset = wn.position;
    node.parent = 0;
    node.sibling = model->nodes.size() < nodes.size() ? static_cast<int32_t>(model->nodes.size() + 1) : -1;
    appendFaces(*model, node, wn.faces, wn.position, rotation);
    model->nodes.push_back(node);
  }
  return model;
}

// A decor whose nodes hang under one parent: node 0 an empty root at the
// origin, node 1 the parent at `parent` (its own offset from the root), nodes
// 2... the given nodes at their offsets under it. Their faces are given in
// world coordinates for the parent turned by `turn` and stored in each
// node's frame, so that the world geometry is there only once the parent
// takes that turn.
inline std::shared_ptr<formats::ThreeDoModel> buildHungDecor(Vec3 const& parent, math::Mat3 const& turn,
                                                             std::vector<WorldNode> const& nodes) {
  auto model = std::make_shared<formats::ThreeDoModel>();
  model->name = "HUNG";
  model->topNode = 0;
  model->nodes.emplace_back();
  model->nodes[0].child = 1;
  formats::ThreeDoModel::Node& hanger = model->nodes.emplace_back();
  hanger.parent = 0;
  hanger.child = nodes.empty() ? -1 : 2;
  hanger.position = parent;
  hanger.parentOffset = parent;
  for (WorldNode const& wn : nodes) {
    formats::ThreeDoModel::Node node;
    node.flags = wn.flags;
    node.position = collision_math::add(parent, wn.position);
    node.parentOffset = wn.position;
    node.parent = 1;
    node.sibling = model->nodes.size() < nodes.size() + 1 ? static_cast<int32_t>(model->nodes.size() + 1) : -1;
    appendFaces(*model, node, wn.faces, collision_math::add(parent, math::vectorTimesMatrixDouble(wn.position, turn)),
                turn);
    model->nodes.push_back(node);
  }
  return model;
}

// Turns every node but the root by the rotation, as a scene script would.
inline void turnNodes(SceneNodeTree& tree, math::Mat3 const& rotation) {
  if (rotation == SceneNodeTree::kIdentity) return;
  for (int n = 1; n < tree.nodeCount(); ++n) tree.setRotation(n, rotation);
}

// A tree of the decor with its nodes placed: positions from the nodes, the
// rotation set on every node when it is not the identity.
inline std::unique_ptr<SceneNodeTree> placeDecor(std::vector<WorldNode> const& nodes, math::Mat3 const& rotation) {
  auto tree = std::make_unique<SceneNodeTree>(buildDecor(nodes, rotation));
  turnNodes(*tree, rotation);
  return tree;
}

// A quarter turn about the vertical and a tilt, so that no axis stays put.
inline math::Mat3 turnedRotation() { return math::eulerDegreesToMatrix(20.0f, 90.0f, 10.0f); }

}  // namespace zalvern::testing

namespace zalvern::testing {
using namespace zalvern::game;

// A character model of touch spheres (x, y, z, radius).
inline std::shared_ptr<formats::ThreeDoModel> sphereModel(std::vector<std::array<float, 4>> const& spheres) {
  auto model = std::make_shared<formats::ThreeDoModel>();
  model->name = "HERO";
  for (auto const& s : spheres) {
    formats::ThreeDoModel::TouchSphere t;
    for (std::size_t i = 0; i < 4; ++i) t.words[i] = std::bit_cast<uint32_t>(s[i]);
    model->touchSpheres.push_back(t);
  }
  return model;
}

}  // namespace zalvern::testing

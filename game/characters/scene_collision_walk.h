#pragma once
// The walks shared by the scene collision queries: the candidate nodes of a
// box (bounding-sphere cube against the box) and the candidate faces of one
// node (per-vertex outcodes against a box in the node's frame, every corner
// index checked against the node's vertices). Included only by the query
// and sweep sources of SceneCollision.

#include <algorithm>
#include <string>

#include "game/characters/scene_collision.h"

namespace zalvern::game {

using namespace collision_math;

namespace scene_collision_detail {

inline constexpr math::Mat3 kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// A node's frame is its world transform, whatever turned it: its own
// rotation, an ancestor's, or the extra rotation of a placed object.
inline bool rotated(SceneNodeTree::Node const& node) { return node.worldRotation != kIdentity; }

inline math::Mat3 const& rotationOf(SceneNodeTree::Node const& node) { return node.worldRotation; }

inline CollisionBox segmentBounds(Vec3 const& a, Vec3 const& b, float grow) {
  CollisionBox box;
  for (int i = 0; i < 3; ++i) {
    box.min[i] = std::min(a[i], b[i]) - grow;
    box.max[i] = std::max(a[i], b[i]) + grow;
  }
  return box;
}

}  // namespace scene_collision_detail

using namespace scene_collision_detail;

template <class Test>
void SceneCollision::visitCandidates(CollisionBox const& box, Test&& test, ObjectRef const* only) {
  // The world transforms are brought up to date first, so that every node is
  // tested where it stands, however its tree was changed since.
  if (only != nullptr) {
    if (only->tree != nullptr) only->tree->updateTransforms();
    ResolvedObject const node = resolveObject(*only);
    if (node.modelNode != nullptr) test(node);
    return;
  }
  if (trees == nullptr) return;
  for (std::size_t t = 0; t < trees->trees.size(); ++t) {
    SceneNodeTree* tree = trees->trees[t];
    if (tree == nullptr || tree->groupCount() == 0 || tree->groupRoot(0) < 0) continue;
    tree->updateTransforms();
    auto const& first = tree->groupModel(0);
    int const count = first ? std::min(static_cast<int>(first->nodes.size()), tree->nodeCount()) : 0;
    for (int n = 0; n < count; ++n) {
      ResolvedObject const node = resolveObject({tree, n, static_cast<int32_t>(t + 1)});
      if (node.modelNode == nullptr) continue;
      Vec3 centre = node.modelNode->boundingCentre();
      if (rotated(*node.treeNode)) centre = math::vectorTimesMatrixDouble(centre, rotationOf(*node.treeNode));
      centre = add(centre, node.treeNode->transformedPosition);
      float const rho = node.modelNode->boundingRadius();
      bool const overlaps = box.max[0] >= centre[0] - rho && box.min[0] <= centre[0] + rho &&
                            box.max[1] >= centre[1] - rho && box.min[1] <= centre[1] + rho &&
                            box.max[2] >= centre[2] - rho && box.min[2] <= centre[2] + rho;
      if (overlaps) test(node);
    }
  }
}

template <class FaceTest>
void SceneCollision::visitFaces(CollisionQuery& q, ResolvedObject const& node, CollisionBox const& box,
                                FaceTest&& test) {
  VertexTable const vertices = q.vertices;
  outcodes_.resize(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    Vec3 const p = vertices[i].position();
    uint8_t code = 0;
    if (p[0] > box.max[0]) code |= 0x1;
    if (p[0] < box.min[0]) code |= 0x2;
    if (p[1] > box.max[1]) code |= 0x4;
    if (p[1] < box.min[1]) code |= 0x8;
    if (p[2] > box.max[2]) code |= 0x10;
    if (p[2] < box.min[2]) code |= 0x20;
    outcodes_[i] = code;
  }
  formats::ThreeDoModel const& model = *node.model;
  formats::ThreeDoModel::Node const& mn = *node.modelNode;
  auto run = [&](auto const& faces, std::size_t first, std::size_t count, uint32_t tag) {
    if (first >= faces.size()) return;
    count = std::min(count, faces.size() - first);
    for (std::size_t k = 0; k < count; ++k) {
      auto const& face = faces[first + k];
      uint8_t shared = 0xFF;
      bool outside = false;
      for (uint16_t corner : face.corners) {
        if (corner >= vertices.size()) {
          outside = true;
          break;
        }
        shared &= outcodes_[corner];
      }
      if (outside) {
        // Lent vertices (bit 15) and damaged indices are never followed.
        std::string const& name = model.path.empty() ? model.name : model.path;
        warnings_.report("Scene collision: " + name + ": a face points outside its node's vertices");
        continue;
      }
      if (shared != 0) continue;
      Face f;
      f.normal = face.normal();
      f.d = static_cast<float>(-dot(f.normal, vertices[face.corners[0]].position()));
      f.corners = face.corners.data();
      f.count = static_cast<int>(face.corners.size());
      q.currentFace = static_cast<uint32_t>(k) | tag;
      test(f);
    }
  };
  run(model.triangles, mn.firstTriangle, mn.triangleCount, 0);
  run(model.quads, mn.firstQuad, mn.quadCount, kQuadBit);
}

}  // namespace zalvern::game

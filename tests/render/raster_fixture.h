/*
 * Turns short node descriptions into a model, a node tree over it and materials that name page 5,
 * so that a test can state a scene in a few lines and work out its pixels by hand. Faces index
 * their own node's vertices from 0; the builder appends them to arrays shared by the whole model
 * and records where each node's ranges begin. The tree scene then places the first node, by
 * default at z 10, where one unit covers 32 pixels.
 */
#pragma once
// Hand-built models, node trees and a camera for the raster-list tests: the
// camera sits at the origin looking along +z at a 640 x 480 view with a
// field of view of 90 degrees (scale 320, centre 320, 240), near 2, fog from
// 100 to 900 and far 1000.

#include <bit>
#include <memory>
#include <vector>

#include "formats/three_do_model.h"
#include "game/scene/scene_node_tree.h"
#include "render/scene_raster_list.h"

namespace zalvern::render::testing {

using formats::ThreeDoModel;

// Words 0 to 2 hold the position and 3 to 5 the normal as float bit patterns, word 6 stays 0 and
// word 7 is the colour. The default normal points back at the camera.
inline ThreeDoModel::VertexRecord vertex(float x, float y, float z, uint32_t colour = 0x808080,
                                         std::array<float, 3> normal = {0, 0, -1}) {
  ThreeDoModel::VertexRecord v;
  v.words = {std::bit_cast<uint32_t>(x),         std::bit_cast<uint32_t>(y),         std::bit_cast<uint32_t>(z),
             std::bit_cast<uint32_t>(normal[0]), std::bit_cast<uint32_t>(normal[1]), std::bit_cast<uint32_t>(normal[2]),
             0,                                  colour};
  return v;
}

inline ThreeDoModel::Triangle triangle(uint16_t a, uint16_t b, uint16_t c, int32_t material = 0) {
  ThreeDoModel::Triangle t;
  t.corners = {a, b, c};
  // One u, v byte pair per corner: (0, 0), (128, 0) and (0, 128).
  t.bytes = {0, 0, 128, 0, 0, 128};
  t.word = static_cast<uint32_t>(material);
  return t;
}

inline ThreeDoModel::Quad quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, int32_t material = 0) {
  ThreeDoModel::Quad q;
  q.corners = {a, b, c, d};
  q.bytes = {0, 0, 64, 0, 64, 64, 0, 64};
  q.word = static_cast<uint32_t>(material);
  return q;
}

// The default radius of 100000 gets a node past the whole-object distance test; tests of that step
// lower it. A parent is an index into the same spec vector, or -1 for none.
struct NodeSpec {
  int parent = -1;
  uint32_t flags = 0;
  float radius = 100000.0f;
  std::vector<ThreeDoModel::VertexRecord> vertices;
  std::vector<ThreeDoModel::Triangle> triangles;
  std::vector<ThreeDoModel::Quad> quads;
  std::array<float, 3> offset{};
  uint32_t trackId = 0xFFFFFFFF;
};

// Nodes in order; the first parentless node is the model's top node, and
// parentless nodes follow each other as siblings.
inline std::shared_ptr<ThreeDoModel> buildModel(std::vector<NodeSpec> const& specs) {
  auto model = std::make_shared<ThreeDoModel>();
  static uint64_t serial = 5000;
  model->serial = ++serial;
  model->path = "TEST.3DO";
  for (std::size_t i = 0; i < specs.size(); ++i) {
    NodeSpec const& spec = specs[i];
    ThreeDoModel::Node node;
    node.flags = spec.flags;
    node.id = spec.trackId;
    node.parent = spec.parent;
    node.values[0] = std::bit_cast<uint32_t>(spec.radius);
    node.parentOffset = spec.offset;
    // The start must be read before the vertices are appended, or it would point past them. After
    // a node with 7 vertices the next one starts at 7.
    node.firstVertex = static_cast<uint32_t>(model->vertices.size());
    node.vertexCount = static_cast<uint32_t>(spec.vertices.size());
    node.firstTriangle = static_cast<uint32_t>(model->triangles.size());
    node.triangleCount = static_cast<uint32_t>(spec.triangles.size());
    node.firstQuad = static_cast<uint32_t>(model->quads.size());
    node.quadCount = static_cast<uint32_t>(spec.quads.size());
    model->vertices.insert(model->vertices.end(), spec.vertices.begin(), spec.vertices.end());
    model->triangles.insert(model->triangles.end(), spec.triangles.begin(), spec.triangles.end());
    model->quads.insert(model->quads.end(), spec.quads.begin(), spec.quads.end());
    model->nodes.push_back(node);
  }
  for (std::size_t i = 0; i < specs.size(); ++i) {
    for (std::size_t j = i + 1; j < specs.size(); ++j) {
      // Siblings link to the next later spec with the same parent, children to the lowest index.
      // Parents -1, 0, 0 give node 0 the child 1 and node 1 the sibling 2; a missing link keeps
      // the node's default.
      if (specs[j].parent == specs[i].parent) {
        model->nodes[i].sibling = static_cast<int32_t>(j);
        break;
      }
    }
    for (std::size_t j = 0; j < specs.size(); ++j) {
      if (specs[j].parent == static_cast<int>(i)) {
        model->nodes[i].child = static_cast<int32_t>(j);
        break;
      }
    }
  }
  model->topNode = 0;
  return model;
}

// A triangle (vertices 0-2, facing the camera) and a quad (vertices 3-6) of
// unit size around the node's origin.
inline NodeSpec triangleAndQuad(uint32_t flags = 0) {
  NodeSpec spec;
  spec.flags = flags;
  spec.vertices = {vertex(-1, -1, 0), vertex(0, 1, 0), vertex(1, -1, 0),
                   vertex(2, -1, 0),  vertex(2, 1, 0), vertex(4, 1, 0), vertex(4, -1, 0)};
  spec.triangles = {triangle(0, 1, 2)};
  spec.quads = {quad(3, 4, 5, 6)};
  return spec;
}

inline SceneView testView() {
  SceneView view;
  view.viewportWidth = 640;
  view.viewportHeight = 480;
  view.fov = 90;
  view.near = 2;
  view.fogStart = 100;
  view.fogEnd = 900;
  view.far = 1000;
  return view;
}

// Material 0 is on page 5.
inline MaterialsProvider pageFive() {
  // Static, so the pointer in each returned record outlives the provider call.
  static uint16_t const pages[] = {5};
  return [](ThreeDoModel const&) {
    ModelMaterials m;
    m.pages = pages;
    m.pageCount = 1;
    return m;
  };
}

struct TreeScene {
  explicit TreeScene(std::vector<NodeSpec> const& specs, std::array<float, 3> position = {0, 0, 10})
      : model(buildModel(specs)), tree(model) {
    tree.node(0).position = position;
  }
  // Declared before the tree because members are initialised in this order and the tree is built
  // from the model.
  std::shared_ptr<ThreeDoModel> model;
  game::SceneNodeTree tree;
};

}  // namespace zalvern::render::testing

/*
 * Turns scene trees, object instances, shadow meshes and sprites into screen-space triangles, and
 * those into vertex buckets for upload. reset fixes the view and empties the list, the submit
 * calls append to it, and buildDrawList reads the result. Trees and instances meet in submitRoot,
 * which places a subtree's nodes, transforms their vertices, lights them and then rasterises the
 * faces. Stored triangles are chained by a key made of texture page and material bits, one bucket
 * per key in use. The context, the node list and the node states are shared scratch, overwritten
 * from one root to the next.
 */
#include "render/scene_raster_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/rotation.h"
#include "render/model_fields.h"

namespace zalvern::render {

namespace {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<float, 9>;
using game::SceneNodeTree;

// One full wave in 32 steps, with its peak of 64 at index 8 and its trough of -64 at index 24.
// Readers mask the index with 31, so the length must stay 32.
constexpr std::array<int32_t, 32> kShimmer{0,   10,  13,  18,  28,  32,  48,  56,  64,  56,  48,
                                           32,  28,  18,  13,  10,  0,   -10, -13, -18, -28, -32,
                                           -48, -56, -64, -56, -48, -32, -28, -18, -13, -10};

// trunc; NaN or a value outside the 32-bit range gives INT32_MIN.
int32_t toS32(double value) {
  // The negated range test also catches NaN, for which a plain cast would be undefined.
  if (!(value >= -2147483648.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

Vec3 rowTimes(Vec3 const& v, Mat3 const& m) { return math::vectorTimesMatrix(v, m); }

uint32_t byteOf(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

// The shimmer offset of vertex `index` of a node whose first model vertex is `first`.
int32_t shimmerWave(uint32_t phase, uint32_t first, std::size_t index, uint32_t q) {
  // Neighbouring vertices sit two steps apart on the wave, counted by their number in the whole
  // model. Phase 3, first 10, index 1 and q 0 give (3 + 22) & 31 = 25, an offset of -56.
  return kShimmer[(phase + (first + static_cast<uint32_t>(index)) * 2 + q) & 31];
}

uint32_t shimmerStep(float position) {
  // The low byte of the whole part, in quarters: 100.7 gives 100 / 4 = 25. The result is 0 to 63,
  // which the mask in shimmerWave folds onto two turns of the wave.
  int32_t const whole = toS32(position);
  uint32_t const low = whole == std::numeric_limits<int32_t>::min() ? 0 : static_cast<uint32_t>(whole) & 0xFF;
  return low / 4;
}

RasterVertex toRasterVertex(ClipVertex const& c) {
  RasterVertex r;
  r.screenX = c.screenX;
  r.screenY = c.screenY;
  r.u = c.u;
  r.v = c.v;
  r.secondU = c.secondU;
  r.secondV = c.secondV;
  r.viewZ = c.viewZ;
  r.inverseZ = c.inverseZ;
  r.colour = c.colour;
  r.baseColour = c.baseColour;
  r.viewX = c.viewX;
  r.viewY = c.viewY;
  r.normal = c.normal;
  r.unlitColour = c.unlitColour;
  r.lightSet = c.lightSet;
  return r;
}

bool frontFacing(ClipVertex const& a, ClipVertex const& b, ClipVertex const& c) {
  // The sign of the triangle's screen area. With y growing downwards (0,0), (0,10), (10,0) gives
  // 100 and is a front face; swapping the last two gives -100. Zero area counts as front.
  return (a.screenY - b.screenY) * (a.screenX - c.screenX) - (a.screenY - c.screenY) * (a.screenX - b.screenX) >= 0;
}

// A face's texture coordinates: the material's replacement uvs when it has
// them (two bytes per corner), else the face's own, shifted by the scroll.
template <std::size_t N, typename Face>
void fillFaceUvs(std::array<ClipVertex, N>& v, Face const& face, uint8_t const* replacedUvs, float scrollU,
                 float scrollV) {
  for (std::size_t c = 0; c < N; ++c) {
    uint8_t const u = replacedUvs != nullptr ? replacedUvs[2 * c] : faceU(face, c);
    uint8_t const w = replacedUvs != nullptr ? replacedUvs[2 * c + 1] : faceV(face, c);
    v[c].u = u / 256.0f + scrollU;
    v[c].v = w / 256.0f + scrollV;
  }
}

// How far the materials moved the texture bytes of the model's quad `face`
// (u, v, with 8-bit wrap-around): where its texture landed in its page; no
// move when the quad or its moved bytes are missing.
std::array<uint8_t, 2> uvShiftOf(formats::ThreeDoModel const& model, int32_t face, ModelMaterials const& m) {
  if (face < 0 || static_cast<std::size_t>(face) >= model.quads.size()) return {};
  if (m.quadUvs == nullptr || static_cast<std::size_t>(face) >= m.quadUvCount) return {};
  uint8_t const* moved = m.quadUvs + static_cast<std::size_t>(face) * 8;
  formats::ThreeDoModel::Quad const& quad = model.quads[static_cast<std::size_t>(face)];
  // Measured at corner 0 and later added to other corners as well, so it presumes the whole quad
  // was moved by one offset. A moved byte of 10 against an original 250 gives 16, and 250 + 16
  // wraps back to 10.
  return {static_cast<uint8_t>(moved[0] - faceU(quad, 0)), static_cast<uint8_t>(moved[1] - faceV(quad, 0))};
}

}  // namespace

SceneRasterList::SceneRasterList(SceneView const& view, RasterEnvironment const& environment) {
  reset(view, environment);
}

// The transform must be made before the planes, which are derived from it. Triangles and chain
// heads are emptied together because the heads are indices into the triangles. Node states are
// left in place: their stamps tell whether they are current.
void SceneRasterList::reset(SceneView const& view, RasterEnvironment const& environment) {
  view_ = view;
  environment_ = environment;
  transform_ = makeViewTransform(view);
  planes_ = frustumPlanes(view, transform_);
  roots_.clear();
  stats_ = {};
  triangles_.clear();
  keyHeads_.assign(kKeyCount, -1);
  lightSets_.clear();
  lights_.clear();
}

// Translates node or triangle flags into key bits. The page number is ORed in later, so faces
// share a chain when both page and material state agree. Two different flags, 0x800 and 0x8000,
// lead to the same blend bit.
uint32_t SceneRasterList::materialKey(uint32_t flags, bool secondLayer) {
  uint32_t key = 0;
  if ((flags & kFlagSphereMap) && secondLayer) key |= kKeySecondLayer;
  if (flags & 0x2000) key |= kKeyBlendA;
  if (flags & 0x4000) key |= kKeyBlendB;
  if (flags & (0x800 | 0x8000)) key |= kKeyBlendC;
  if (flags & 0x10000) key |= kKeyHalfDepth;
  if (flags & 0x1000) key |= kKeyBlendD;
  return key;
}

// The index must lie inside nodes_, which beginContext grows to the tree's node count.
SceneRasterList::NodeState& SceneRasterList::stateOf(int node) {
  return nodes_[static_cast<std::size_t>(node)];
}

// Gives a state when the node belongs to the root now being submitted. A state left by an earlier
// root, or by another tree using the same index, has an older stamp and yields null.
SceneRasterList::NodeState const* SceneRasterList::currentState(int node) const {
  if (node < 0 || static_cast<std::size_t>(node) >= nodes_.size()) return nullptr;
  NodeState const& state = nodes_[static_cast<std::size_t>(node)];
  return state.stamp == stamp_ ? &state : nullptr;
}

// Resets the one shared context, so whatever a caller sets on it has to be set after this call.
// The provider is held by pointer and must live until the submission ends.
SceneRasterList::Context& SceneRasterList::beginContext(SceneNodeTree* tree, int group,
                                                        MaterialsProvider const& materials) {
  Context& context = context_;
  context.tree = tree;
  context.group = group;
  context.materials = &materials;
  context.nodeFlags = 0;
  context.nodeKey = 0;
  context.lights.clear();
  context.lightBoxes.clear();
  context.lightModel = nullptr;
  context.lightKey = -1;
  context.isInstance = false;
  // The states are shared by the trees and grow to the largest one, which keeps the vertex storage
  // of each node for reuse.
  if (tree != nullptr && nodes_.size() < static_cast<std::size_t>(tree->nodeCount())) {
    nodes_.resize(static_cast<std::size_t>(tree->nodeCount()));
  }
  return context;
}

// Fills two parallel arrays: entry i of both describes the same light, once in view space for
// shading and once as an untransformed box for the reach test. Without a model both stay empty.
void SceneRasterList::collectLights(Context& context, formats::ThreeDoModel const* model) {
  if (model == nullptr) return;
  context.lightModel = model;
  for (auto const& light : model->lights) {
    context.lights.push_back(toViewLight(light, transform_.rotation, transform_.translation));
    context.lightBoxes.push_back(lightBoxOf(light));
  }
}

void SceneRasterList::submitTree(SceneNodeTree& tree, int group, MaterialsProvider const& materials, int skipNode) {
  if (group < 0 || group >= tree.groupCount()) return;
  Context& context = beginContext(&tree, group, materials);
  collectLights(context, tree.groupModel(group).get());
  int root = tree.groupRoot(group);
  // The step limit ends the walk even if the sibling links form a loop.
  for (int steps = 0; steps < tree.nodeCount() && tree.valid(root); ++steps) {
    int const next = tree.node(root).nextSibling;
    if (root == skipNode) {
      // The skipped root still gets its entry, marked as not drawn, so the list of roots stays
      // complete.
      roots_.push_back({root, 0});
    } else {
      submitNode(context, root);
    }
    root = next;
  }
}

// Submits one node of a tree with its subtree. No lights are collected here, so on a lit node the
// vertices stay at the minimum colour unless the node shimmers.
void SceneRasterList::submitTreeNode(SceneNodeTree& tree, int group, int node, MaterialsProvider const& materials) {
  if (group < 0 || group >= tree.groupCount() || node < 0 || !tree.valid(node)) return;
  Context& context = beginContext(&tree, group, materials);
  submitNode(context, node);
}

void SceneRasterList::submitNode(Context& context, int node) {
  SceneNodeTree& tree = *context.tree;
  SceneNodeTree::ModelNode const model = tree.modelNodeOf(node);
  if (model.node == nullptr) return;
  ++stats_.objectsTested;
  // Recorded before the culling tests, so a culled root is listed with drawn 0. The flag is filled
  // in at the end from the state of the root node itself, not of its children.
  roots_.push_back({node, 0});
  std::size_t const rootEntry = roots_.size() - 1;
  SceneNodeTree::Node const& n = tree.node(node);
  if (n.flags & SceneNodeTree::kFlagRenderSuppressed) return;
  float const r = model.node->boundingRadius();
  Vec3 p = n.position;
  float const dx = p[0] - view_.eye[0];
  float const dy = p[1] - view_.eye[1];
  float const dz = p[2] - view_.eye[2];
  float const reach = view_.far + r;
  // Squared distances avoid a root. With far 1000 and radius 50 a node 1049 away is kept and one
  // 1050 away is dropped.
  if (!(reach * reach > dx * dx + dy * dy + dz * dz)) return;
  // For a node without children the sphere is moved to the model's bounding centre; with children
  // it stays on the node's position.
  if (!tree.valid(n.firstChild)) {
    Vec3 const centre = model.node->boundingCentre();
    p = {p[0] + centre[0], p[1] + centre[1], p[2] + centre[2]};
  }
  if (sphereOutsidePlanes(planes_, p[0], p[1], p[2], r)) return;
  ++stats_.objectsDrawn;
  submitRoot(context, node, r);
  roots_[rootEntry].drawn = stateOf(node).drawn;
}

// Draws one placed object out of a tree that other instances may share. The instance's pose,
// position and rotation are written into the tree's nodes, so submitRoot has to follow before
// another instance overwrites them. False means that nothing was submitted.
bool SceneRasterList::submitInstance(ObjectInstance const& instance, MaterialsProvider const& materials) {
  SceneNodeTree* tree = instance.tree;
  if (tree == nullptr || instance.root < 0 || !tree->valid(instance.root)) return false;
  SceneNodeTree::ModelNode const rootModel = tree->modelNodeOf(instance.root);
  if (rootModel.node == nullptr) return false;
  // The radius of the root model serves culling and light reach even when another detail level is
  // drawn.
  float const r = rootModel.node->boundingRadius();
  ++stats_.objectsTested;
  Vec3 const& p = instance.position;
  float const dx = p[0] - view_.eye[0];
  float const dy = p[1] - view_.eye[1];
  float const dz = p[2] - view_.eye[2];
  float const reach = view_.far + r;
  if (!(dx * dx + dy * dy + dz * dz < reach * reach)) return false;
  if (sphereOutsidePlanes(planes_, p[0], p[1], p[2], r)) return false;
  ++stats_.objectsDrawn;

  int drawnNode = instance.root;
  uint32_t offset = 0;
  if (instance.lodCount > 0 && instance.lods != nullptr) {
    uint32_t subtree = 0;
    // The number of nodes in one level. Each step to a coarser level adds it to the offset that is
    // later taken off the track ids.
    tree->forEachInSubtree(instance.root, [&](int) { ++subtree; });
    uint64_t level = 0;
    if (instance.lodScale > 0.0f) {
      Vec3 const view = rowTimes(p, transform_.rotation);
      float const t = view[2] + transform_.translation[2];
      // The bias sets a least level: a bias of 1 forces no step, 0 forces one and -1 forces two,
      // as far as levels exist.
      int32_t k = 1 - instance.lodBias;
      while (k > 0 && level + 1 < instance.lodCount) {
        ++level;
        offset += subtree;
        --k;
      }
      // Goes on while the present level's scaled distance is at or below the view depth. With
      // scale 1, bias 1, distances 100, 300, 900 and depth 350 it passes 100 and 300 and stops at
      // level 2. The last level has no successor and is kept at greater depths.
      while (instance.lodScale * instance.lods[level].distance <= t && level + 1 < instance.lodCount) {
        ++level;
        offset += subtree;
      }
    }
    drawnNode = instance.lods[level].node;
    // The level's node is checked like the root.
    if (!tree->valid(drawnNode) || tree->modelNodeOf(drawnNode).node == nullptr) return false;
  }

  if (instance.animation != nullptr) {
    struct Pose {
      SceneNodeTree& tree;
      formats::AnimBank const& animation;
      uint32_t offset;
      // Time is cut to a whole frame and negative or NaN times become 0: 7.9 gives frame 7.
      int32_t frame;
    } const pose{*tree, *instance.animation, offset, std::max(0, toS32(instance.time))};
    // One captured reference: the callable fits inside a std::function without a heap block.
    tree->forEachInSubtree(drawnNode, [&pose](int index) {
      SceneNodeTree::ModelNode const m = pose.tree.modelNodeOf(index);
      SceneNodeTree::Node& node = pose.tree.node(index);
      // Reset first, since the node may hold the pose of an earlier instance and the returns below
      // leave it without a track.
      node.rotation = SceneNodeTree::kIdentity;
      if (m.node == nullptr) return;
      // The levels share the tracks of the first one: with 5 nodes a level, level 2 has offset 10
      // and a node with id 12 plays track 2. Widened so that an id of -1 stays negative.
      int64_t const id = static_cast<int64_t>(nodeTrackId(*m.node)) - pose.offset;
      if (id < 0) return;
      auto const* track = pose.animation.findTrack(static_cast<uint32_t>(id));
      if (track == nullptr || track->rotations.empty()) return;
      // Past the end of a track its last rotation is held; there is no blending between keys.
      std::size_t const key =
          std::min<std::size_t>(static_cast<std::size_t>(pose.frame), track->rotations.size() - 1);
      node.rotation = math::quaternionToMatrix(track->rotations[key]);
    });
  }

  SceneNodeTree::Node& drawn = tree->node(drawnNode);
  drawn.position = instance.position;
  // Without a rotation the node keeps the extra rotation it has.
  if (instance.rotation != nullptr) {
    drawn.extraRotation = *instance.rotation;
    drawn.extraRotationSet = true;
  }
  drawn.lit = instance.lit;

  Context& context = beginContext(tree, instance.group, materials);
  context.lightKey = instance.lightKey;
  context.isInstance = true;
  collectLights(context, instance.lightModel);
  submitRoot(context, drawnNode, r);
  return true;
}

// Works in full passes over the subtree: placement, vertex transformation, lighting, faces. The
// order matters because a node's faces may use vertices of its parent, which must by then be
// transformed and carry their final colours.
void SceneRasterList::submitRoot(Context& context, int root, float radius) {
  SceneNodeTree& tree = *context.tree;
  // A new stamp makes the states of earlier roots stale at once, without clearing them.
  ++stamp_;
  listed_.clear();
  tree.forEachInSubtree(root, [&](int index) { listed_.push_back(index); });

  for (int index : listed_) {
    SceneNodeTree::Node& n = tree.node(index);
    NodeState& state = stateOf(index);
    Mat3 const local = n.extraRotationSet ? math::matrixProduct(n.rotation, n.extraRotation) : n.rotation;
    // A parent must come before its children in the list. A node whose parent has no current state
    // would be placed as if it were the submitted root.
    NodeState const* parent = index == root ? nullptr : currentState(n.parent);
    Mat3 parentRotation;
    if (parent == nullptr) {
      // The submitted root keeps the world position it was given.
      Vec3 const v = rowTimes(n.position, transform_.rotation);
      state.position = {v[0] + transform_.translation[0], v[1] + transform_.translation[1],
                        v[2] + transform_.translation[2]};
      parentRotation = transform_.rotation;
    } else {
      Vec3 const& pp = tree.node(n.parent).position;
      n.position = {pp[0] + n.offset[0], pp[1] + n.offset[1], pp[2] + n.offset[2]};
      // The parent's rotation already contains the camera's, so the offset goes straight into view
      // space and the camera is applied once, at the root.
      Vec3 const v = rowTimes(n.offset, parent->rotation);
      state.position = {v[0] + parent->position[0], v[1] + parent->position[1], v[2] + parent->position[2]};
      parentRotation = parent->rotation;
    }
    // The node's own turn comes first, then the parent's. Scale is left out and so is not passed
    // on to children.
    state.rotation = math::matrixProduct(local, parentRotation);
    state.stamp = stamp_;
    state.drawn = 0;
    // An empty vertex list makes a corner lookup into this node fail, which is what a node that is
    // not transformed below needs.
    state.clip.clear();
  }

  bool const lit = environment_.lighting != 0 && tree.node(root).lit != 0;
  for (int index : listed_) {
    SceneNodeTree::Node const& n = tree.node(index);
    SceneNodeTree::ModelNode const model = tree.modelNodeOf(index);
    if (model.node == nullptr || (n.flags & kFlagNotDrawn)) continue;
    auto const vertices = tree.vertexSpan(index);
    if (vertices.empty()) continue;
    NodeState& state = stateOf(index);
    state.drawn = 1;
    // Lit nodes get their shimmer at the end of lightRoot instead, because the lighting starts
    // from the minimum colour and ignores the model's.
    bool const shimmer = (n.flags & kFlagShimmer) != 0 && !lit;
    bool const sphereMap = environment_.secondLayer != 0 && (n.flags & kFlagSphereMap) != 0;
    transformNode(index, state, vertices, n.scale, lit, shimmer, sphereMap, model.node->firstVertex);
  }

  if (lit) {
    ++stats_.litInstances;
    lightRoot(context, root, radius);
  }

  for (int index : listed_) {
    // Such nodes were still transformed and lit above, so their vertices can be lent to children.
    if ((tree.node(index).flags & kNeverRasterised) != 0 || stateOf(index).drawn == 0) continue;
    rasterizeNode(context, index);
  }
}

void SceneRasterList::transformNode(int, NodeState& state,
                                    std::span<formats::ThreeDoModel::VertexRecord const> vertices,
                                    Vec3 const& scale, bool lit, bool shimmer, bool sphereMap, uint32_t first) {
  Mat3 const& m = state.rotation;
  Vec3 const& origin = state.position;
  uint32_t const q = shimmerStep(environment_.shimmerPosition);
  state.clip.resize(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    auto const& record = vertices[i];
    ClipVertex& c = state.clip[i];
    c = ClipVertex{};
    Vec3 const position = record.position();
    // Scaled along the model's own axes, before the rotation.
    Vec3 const scaled{position[0] * scale[0], position[1] * scale[1], position[2] * scale[2]};
    Vec3 const v = rowTimes(scaled, m);
    c.viewX = v[0] + origin[0];
    c.viewY = v[1] + origin[1];
    c.viewZ = v[2] + origin[2];
    c.depth = toFixedDepth(c.viewZ);
    bool const inFront = sphereMap ? static_cast<float>(c.depth) > transform_.nearDistance
                                   : c.depth >= transform_.nearFixed;
    // A vertex that is not projected keeps screen position 0, 0 and inverse 0. For offScreen that
    // point lies inside the screen, so a face with such a corner is not thrown away before it
    // reaches clipNear.
    if (inFront) {
      c.inverseZ = 1.0f / c.viewZ;
      c.screenX = c.viewX * c.inverseZ * transform_.scaleX + transform_.centreX;
      c.screenY = c.viewY * c.inverseZ * transform_.scaleY + transform_.centreY;
    }
    if (sphereMap) {
      Vec3 const n = rowTimes(record.normal(), m);
      // Rounding can push a component slightly past 1, where asin gives NaN. The factor is 2 / pi:
      // without scrolling a component of 0 maps to 0.5, 1 to 1.5 and -1 to -0.5.
      double const nx = std::clamp(static_cast<double>(n[0]), -1.0, 1.0);
      double const ny = std::clamp(static_cast<double>(n[1]), -1.0, 1.0);
      c.secondU = static_cast<float>(std::asin(nx) * 0.6366197723675814 + 2.5 * environment_.scrollU + 0.5);
      c.secondV = static_cast<float>(std::asin(ny) * 0.6366197723675814 + 2.5 * environment_.scrollV + 0.5);
    }
    uint32_t const colour = record.colour();
    c.baseColour = colour;
    if (lit) {
      // The minimum colour is the floor that the lights add to. The model's own colour survives in
      // baseColour.
      c.colour = environment_.minColour;
    } else if (shimmer) {
      int32_t const wave = shimmerWave(environment_.shimmerPhase, first, i, q);
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        int32_t const b = static_cast<int32_t>(byteOf(colour, shift)) + wave;
        // Clamped per channel so that a wave cannot carry into the next one: 250 + 64 gives 255.
        out |= static_cast<uint32_t>(std::clamp(b, 0, 255)) << shift;
      }
      c.colour = out;
    } else {
      // Clamped as whole words, not per channel.
      c.colour = colour < environment_.minColour   ? environment_.minColour
                 : colour > environment_.maxColour ? environment_.maxColour
                                                   : colour;
    }
  }
}

// Lights the nodes of the current root in three steps: a weight for each light, the lights with a
// positive weight added vertex by vertex, and last the shimmer, which replaces the lit colour.
void SceneRasterList::lightRoot(Context& context, int root, float radius) {
  SceneNodeTree& tree = *context.tree;
  int32_t key = root;
  // Tree roots use their index, 0 or more. Instances use -2 and below, light key 3 giving -5, so
  // the two cannot clash. -1 means that no fade is remembered.
  if (context.isInstance) key = context.lightKey < 0 ? -1 : -2 - context.lightKey;
  struct Reach {
    std::vector<LightBox> const& boxes;
    Vec3 centre;
    float radius;
  } const reach{context.lightBoxes, tree.node(root).position, radius};
  // One captured reference: the callable fits inside a std::function without a heap block.
  auto reaches = [&reach](std::size_t i) { return lightBoxOverlaps(reach.boxes[i], reach.centre, reach.radius); };
  std::span<float const> weights;
  if (environment_.lightCache != nullptr && key != -1) {
    // The span points into the cache's own vector and is used up before the cache is asked again.
    weights = environment_.lightCache->weights(&tree, key, context.lightModel, context.lights.size(), reaches,
                                               environment_.timeMs);
  } else {
    weights_.resize(context.lights.size());
    // Without a cache a light switches between off and full with no fade.
    for (std::size_t i = 0; i < weights_.size(); ++i) weights_[i] = reaches(i) ? 1.0f : 0.0f;
    weights = weights_;
  }
  // Must come before the loop below: addLightSet stores the present vertex colour as the unlit
  // one, which would otherwise already contain the lights.
  if (environment_.perPixelLights) addLightSet(context, weights);

  for (std::size_t i = 0; i < context.lights.size() && i < weights.size(); ++i) {
    float const w = weights[i];
    if (!(w > 0.0f)) continue;
    RasterLight light = context.lights[i];
    // Works on a copy. A fading light can fall below intensity 1 and then takes the other branch
    // in lightVertices: 1.2 at weight 0.5 becomes 0.6.
    if (w < 1.0f) light.intensity *= w;
    for (int index : listed_) {
      NodeState& state = stateOf(index);
      if (!state.drawn || tree.modelNodeOf(index).node == nullptr) continue;
      lightVertices(light, state.position, state.rotation, tree.node(index).flags, state.clip, tree.vertexSpan(index));
      ++stats_.lightApplications;
    }
  }

  // Shimmer of lit nodes, from the model colours.
  uint32_t const q = shimmerStep(environment_.shimmerPosition);
  for (int index : listed_) {
    NodeState& state = stateOf(index);
    SceneNodeTree::ModelNode const model = tree.modelNodeOf(index);
    if (!(tree.node(index).flags & kFlagShimmer) || !state.drawn || model.node == nullptr) continue;
    auto const vertices = tree.vertexSpan(index);
    std::size_t const count = std::min(state.clip.size(), vertices.size());
    for (std::size_t i = 0; i < count; ++i) {
      int32_t const wave = shimmerWave(environment_.shimmerPhase, model.node->firstVertex, i, q);
      uint32_t const c = vertices[i].colour();
      // The wave swings around a darkened model colour: red 200 with wave 32 gives 96 + 200 - 128
      // = 168.
      int32_t const r = std::clamp(3 * wave + static_cast<int32_t>(byteOf(c, 16)) - 128, 0, 255);
      int32_t const g = std::clamp(2 * wave + static_cast<int32_t>(byteOf(c, 8)) - 96, 0, 255);
      int32_t const b = std::clamp(2 * wave + static_cast<int32_t>(byteOf(c, 0)) - 128, 0, 255);
      ClipVertex& clip = state.clip[i];
      clip.colour = (clip.colour & 0xFF000000u) | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                    static_cast<uint32_t>(b);
    }
  }
}

// Appends the lights that reach this root as one run of lights_ and marks the vertices with the
// run's number, for lighting per pixel. When no light has weight no set is made and the vertices
// keep -1.
void SceneRasterList::addLightSet(Context& context, std::span<float const> weights) {
  uint32_t const first = static_cast<uint32_t>(lights_.size());
  for (std::size_t i = 0; i < context.lights.size() && i < weights.size(); ++i) {
    if (!(weights[i] > 0.0f)) continue;
    RasterLight light = context.lights[i];
    if (weights[i] < 1.0f) light.intensity *= weights[i];
    lights_.push_back(light);
  }
  uint32_t const count = static_cast<uint32_t>(lights_.size()) - first;
  if (count == 0) return;
  int32_t const set = static_cast<int32_t>(lightSets_.size());
  lightSets_.push_back({first, count});
  SceneNodeTree const& tree = *context.tree;
  for (int index : listed_) {
    NodeState& state = stateOf(index);
    // Nodes that scroll or shimmer keep no light set, so their vertex colour stands as computed.
    if (!state.drawn || (tree.node(index).flags & (kFlagScrollU | kFlagScrollV | kFlagShimmer))) continue;
    auto const vertices = tree.vertexSpan(index);
    std::size_t const n = std::min(state.clip.size(), vertices.size());
    for (std::size_t i = 0; i < n; ++i) {
      ClipVertex& c = state.clip[i];
      // Turned into view space, where the stored lights are.
      c.normal = rowTimes(vertices[i].normal(), state.rotation);
      c.unlitColour = c.colour;
      c.lightSet = set;
    }
  }
}

// True when the corners all lie beyond one and the same edge. A face with corners past different
// edges is kept, since it may still cross the screen.
bool SceneRasterList::offScreen(std::initializer_list<ClipVertex const*> corners) const {
  float const width = static_cast<float>(transform_.viewportWidth);
  float const height = static_cast<float>(transform_.viewportHeight);
  bool left = true, right = true, above = true, below = true;
  for (ClipVertex const* c : corners) {
    left = left && c->screenX < 0;
    right = right && c->screenX > width;
    above = above && c->screenY < 0;
    below = below && c->screenY > height;
  }
  return left || right || above || below;
}

void SceneRasterList::rasterizeNode(Context& context, int node) {
  SceneNodeTree const& tree = *context.tree;
  SceneNodeTree::Node const& n = tree.node(node);
  SceneNodeTree::ModelNode const model = tree.modelNodeOf(node);
  if (model.node == nullptr) return;
  // The node that lends vertices: the parent, or its parent when the parent
  // itself is not drawn. A root lends nothing.
  int lender = n.parent;
  // Skips one undrawn parent and no more. currentState below then rejects a lender outside the
  // submitted subtree.
  if (tree.valid(lender) && (tree.node(lender).flags & kFlagNotDrawn)) lender = tree.node(lender).parent;
  NodeState const* lending = tree.valid(lender) ? currentState(lender) : nullptr;
  std::span<ClipVertex const> const lent = lending != nullptr ? std::span<ClipVertex const>(lending->clip)
                                                              : std::span<ClipVertex const>();
  // Such a node appears together with its lender or not at all.
  if ((n.flags & kFlagFollowsLender) && (lending == nullptr || !lending->drawn)) return;
  if (full()) return;
  ++stats_.nodesDrawn;
  NodeState const& self = stateOf(node);
  context.nodeFlags = n.flags;
  context.nodeKey = materialKey(n.flags, environment_.secondLayer != 0);
  Face face;
  face.keyBits = context.nodeKey;
  // The fraction is cut: opacity 0.5 gives 127.
  face.alpha = toS32(static_cast<double>(nodeOpacity(*model.node)) * 255.0f);
  face.flags = n.flags;
  face.sourceNode = node;
  formats::ThreeDoModel const& m = *model.model;
  ModelMaterials const materials = (*context.materials)(m);

  auto corner = [&](uint16_t reference) -> ClipVertex const* {
    // The top bit of a corner picks the list and the low 15 bits the vertex: 0x8003 is vertex 3 of
    // the lender. An index past the list gives null, and the face is then skipped.
    std::span<ClipVertex const> const list = (reference & 0x8000) ? lent : std::span<ClipVertex const>(self.clip);
    std::size_t const index = reference & 0x7FFF;
    return index < list.size() ? &list[index] : nullptr;
  };
  auto depthKept = [&](int32_t lo, int32_t hi) {
    // A face goes when even its nearest corner is beyond the far distance, or its farthest is
    // before the near plane. A flag on the node lifts the far test.
    return (lo <= transform_.farFixed || (n.flags & kFlagNoFarCull)) && hi >= transform_.nearFixed;
  };
  float const scrollU = (n.flags & kFlagScrollU) ? environment_.scrollU : 0.0f;
  float const scrollV = (n.flags & kFlagScrollV) ? environment_.scrollV : 0.0f;

  // Added as size_t so that the sum cannot wrap, and cut to the faces that exist.
  std::size_t const triangleEnd =
      std::min<std::size_t>(m.triangles.size(), std::size_t{model.node->firstTriangle} + model.node->triangleCount);
  for (std::size_t t = model.node->firstTriangle; t < triangleEnd; ++t) {
    auto const& tri = m.triangles[t];
    ++stats_.facesTested;
    std::array<ClipVertex const*, 3> refs{corner(tri.corners[0]), corner(tri.corners[1]), corner(tri.corners[2])};
    if (!refs[0] || !refs[1] || !refs[2]) continue;
    if (offScreen({refs[0], refs[1], refs[2]})) continue;
    int32_t const lo = std::min({refs[0]->depth, refs[1]->depth, refs[2]->depth});
    int32_t const hi = std::max({refs[0]->depth, refs[1]->depth, refs[2]->depth});
    if (!depthKept(lo, hi)) continue;
    // Copied because texture coordinates belong to the face while the transformed vertices are
    // shared between faces.
    std::array<ClipVertex, 3> v{*refs[0], *refs[1], *refs[2]};
    bool const replaced = materials.triangleUvs != nullptr && t < materials.triangleUvCount;
    fillFaceUvs(v, tri, replaced ? materials.triangleUvs + t * 6 : nullptr, scrollU, scrollV);
    face.page = pageWordOf(materials, tri.material());
    if (lo < transform_.nearFixed) {
      clipNear(v[0], v[1], v[2], face);
    } else if (!emitTriangle(v[0], v[1], v[2], face) && full()) {
      return;
    }
  }

  std::size_t const quadEnd =
      std::min<std::size_t>(m.quads.size(), std::size_t{model.node->firstQuad} + model.node->quadCount);
  for (std::size_t qi = model.node->firstQuad; qi < quadEnd; ++qi) {
    auto const& quad = m.quads[qi];
    ++stats_.facesTested;
    std::array<ClipVertex const*, 4> refs{corner(quad.corners[0]), corner(quad.corners[1]), corner(quad.corners[2]),
                                          corner(quad.corners[3])};
    if (!refs[0] || !refs[1] || !refs[2] || !refs[3]) continue;
    if (offScreen({refs[0], refs[1], refs[2], refs[3]})) continue;
    int32_t const lo = std::min({refs[0]->depth, refs[1]->depth, refs[2]->depth, refs[3]->depth});
    int32_t const hi = std::max({refs[0]->depth, refs[1]->depth, refs[2]->depth, refs[3]->depth});
    if (!depthKept(lo, hi)) continue;
    std::array<ClipVertex, 4> v{*refs[0], *refs[1], *refs[2], *refs[3]};
    bool const replaced = materials.quadUvs != nullptr && qi < materials.quadUvCount;
    fillFaceUvs(v, quad, replaced ? materials.quadUvs + qi * 8 : nullptr, scrollU, scrollV);
    face.page = pageWordOf(materials, quad.material());
    if (lo < transform_.nearFixed) {
      // Split along the diagonal 0-2, as emitQuadPair does. Each half is then culled and given its
      // fog bits on its own.
      clipNear(v[0], v[1], v[2], face);
      clipNear(v[0], v[2], v[3], face);
      continue;
    }
    // The first half decides for the whole quad.
    if (!frontFacing(v[0], v[1], v[2])) {
      if (!(n.flags & kFlagDoubleSided)) continue;
      // Swapping the ends of the diagonal turns the winding of both halves: they become 2, 1, 0
      // and 2, 0, 3.
      std::swap(v[0], v[2]);
    }
    // One key for both halves, taken from the farthest of the four corners, so they land in the
    // same bucket.
    uint32_t key = face.page | face.keyBits;
    if (hi < transform_.fogStartFixed) key |= kKeyNoFog;
    if (hi >= transform_.fogEndFixed && !(key & kKeyHalfDepth)) key |= kKeyFogged;
    if (!emitQuadPair(v, key, face)) return;
  }
}

// Cuts a triangle at the near plane, where the division by depth would fail. One corner behind
// leaves a four-sided shape, stored as two triangles; two behind leave one smaller triangle.
// Walking the corners in cyclic order keeps the winding, on which the later facing test relies.
void SceneRasterList::clipNear(ClipVertex const& a, ClipVertex const& b, ClipVertex const& c, Face const& face) {
  ++stats_.nearClipped;
  std::array<ClipVertex const*, 3> const cycle{&a, &b, &c};
  int behind = 0;
  for (auto const* v : cycle) behind += v->depth < transform_.nearFixed ? 1 : 0;
  // Happens for a quad with one corner behind, where the other half lies wholly in front.
  if (behind == 0) {
    emitTriangle(a, b, c, face);
    return;
  }
  if (behind == 3) return;
  for (int i = 0; i < 3; ++i) {
    ClipVertex const& p = *cycle[i];
    ClipVertex const& next = *cycle[(i + 1) % 3];
    ClipVertex const& after = *cycle[(i + 2) % 3];
    bool const pBehind = p.depth < transform_.nearFixed;
    if (behind == 1 && pBehind) {
      // The cuts lie on the two edges that meet at the hidden corner. The remaining outline runs
      // next, after, e2, e1 and is split from next.
      ClipVertex const e1 = clipEdge(next, p);
      ClipVertex const e2 = clipEdge(after, p);
      emitTriangle(next, after, e2, face);
      emitTriangle(next, e2, e1, face);
      return;
    }
    if (behind == 2 && !pBehind) {
      ClipVertex const e1 = clipEdge(p, next);
      ClipVertex const e2 = clipEdge(p, after);
      emitTriangle(p, e1, e2, face);
      return;
    }
  }
}

ClipVertex SceneRasterList::clipEdge(ClipVertex const& inside, ClipVertex const& outside) const {
  // The share of the way from the inner to the outer point: depths 30 and 10 with the plane at 20
  // give -10 / -20 = 0.5. The two points lie on different sides in fixed depth, so the divisor is
  // not zero.
  double const t = (static_cast<double>(transform_.nearDistance) - inside.viewZ) /
                   (static_cast<double>(outside.viewZ) - inside.viewZ);
  auto lerp = [t](float a, float b) { return static_cast<float>(a + (static_cast<double>(b) - a) * t); };
  ClipVertex out;
  // Depth is set to the plane's own values instead of being interpolated, so rounding cannot leave
  // the new point behind the plane.
  out.viewZ = transform_.nearDistance;
  out.inverseZ = transform_.inverseNear;
  out.depth = transform_.nearFixed;
  out.viewX = lerp(inside.viewX, outside.viewX);
  out.viewY = lerp(inside.viewY, outside.viewY);
  out.u = lerp(inside.u, outside.u);
  out.v = lerp(inside.v, outside.v);
  out.secondU = lerp(inside.secondU, outside.secondU);
  out.secondV = lerp(inside.secondV, outside.secondV);
  for (int k = 0; k < 3; ++k) out.normal[k] = lerp(inside.normal[k], outside.normal[k]);
  out.screenX = out.viewX * transform_.scaleXOverNear + transform_.centreX;
  out.screenY = out.viewY * transform_.scaleYOverNear + transform_.centreY;
  uint32_t colour = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int32_t const from = static_cast<int32_t>(byteOf(inside.colour, shift));
    int32_t const to = static_cast<int32_t>(byteOf(outside.colour, shift));
    int32_t const value = from + toS32((to - from) * t);
    colour |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << shift;
  }
  out.colour = colour;
  out.baseColour = 0;
  // The unlit colour and light set come from the inner point unblended, while the lit colour above
  // is blended per channel.
  out.unlitColour = inside.unlitColour;
  out.lightSet = inside.lightSet;
  return out;
}

// Takes the corners by value because it may swap them. False covers three cases: off the screen,
// facing away, and no room left.
bool SceneRasterList::emitTriangle(ClipVertex a, ClipVertex b, ClipVertex c, Face const& face) {
  if (offScreen({&a, &b, &c})) return false;
  if (!frontFacing(a, b, c)) {
    if (!(face.flags & kFlagDoubleSided)) return false;
    std::swap(a, c);
  }
  if (full()) return false;
  uint32_t key = face.page | face.keyBits;
  int32_t const hi = std::max({a.depth, b.depth, c.depth});
  // The farthest corner decides: if it is before the fog start the whole triangle is free of fog.
  // Reaching the fog end sets the other bit, except for materials drawn at half depth.
  if (hi < transform_.fogStartFixed) key |= kKeyNoFog;
  if (hi >= transform_.fogEndFixed && !(key & kKeyHalfDepth)) key |= kKeyFogged;
  storeTriangle(a, b, c, key, face);
  return true;
}

// Adds without checking the capacity, so callers have to ask full() first.
void SceneRasterList::storeTriangle(ClipVertex const& a, ClipVertex const& b, ClipVertex const& c, uint32_t key,
                                    Face const& face) {
  RasterTriangle triangle;
  triangle.vertices = {toRasterVertex(a), toRasterVertex(b), toRasterVertex(c)};
  triangle.alpha = face.alpha;
  triangle.page = face.page;
  triangle.key = key;
  // The new triangle becomes the head and points to the former one. If triangles 0 and 4 share a
  // key, the head is 4, its next is 0 and the next of 0 is -1.
  int32_t& head = keyHeads_[key & (kKeyCount - 1)];
  triangle.next = head;
  triangle.sourceNode = face.sourceNode;
  head = static_cast<int32_t>(triangles_.size());
  triangles_.push_back(triangle);
  ++stats_.triangles;
}

bool SceneRasterList::emitQuadPair(std::array<ClipVertex, 4> const& corners, uint32_t key, Face const& face) {
  // Room for both halves or none, so a quad is not stored by half.
  if (full(2)) return false;
  storeTriangle(corners[0], corners[1], corners[2], key, face);
  storeTriangle(corners[0], corners[2], corners[3], key, face);
  return true;
}

// Projects the mesh's points once into a reused buffer, then sends its triangles through the same
// clipping and culling as model faces. The vertices carry no light set, and their colours come
// from the mesh.
void SceneRasterList::submitShadowMesh(CharacterShadows::Mesh const& mesh, MaterialsProvider const& materials) {
  if (mesh.points.empty()) return;
  std::vector<ClipVertex>& points = points_;
  points.assign(mesh.points.size(), ClipVertex{});
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    Vec3 const v = rowTimes(mesh.points[i], transform_.rotation);
    ClipVertex& c = points[i];
    c.viewX = v[0] + transform_.translation[0];
    c.viewY = v[1] + transform_.translation[1];
    c.viewZ = v[2] + transform_.translation[2];
    c.depth = toFixedDepth(c.viewZ);
    if (static_cast<float>(c.depth) > transform_.nearDistance) {
      c.inverseZ = 1.0f / c.viewZ;
      c.screenX = c.viewX * c.inverseZ * transform_.scaleX + transform_.centreX;
      c.screenY = c.viewY * c.inverseZ * transform_.scaleY + transform_.centreY;
    }
    c.colour = 0xFFFFFF;
  }
  // Goes backwards because buildDrawList reads the list from its newest triangle: within a bucket
  // the mesh then comes out in its own order.
  for (std::size_t i = mesh.triangles.size(); i-- > 0 && !full();) {
    CharacterShadows::Triangle const& tri = mesh.triangles[i];
    if (tri.points[0] >= points.size() || tri.points[1] >= points.size() || tri.points[2] >= points.size()) continue;
    ++stats_.facesTested;
    std::array<ClipVertex, 3> v{points[tri.points[0]], points[tri.points[1]], points[tri.points[2]]};
    if (offScreen({&v[0], &v[1], &v[2]})) continue;
    Face face;
    face.flags = tri.flags;
    face.keyBits = materialKey(tri.flags, environment_.secondLayer != 0);
    face.alpha = toS32(static_cast<double>(tri.alpha * 255.0f));
    face.page = 0;
    std::array<uint8_t, 2> moved{};
    if (tri.model != nullptr) {
      ModelMaterials const m = materials(*tri.model);
      face.page = pageWordOf(m, tri.material);
      moved = uvShiftOf(*tri.model, tri.face, m);
    }
    int32_t const lo = std::min({v[0].depth, v[1].depth, v[2].depth});
    int32_t const hi = std::max({v[0].depth, v[1].depth, v[2].depth});
    if (!((lo <= transform_.farFixed || (tri.flags & kFlagNoFarCull)) && hi >= transform_.nearFixed)) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      // The sum is cut to a byte, matching the wrap-around of the offset from uvShiftOf. Scrolling
      // is added afterwards as a float and does not wrap.
      auto const u = static_cast<uint8_t>(tri.uvs[c][0] + moved[0]);
      auto const w = static_cast<uint8_t>(tri.uvs[c][1] + moved[1]);
      v[c].u = u / 256.0f + ((tri.flags & kFlagScrollU) ? environment_.scrollU : 0.0f);
      v[c].v = w / 256.0f + ((tri.flags & kFlagScrollV) ? environment_.scrollV : 0.0f);
      v[c].colour = tri.colours[c];
      v[c].baseColour = tri.colours[c];
    }
    if (lo < transform_.nearFixed) {
      clipNear(v[0], v[1], v[2], face);
    } else {
      emitTriangle(v[0], v[1], v[2], face);
    }
  }
}

// Builds a quad directly on the screen around the projected position, with one depth for its four
// corners. It takes no facing test, so a sprite mirrored by a negative scale is still drawn.
void SceneRasterList::submitSprites(std::span<RasterSprite const> sprites, MaterialsProvider const& materials) {
  for (RasterSprite const& sprite : sprites) {
    if (sprite.frame == RasterSprite::kNoFrame || sprite.sheet == nullptr) continue;
    formats::ThreeDoModel const& sheet = *sprite.sheet;
    if (sprite.frame >= sheet.quads.size()) continue;
    auto const& quad = sheet.quads[sprite.frame];
    uint16_t const i0 = quad.corners[0];
    uint16_t const i2 = quad.corners[2];
    if (i0 >= sheet.vertices.size() || i2 >= sheet.vertices.size()) continue;
    Vec3 const v = rowTimes(sprite.position, transform_.rotation);
    float const x = v[0] + transform_.translation[0];
    float const y = v[1] + transform_.translation[1];
    float const d = v[2] + transform_.translation[2];
    // The whole sprite lies at one depth, so it is either inside the range or dropped, and near
    // clipping is not needed.
    if (!(d > transform_.nearDistance && d < transform_.farDistance)) continue;
    Vec3 const p0 = sheet.vertices[i0].position();
    Vec3 const p2 = sheet.vertices[i2].position();
    float const inverse = 1.0f / d;
    // Opposite corners 0 and 2 give the size in the sheet; their place in the sheet has no effect.
    // An extent of 20 at scale 2, depth 100 and view scale 500 is 200 pixels wide.
    float const w = (p2[0] - p0[0]) * sprite.scaleX * inverse * transform_.scaleX;
    float const h = (p2[1] - p0[1]) * sprite.scaleY * inverse * transform_.scaleY;
    float const cx = x / d * transform_.scaleX + transform_.centreX;
    float const cy = y / d * transform_.scaleY + transform_.centreY;
    float const cs = std::cos(sprite.angle);
    float const sn = std::sin(sprite.angle);

    ModelMaterials const m = materials(sheet);
    bool const replaced = m.quadUvs != nullptr && sprite.frame < m.quadUvCount;
    uint8_t const* uv = replaced ? m.quadUvs + std::size_t{sprite.frame} * 8 : nullptr;
    float const ua = (replaced ? uv[0] : faceU(quad, 0)) / 256.0f + sprite.uOffset;
    float const va = (replaced ? uv[1] : faceV(quad, 0)) / 256.0f + sprite.vOffset;
    // Corner 2 starts at byte 4 of the quad's 8. The two corners read here span the rectangle used
    // for all four.
    float const ub = (replaced ? uv[4] : faceU(quad, 2)) / 256.0f + sprite.uOffset;
    float const vb = (replaced ? uv[5] : faceV(quad, 2)) / 256.0f + sprite.vOffset;
    int32_t const material = quad.material();
    // An untextured sheet or frame is white, as untextured models are: page 0
    // holds other models' textures. A material beyond the table gives page 0.
    bool const beyond = m.pageCount != 0 && material >= 0 && static_cast<std::size_t>(material) >= m.pageCount;
    uint32_t const page = beyond ? 0 : pageWordOf(m, material);

    std::array<std::array<float, 4>, 4> const layout{{{w / 2, -h / 2, ua, va},
                                                      {-w / 2, -h / 2, ub, va},
                                                      {-w / 2, h / 2, ub, vb},
                                                      {w / 2, h / 2, ua, vb}}};
    std::array<ClipVertex, 4> corners;
    for (std::size_t c = 0; c < 4; ++c) {
      float const a = layout[c][0];
      float const b = layout[c][1];
      ClipVertex& out = corners[c];
      // With y growing downwards a positive angle turns the quad anticlockwise: at a quarter turn
      // the offset (10, 0) goes to (0, -10).
      out.screenX = cx + a * cs + b * sn;
      out.screenY = cy + b * cs - a * sn;
      out.u = layout[c][2];
      out.v = layout[c][3];
      out.viewX = x;
      out.viewY = y;
      out.viewZ = d;
      out.inverseZ = inverse;
      out.depth = toFixedDepth(d);
      out.colour = sprite.colour;
      out.baseColour = sprite.colour;
    }
    uint32_t key = page;
    if (d >= view_.fogEnd && !(page & kKeyHalfDepth)) key |= kKeyFogged;
    if (d < view_.fogStart) key |= kKeyNoFog;
    switch (sprite.blendType) {
      case 1:
      case 8: key |= kKeyBlendC; break;
      case 2: key |= kKeyBlendD; break;
      case 3: key |= kKeyBlendD | kKeyBlendC; break;
      case 4: key |= kKeyBlendD | kKeyBlendA; break;
      case 5: key |= kKeyBlendD | kKeyBlendC | kKeyBlendA; break;
      case 6: key |= kKeyBlendD | kKeyBlendB; break;
      case 7: key |= kKeyBlendD | kKeyBlendC | kKeyBlendB; break;
      default: break;
    }
    Face face;
    face.page = page;
    face.alpha = toS32(static_cast<double>(sprite.alpha * 255.0f));
    // A list without room for two triangles cannot take a later sprite either, so the loop ends.
    if (!emitQuadPair(corners, key, face)) return;
  }
}

// Lists the keys in ascending order, the same order in which buildDrawList fills its buckets.
std::vector<uint32_t> SceneRasterList::usedKeys() const {
  std::vector<uint32_t> keys;
  for (uint32_t key = 0; key < kKeyCount; ++key) {
    if (keyHeads_[key] >= 0) keys.push_back(key);
  }
  return keys;
}

std::vector<int32_t> SceneRasterList::trianglesOfKey(uint32_t key) const {
  std::vector<int32_t> chain;
  if (key >= kKeyCount) return chain;
  // Runs from the newest triangle to the oldest. The size check ends the walk even if the links
  // form a loop.
  for (int32_t i = keyHeads_[key]; i >= 0 && chain.size() < triangles_.size();
       i = triangles_[static_cast<std::size_t>(i)].next) {
    chain.push_back(i);
  }
  return chain;
}

std::vector<DrawBucket> SceneRasterList::buildDrawList(SceneView const& view, DrawListSettings const& settings) const {
  std::vector<DrawBucket> buckets;
  buildDrawList(view, settings, buckets);
  return buckets;
}

// Moves surplus buckets to the spare list so that their vertex memory is reused. drawList_ changes
// although the method is const, so two threads must not build from the same list at once.
void SceneRasterList::releaseBuckets(std::vector<DrawBucket>& buckets, std::size_t first) const {
  while (buckets.size() > first) {
    drawList_.spare.push_back(std::move(buckets.back()));
    buckets.pop_back();
  }
}

// Writes one bucket per key in use, from position `first` on, and leaves earlier buckets alone. A
// counting pass sizes the vertex arrays, then a single pass fills them through one cursor per
// bucket.
void SceneRasterList::buildDrawList(SceneView const& view, DrawListSettings const& settings,
                                    std::vector<DrawBucket>& buckets, std::size_t first) const {
  uint32_t fogR = settings.fogR;
  uint32_t fogG = settings.fogG;
  uint32_t fogB = settings.fogB;
  if (settings.grayscale) {
    uint32_t const grey = (fogG * 587 + fogR * 299 + fogB * 114) / 1000;
    fogR = fogG = fogB = grey;
  }
  float const far = view.far;
  DrawListScratch& scratch = drawList_;

  // The caller's buckets from `first` on are refilled; the list's spare ones
  // make up a longer list and keep what a shorter one leaves.
  first = std::min(first, buckets.size());
  std::size_t used = 0;
  for (uint32_t key = 0; key < kKeyCount; ++key) used += keyHeads_[key] >= 0 ? 1 : 0;
  releaseBuckets(buckets, first + used);
  while (buckets.size() < first + used) {
    if (scratch.spare.empty()) {
      buckets.emplace_back();
    } else {
      buckets.push_back(std::move(scratch.spare.back()));
      scratch.spare.pop_back();
    }
  }
  // Taken once the bucket list has its final length; growing it afterwards would leave the span
  // dangling.
  std::span<DrawBucket> const written(buckets.data() + first, used);

  // Each key's chain runs from its newest triangle to its oldest: the
  // buckets are filled in one pass over the triangles from the last to the
  // first, which reads them in order instead of chasing the links.
  scratch.bucketOfKey.assign(kKeyCount, -1);
  std::size_t next = 0;
  for (uint32_t key = 0; key < kKeyCount; ++key) {
    if (keyHeads_[key] < 0) continue;
    scratch.bucketOfKey[key] = static_cast<int32_t>(next);
    // Keys are visited in ascending order, so the buckets are sorted by key. Lights of an earlier
    // use are cleared here, vertices are replaced below.
    written[next].key = key;
    written[next].lights.clear();
    ++next;
  }
  scratch.counts.assign(used, 0);
  for (RasterTriangle const& t : triangles_) {
    ++scratch.counts[static_cast<std::size_t>(scratch.bucketOfKey[t.key & (kKeyCount - 1)])];
  }
  // Each vertex restarts from its defaults, so fields that are skipped below, such as fog, second
  // coordinates and light range, read as zero.
  for (std::size_t b = 0; b < used; ++b) written[b].vertices.assign(std::size_t{scratch.counts[b]} * 3, DrawVertex{});
  scratch.cursor.assign(used, 0);
  // Per light set: the buckets it was met in, each with the index of the set's first light there.
  scratch.setHead.assign(lightSets_.size(), -1);
  scratch.sets.clear();

  for (std::size_t index = triangles_.size(); index-- > 0;) {
    RasterTriangle const& triangle = triangles_[index];
    uint32_t const key = triangle.key & (kKeyCount - 1);
    std::size_t const b = static_cast<std::size_t>(scratch.bucketOfKey[key]);
    DrawBucket& bucket = written[b];
    for (RasterVertex const& r : triangle.vertices) {
      DrawVertex& out = bucket.vertices[scratch.cursor[b]++];
      // Mirroring flips the offset along with the position: width 640, offset 10 and x 100 give
      // 530.
      out.x = settings.mirror ? settings.width - settings.offsetX - r.screenX : r.screenX + settings.offsetX;
      out.y = r.screenY + settings.offsetY;
      out.w1 = r.inverseZ;
      out.w2 = r.inverseZ;
      float const z = (key & kKeyHalfDepth) ? r.viewZ * 0.5f : r.viewZ;
      int32_t alpha = triangle.alpha;
      if (!(key & kKeyNoFog)) {
        // Fades out between the fog end and the far distance: with 800 and 1000 a depth of 900
        // gives 127. Nearer than the fog end the value exceeds 255 and the minimum keeps the
        // triangle's own alpha; beyond far it is 0.
        int32_t const fade = std::max(0, toS32((far - z) / (far - view.fogEnd) * 255.0f));
        alpha = std::min(alpha, fade);
      }
      uint32_t const a = static_cast<uint32_t>(alpha) << 24;
      uint32_t const c = r.colour;
      if (settings.grayscale) {
        // The weights add up to 1000, so white stays 255.
        uint32_t const l = (byteOf(c, 8) * 587 + byteOf(c, 0) * 114 + byteOf(c, 16) * 299) / 1000;
        out.colour = l * 0x010101u | a;
      } else {
        out.colour = (c & 0xFFFFFFu) | a;
        if (settings.whiteVertices) out.colour |= 0xFFFFFFu;
      }
      if (!(key & (kKeyBlendD | kKeyNoFog)) && !settings.noFog) {
        // Fog grows from 0 at the fog start to 256 at the far distance, so full fog gives the
        // exact fog colour. With 488 and 1000 a depth of 744 gives 128, and a fog red of 200
        // becomes 100.
        int32_t const f = std::clamp(toS32((z - view.fogStart) * (256.0f / (far - view.fogStart))), 0, 256);
        uint32_t const fu = static_cast<uint32_t>(f);
        out.fog = (fu * fogR >> 8) << 16 | (fu * fogG >> 8) << 8 | (fu * fogB >> 8);
      }
      out.u = r.u;
      out.v = r.v;
      if (key & kKeySecondLayer) {
        out.secondU = r.secondU;
        out.secondV = r.secondV;
      }
      out.base = r.baseColour;
      out.z = r.viewZ;
      if (r.lightSet >= 0 && static_cast<std::size_t>(r.lightSet) < lightSets_.size()) {
        std::size_t const setIndex = static_cast<std::size_t>(r.lightSet);
        LightSet const& set = lightSets_[setIndex];
        int32_t found = scratch.setHead[setIndex];
        // Looks for this light set among those already copied into this bucket, so that its lights
        // are stored there once however many vertices use it.
        while (found >= 0 && scratch.sets[static_cast<std::size_t>(found)].bucket != b) {
          found = scratch.sets[static_cast<std::size_t>(found)].next;
        }
        if (found < 0) {
          // Light indices count within the bucket: a set that arrives when three lights are
          // present starts at 3.
          uint32_t const firstLight = static_cast<uint32_t>(bucket.lights.size());
          for (uint32_t i = 0; i < set.count && set.first + i < lights_.size(); ++i) {
            bucket.lights.push_back(lights_[set.first + i]);
          }
          found = static_cast<int32_t>(scratch.sets.size());
          // The new record goes to the front of the set's chain, which holds one record per
          // bucket.
          scratch.sets.push_back({static_cast<uint32_t>(b), firstLight, scratch.setHead[setIndex]});
          scratch.setHead[setIndex] = found;
        }
        out.viewX = r.viewX;
        out.viewY = r.viewY;
        out.normal = r.normal;
        out.unlit = r.unlitColour & 0xFFFFFFu;
        out.lightFirst = scratch.sets[static_cast<std::size_t>(found)].first;
        out.lightCount = set.count;
      }
    }
  }
}

}  // namespace zalvern::render

#pragma once
// SceneNodeTree: the node hierarchy of one or more model instances in one
// flat array. Every model added becomes a group; nodes link by index (parent,
// first child, next sibling), so a tree copies and grows without pointer
// fix-ups. Nodes can be detached and linked elsewhere (an object in a hand, a
// weapon's muzzle). Every node has one world transform, whatever kind of
// model put it there: a node without a parent stands at its position, turned
// by its local rotation; a child stands at its parent's world position plus
// its offset turned by the parent's world rotation, and turns by its local
// rotation, then its parent's. The transform passes keep that rule in the
// nodes' world fields: the scene's whole group when a setter has changed it,
// or one subtree on demand. Every walk is bounded by the node count, so
// damaged links cannot make it loop.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/three_do_model.h"

namespace zalvern::game {

class SceneNodeTree {
 public:
  using Vec3 = std::array<float, 3>;
  using Mat3 = std::array<float, 9>;  // row-major; points transform as p x M

  // Node flag bits the scene runtime uses; the others are the model's.
  static constexpr uint32_t kFlagLightEffect = 0x2;
  static constexpr uint32_t kFlagSharedWithShownArea = 0x40;
  static constexpr uint32_t kFlagRotationSet = 0x80000;
  // The same two bits on the nodes of characters: the decor marks above
  // touch only a decor's own nodes, the character setters only a
  // character's subtree, so the meanings never meet on one node.
  static constexpr uint32_t kFlagHidden = kFlagLightEffect;
  static constexpr uint32_t kFlagRenderSuppressed = kFlagSharedWithShownArea;
  // Set on a weapon model's first root node: the hide operations spare it.
  static constexpr uint32_t kFlagSparedByHide = 0x200000;

  static constexpr Mat3 kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

  struct Node {
    std::string name;
    uint32_t flags = 0;
    int32_t parent = -1;
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    int32_t group = -1;      // -1: detached
    int32_t homeGroup = -1;  // the group (and model) that created the node
    Vec3 position{};
    Vec3 offset{};
    Vec3 transformedPosition{};  // world position, kept by the transform passes
    Mat3 rotation = kIdentity;
    Mat3 worldRotation = kIdentity;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Mat3 extraRotation = kIdentity;
    bool extraRotationSet = false;
    // Vertices used instead of the model node's own (a speaking face).
    std::shared_ptr<std::vector<formats::ThreeDoModel::VertexRecord> const> meshOverride;
    bool render = false;
    uint8_t characterRoot = 0;  // 1 on the root node chosen for a character
    // Lit by the lights of its model group or light model when drawn as a root.
    uint8_t lit = 0;
    // 1 on the root of a level of detail of a crowd or traffic skin.
    uint8_t lodRoot = 0;
  };

  struct ModelNode {
    formats::ThreeDoModel const* model = nullptr;
    formats::ThreeDoModel::Node const* node = nullptr;
  };

  SceneNodeTree() = default;
  explicit SceneNodeTree(std::shared_ptr<formats::ThreeDoModel const> model);
  explicit SceneNodeTree(formats::ThreeDoModel const& model);

  // Building.
  int addModel(std::shared_ptr<formats::ThreeDoModel const> model);
  int addNode(std::string const& name, int parent);

  // Linking.
  bool link(int node, int group, int parent);
  void detach(int node);

  // Transforms. The setters, `link`, `detach` and the building operations
  // mark the tree changed; code that writes a node's fields directly runs
  // `applyTransforms` on what it changed.
  void setPosition(int node, Vec3 const& position);
  void setRotation(int node, Mat3 const& rotation);
  bool resetTransform(int node, int mode);
  bool setScale(int node, char axis, float factor, int mode);
  // The node's subtree, from the node's ancestors as they stand now.
  void applyTransforms(int node);
  // Every node of group 0 (the scene), when the tree changed since the last
  // update: propagated positions and world transforms, parents first.
  void updateTransforms();
  // One node's world position computed now from its ancestors, for a reader
  // that has run no transform pass.
  Vec3 worldPosition(int node) const;

  // Queries and traversals.
  int find(std::string const& name, int group) const;
  // The last (or the first) node of the node's subtree, in depth-first order,
  // whose name contains the text; -1 when none (or for a negative node). A
  // node comes before the nodes below it, so the first match is an outer
  // node rather than an inner one whose name also holds the text (the "Tete"
  // rather than a "D3Tete" under it).
  enum class Match { last, first };
  int findSubstring(int node, std::string const& text, Match match = Match::last) const;
  void forEachInGroup(std::function<void(int)> const& visit, int group) const;
  void forEachInSubtree(int node, std::function<void(int)> const& visit) const;
  ModelNode modelNodeOf(int node) const;
  // The node's vertices: its own list when it has one, else its model
  // node's range of the model's vertex table, else empty.
  std::span<formats::ThreeDoModel::VertexRecord const> vertexSpan(int node) const;

  // Access.
  std::vector<Node>& nodes() { return nodes_; }
  std::vector<Node> const& nodes() const { return nodes_; }
  Node& node(int index) { return nodes_[static_cast<size_t>(index)]; }
  Node const& node(int index) const { return nodes_[static_cast<size_t>(index)]; }
  bool valid(int index) const { return index >= 0 && static_cast<size_t>(index) < nodes_.size(); }
  int nodeCount() const { return static_cast<int>(nodes_.size()); }
  int groupCount() const { return static_cast<int>(groupRoots_.size()); }
  int groupRoot(int group) const;
  int groupBase(int group) const;
  // The model a group was built from; null for a group made by addNode.
  std::shared_ptr<formats::ThreeDoModel const> const& groupModel(int group) const;
  bool dirty() const { return dirty_; }

 private:
  // The depth-first walk shared by the traversals; `stopAt` ends the walk
  // when a climb comes back to it (-1: only the roots end it).
  void walk(int start, int stopAt, std::function<void(int)> const& visit) const;
  void setGroupOfSubtree(int node, int group);
  // Computes the node's world fields from its parent's (or as a root).
  void transformNode(int index);

  std::vector<Node> nodes_;
  std::vector<int> groupRoots_;
  std::vector<int> groupBases_;
  std::vector<std::shared_ptr<formats::ThreeDoModel const>> models_;
  bool dirty_ = false;
  std::vector<int> propagationOrder_;
  bool orderValid_ = false;
  std::vector<int> chain_;  // scratch of applyTransforms
};

// A reference to one node of a tree and a part of its mesh.
struct ObjectRef {
  SceneNodeTree* tree = nullptr;
  int32_t node = -1;
  int32_t part = -1;
};

}  // namespace zalvern::game

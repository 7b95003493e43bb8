/*
 * Keeps the nodes of one or more models in a single array, joined by parent, first-child and
 * next-sibling indices, with each model forming a group that has its own root list. Adding,
 * linking and detaching nodes mark both the visiting order and the transforms as stale, while
 * moving or turning a node marks only the transforms. updateTransforms then recomputes group 0,
 * parents before children, and applyTransforms does the same for one subtree at once. Nothing here
 * erases a node, so an index stays good and still leads back to the model node it came from. Loops
 * that follow links are bounded by the node count, so damaged links cannot hang them.
 */
#include "game/scene/scene_node_tree.h"

#include <algorithm>
#include <utility>

#include "math/rotation.h"

namespace zalvern::game {

namespace {

// Turns an index within one model into an index within the whole tree: with 40 nodes already
// present, 3 becomes 43. Missing or out-of-range links become -1 instead of pointing into another
// model's nodes.
int rebase(int32_t index, int base, std::size_t count) {
  if (index < 0 || static_cast<std::size_t>(index) >= count) return -1;
  return index + base;
}

SceneNodeTree::Mat3 localRotation(SceneNodeTree::Node const& n) {
  return n.extraRotationSet ? math::matrixProduct(n.rotation, n.extraRotation) : n.rotation;
}

bool nameContains(std::string const& name, std::string const& text) {
  return name.size() >= text.size() && name.find(text) != std::string::npos;
}

}  // namespace

SceneNodeTree::SceneNodeTree(std::shared_ptr<formats::ThreeDoModel const> model) { addModel(std::move(model)); }

// The model is copied into shared ownership, so the tree does not depend on how long the caller's
// object lives.
SceneNodeTree::SceneNodeTree(formats::ThreeDoModel const& model)
    : SceneNodeTree(std::make_shared<formats::ThreeDoModel const>(model)) {}

// A null model still takes a group, with root -1, which keeps the three group lists equally long.
// The base is read before any node is added, since every link of the model is shifted by it.
int SceneNodeTree::addModel(std::shared_ptr<formats::ThreeDoModel const> model) {
  int const base = nodeCount();
  int const group = groupCount();
  int root = -1;
  if (model) {
    std::size_t const count = model->nodes.size();
    nodes_.reserve(nodes_.size() + count);
    for (formats::ThreeDoModel::Node const& source : model->nodes) {
      Node node;
      node.name = source.name;
      node.flags = source.flags;
      node.parent = rebase(source.parent, base, count);
      node.firstChild = rebase(source.child, base, count);
      node.nextSibling = rebase(source.sibling, base, count);
      node.group = group;
      // The home group stays fixed while group changes with linking and detaching; it is what link
      // falls back on and what modelNodeOf uses.
      node.homeGroup = group;
      node.position = source.position;
      node.offset = source.parentOffset;
      nodes_.push_back(std::move(node));
    }
    root = rebase(model->topNode, base, count);
  }
  models_.push_back(std::move(model));
  groupRoots_.push_back(root);
  groupBases_.push_back(base);
  orderValid_ = false;
  dirty_ = true;
  return group;
}

int SceneNodeTree::addNode(std::string const& name, int parent) {
  // A tree without any model gets a group 0 without a model, so that the new node has a root list
  // to join.
  if (groupRoots_.empty()) {
    groupRoots_.push_back(-1);
    groupBases_.push_back(0);
    models_.push_back(nullptr);
  }
  int const index = nodeCount();
  Node node;
  node.name = name;
  node.group = 0;
  node.homeGroup = 0;
  int head = -1;
  if (parent < 0 || !valid(parent)) {
    head = groupRoots_[0];
    if (head < 0) groupRoots_[0] = index;
  } else {
    node.parent = parent;
    head = nodes_[static_cast<size_t>(parent)].firstChild;
    if (head < 0) nodes_[static_cast<size_t>(parent)].firstChild = index;
  }
  // This may move the whole array, which is why only indices, and no references to nodes, are held
  // across it.
  nodes_.push_back(std::move(node));
  if (head >= 0) {
    // Append at the end of the list; the walk is bounded against damaged links.
    int last = head;
    for (int steps = 0; steps < index; ++steps) {
      int const next = nodes_[static_cast<size_t>(last)].nextSibling;
      if (!valid(next) || next == index) break;
      last = next;
    }
    nodes_[static_cast<size_t>(last)].nextSibling = index;
  }
  orderValid_ = false;
  dirty_ = true;
  return index;
}

int SceneNodeTree::groupRoot(int group) const {
  return group >= 0 && group < groupCount() ? groupRoots_[static_cast<size_t>(group)] : -1;
}

int SceneNodeTree::groupBase(int group) const {
  return group >= 0 && group < groupCount() ? groupBases_[static_cast<size_t>(group)] : -1;
}

// An unknown group yields a reference to a shared empty pointer. For a known one the reference
// aims into the list of models, so it should not be held while another model is added.
std::shared_ptr<formats::ThreeDoModel const> const& SceneNodeTree::groupModel(int group) const {
  static std::shared_ptr<formats::ThreeDoModel const> const none;
  return group >= 0 && group < groupCount() ? models_[static_cast<size_t>(group)] : none;
}

void SceneNodeTree::setGroupOfSubtree(int node, int group) {
  forEachInSubtree(node, [&](int n) { nodes_[static_cast<size_t>(n)].group = group; });
}

// Accepts only a node that is fully loose, as detach leaves it; every refusal happens before
// anything is changed. The group is not taken from the parent, so a caller who names a parent must
// also pass the matching group.
bool SceneNodeTree::link(int node, int group, int parent) {
  if (!valid(node)) return false;
  Node& n = nodes_[static_cast<size_t>(node)];
  if (n.parent >= 0 || n.nextSibling >= 0 || n.group >= 0) return false;
  if (group < 0) group = n.homeGroup;
  if (group < 0 || group >= groupCount()) return false;
  if (parent >= 0) {
    if (!valid(parent)) return false;
    // Hanging a node under itself or its own subtree would make a loop.
    bool inside = false;
    forEachInSubtree(node, [&](int visited) { inside = inside || visited == parent; });
    if (inside) return false;
    Node& p = nodes_[static_cast<size_t>(parent)];
    n.parent = parent;
    // The node goes to the front of its list, unlike in addNode: linking N above children A and B
    // gives N, A, B.
    n.nextSibling = p.firstChild;
    p.firstChild = node;
  } else {
    n.parent = -1;
    n.nextSibling = groupRoots_[static_cast<size_t>(group)];
    groupRoots_[static_cast<size_t>(group)] = node;
  }
  // The subtree walk never follows the siblings of its starting node, so the list just joined
  // keeps its group values.
  setGroupOfSubtree(node, group);
  orderValid_ = false;
  dirty_ = true;
  return true;
}

// Takes the node out of its list together with its subtree, whose inner links stay as they are. A
// node with group -1 counts as detached already and is left alone.
void SceneNodeTree::detach(int node) {
  if (!valid(node)) return;
  Node& n = nodes_[static_cast<size_t>(node)];
  if (n.group < 0) return;
  int* head = nullptr;
  // The list's head is the parent's first child or, for a root, the group's root. The group is
  // needed for this, so it may only be set to -1 after the node has been unhooked.
  if (valid(n.parent)) head = &nodes_[static_cast<size_t>(n.parent)].firstChild;
  else if (n.group < groupCount()) head = &groupRoots_[static_cast<size_t>(n.group)];
  if (head != nullptr) {
    if (*head == node) {
      *head = n.nextSibling;
    } else {
      // The links run only forwards, so the node before this one has to be searched for from the
      // head.
      int current = *head;
      for (int steps = 0; steps < nodeCount() && valid(current); ++steps) {
        Node& c = nodes_[static_cast<size_t>(current)];
        if (c.nextSibling == node) {
          c.nextSibling = n.nextSibling;
          break;
        }
        current = c.nextSibling;
      }
    }
  }
  n.parent = -1;
  n.nextSibling = -1;
  setGroupOfSubtree(node, -1);
  orderValid_ = false;
  dirty_ = true;
}

// For a node with a parent only the offset changes: a parent at (10, 0, 0) and a wanted position
// of (12, 0, 5) give (2, 0, 5). The node's own position follows in the next transform pass, so a
// parent that moves should be brought up to date first.
void SceneNodeTree::setPosition(int node, Vec3 const& position) {
  if (!valid(node)) return;
  dirty_ = true;
  Node& n = nodes_[static_cast<size_t>(node)];
  if (!valid(n.parent)) {
    n.position = position;
    return;
  }
  Vec3 const& p = nodes_[static_cast<size_t>(n.parent)].position;
  n.offset = {position[0] - p[0], position[1] - p[1], position[2] - p[2]};
}

void SceneNodeTree::setRotation(int node, Mat3 const& rotation) {
  if (!valid(node)) return;
  Node& n = nodes_[static_cast<size_t>(node)];
  n.rotation = rotation;
  n.flags |= kFlagRotationSet;
  dirty_ = true;
}

// Mode 4 resets the node alone and mode 8 its whole subtree; any other mode changes nothing and
// gives false. The extra rotation is kept. An invalid node still gives true in both modes.
bool SceneNodeTree::resetTransform(int node, int mode) {
  auto reset = [this](int index) {
    Node& n = nodes_[static_cast<size_t>(index)];
    n.rotation = kIdentity;
    n.flags &= ~kFlagRotationSet;
  };
  if (mode == 4) {
    if (valid(node)) reset(node);
    dirty_ = true;
    return true;
  }
  if (mode == 8) {
    forEachInSubtree(node, reset);
    dirty_ = true;
    return true;
  }
  return false;
}

bool SceneNodeTree::setScale(int node, char axis, float factor, int mode) {
  // Any axis letter other than X or Y selects the third component. The transforms are not marked
  // stale, as transformNode does not read the scale.
  std::size_t const component = axis == 'X' ? 0 : axis == 'Y' ? 1 : 2;
  auto scale = [&](int index) { nodes_[static_cast<size_t>(index)].scale[component] = factor; };
  if (mode == 4) {
    if (valid(node)) scale(node);
    return true;
  }
  if (mode == 8) {
    forEachInSubtree(node, scale);
    return true;
  }
  return false;
}

// The parent must have been transformed already, since its results are used here. Two positions
// are kept: position adds up the plain offsets, while transformedPosition turns each offset by the
// parent's world rotation. With a parent at (10, 0, 0) given a half turn about Y and an offset of
// (2, 0, 0), they are (12, 0, 0) and (8, 0, 0).
void SceneNodeTree::transformNode(int index) {
  Node& n = nodes_[static_cast<size_t>(index)];
  Mat3 const local = localRotation(n);
  if (!valid(n.parent)) {
    n.transformedPosition = n.position;
    n.worldRotation = local;
    return;
  }
  Node const& p = nodes_[static_cast<size_t>(n.parent)];
  n.position = {p.position[0] + n.offset[0], p.position[1] + n.offset[1], p.position[2] + n.offset[2]};
  Vec3 const turned = math::vectorTimesMatrix(n.offset, p.worldRotation);
  n.transformedPosition = {p.transformedPosition[0] + turned[0], p.transformedPosition[1] + turned[1],
                           p.transformedPosition[2] + turned[2]};
  n.worldRotation = math::matrixProduct(local, p.worldRotation);
}

void SceneNodeTree::applyTransforms(int node) {
  if (!valid(node)) return;
  // The ancestors first, from the root down: whatever changed above the
  // node since their last pass moves the subtree too.
  chain_.clear();
  // The limit ends the climb if the parent links form a ring.
  int const limit = nodeCount();
  for (int above = nodes_[static_cast<size_t>(node)].parent; valid(above) && static_cast<int>(chain_.size()) < limit;
       above = nodes_[static_cast<size_t>(above)].parent) {
    chain_.push_back(above);
  }
  for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) transformNode(*it);
  // The dirty mark is left as it is, so a pending updateTransforms still runs for the rest of the
  // tree.
  forEachInSubtree(node, [this](int index) { transformNode(index); });
}

void SceneNodeTree::updateTransforms() {
  // The changes that make the order stale also set the dirty mark, so this early return cannot
  // leave an outdated order in use.
  if (!dirty_) return;
  dirty_ = false;
  if (!orderValid_) {
    propagationOrder_.clear();
    // Only nodes reachable from group 0 are covered; detached subtrees and other groups get new
    // transforms through applyTransforms. The walk visits parents first, which is the order
    // transformNode needs.
    forEachInGroup([this](int index) { propagationOrder_.push_back(index); }, 0);
    orderValid_ = true;
  }
  for (int index : propagationOrder_) transformNode(index);
}

// Works from the offsets and rotations alone and stores nothing, so the answer is right even while
// the stored transforms are stale. An invalid node gives the zero vector.
SceneNodeTree::Vec3 SceneNodeTree::worldPosition(int node) const {
  if (!valid(node)) return {};
  if (!valid(nodes_[static_cast<size_t>(node)].parent)) return nodes_[static_cast<size_t>(node)].position;
  // The node and its ancestors, then their transforms from the root down.
  std::vector<int> chain{node};
  int const limit = nodeCount();
  for (int above = nodes_[static_cast<size_t>(node)].parent; valid(above) && static_cast<int>(chain.size()) < limit;
       above = nodes_[static_cast<size_t>(above)].parent) {
    chain.push_back(above);
  }
  Node const& root = nodes_[static_cast<size_t>(chain.back())];
  Vec3 position = root.position;
  Mat3 rotation = localRotation(root);
  // Starts one below the topmost ancestor, whose position and rotation are already the starting
  // values.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    Node const& n = nodes_[static_cast<size_t>(*it)];
    Vec3 const turned = math::vectorTimesMatrix(n.offset, rotation);
    position = {position[0] + turned[0], position[1] + turned[1], position[2] + turned[2]};
    rotation = math::matrixProduct(localRotation(n), rotation);
  }
  return position;
}

// Visits each node before its children and the children before the next sibling: for R with
// children A and B, and C under A, the order is R, A, C, B. The links are read after visit
// returns, so a visitor must not relink nodes during the walk.
void SceneNodeTree::walk(int start, int stopAt, std::function<void(int)> const& visit) const {
  int const limit = nodeCount();
  int current = start;
  for (int visits = 0; visits < limit && valid(current); ++visits) {
    visit(current);
    Node const& n = nodes_[static_cast<size_t>(current)];
    if (valid(n.firstChild)) {
      current = n.firstChild;
      continue;
    }
    // Climb until a next sibling is found; the climb is bounded as well.
    int climber = current;
    current = -1;
    for (int climbs = 0; climbs <= limit; ++climbs) {
      // This test comes before the sibling test, so a subtree walk ends at its own root instead of
      // running on into that root's siblings. With stopAt -1 it never matches, and a group walk
      // covers the whole root list.
      if (climber == stopAt) return;
      Node const& c = nodes_[static_cast<size_t>(climber)];
      if (valid(c.nextSibling)) {
        current = c.nextSibling;
        break;
      }
      if (!valid(c.parent)) return;
      climber = c.parent;
    }
  }
}

void SceneNodeTree::forEachInGroup(std::function<void(int)> const& visit, int group) const {
  int const root = groupRoot(group);
  if (root < 0) return;
  walk(root, -1, visit);
}

void SceneNodeTree::forEachInSubtree(int node, std::function<void(int)> const& visit) const {
  if (!valid(node)) return;
  walk(node, node, visit);
}

// The walk goes on after a match, so of several nodes with the same name the last one visited is
// returned.
int SceneNodeTree::find(std::string const& name, int group) const {
  int found = -1;
  forEachInGroup(
      [&](int index) {
        if (nodes_[static_cast<size_t>(index)].name == name) found = index;
      },
      group);
  return found;
}

int SceneNodeTree::findSubstring(int node, std::string const& text, Match match) const {
  int found = -1;
  forEachInSubtree(node, [&](int index) {
    // The walk cannot be cut short, so for the first match the later nodes are merely ignored. An
    // empty text is contained in every name.
    if (match == Match::first && found >= 0) return;
    if (nameContains(nodes_[static_cast<size_t>(index)].name, text)) found = index;
  });
  return found;
}

SceneNodeTree::ModelNode SceneNodeTree::modelNodeOf(int node) const {
  if (!valid(node)) return {};
  int const home = nodes_[static_cast<size_t>(node)].homeGroup;
  if (home < 0 || home >= groupCount()) return {};
  formats::ThreeDoModel const* model = models_[static_cast<size_t>(home)].get();
  if (model == nullptr) return {};
  // A node 43 whose home group begins at 40 is node 3 of that model. A node made by addNode lies
  // beyond the model's own nodes or belongs to a group without a model, and so yields an empty
  // result.
  int const index = node - groupBases_[static_cast<size_t>(home)];
  if (index < 0 || static_cast<std::size_t>(index) >= model->nodes.size()) return {};
  return {model, &model->nodes[static_cast<size_t>(index)]};
}

std::span<formats::ThreeDoModel::VertexRecord const> SceneNodeTree::vertexSpan(int node) const {
  if (!valid(node)) return {};
  // A mesh override replaces the model's vertices entirely. The span owns nothing, so it is good
  // only as long as the override or the model it looks into.
  if (auto const& own = nodes_[static_cast<size_t>(node)].meshOverride) return *own;
  ModelNode const found = modelNodeOf(node);
  if (found.node == nullptr) return {};
  std::size_t const size = found.model->vertices.size();
  std::size_t const first = found.node->firstVertex;
  if (first >= size) return {};
  // The count is cut to what the model holds: first vertex 90 and count 20 in a list of 100 give
  // 10 records.
  std::size_t const count = std::min<std::size_t>(found.node->vertexCount, size - first);
  return {found.model->vertices.data() + first, count};
}

}  // namespace zalvern::game

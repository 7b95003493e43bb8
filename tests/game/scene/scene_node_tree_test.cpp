/*
 * Checks SceneNodeTree, which joins the nodes of one or more models into a single index-linked
 * tree divided into groups. The tests cover linking and detaching, depth-first walks and searches,
 * transforms, scaling and vertex lookup. Most of them start from the five nodes of smallDecor and
 * compare walk orders as lists of indices. A changed position or rotation reaches the stored
 * fields of the nodes below at updateTransforms or applyTransforms, while worldPosition answers
 * without such a pass. The last test feeds in looping links, which must not keep any operation
 * running forever.
 */
#include "game/scene/scene_node_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zalvern::game {
namespace {

// Links are indices into the same list, with -1 for none. position is absolute and offset is
// relative to the parent, so the two have to agree: a parent at x 10 and an offset of 1 give 11.
struct NodeSpec {
  std::string name;
  int parent = -1;
  int child = -1;
  int sibling = -1;
  std::array<float, 3> position{};
  std::array<float, 3> offset{};
};

// Keeps the order of the specs, so a node's index is its place in the list. Links are copied
// unchecked, which lets the last test build loops.
std::shared_ptr<formats::ThreeDoModel const> model(std::vector<NodeSpec> const& specs, int top = 0) {
  auto m = std::make_shared<formats::ThreeDoModel>();
  for (NodeSpec const& s : specs) {
    formats::ThreeDoModel::Node n;
    n.name = s.name;
    n.parent = s.parent;
    n.child = s.child;
    n.sibling = s.sibling;
    n.position = s.position;
    n.parentOffset = s.offset;
    m->nodes.push_back(n);
  }
  m->topNode = specs.empty() ? -1 : top;
  return m;
}

// root(0) -> a(1) -> a1(2); root -> b(3); second root r2(4).
std::shared_ptr<formats::ThreeDoModel const> smallDecor() {
  // Columns are name, parent, child, sibling, position and offset. The root's sibling 4 makes r2 a
  // second root of the same group. Positions add up along the links: a1 stands at 11 + 2 = 13.
  return model({{"root", -1, 1, 4, {10, 0, 0}},
                {"a", 0, 2, 3, {11, 0, 0}, {1, 0, 0}},
                {"a1", 1, -1, -1, {13, 0, 0}, {2, 0, 0}},
                {"b", 0, -1, -1, {10, 5, 0}, {0, 5, 0}},
                {"r2", -1, -1, -1, {0, 0, 7}}});
}

// Returns the depth-first order over all roots of the group, and an empty list for a group that
// does not exist.
std::vector<int> groupOrder(SceneNodeTree const& tree, int group) {
  std::vector<int> order;
  tree.forEachInGroup([&](int n) { order.push_back(n); }, group);
  return order;
}

// Starts with the node itself and leaves out its siblings.
std::vector<int> subtreeOrder(SceneNodeTree const& tree, int node) {
  std::vector<int> order;
  tree.forEachInSubtree(node, [&](int n) { order.push_back(n); });
  return order;
}

// The first argument picks the overload, so callers can write the expected values as a plain brace
// list. A failure prints the index of the component that is off.
void expectNear(std::array<float, 3> const& actual, std::array<float, 3> const& expected) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 1e-4f) << i;
}

// Compares the nine matrix entries row by row, with a tighter tolerance than the one for
// positions.
void expectNear(std::array<float, 9> const& actual, std::array<float, 9> const& expected) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(actual[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 1e-5f) << i;
}

TEST(SceneNodeTree, ModelsBecomeGroupsWithRebasedLinks) {
  SceneNodeTree tree(smallDecor());
  int const second = tree.addModel(smallDecor());
  EXPECT_EQ(second, 1);
  // The first model fills indices 0 to 4, so the second one's links are shifted by 5: parent 0
  // becomes 5, child 2 becomes 7 and sibling 4 becomes 9.
  EXPECT_EQ(tree.groupBase(1), 5);
  EXPECT_EQ(tree.groupRoot(1), 5);
  EXPECT_EQ(tree.node(6).parent, 5);
  EXPECT_EQ(tree.node(6).firstChild, 7);
  EXPECT_EQ(tree.node(5).nextSibling, 9);
  EXPECT_EQ(tree.node(6).homeGroup, 1);
  EXPECT_EQ(groupOrder(tree, 0), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(groupOrder(tree, 1), (std::vector<int>{5, 6, 7, 8, 9}));
  EXPECT_TRUE(groupOrder(tree, 2).empty());
  expectNear(tree.node(1).offset, {1, 0, 0});
}

TEST(SceneNodeTree, FindAnswersTheLastMatchInDepthFirstOrder) {
  SceneNodeTree tree(model({{"x", -1, 1, 2}, {"dup", 0, -1, -1}, {"dup", -1, -1, -1}}));
  // The walk runs 0, 1, 2 and both 1 and 2 are named "dup"; the later one wins.
  EXPECT_EQ(tree.find("dup", 0), 2);
  EXPECT_EQ(tree.find("none", 0), -1);
  // Group 3 does not exist, which gives -1 just like an unknown name.
  EXPECT_EQ(tree.find("dup", 3), -1);
  EXPECT_EQ(tree.findSubstring(0, "du"), 1);  // node 2 is a sibling, outside the subtree
  EXPECT_EQ(tree.findSubstring(0, "longer than any"), -1);
  EXPECT_EQ(tree.findSubstring(-1, "x"), -1);
}

// A "Tete" whose child "D3Tete" is stored before it: the first match in the
// subtree's depth-first order is the outer node, whatever the storage order;
// the last is the inner one.
TEST(SceneNodeTree, TheFirstSubstringMatchIsTheOuterNode) {
  // The links give Hanche(0), Tete(2), D3Tete(1), Tetine(3) in depth-first order. "Tete" matches
  // nodes 2 and 1, and "Tet" matches 3 as well, so first and last differ from the lowest and
  // highest stored index.
  SceneNodeTree tree(model({{"Hanche", -1, 2, -1}, {"D3Tete", 2, -1, 3}, {"Tete", 0, 1, -1}, {"Tetine", 2, -1, -1}}));
  EXPECT_EQ(tree.findSubstring(0, "Tete", SceneNodeTree::Match::first), 2);
  EXPECT_EQ(tree.findSubstring(0, "Tete"), 1);
  EXPECT_EQ(tree.findSubstring(0, "Tet", SceneNodeTree::Match::first), 2);
  EXPECT_EQ(tree.findSubstring(0, "Tet"), 3);
  EXPECT_EQ(tree.findSubstring(1, "Tete", SceneNodeTree::Match::first), 1);  // the subtree of the inner node alone
  EXPECT_EQ(tree.findSubstring(0, "longer than any", SceneNodeTree::Match::first), -1);
  EXPECT_EQ(tree.findSubstring(-1, "Tete", SceneNodeTree::Match::first), -1);
}

TEST(SceneNodeTree, LinkRefusesALinkedNodeUntilDetached) {
  SceneNodeTree tree(smallDecor());
  // The arguments are node, group and new parent. Node 3 still hangs under the root, so the call
  // is refused and changes nothing.
  EXPECT_FALSE(tree.link(3, 0, 4));
  EXPECT_EQ(tree.node(3).parent, 0);
  tree.detach(3);
  EXPECT_EQ(tree.node(3).group, -1);
  // Node 3 was the next sibling of node 1; detaching closes that gap in the chain.
  EXPECT_EQ(tree.node(1).nextSibling, -1);
  EXPECT_TRUE(tree.link(3, 0, 4));
  EXPECT_EQ(tree.node(4).firstChild, 3);
  EXPECT_EQ(tree.node(3).group, 0);
  EXPECT_EQ(groupOrder(tree, 0), (std::vector<int>{0, 1, 2, 4, 3}));
}

TEST(SceneNodeTree, LinkUnderItsOwnSubtreeIsRefused) {
  SceneNodeTree tree(smallDecor());
  // The subtree leaves together, so a1 (2) is still below a (1). Linking a under a1 or under
  // itself would close a loop, so both are refused and the node stays detached.
  tree.detach(1);
  EXPECT_FALSE(tree.link(1, 0, 2));
  EXPECT_FALSE(tree.link(1, 0, 1));
  EXPECT_EQ(tree.node(1).group, -1);
}

TEST(SceneNodeTree, DetachingTheHeadRootKeepsTheNextRootReachable) {
  SceneNodeTree tree(smallDecor());
  // Takes the root out with its whole subtree, nodes 0 to 3. The group's head was node 0, so it
  // has to move on to r2, or r2 could no longer be reached.
  tree.detach(0);
  EXPECT_EQ(tree.groupRoot(0), 4);
  EXPECT_EQ(groupOrder(tree, 0), (std::vector<int>{4}));
  for (int n : {0, 1, 2, 3}) EXPECT_EQ(tree.node(n).group, -1) << n;
  tree.detach(0);  // already detached: nothing
  // Group -1 stands for the node's home group and parent -1 for a root. The node goes in front of
  // r2, which restores the original order.
  EXPECT_TRUE(tree.link(0, -1, -1));  // home group, head of the root list
  EXPECT_EQ(groupOrder(tree, 0), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(SceneNodeTree, UpdateMovesARelinkedSubtreeWithItsNewParent) {
  SceneNodeTree tree(smallDecor());
  tree.detach(1);
  ASSERT_TRUE(tree.link(1, 0, 4));
  // setPosition takes an absolute position and derives the offset at once: (3, 0, 7) less r2's (0,
  // 0, 7) is (3, 0, 0).
  tree.setPosition(1, {3, 0, 7});  // offset from r2 (0, 0, 7)
  expectNear(tree.node(1).offset, {3, 0, 0});
  tree.updateTransforms();
  EXPECT_FALSE(tree.dirty());
  expectNear(tree.node(1).position, {3, 0, 7});
  // a1 keeps its offset of 2 from a, so it lands at 3 + 2 = 5 without having been moved itself.
  expectNear(tree.node(2).position, {5, 0, 7});
  tree.setPosition(4, {100, 0, 0});
  tree.updateTransforms();
  expectNear(tree.node(1).position, {103, 0, 0});
  expectNear(tree.node(2).position, {105, 0, 0});
}

TEST(SceneNodeTree, UpdateLeavesOtherGroupsAlone) {
  SceneNodeTree tree(smallDecor());
  tree.addModel(smallDecor());
  tree.setPosition(5, {50, 0, 0});
  tree.setPosition(0, {20, 0, 0});
  // Called without a group, this carries the change in group 0 down to node 1 (20 + 1 = 21). Node
  // 6 keeps its loaded 11 although its root was moved to 50.
  tree.updateTransforms();
  expectNear(tree.node(1).position, {21, 0, 0});
  expectNear(tree.node(6).position, {11, 0, 0});  // as loaded
}

TEST(SceneNodeTree, ApplyTransformsMatchesHandComputedMatrices) {
  // Root turned 90 degrees about y, child with an offset and its own 90
  // degrees about z, grandchild with an extra rotation.
  SceneNodeTree tree(model({{"root", -1, 1, -1, {1, 2, 3}},
                            {"child", 0, 2, -1, {}, {1, 0, 0}},
                            {"leaf", 1, -1, -1, {}, {0, 1, 0}}}));
  // Vectors are rows multiplied from the left, so row 0 is where the x axis goes. The same
  // convention makes a world rotation the local matrix times the parent's.
  SceneNodeTree::Mat3 const ry{0, 0, -1, 0, 1, 0, 1, 0, 0};  // x -> -z
  SceneNodeTree::Mat3 const rz{0, 1, 0, -1, 0, 0, 0, 0, 1};  // x -> y
  tree.setRotation(0, ry);
  tree.setRotation(1, rz);
  tree.node(2).extraRotation = rz;
  // The extra rotation is set by hand together with its flag, as there is no setter call for it
  // here.
  tree.node(2).extraRotationSet = true;
  EXPECT_TRUE(tree.node(0).flags & SceneNodeTree::kFlagRotationSet);
  tree.applyTransforms(0);

  expectNear(tree.node(0).transformedPosition, {1, 2, 3});
  expectNear(tree.node(0).worldRotation, ry);
  // child: offset (1,0,0) x Ry = (0,0,-1); world = Rz x Ry.
  expectNear(tree.node(1).position, {2, 2, 3});
  // position adds the plain offset, (1, 2, 3) + (1, 0, 0), while transformedPosition adds the
  // offset turned by the parent, (1, 2, 3) + (0, 0, -1).
  expectNear(tree.node(1).transformedPosition, {1, 2, 2});
  SceneNodeTree::Mat3 const rzRy{0, 1, 0, 0, 0, 1, 1, 0, 0};
  expectNear(tree.node(1).worldRotation, rzRy);
  // leaf: offset (0,1,0) x (Rz x Ry) = (0,0,1); local = identity x Rz.
  expectNear(tree.node(2).transformedPosition, {1, 2, 3});
  SceneNodeTree::Mat3 const leafWorld{0, 0, 1, 0, -1, 0, 1, 0, 0};  // Rz x (Rz x Ry)
  expectNear(tree.node(2).worldRotation, leafWorld);

  // Mode 8 takes in the whole subtree: called on the root, it resets the child's rotation too.
  // Mode 5 is not accepted and returns false.
  EXPECT_TRUE(tree.resetTransform(0, 8));
  EXPECT_FALSE(tree.node(1).flags & SceneNodeTree::kFlagRotationSet);
  expectNear(tree.node(1).rotation, SceneNodeTree::kIdentity);
  EXPECT_FALSE(tree.resetTransform(0, 5));
}

// The world fields follow whatever moved above a node: a subtree brought up
// to date alone takes its ancestors as they stand now, a rotation set on a
// parent reaches the children at the next update, and a node read without
// any pass has the same world position.
TEST(SceneNodeTree, WorldTransformsFollowTheAncestors) {
  SceneNodeTree::Mat3 const ry{0, 0, -1, 0, 1, 0, 1, 0, 0};  // x -> -z
  SceneNodeTree tree(smallDecor());
  EXPECT_TRUE(tree.dirty()) << "a new model";
  tree.updateTransforms();
  expectNear(tree.node(2).transformedPosition, {13, 0, 0});

  tree.setRotation(0, ry);
  // a1 is 3 away from the root along x, which the turn sends to -z: (10, 0, 0) + (0, 0, -3). No
  // update has run since setRotation, so the stored fields would still say (13, 0, 0).
  EXPECT_EQ(tree.worldPosition(2), (std::array<float, 3>{10, 0, -3}));
  // Only the leaf is brought up to date, yet it must pick up the rotation set on the root two
  // levels above.
  tree.applyTransforms(2);
  expectNear(tree.node(2).transformedPosition, {10, 0, -3});
  expectNear(tree.node(2).worldRotation, ry);

  tree.setRotation(1, ry);
  EXPECT_TRUE(tree.dirty());
  tree.updateTransforms();
  EXPECT_FALSE(tree.dirty());
  // a stands at (10, 0, -1) turned twice (x -> -x).
  expectNear(tree.node(1).transformedPosition, {10, 0, -1});
  // Two quarter turns send a1's offset (2, 0, 0) to (-2, 0, 0), so it stands at 10 - 2 = 8 on x
  // and shares a's z of -1.
  expectNear(tree.node(2).transformedPosition, {8, 0, -1});
  expectNear(tree.worldPosition(2), {8, 0, -1});
  expectNear(tree.node(3).transformedPosition, {10, 5, 0});

  // Mode 4 resets this node alone. The root's turn remains, so a1 returns to (10, 0, -3).
  EXPECT_TRUE(tree.resetTransform(1, 4));
  tree.updateTransforms();
  expectNear(tree.node(2).transformedPosition, {10, 0, -3});
}

TEST(SceneNodeTree, ScaleModes) {
  SceneNodeTree tree(smallDecor());
  // Mode 8 scales the node and everything below it; the second root r2 is outside and keeps 1.
  EXPECT_TRUE(tree.setScale(0, 'Y', 2.0f, 8));
  for (int n : {0, 1, 2, 3}) EXPECT_EQ(tree.node(n).scale[1], 2.0f) << n;
  EXPECT_EQ(tree.node(4).scale[1], 1.0f);
  // A letter other than X or Y lands on the z axis, as 'q' does here. Mode 4 changes only the node
  // named, so a1 keeps its scale.
  EXPECT_TRUE(tree.setScale(1, 'q', 3.0f, 4));
  EXPECT_EQ(tree.node(1).scale[2], 3.0f);
  EXPECT_EQ(tree.node(2).scale[2], 1.0f);
  // An unknown mode returns false and leaves the scale as it was.
  EXPECT_FALSE(tree.setScale(0, 'X', 5.0f, 5));
  EXPECT_EQ(tree.node(0).scale[0], 1.0f);
}

TEST(SceneNodeTree, AddNodeAndModelNodeOf) {
  SceneNodeTree tree;
  // Parent -1 makes a root. New nodes go behind existing siblings, so the walk gives a, c, d, b
  // rather than the order of creation.
  int const a = tree.addNode("a", -1);
  int const b = tree.addNode("b", -1);
  int const c = tree.addNode("c", a);
  int const d = tree.addNode("d", a);
  EXPECT_EQ(groupOrder(tree, 0), (std::vector<int>{a, c, d, b}));
  // Nodes made by addNode come from no model, so both pointers are null.
  EXPECT_EQ(tree.modelNodeOf(a).model, nullptr);
  EXPECT_EQ(tree.modelNodeOf(a).node, nullptr);
  int const g = tree.addModel(smallDecor());
  // The tree already holds four nodes, so the lookup has to take the group base off again to reach
  // the model's own node 2.
  auto const found = tree.modelNodeOf(tree.groupBase(g) + 2);
  ASSERT_NE(found.node, nullptr);
  EXPECT_EQ(found.node->name, "a1");
  EXPECT_EQ(tree.modelNodeOf(-1).model, nullptr);
}

TEST(SceneNodeTree, VertexSpanPrefersTheNodesOwnList) {
  auto m = std::make_shared<formats::ThreeDoModel>(*smallDecor());
  m->vertices.resize(6);
  // colour() reads word 7, so each vertex carries its own index and a span shows where in the
  // table it begins.
  for (std::size_t i = 0; i < m->vertices.size(); ++i) m->vertices[i].words[7] = static_cast<uint32_t>(i);
  m->nodes[1].firstVertex = 2;
  m->nodes[1].vertexCount = 3;
  m->nodes[2].firstVertex = 5;
  m->nodes[2].vertexCount = 4;  // runs past the table: cut to what is there
  SceneNodeTree tree(m);
  auto const own = tree.vertexSpan(1);
  ASSERT_EQ(own.size(), 3u);
  EXPECT_EQ(own[0].colour(), 2u);
  // The table has 6 vertices and the node asks for 4 from index 5, so only one remains.
  EXPECT_EQ(tree.vertexSpan(2).size(), 1u);
  EXPECT_TRUE(tree.vertexSpan(0).empty());
  EXPECT_TRUE(tree.vertexSpan(-1).empty());
  EXPECT_TRUE(tree.vertexSpan(99).empty());

  // The override replaces the model's list altogether: the span shrinks from 3 vertices to the 2
  // given here.
  auto override = std::make_shared<std::vector<formats::ThreeDoModel::VertexRecord>>(2);
  (*override)[1].words[7] = 77;
  tree.node(1).meshOverride = override;
  auto const replaced = tree.vertexSpan(1);
  ASSERT_EQ(replaced.size(), 2u);
  EXPECT_EQ(replaced[1].colour(), 77u);

  SceneNodeTree bare;
  int const plain = bare.addNode("plain", -1);
  EXPECT_TRUE(bare.vertexSpan(plain).empty());
}

TEST(SceneNodeTree, SubtreeWalkStaysInsideTheSubtree) {
  SceneNodeTree tree(smallDecor());
  EXPECT_EQ(subtreeOrder(tree, 2), (std::vector<int>{2}));
  EXPECT_EQ(subtreeOrder(tree, 1), (std::vector<int>{1, 2}));
  // Node 4 follows the root as its sibling, but the walk must not step sideways from the node it
  // started at.
  EXPECT_EQ(subtreeOrder(tree, 0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(subtreeOrder(tree, -1).empty());
}

TEST(SceneNodeTree, CyclicLinksInTheDataStayBounded) {
  // Siblings that point back at each other, and a child whose child is its parent.
  SceneNodeTree siblings(model({{"a", -1, -1, 1}, {"b", -1, -1, 0}}));
  // Each node is visited once, although the sibling links never reach -1.
  EXPECT_EQ(groupOrder(siblings, 0).size(), 2u);
  siblings.detach(1);
  EXPECT_EQ(siblings.node(1).group, -1);

  SceneNodeTree loop(model({{"a", -1, 1, -1}, {"b", 0, 0, -1}}));
  EXPECT_EQ(groupOrder(loop, 0).size(), 2u);
  // Starting at b the walk goes down to a, whose child is b again, and stops there.
  EXPECT_EQ(subtreeOrder(loop, 1).size(), 2u);
  loop.setPosition(0, {1, 1, 1});
  // Passes when these calls return at all; without a bound they would circle between the two
  // nodes.
  loop.updateTransforms();
  loop.applyTransforms(0);
  EXPECT_EQ(loop.find("b", 0), 1);

  // Here each node names the other as its parent, so it is the way up that never ends. The calls
  // after the walk have no checks because returning is the result being tested.
  SceneNodeTree parents(model({{"a", 1, -1, -1}, {"b", 0, -1, -1}}));
  EXPECT_EQ(subtreeOrder(parents, 0).size(), 1u);
  parents.applyTransforms(0);
  parents.worldPosition(1);
  parents.detach(0);
}

}  // namespace
}  // namespace zalvern::game

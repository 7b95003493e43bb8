// Transform propagation over a decor of 1024 nodes.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/scene/scene_node_tree.h"

namespace {

using zalvern::formats::ThreeDoModel;
using zalvern::game::SceneNodeTree;

// A decor whose every node has up to four children, breadth first.
std::shared_ptr<ThreeDoModel const> wideDecor(int count) {
  auto model = std::make_shared<ThreeDoModel>();
  model->nodes.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ThreeDoModel::Node& node = model->nodes[static_cast<size_t>(i)];
    node.name = "node" + std::to_string(i);
    node.parentOffset = {1.0f, 0.5f, 0.25f};
    node.position = {static_cast<float>(i), 0.0f, 0.0f};
    // Breadth-first numbering gives node i the children 4i + 1 to 4i + 4 and the parent (i - 1) /
    // 4: node 5 has parent 1 and first child 21. -1 stands for no link.
    int const firstChild = 4 * i + 1;
    node.child = firstChild < count ? firstChild : -1;
    node.parent = i == 0 ? -1 : (i - 1) / 4;
    // A group of four siblings ends on a multiple of 4, so node 3 links to 4 and node 4 ends the
    // chain. The count check ends a group that is cut short: node 1023 of 1024 gets no next
    // sibling.
    bool const lastSibling = i == 0 || i % 4 == 0;
    node.sibling = !lastSibling && i + 1 < count ? i + 1 : -1;
  }
  model->topNode = 0;
  return model;
}

void BM_UpdateTransforms(benchmark::State& state) {
  SceneNodeTree tree(wideDecor(static_cast<int>(state.range(0))));
  float x = 0.0f;
  for (auto _ : state) {
    tree.setPosition(0, {x += 1.0f, 0.0f, 0.0f});
    tree.updateTransforms();
    // The last node lies on the deepest level, five links below the root.
    benchmark::DoNotOptimize(tree.node(tree.nodeCount() - 1).position);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ApplyTransforms(benchmark::State& state) {
  SceneNodeTree tree(wideDecor(static_cast<int>(state.range(0))));
  // A quarter turn about the Y axis, set once so that the loop times the apply step alone.
  tree.setRotation(0, {0, 0, -1, 0, 1, 0, 1, 0, 0});
  for (auto _ : state) {
    tree.applyTransforms(0);
    benchmark::DoNotOptimize(tree.node(tree.nodeCount() - 1).transformedPosition);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_UpdateTransforms)->Arg(1024);
BENCHMARK(BM_ApplyTransforms)->Arg(1024);

}  // namespace

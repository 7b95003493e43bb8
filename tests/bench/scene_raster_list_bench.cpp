// The raster list of a decor that fills the view with small quads: building
// the list (transform, colour, culling, filing) and converting it into draw
// buckets, at 50,000 and 131,072 triangles, in nanoseconds per triangle.
#include <benchmark/benchmark.h>

#include "render/scene_raster_list.h"
#include "tests/render/raster_fixture.h"

namespace {

using namespace zalvern::render;
using namespace zalvern::render::testing;

// Nodes side by side under one root, each a 16 x 16 grid of quads
// (512 triangles) facing the camera, with eight materials.
std::shared_ptr<ThreeDoModel> gridDecor(int64_t triangles) {
  // Rounds up to whole nodes of 512 triangles: 50000 gives 98 nodes, or 50176 triangles, and
  // 131072 gives exactly 256 nodes.
  int const nodes = static_cast<int>((triangles + 511) / 512);
  std::vector<NodeSpec> specs;
  NodeSpec root;
  specs.push_back(root);
  for (int n = 0; n < nodes; ++n) {
    NodeSpec spec;
    spec.parent = 0;
    // Nodes stand 2 units apart, the width of one grid, so 16 columns run edge to edge from -16 to
    // 16. The integer division starts a new row at every sixteenth node: node 17 gets the offset
    // (-14, -14, 3).
    spec.offset = {static_cast<float>(n % 16) * 2.0f - 16.0f, static_cast<float>(n / 16) * 2.0f - 16.0f,
                   static_cast<float>(n % 7)};
    for (int y = 0; y <= 16; ++y) {
      for (int x = 0; x <= 16; ++x) {
        spec.vertices.push_back(vertex(x / 8.0f, y / 8.0f, 0, 0x808080 + static_cast<uint32_t>(x * 3)));
      }
    }
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // A row has 17 vertices for its 16 quads, so the first quad uses corners 0, 17, 18 and 1.
        // The highest index, 288, fits the 16 bits.
        auto const at = [](int cx, int cy) { return static_cast<uint16_t>(cy * 17 + cx); };
        spec.quads.push_back(quad(at(x, y), at(x, y + 1), at(x + 1, y + 1), at(x + 1, y), (x + y) % 8));
      }
    }
    specs.push_back(spec);
  }
  return buildModel(specs);
}

MaterialsProvider eightPages() {
  // Static because the returned lambda still refers to the array after this function has ended.
  static uint16_t const pages[] = {4, 5, 6, 7, 8, 9, 10, 11};
  return [](ThreeDoModel const&) {
    ModelMaterials m;
    m.pages = pages;
    m.pageCount = 8;
    return m;
  };
}

struct Scene {
  explicit Scene(int64_t triangles) : model(gridDecor(triangles)), tree(model) {
    tree.node(0).position = {0, 0, 40};
    environment.triangleLimit = static_cast<uint64_t>(triangles);
  }
  // Must stay declared before the tree: members are initialised in declaration order, and the tree
  // is built from the model.
  std::shared_ptr<ThreeDoModel> model;
  zalvern::game::SceneNodeTree tree;
  RasterEnvironment environment;
};

void perTriangle(benchmark::State& state, uint64_t triangles) {
  state.counters["triangles"] = static_cast<double>(triangles);
  // An inverted rate is time over count: 50000 triangles in 5 ms read as 100 ns each.
  state.counters["time_per_triangle"] = benchmark::Counter(
      static_cast<double>(triangles) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RasterListBuild(benchmark::State& state) {
  Scene scene(state.range(0));
  MaterialsProvider const materials = eightPages();
  uint64_t triangles = 0;
  for (auto _ : state) {
    // A new list for each pass starts empty, so its construction and release are timed as well.
    SceneRasterList list(testView(), scene.environment);
    list.submitTree(scene.tree, 0, materials, -1);
    triangles = list.stats().triangles;
    benchmark::DoNotOptimize(list.triangles().data());
  }
  perTriangle(state, triangles);
}

void BM_BuildDrawList(benchmark::State& state) {
  Scene scene(state.range(0));
  SceneRasterList list(testView(), scene.environment);
  // Filled once before the loop, so the timing covers the conversion into buckets alone.
  list.submitTree(scene.tree, 0, eightPages(), -1);
  DrawListSettings settings;
  settings.noFog = 0;
  settings.fogR = 40;
  for (auto _ : state) {
    auto buckets = list.buildDrawList(testView(), settings);
    benchmark::DoNotOptimize(buckets.data());
  }
  perTriangle(state, list.stats().triangles);
}

BENCHMARK(BM_RasterListBuild)->Arg(50000)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDrawList)->Arg(50000)->Arg(131072)->Unit(benchmark::kMillisecond);

}  // namespace

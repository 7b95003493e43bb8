// The scene collision queries over synthetic decors: 200 nodes of 100 faces
// (a grid of tiled floors) and 1,000 nodes of 10 faces, for rays, ground and
// floor probes, swept spheres and the character sweep with both shapes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/characters/scene_collision.h"
#include "tests/game/characters/collision_fixture.h"

namespace {

using zalvern::game::CollisionMover;
using zalvern::game::CollisionTreeList;
using zalvern::game::FloorProbe;
using zalvern::game::GroundHit;
using zalvern::game::MoverParams;
using zalvern::game::SceneCollision;
using zalvern::game::SceneNodeTree;
using zalvern::game::SceneRayHit;
using zalvern::game::SphereHit;
using zalvern::game::Vec3;
using zalvern::testing::WorldNode;
using zalvern::testing::rectangle;

// `nodes` nodes on a square grid of 50-unit cells, each tiled with `tiles`
// x `tiles` floor quads, every tenth node also a wall across its cell.
struct Decor {
  Decor(int nodes, int tiles) {
    std::vector<WorldNode> list;
    int const side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(nodes))));
    for (int i = 0; i < nodes; ++i) {
      float const x0 = static_cast<float>(i % side) * 50.0f;
      float const z0 = static_cast<float>(i / side) * 50.0f;
      WorldNode node;
      node.position = {x0 + 25, 0, z0 + 25};
      float const step = 50.0f / static_cast<float>(tiles);
      for (int a = 0; a < tiles; ++a) {
        for (int b = 0; b < tiles; ++b) {
          float const x = x0 + static_cast<float>(a) * step;
          float const z = z0 + static_cast<float>(b) * step;
          node.faces.push_back(rectangle({x, 0, z}, {x + step, 0, z + step}, {0, -1, 0}));
        }
      }
      if (i % 10 == 0) node.faces.push_back(rectangle({x0, -60, z0 + 25}, {x0 + 50, 0, z0 + 25}, {0, 0, -1}));
      list.push_back(std::move(node));
    }
    tree = zalvern::testing::placeDecor(list, SceneNodeTree::kIdentity);
    trees.trees = {tree.get()};
    extent = static_cast<float>(side) * 50.0f;
  }
  std::unique_ptr<SceneNodeTree> tree;
  CollisionTreeList trees;
  SceneCollision collision{&trees};
  float extent = 0.0f;
};

// Decor sizes: 200 x 100 faces and 1,000 x 10 faces (10 x 10 and 3 x 3 tiles).
Decor& decorOf(benchmark::State const& state) {
  static Decor large(200, 10);
  static Decor many(1000, 3);
  return state.range(0) == 0 ? large : many;
}

// Query points walk over the decor so that each query meets different nodes.
Vec3 walk(Decor const& d, int i) {
  float const t = static_cast<float>(i % 997) / 997.0f;
  return {t * d.extent, -20.0f, (1.0f - t) * d.extent * 0.5f};
}

void BM_Raycast(benchmark::State& state) {
  Decor& d = decorOf(state);
  int i = 0;
  for (auto _ : state) {
    Vec3 const p = walk(d, i++);
    SceneRayHit hit;
    benchmark::DoNotOptimize(d.collision.raycast(p, {p[0] + 80, 30, p[2] + 40}, hit, 0));
  }
}

void BM_ProbeGround(benchmark::State& state) {
  Decor& d = decorOf(state);
  int i = 0;
  for (auto _ : state) {
    Vec3 const p = walk(d, i++);
    GroundHit hit;
    benchmark::DoNotOptimize(d.collision.probeGround(p[0], p[1], p[2], hit));
  }
}

void BM_ProbeFloor(benchmark::State& state) {
  Decor& d = decorOf(state);
  int i = 0;
  for (auto _ : state) {
    Vec3 const p = walk(d, i++);
    FloorProbe const probe = d.collision.probeFloor(p[0], p[1], p[2], 12.0f, 7.874016f);
    benchmark::DoNotOptimize(probe.distance);
  }
}

void BM_SweepSphere(benchmark::State& state) {
  Decor& d = decorOf(state);
  int i = 0;
  for (auto _ : state) {
    Vec3 const p = walk(d, i++);
    SphereHit hit;
    benchmark::DoNotOptimize(d.collision.sweepSphere(p, {p[0] + 30, p[1] + 15, p[2] + 30}, 10.0f, hit));
  }
}

void BM_MoveAndSlide(benchmark::State& state) {
  Decor& d = decorOf(state);
  auto model = zalvern::testing::sphereModel({{0, -10, 0, 10}, {0, -30, 0, 10}, {0, -50, 0, 12}});
  bool const cylinder = state.range(1) != 0;
  MoverParams params;
  int i = 0;
  for (auto _ : state) {
    CollisionMover mover;
    mover.model = model.get();
    mover.boundRadius = 62.0f;
    mover.position = walk(d, i++);
    mover.position[1] = 0.0f;
    Vec3 blocked{};
    benchmark::DoNotOptimize(d.collision.moveAndSlide(
        mover, {6, 0, 6}, blocked, 1, cylinder ? zalvern::game::kUprightCylinder : zalvern::game::kTouchSpheres,
        params, {}));
  }
}

BENCHMARK(BM_Raycast)->Arg(0)->Arg(1);
BENCHMARK(BM_ProbeGround)->Arg(0)->Arg(1);
BENCHMARK(BM_ProbeFloor)->Arg(0)->Arg(1);
BENCHMARK(BM_SweepSphere)->Arg(0)->Arg(1);
BENCHMARK(BM_MoveAndSlide)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

}  // namespace

// The per-step character work: pose sampling, cross-fade and aim sampling,
// reported per node, and the body push pass with 100 characters and 40
// vehicles.
#include <benchmark/benchmark.h>

#include <bit>
#include <vector>

#include "game/characters/character_animator.h"
#include "game/characters/collision_entries.h"
#include "tests/support/pose_fixture.h"

namespace {

using zalvern::formats::AnimBank;
using zalvern::formats::ThreeDoModel;
using zalvern::game::CharacterAnimator;
using zalvern::game::CollisionEntries;
using zalvern::testing::chainModel;
using zalvern::testing::turningBank;

constexpr std::size_t kNodes = 40;
constexpr uint32_t kFrames = 60;

// The ids run from 0 to kNodes - 1, one for each node of the chain model, so the banks made from
// them cover the whole model.
std::vector<uint32_t> nodeIds() {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < kNodes; ++i) ids.push_back(i);
  return ids;
}

void BM_SampleFrame(benchmark::State& state) {
  ThreeDoModel const model = chainModel(kNodes);
  AnimBank const bank = turningBank(kFrames, nodeIds(), 0.0);
  CharacterAnimator animator(&model);
  animator.start(&bank);
  float frame = 1.0f;
  for (auto _ : state) {
    // Runs through 1.0, 1.5 and so on up to 60.0, then starts again at 1.0. Every second sample
    // falls halfway between two whole frames.
    frame = frame >= kFrames ? 1.0f : frame + 0.5f;
    animator.pose.sampleFrame(frame);
    benchmark::DoNotOptimize(animator.pose.rotations.data());
  }
  // Counting 40 items per iteration makes the reported rate one of nodes, not of whole poses.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kNodes));
}
BENCHMARK(BM_SampleFrame);

void BM_BlendStep(benchmark::State& state) {
  ThreeDoModel const model = chainModel(kNodes);
  AnimBank const from = turningBank(kFrames, nodeIds(), 0.0);
  AnimBank const to = turningBank(kFrames, nodeIds(), 90.0);
  CharacterAnimator animator(&model);
  animator.start(&from);
  // Both banks turn the same nodes but are built with different last arguments, 0 and 90, so the
  // two sides of the blend are not the same data.
  animator.blendTo(&from, 10.0f, &to, 1.0f, 1000000);
  zalvern::math::Vec3 motion{};
  float frame = 0.0f;
  for (auto _ : state) {
    animator.advance(frame, frame + 1.0f, motion);
    // The largest frame passed to advance is 900001, which stays below the 1000000 given to
    // blendTo. Whole numbers of this size are exact in a float, so adding 1 never gets lost.
    frame = frame >= 900000.0f ? 0.0f : frame + 1.0f;
    benchmark::DoNotOptimize(motion);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kNodes));
}
BENCHMARK(BM_BlendStep);

void BM_SampleAiming(benchmark::State& state) {
  ThreeDoModel const model = chainModel(kNodes);
  AnimBank const bank = turningBank(kFrames, nodeIds(), 0.0);
  // Every other node aims.
  std::vector<int32_t> groups(kNodes, 0);
  for (std::size_t i = 1; i < kNodes; i += 2) groups[i] = 1;
  CharacterAnimator animator(&model);
  animator.groupTable = groups;
  animator.start(&bank);
  CharacterAnimator::AimInput aim{0.2f, -0.3f, 0.5f, &bank};
  zalvern::math::Vec3 motion{};
  for (auto _ : state) {
    // The horizontal input climbs by 0.01 until it passes 0.5 and then jumps to -0.5, so
    // successive iterations do not repeat the same aim.
    aim.horizontal = aim.horizontal > 0.5f ? -0.5f : aim.horizontal + 0.01f;
    animator.sampleAiming(1.0f, 2.0f, aim, &motion);
    benchmark::DoNotOptimize(motion);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kNodes));
}
BENCHMARK(BM_SampleAiming);

// Builds a model that has only touch spheres, stacked along y at steps of -20: a count of 3 gives
// y = 0, -20 and -40, all with the same radius.
ThreeDoModel touchSpheres(int count, float radius) {
  ThreeDoModel model;
  for (int i = 0; i < count; ++i) {
    ThreeDoModel::TouchSphere sphere;
    std::array<float, 4> const values{0.0f, -20.0f * static_cast<float>(i), 0.0f, radius};
    // The model keeps a sphere as raw 32-bit words, so each float is stored by its bit pattern. A
    // plain conversion would turn -20.0f into an integer value instead.
    for (std::size_t w = 0; w < 4; ++w) sphere.words[w] = std::bit_cast<uint32_t>(values[w]);
    model.touchSpheres.push_back(sphere);
  }
  return model;
}

void BM_PushApart(benchmark::State& state) {
  ThreeDoModel const person = touchSpheres(3, 10.0f);
  ThreeDoModel const car = touchSpheres(2, 30.0f);
  zalvern::math::Mat3 const identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  CollisionEntries entries(320, 8);
  int const mover = entries.addMover(1);
  // 100 characters and 40 vehicles on a grid around the mover.
  for (int i = 0; i < 100; ++i) {
    // Ids 2 to 101 follow the mover's id 1. The ten by ten grid spans -110 to 115 on both axes.
    entries.addBodyAt(i + 2, {static_cast<float>(i % 10) * 25.0f - 110.0f, 0.0f, static_cast<float>(i / 10) * 25.0f - 110.0f});
  }
  for (int i = 0; i < 40; ++i) {
    // Vehicle ids start at 0x10000, clear of the characters' ids; the visitor below picks the car
    // shape by that limit.
    int const index = entries.addBody(0x10000 + i);
    entries.moveBody(index, {static_cast<float>(i % 8) * 60.0f - 200.0f, 0.0f, static_cast<float>(i / 8) * 60.0f - 120.0f});
  }
  // Fills in the reach, orientation and shape of a body when it is visited. It hands out pointers
  // to the locals above, so these must live as long as the entries are in use.
  CollisionEntries::Visitor const visitor = [&](int id, bool vehicle, CollisionEntries::Body& body) {
    body.reach = vehicle ? 120 : 60;
    body.orientation = &identity;
    body.shape = id >= 0x10000 ? &car : &person;
    return true;
  };
  CollisionEntries::Vec3 push{};
  float x = 0.0f;
  for (auto _ : state) {
    x = x > 50.0f ? -50.0f : x + 1.0f;
    // Cleared each time so that the push of one iteration is not the starting value of the next.
    push = {};
    entries.pushApart(mover, {x, 0.0f, 0.0f}, visitor, push);
    benchmark::DoNotOptimize(push);
  }
  // 100 characters and 40 vehicles; the mover itself is not counted.
  state.SetItemsProcessed(state.iterations() * 140);
}
BENCHMARK(BM_PushApart);

}  // namespace

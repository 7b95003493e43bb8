// One traffic step of a full outdoor area (200 passers and 40 vehicles on a
// synthetic graph of long looping paths), with the passers' shadows off and
// on, the slider drive flying through that traffic, and the three draw lists
// of that area; reports µs per step and the
// heap allocations per step, which are 0 once the area runs.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "formats/three_do_model.h"
#include "game/characters/collision_entries.h"
#include "game/scene/scene_sources.h"
#include "game/traffic/passer_names.h"
#include "game/characters/perso.h"
#include "game/traffic/passer_system.h"
#include "game/traffic/slider_drive.h"
#include "tests/bench/allocation_counter.h"
#include "tests/support/outdoor_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using zalvern::bench::allocations;
using namespace zalvern::game;
namespace testing = zalvern::testing;

// Measures the time and heap allocations of traffic steps, slider drive steps and draw list
// building. The benchmarks share FullArea, which writes a made-up area into a temporary folder and
// loads a PasserSystem from it with fixed random draws and flat ground, so runs are repeatable.
// Before timing, each benchmark runs 30 untimed steps, then reads the allocation counter, and
// afterwards reports the difference per iteration. That order matters: a counter read earlier
// would include what the system allocates while it settles.
constexpr int kPasserPaths = 8;
constexpr int kVehiclePaths = 4;
constexpr int kPointsPerPath = 40;

// Every path loops back to its own start through one link.
zalvern::formats::OptGraph fullGraph() {
  zalvern::formats::OptGraph g;
  int const paths = kPasserPaths + kVehiclePaths;
  g.firstPasserPath = 0;
  // Paths 0 to 7 belong to the passers and 8 to 11 to the vehicles, so the vehicles' range starts
  // at the passer count.
  g.firstSliderPath = kPasserPaths;
  g.passerSpacing = 1;
  g.sliderSpacing = 2;
  for (int p = 0; p < paths; ++p) {
    // The points and links go into shared arrays, so a path stores where its own begin. Path 3
    // starts at x 900, its 40 points begin at index 120 and its single link is number 3.
    g.paths.push_back({{300.0f * static_cast<float>(p), 0.0f, 0.0f}, static_cast<int16_t>(p * kPointsPerPath),
                       static_cast<int16_t>(p), 1, kPointsPerPath});
    for (int i = 0; i < kPointsPerPath; ++i) {
      // Points 1, 11, 21 and 31 of a path get 0 on even paths and 1 on odd ones; the others get
      // -1.
      g.points.push_back({{0.0f, 0.0f, 100.0f}, static_cast<int16_t>(i % 10 == 1 ? (p % 2) : -1)});
    }
    g.links.push_back({static_cast<int16_t>(p), 0, -1, 0, 0});
  }
  g.spots = {{{20.0f, 0.0f, 0.0f}, 90.0f, 5, 2, 0}, {{-20.0f, 0.0f, 0.0f}, 270.0f, 5, 0, 0}};
  g.branchPoints = {{{0.0f, 0.0f, 50.0f}, -1, 0}};
  return g;
}

// Ignores the requested name and writes and parses the same skin fixture on each call. A parse
// error is passed on as a Failure instead of a model.
struct Meshes : MiscMeshSource {
  zalvern::Result<ModelPtr> load(std::string const&) override {
    auto parsed = zalvern::formats::parseThreeDoModel(testing::writeThreeDo(testing::skinFixture()).data());
    if (!parsed.ok()) return zalvern::Failure{parsed.error()};
    return std::make_shared<zalvern::formats::ThreeDoModel const>(std::move(parsed).value());
  }
};

struct FullArea {
  FullArea() {
    std::vector<std::string> skins = passerSkinNames(1);
    for (std::string const& n : passerSkinNames(2)) skins.push_back(n);
    skins.push_back(sliderSkinNames()[0]);
    skins.push_back(motoSkinNames()[0]);
    testing::writeOutdoorArea(folder, fullGraph(), testing::outdoorAnimationClasses(), skins);
    // Draws run 0, 1, up to 6 and then start again, whatever range is asked for. The lambda keeps
    // a pointer to this object, so a FullArea must not be moved; the benchmarks hold it through a
    // unique_ptr. The hooks are set before the two loads below, so that the loads already go
    // through them.
    passers.randomOverride = [this](int) { return static_cast<int>(draws++ % 7); };
    passers.miscMeshes = &meshes;
    passers.queryGround = [](float, float, float, std::array<float, 3>& normal, float& distance) {
      normal = {0.0f, -1.0f, 0.0f};
      distance = 3.0f;
      return true;
    };
    passers.loadAnimations(testing::OutdoorFixture::kAnimationName);
    passers.loadPaths(testing::OutdoorFixture::kGraphName, 0, testing::outdoorArea(0x7, 0x7, 0x3, 0x1));
  }

  // One object without the kPlaced bit is enough to make this false, and BM_UpdateTraffic then
  // stops with an error instead of timing a lighter load.
  bool full() const {
    int placed = 0;
    for (PasserSystem::TrafficObject const& o : passers.objects) placed += (o.flags & PasserSystem::kPlaced) != 0;
    return placed == PasserSystem::kObjectCount;
  }

  // The declaration order is also the construction order: files needs the folder's path, models
  // needs files, and passers needs files, models and bodies. Destruction runs the other way, so
  // passers goes before the objects it was built from.
  testing::TempFolder folder;
  zalvern::GameFiles files{folder.path()};
  GamePersoModelSource models{files};
  Meshes meshes;
  CollisionEntries bodies{300, 8};
  PasserSystem passers{files, models, bodies};
  uint64_t draws = 0;
};

void BM_UpdateTraffic(benchmark::State& state) {
  auto area = std::make_unique<FullArea>();
  if (!area->full()) {
    state.SkipWithError("the synthetic area did not fill the pool");
    return;
  }
  PasserSystem& s = area->passers;
  s.shadowsEnabled = state.range(0) != 0 ? 1 : 0;
  for (PasserSystem::TrafficObject& o : s.objects) o.drawn = 1;
  for (int step = 0; step < 30; ++step) s.updateTraffic(1.0f);
  uint64_t const before = allocations.load();
  for (auto _ : state) s.updateTraffic(1.0f);
  // kAvgIterations divides by the iteration count, so 500 allocations in 1000 steps show as 0.5.
  // The right side of the assignment is evaluated first, so the entry that operator[] adds to the
  // counters is not included.
  state.counters["allocs/step"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateTraffic)->Arg(0)->Arg(1)->ArgName("shadows")->Unit(benchmark::kMicrosecond);

struct PlayerHost : TrafficCameraHost {
  Perso* playerPerso() override { return &player; }
  int playerIndex() override { return 0; }
  Perso player;
};

void BM_SliderDrive(benchmark::State& state) {
  auto area = std::make_unique<FullArea>();
  PasserSystem& s = area->passers;
  PlayerHost host;
  s.host = &host;
  host.player.controlMode = Perso::kModeControlFile;
  s.currentSlot = 0;
  s.slots[0].mode = 4;
  SliderDrive drive(s, host);
  // A flat lane everywhere; the slider flies forwards in wide circles.
  drive.queryGround = [](float, float y, float, SliderDrive::Ground& out) {
    // The lane is the plane y = 100 and the height is the distance to it: at y 40 the slider reads
    // 60.
    out.height = 100.0f - y;
    out.surface = "X_LANE";
    return true;
  };
  uint64_t step = 0;
  // Forward is held throughout, while the right turn is on for steps 0 to 63, off for 64 to 127,
  // and so on. The lambda reads step by reference, so both loops below have to advance it.
  drive.inputMask = [&step] { return SliderDrive::kForward | ((step / 64) % 2 == 0 ? SliderDrive::kTurnRight : 0u); };
  if (!drive.board()) {
    state.SkipWithError("no slider to board");
    return;
  }
  // The warm-up steps the drive and the traffic together; the timed loop calls the drive's update
  // alone, so the number is not mixed with the cost of updateTraffic.
  for (int i = 0; i < 30; ++i, ++step) {
    drive.update(1.0f);
    s.updateTraffic(1.0f);
  }
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    drive.update(1.0f);
    ++step;
  }
  state.counters["allocs/step"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SliderDrive)->Unit(benchmark::kMicrosecond);

void BM_DrawLists(benchmark::State& state) {
  auto area = std::make_unique<FullArea>();
  PasserSystem& s = area->passers;
  for (PasserSystem::TrafficObject& o : s.objects) o.drawn = 1;
  for (int step = 0; step < 30; ++step) s.updateTraffic(1.0f);
  // Half of the vehicles stand in areas.
  for (int k = 0; k < PasserSystem::kSlotCount; k += 2) {
    // A slot with a negative object index is empty and is skipped. The areas follow k % 3, so
    // slots 0, 2 and 4 get areas 0, 2 and 1, and some vehicles land in area 2, which the hidden
    // callback below reports as hidden.
    if (s.slots[static_cast<std::size_t>(k)].object >= 0) s.objects[static_cast<std::size_t>(s.slots[static_cast<std::size_t>(k)].object)].area = k % 3;
  }
  std::vector<PasserSystem::DrawInstance> free;
  std::vector<PasserSystem::DrawInstance> bound;
  std::vector<PasserSystem::ShadowInstance> shadows;
  std::function<bool(int)> const hidden = [](int area) { return area == 2; };
  // An untimed fill lets the three vectors grow first; the loop then reuses their storage.
  s.freeTrafficInstances(free);
  s.areaTrafficInstances(0, true, hidden, bound);
  s.passerInstances(shadows);
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    s.freeTrafficInstances(free);
    s.areaTrafficInstances(0, true, hidden, bound);
    s.passerInstances(shadows);
    benchmark::DoNotOptimize(free.data());
    benchmark::DoNotOptimize(bound.data());
    benchmark::DoNotOptimize(shadows.data());
  }
  state.counters["allocs/step"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["objects"] = static_cast<double>(free.size() + bound.size());
}
BENCHMARK(BM_DrawLists)->Unit(benchmark::kMicrosecond);

}  // namespace

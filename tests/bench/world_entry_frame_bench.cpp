// The world entry frame of the synthetic game's first area, as the frame
// driver builds it every frame: with the placed character alone, and with
// nineteen more copies of its model standing in the decor (microseconds per
// frame), and the heap allocations of a frame once the workspace and the
// frame's buckets are warm. The session's own frame is measured too, as the
// game view asks for it while the player walks.
#include <benchmark/benchmark.h>

#include "game/session/game_session.h"
#include "game/session/world_entry_frame.h"
#include "tests/bench/allocation_counter.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

using zalvern::bench::allocations;

namespace {

constexpr int kWarmUpFrames = 3;
constexpr int kWarmUpSteps = 60;
constexpr uint32_t kWalkInput = 0x4;

using zalvern::testing::SyntheticGame;
namespace render = zalvern::render;

void BM_WorldEntryFrame(benchmark::State& state) {
  zalvern::game::CharacterScene scene;
  if (!scene.load(0, SyntheticGame::kArea).ok()) {
    state.SkipWithError("the synthetic area did not load");
    return;
  }
  zalvern::game::Perso const& hero = *scene.persos.perso(0);
  zalvern::game::SceneNodeTree& tree = scene.graph.entry(0).tree;
  for (int64_t extra = 1; extra < state.range(0); ++extra) {
    int const group = tree.addModel(hero.model);
    int const root = tree.groupRoot(group);
    tree.detach(root);
    tree.link(root, 0, -1);
    tree.node(root).position = {static_cast<float>(extra * 40), -100.0f, 200.0f};
  }
  render::WorldEntrySources sources;
  sources.sceneGraph = &scene.graph;
  sources.persos = &scene.persos;
  zalvern::formats::Area area;
  area.fogDistance = 150;
  render::SceneView view;
  view.eye = {400, -200, -1500};
  view.target = {400, -200, 0};
  view.fov = 60;
  render::DrawListSettings settings;
  settings.width = 1280;
  render::MaterialsProvider const untextured = [](zalvern::formats::ThreeDoModel const&) {
    return render::ModelMaterials{};
  };
  render::WorldEntryWorkspace workspace;
  render::WorldEntryFrame frame;
  auto build = [&] {
    render::buildWorldEntryFrame(workspace, frame, sources, 0, area, view, settings, render::EnvironmentAnimation{},
                                 untextured);
  };
  for (int i = 0; i < kWarmUpFrames; ++i) build();
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    build();
    benchmark::DoNotOptimize(frame.buckets.data());
  }
  // Read before the counters are set: adding one allocates.
  uint64_t const made = allocations.load() - before;
  state.counters["triangles"] = static_cast<double>(frame.stats.triangles);
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WorldEntryFrame)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

// One game step (not timed) then the frame of the current area at 1280 x 720,
// seen from behind and above the walking player.
void BM_SessionWorldEntryFrame(benchmark::State& state) {
  zalvern::testing::TempGameFolder folder;
  zalvern::testing::writeSyntheticGame(folder);
  zalvern::GameFiles files(folder.path());
  auto created = zalvern::game::GameSession::create(files);
  if (!created.ok()) {
    state.SkipWithError(created.error().c_str());
    return;
  }
  zalvern::game::GameSession& session = *created.value();
  session.start();
  int const slot = session.currentAreaSlot();
  std::optional<zalvern::formats::Area> const area = session.loadArea(session.slotArea(slot));
  if (slot < 0 || !area) {
    state.SkipWithError("no current area");
    return;
  }
  render::DrawListSettings settings;
  settings.width = 1280;
  render::MaterialsProvider const untextured = [](zalvern::formats::ThreeDoModel const&) {
    return render::ModelMaterials{};
  };
  render::WorldEntryFrame frame;
  uint32_t clock = 0;
  auto step = [&] {
    session.setInputMask(kWalkInput);
    session.setGameClockMs(clock += 33);
    session.step(1.0f);
  };
  auto build = [&] {
    std::array<float, 3> const player = session.player() ? session.player()->position : std::array<float, 3>{};
    render::SceneView view;
    view.eye = {player[0], player[1] - 150.0f, player[2] - 300.0f};
    view.target = {player[0], player[1] - 30.0f, player[2]};
    view.fov = 60.0f;
    view.viewportWidth = 1280;
    view.viewportHeight = 720;
    session.buildWorldEntryFrame(slot, *area, view, settings, render::EnvironmentAnimation{}, untextured, frame);
  };
  for (int i = 0; i < kWarmUpSteps; ++i) {
    step();
    build();
  }
  uint64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    step();
    state.ResumeTiming();
    uint64_t const before = allocations.load();
    build();
    made += allocations.load() - before;
    benchmark::DoNotOptimize(frame.buckets.data());
  }
  state.counters["triangles"] = static_cast<double>(frame.stats.triangles);
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SessionWorldEntryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

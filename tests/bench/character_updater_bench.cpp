// One step of the character updater with 1, 20 and 100 placed characters
// walking the synthetic control file above a synthetic floor, with the
// physics on; reports ms per step and the heap allocations per step, which
// are 0 once the characters run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "formats/ctl_file.h"
#include "formats/three_do_model.h"
#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "tests/bench/allocation_counter.h"
#include "tests/game/characters/collision_fixture.h"
#include "tests/support/synthetic_game.h"

namespace {

using zalvern::bench::allocations;
using namespace zalvern::game;

// Gives fixed answers and ignores the other calls, so that input, camera and voices add next to
// nothing to the measured step.
struct QuietHost : CharacterHost {
  // The forward action held: every character walks.
  uint32_t nextInputMask() override { return zalvern::testing::SyntheticGame::kForwardInput; }
  void ApplyInputBindings(int32_t) override {}
  void GetMouseDeltas(int32_t& dx, int32_t& dy) override { dx = dy = 0; }
  int GetCameraMode() override { return 0; }
  void SetCameraMode(zalvern::game::CameraRequest&) override {}
  void UpdateChildVoices(Perso&) override {}
  void SetCameraFlag(uint32_t, bool) override {}
};

// Builds one model, one control file and one floor, places the requested number of characters on a
// grid, lets them settle and then times update alone.
void BM_CharacterUpdate(benchmark::State& state) {
  int const count = static_cast<int>(state.range(0));
  auto modelBytes = zalvern::testing::writeThreeDo(zalvern::testing::characterFixture());
  auto parsed = zalvern::formats::parseThreeDoModel(modelBytes.data());
  auto ctl = zalvern::formats::parseCtlFile(zalvern::testing::characterControlFile());
  // Both results are tested before value() is taken from them. A failure is reported through the
  // benchmark state, and returning here skips the timed loop.
  if (!parsed.ok() || !ctl.ok()) {
    state.SkipWithError("the synthetic character did not parse");
    return;
  }
  // One model and one control file are shared by all the characters; only the animator is made per
  // character.
  auto model = std::make_shared<zalvern::formats::ThreeDoModel const>(std::move(parsed).value());
  auto file = std::make_shared<zalvern::formats::CtlFile const>(std::move(ctl).value());
  // The floor lies at y = 0 with its normal along -y, so up is negative y. That is why the
  // characters below are placed at minus the hip height.
  auto decor = zalvern::testing::placeDecor(
      {{{0, 0, 0}, 0, {zalvern::testing::rectangle({-5000, 0, -5000}, {5000, 0, 5000}, {0, -1, 0})}}},
      SceneNodeTree::kIdentity);
  CollisionTreeList trees;
  // The list holds a bare pointer, so decor must stay alive for as long as the physics uses trees.
  trees.trees = {decor.get()};
  QuietHost host;
  auto persos = std::make_unique<PersoSystem>();
  CharacterUpdater updater(*persos, host);
  SceneGraph graph;
  CharacterPhysics physics(&updater, &graph, &trees);
  // The physics takes the updater's address when it is built, so the link back can only be set
  // afterwards.
  updater.physics = &physics;
  for (int slot = 0; slot < count; ++slot) {
    Perso& p = *persos->perso(slot);
    p.state = Perso::kPlaced;
    p.model = model;
    p.animator = std::make_unique<CharacterAnimator>(model.get());
    p.controlMode = Perso::kModeControlFile;
    p.gravity = PersoSystem::kCharacterGravity;
    p.boundsMinY = zalvern::testing::SyntheticGame::kHipHeight - 42;
    p.boundsMaxY = zalvern::testing::SyntheticGame::kHipHeight;
    // Ten characters to a row, 300 apart: slot 23 stands at x = 3 * 300 - 1500 = -600 and z = 2 *
    // 300 - 1500 = -900. A hundred of them reach from -1500 to 1200, well inside the floor's 5000.
    p.position = {static_cast<float>(slot % 10) * 300.0f - 1500.0f, -zalvern::testing::SyntheticGame::kHipHeight,
                  static_cast<float>(slot / 10) * 300.0f - 1500.0f};
    p.lastValidPosition = p.position;
    updater.installControl(slot, file, true);
  }
  // Let the first steps settle their buffers.
  for (int i = 0; i < 10; ++i) updater.update();
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    // Written before each timed update, so every measured step starts with the same length.
    updater.globals.dt = 1.0f;
    updater.update();
    benchmark::DoNotOptimize(persos->perso(0)->position);
  }
  state.counters["allocations_per_step"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  // The rate divides by the elapsed seconds and the inversion turns it over. 2000 steps in 4
  // seconds give 2000 / 1000 / 4 = 0.5, inverted 2 ms per step.
  state.counters["ms_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CharacterUpdate)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

// The cost of one game step with 32 idle Tag contexts, 16 scenario blocks in
// use and 256 zones indexed, and the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "formats/scenario_state.h"
#include "formats/scene_records.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/loop/game_character_host.h"
#include "game/loop/game_loop.h"
#include "game/scenario/area_transition.h"
#include "game/scenario/scenario_zones.h"
#include "game/scene/scene_graph.h"
#include "tests/bench/allocation_counter.h"
#include "tests/support/start_writer.h"
#include "vm/tag_vm.h"

using zalvern::bench::allocations;

namespace {

using namespace zalvern;
using namespace zalvern::game;

constexpr int kZones = 256;
constexpr int kZonesUnderfoot = 16;
constexpr int kIdleContexts = 32;

// Serves a single scene: slot 0 holds area 1 and any other slot is empty. Each tag from 0 to 255
// gets a zone with the same short script, and tags outside that range get none.
struct BenchSlots : SceneSlotServices {
  int areaOf(int slot) const override { return slot == 0 ? 1 : -1; }
  formats::Area const* area(int slot) const override { return slot == 0 ? &areaRecord : nullptr; }
  std::optional<SceneZone> findZone(int16_t tag) const override {
    if (tag < 0 || tag >= kZones) return std::nullopt;
    SceneZone zone;
    zone.rowIndex = tag;
    zone.script = script;
    zone.entries = {1, 0, 0};
    return zone;
  }
  formats::Area areaRecord;
  std::vector<uint8_t> script{0x02, 0x03};
};

// Replaces the whole character update by the zone test of the controlled character, which keeps
// animation and physics out of the measured step. The persos pointer must be set before the first
// step, as Game does in its constructor.
struct BenchUpdater : CharacterUpdater {
  void update() override {
    if (Perso* player = persos->controlled()) globals.host->updateCharacterZones(*player);
  }
  PersoSystem* persos = nullptr;
};

// The zone count goes into the layout before the image is written, so the parsed state has room
// for all 256 zones, which are then enabled one by one.
formats::ScenarioState stateWithZones() {
  testing::ScenarioImageLayout layout = testing::smallScenario();
  layout.zones = kZones;
  formats::ScenarioState state = formats::parseScenarioState(testing::writeScenarioImage(layout)).value();
  for (int n = 0; n < kZones; ++n) state.setZoneEnabled(static_cast<unsigned>(n), true);
  return state;
}

// A complete small game around one player. The members are built in the order they are declared,
// and vm, transition and loop take references or pointers to earlier ones, so loop has to stay
// last.
struct Game {
  Game() {
    // 16 zones overlap at the origin, the others lie on a grid around it.
    for (int n = 0; n < kZones; ++n) {
      formats::SceneZone zone;
      zone.tag = static_cast<int16_t>(n);
      // The first 16 zones are nested squares centred on the origin: n = 5 runs from -105 to 105.
      // The others are 100 wide at steps of 150, the nearest starting at x = 300, so none of them
      // reaches the player.
      int const x = n < kZonesUnderfoot ? -100 - n : 300 + (n % 16) * 150;
      int const z = n < kZonesUnderfoot ? -100 - n : 300 + (n / 16) * 150;
      int const size = n < kZonesUnderfoot ? 200 + 2 * n : 100;
      zone.corners = {{{x, 0, z}, {x + size, 0, z}, {x + size, 0, z + size}, {x, 0, z + size}}};
      zone.scripts = {1, 0, 0};
      slots.areaRecord.scene.zones.push_back(zone);
    }
    world.setTransition(&transition);
    world.setSceneSlots(&slots);
    updater.persos = &persos;
    // Comes after the area has its zones and the world knows its slots; BM_GameStep later expects
    // all 256 zones among the entries.
    loop.engine().AddSceneZonesToCollision();
    persos.perso(0)->state = Perso::kLoaded;
    // Slot 0 is marked as loaded and activated first, because the next line dereferences the
    // controlled character.
    persos.activate(0);
    persos.controlled()->position = {1.0f, 0.0f, 1.0f};
    // Settle: the blocks get their contexts, which run and go idle.
    for (int i = 0; i < 4; ++i) loop.step(1.0f);
    // Takes contexts until a call returns null, so the count ends at the limit however many the
    // settling steps have used.
    while (vm.allocateContext(2, slots.script, 1, 0, 0) != nullptr) {
    }
  }

  World world{stateWithZones()};
  vm::TagVm vm{world};
  BenchSlots slots;
  SceneGraph graph;
  PersoSystem persos;
  AreaTransition transition{vm, slots};
  ScenarioZones zones;
  BenchUpdater updater;
  GameCharacterHost characters;
  GameLoop loop{GameParts{&world, &vm, &slots, &graph, &persos, &transition, &zones, &updater, &characters}};
};

void BM_GameStep(benchmark::State& state) {
  Game game;
  int live = 0;
  for (int slot = 0; slot < vm::kTagContextCount; ++slot) live += game.vm.context(slot) != nullptr ? 1 : 0;
  // The figures mean something only for the intended load, so a scene with other counts is
  // reported as an error and not timed.
  if (live != kIdleContexts || game.zones.activeCount() != kZonesUnderfoot ||
      game.zones.entries().size() != static_cast<size_t>(kZones)) {
    state.SkipWithError("the scene did not settle as intended");
    return;
  }
  uint64_t const before = allocations.load();
  for (auto _ : state) game.loop.step(1.0f);
  // The right side is evaluated before the counter is inserted, so that insertion is not part of
  // the count. The result is an average: 5 allocations in 1000 steps show as 0.005.
  state.counters["allocations_per_step"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  state.counters["blocks"] = game.zones.activeCount();
}
BENCHMARK(BM_GameStep);

}  // namespace

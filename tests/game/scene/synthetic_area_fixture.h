#pragma once
// The synthetic game folder loaded through the real sources into the scene
// slots, the scene graph and the scene objects, as the session wires them.

#include <gtest/gtest.h>

#include "game/scene/scene_graph.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"
#include "game/scene/scene_sources.h"
#include "tests/support/fake_tag_host.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::game {

struct SyntheticArea {
  // The handlers run the scene-script commands (none: the defaults).
  explicit SyntheticArea(ScriptHandlers* handlers = nullptr) : graph(scripts, handlers) {
    testing::writeSyntheticGame(folder);
    graph.setDecorSource(&decors);
    graph.setMiscMeshSource(&misc);
    graph.setObjectHooks(&objects);
    graph.hooks.lookupObjectId = [this](int slot) { return slots.objectIdOfSlot(slot); };
    graph.hooks.lookupCharacterId = [this](int slot) { return slots.characterIdOfSlot(slot); };
  }
  // Loads an area into a slot and pumps the loader until it is done.
  Result<bool> load(int slot, int area) {
    auto requested = slots.requestArea(slot, area);
    if (!requested.ok()) return requested;
    for (int pumps = 0; pumps < 64; ++pumps) {
      auto done = slots.LoadSceneSlotAsync(slot);
      if (!done.ok() || done.value()) return done;
    }
    return Failure{"never finished"};
  }

  testing::TempFolder folder;
  GameFiles files{folder.path()};
  GameSceneSource scenes{files};
  GameScxSource scripts{files};
  GameDecorSource decors{files};
  GameMiscMeshSource misc{files};
  GameObjectModelSource objectModels{files};
  formats::ScenarioState state = testing::syntheticScenarioState();
  testing::FakeTagHost host;
  vm::TagVm vm{host};
  SceneGraph graph;
  SceneSlots slots{scenes, state, vm, &graph};
  SceneObjects objects{graph, slots, state, objectModels};
};

}  // namespace zalvern::game

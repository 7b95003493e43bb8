#pragma once
// The character pool wired to the real scene slots, scene graph and sources
// over the synthetic game folder, as the session wires them; and small
// in-memory character models for the cases the folder does not cover.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"
#include "game/scene/scene_sources.h"
#include "tests/support/fake_tag_host.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::game {

struct CharacterScene {
  CharacterScene() {
    zalvern::testing::writeSyntheticGame(folder);
    graph.setDecorSource(&decors);
    graph.setMiscMeshSource(&misc);
    graph.setPersoHooks(&persos);
    graph.hooks.lookupCharacterId = [this](int slot) { return slots.characterIdOfSlot(slot); };
    persos.setScene(&graph, &slots);
    persos.setScenarioState(&state);
    persos.setModelSource(&models);
  }
  // Loads an area into a slot and pumps the loader until it is done. No
  // scene script runs here: area 0's room is given the turn that its script
  // gives it in its first tick.
  Result<bool> load(int slot, int area) {
    auto requested = slots.requestArea(slot, area);
    if (!requested.ok()) return requested;
    for (int pumps = 0; pumps < 64; ++pumps) {
      auto done = slots.LoadSceneSlotAsync(slot);
      if (!done.ok()) return done;
      if (!done.value()) continue;
      if (area == zalvern::testing::SyntheticGame::kArea) turnRoom(graph.slotOfArea(area));
      return done;
    }
    return Failure{"never finished"};
  }
  void turnRoom(int entry) {
    if (entry < 0) return;
    SceneNodeTree& tree = graph.entry(entry).tree;
    int const room = tree.find(zalvern::testing::SyntheticGame::kRoomNode, 0);
    if (room >= 0) tree.setRotation(room, zalvern::testing::roomTurn());
  }

  zalvern::testing::TempFolder folder;
  GameFiles files{folder.path()};
  GameSceneSource scenes{files};
  GameScxSource scripts{files};
  GameDecorSource decors{files};
  GameMiscMeshSource misc{files};
  GamePersoModelSource models{files};
  formats::ScenarioState state = zalvern::testing::syntheticScenarioState();
  zalvern::testing::FakeTagHost host;
  vm::TagVm vm{host};
  SceneGraph graph{scripts};
  SceneSlots slots{scenes, state, vm, &graph};
  PersoSystem persos;
};

// One node of an in-memory model: its parent's index (-1 top level), its
// position and its number of faces.
struct ModelNodeSpec {
  std::string name;
  int parent = -1;
  math::Vec3 position{};
  uint32_t faces = 0;
};

// Node ids are the indices; children and top-level nodes keep list order.
inline ModelPtr buildModel(std::vector<ModelNodeSpec> const& specs, std::vector<std::array<float, 4>> const& spheres = {}) {
  auto model = std::make_shared<formats::ThreeDoModel>();
  std::vector<int> lastChild(specs.size(), -1);
  int lastTop = -1;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    formats::ThreeDoModel::Node node;
    node.id = static_cast<uint32_t>(i);
    node.name = specs[i].name;
    node.parent = specs[i].parent;
    node.position = specs[i].position;
    node.triangleCount = specs[i].faces;
    if (node.parent >= 0) {
      math::Vec3 const& p = specs[static_cast<size_t>(node.parent)].position;
      node.parentOffset = {node.position[0] - p[0], node.position[1] - p[1], node.position[2] - p[2]};
    }
    model->nodes.push_back(node);
    int const index = static_cast<int>(i);
    if (node.parent >= 0) {
      int& last = lastChild[static_cast<size_t>(node.parent)];
      if (last < 0) model->nodes[static_cast<size_t>(node.parent)].child = index;
      else model->nodes[static_cast<size_t>(last)].sibling = index;
      last = index;
    } else {
      if (lastTop < 0) model->topNode = index;
      else model->nodes[static_cast<size_t>(lastTop)].sibling = index;
      lastTop = index;
    }
  }
  for (auto const& s : spheres) {
    formats::ThreeDoModel::TouchSphere sphere;
    for (std::size_t w = 0; w < 4; ++w) sphere.words[w] = std::bit_cast<uint32_t>(s[w]);
    model->touchSpheres.push_back(sphere);
  }
  return model;
}

// Character models by file name.
struct ModelTable : PersoModelSource {
  Result<ModelPtr> load(std::string const& name) override {
    ++loads;
    auto found = models.find(name);
    if (found == models.end()) return Failure{"Game files: not found: MESHES/PERSOS/" + name};
    return found->second;
  }
  std::map<std::string, ModelPtr> models;
  int loads = 0;
};

// A pool over one shown scene slot (slot 0, a one-node decor) and in-memory
// models; no areas are loaded.
struct BareScene {
  BareScene() {
    for (int s = 0; s < 2; ++s) graph.entry(s).tree = SceneNodeTree(buildModel({{"decor" + std::to_string(s)}}));
    graph.entry(0).state = SceneGraph::kShown;
    persos.setScene(&graph, &slots);
    persos.setScenarioState(&state);
    persos.setModelSource(&models);
  }

  ModelTable models;
  SceneSource noRecords;
  formats::ScenarioState state = zalvern::testing::syntheticScenarioState();
  zalvern::testing::FakeTagHost host;
  vm::TagVm vm{host};
  SceneGraph graph;
  SceneSlots slots{noRecords, state, vm, &graph};
  PersoSystem persos;
};

}  // namespace zalvern::game

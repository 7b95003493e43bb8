#pragma once
// A scene for the character shadows: two shown scene slots of in-memory
// heroes with the body parts the shadows use, a floor under them away from
// the origin for the ground probes, and a shadow model of one square quad,
// scaled as the passers load it.

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "game/characters/perso_system.h"
#include "game/characters/scene_collision.h"
#include "render/character_shadows.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/game/characters/collision_fixture.h"

namespace zalvern::render::testing {

using game::Perso;
using game::SceneNodeTree;
using Mesh = CharacterShadows::Mesh;

constexpr float kFloorY = 0.0f;  // y points down: the characters stand at negative y
constexpr uint32_t kShadowFlags = 0x4000;

// Body parts of the hero and their model-space positions and radii: feet at
// y 0, the head 65 units up. The root carries the faces, so it is the root.
struct BodyPart {
  char const* name;
  math::Vec3 position;
  float radius;
};
constexpr BodyPart kHeroParts[] = {
    {"Tete", {0, -65, 2}, 9.0f},     {"Buste", {3, -48, 5}, 16.0f},  {"Brasd", {12, -50, 0}, 7.0f},
    {"Brasg", {-12, -50, 0}, 7.0f}, {"Avantd", {14, -36, 4}, 28.0f}, {"Avantg", {-14, -36, 4}, 6.0f},
    {"Cuisseg", {-6, -28, 0}, 8.0f}, {"Cuissed", {6, -28, 0}, 8.0f}, {"Jambeg", {-6, -12, 0}, 6.0f},
    {"Jambed", {6, -12, 0}, 6.0f},
};
constexpr float kHeroRadius = 40.0f;

void setRadius(formats::ThreeDoModel::Node& node, float radius) { node.values[0] = std::bit_cast<uint32_t>(radius); }

game::ModelPtr heroModel() {
  std::vector<game::ModelNodeSpec> specs{{"Corps", -1, {0, -40, 0}, 6}};
  for (BodyPart const& part : kHeroParts) specs.push_back({part.name, 0, part.position, 2});
  auto model = std::make_shared<formats::ThreeDoModel>(*game::buildModel(specs));
  setRadius(model->nodes[0], kHeroRadius);
  for (std::size_t i = 0; i < std::size(kHeroParts); ++i) setRadius(model->nodes[i + 1], kHeroParts[i].radius);
  return model;
}

// The shadow model: a root without geometry over one node of a 20 x 20
// square quad (its corners listed from the second, so that the face's
// indices matter) with a material of its own.
std::shared_ptr<formats::ThreeDoModel> shadowModel() {
  auto model = std::make_shared<formats::ThreeDoModel>();
  model->name = "SHADOWS";
  formats::ThreeDoModel::Node root;
  root.name = "shadows";
  root.child = 1;
  formats::ThreeDoModel::Node blob;
  blob.name = "ombre";
  blob.parent = 0;
  blob.vertexCount = 4;
  blob.quadCount = 1;
  setRadius(blob, 10.0f);
  model->nodes = {root, blob};
  model->topNode = 0;
  for (math::Vec3 const& v : {math::Vec3{-10, 0, -10}, math::Vec3{10, 0, -10}, math::Vec3{10, 0, 10},
                              math::Vec3{-10, 0, 10}}) {
    model->vertices.push_back(zalvern::testing::vertexAt(v));
  }
  formats::ThreeDoModel::Quad quad;
  quad.corners = {1, 2, 3, 0};
  quad.bytes = {255, 0, 255, 255, 0, 254, 0, 0};  // u, v of each corner
  quad.word = 3;
  model->quads.push_back(quad);
  return model;
}

// Two shown scene slots of in-memory characters, a floor under them at
// y 0 away from the origin, and the shadow model as the passers load it.
struct ShadowScene : game::BareScene {
  ShadowScene()
      : floor(zalvern::testing::placeDecor({{{600, kFloorY, 500},
                                     0,
                                     {zalvern::testing::rectangle({-400, kFloorY, -300}, {1600, kFloorY, 1300}, {0, -1, 0})}}},
                                  SceneNodeTree::kIdentity)),
        shadowTree(shadowModel()) {
    graph.entry(1).state = game::SceneGraph::kShown;
    models.models["HERO.3DO"] = heroModel();
    trees.trees = {floor.get()};
    shadowTree.node(1).scale = {0.5f, 0.25f, 0.5f};
    shadowTree.node(1).flags = kShadowFlags;
    input.persos = &persos;
    input.collision = &collision;
    input.shadowTree = &shadowTree;
    input.shadowNode = 1;
  }

  // A placed hero in a character slot, standing on the floor at (x, z), in
  // a scene slot's tree and pinned to it.
  Perso& place(int slot, float x, float z, int sceneSlot = 0) {
    slots.characterIds()[static_cast<std::size_t>(slot)] = static_cast<int16_t>(300 + slot);
    EXPECT_TRUE(persos.loadModel(slot, "HERO.3DO", sceneSlot));
    EXPECT_TRUE(persos.placeInScene(slot));
    persos.setPosition(slot, {x, kFloorY - 40.0f, z}, 0.0f);
    Perso& perso = *persos.perso(slot);
    perso.drawnInView = 1;
    return perso;
  }
  Perso& player(float x = 640.0f, float z = 420.0f) {
    Perso& perso = place(0, x, z);
    persos.activate(0);
    return perso;
  }
  SceneNodeTree& treeOf(Perso const& perso) { return *persos.treeOf(perso.sceneEntry); }
  int partNode(Perso const& perso, char const* name) {
    for (std::size_t i = 0; i < game::PersoSystem::kBodyPartNames.size(); ++i) {
      if (std::string(game::PersoSystem::kBodyPartNames[i]) == name) return perso.bodyPartNodes[i];
    }
    return -1;
  }
  void build() { CharacterShadows::build(input, meshes); }

  std::unique_ptr<SceneNodeTree> floor;
  game::CollisionTreeList trees;
  game::SceneCollision collision{&trees};
  SceneNodeTree shadowTree;
  CharacterShadows::Input input;
  CharacterShadows::Meshes meshes;
};

}  // namespace zalvern::render::testing

#pragma once
// A small shooting arena: the character pool over one shown scene slot with
// in-memory soldier and hand-weapon models, a statistics table, the crowd
// animation class of the soldiers' kind, an empty navigation map and a
// Shooter over them, with its sequence running.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/characters/character_updater.h"
#include "game/combat/shooter.h"
#include "game/scene/scene_objects.h"
#include "game/traffic/passer_system.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/game/characters/recording_character_host.h"
#include "tests/support/mpt_writer.h"
#include "tests/support/temp_folder.h"

namespace zalvern::game {

// Statistics by (slot, stat, index); stat 35 writes carry their index in the
// upper 16 bits, as the real statistics do.
struct StatTable : TagCharacters {
  Result<int> GetCharacterStat(int slot, int stat, int index) override {
    auto found = values.find({slot, stat, index});
    if (found == values.end()) {
      return Failure{"GetCharacterStat: stat " + std::to_string(stat) + " is a pointer or does not exist"};
    }
    return found->second;
  }
  Result<bool> SetCharacterStat(int slot, int stat, unsigned value) override {
    int index = 0;
    int stored = static_cast<int>(value);
    if (stat == 35) {
      index = static_cast<int>(value >> 16);
      stored = static_cast<int>(value & 0xFFFF);
    }
    values[{slot, stat, index}] = stored;
    if (statChanged) statChanged(slot, stat, value);
    return true;
  }
  Result<std::array<int16_t, 3>> getWeaponStats(int slot, int weapon) override {
    auto found = weapons.find({slot, weapon});
    if (found == weapons.end()) return Failure{"GetCharacterStat: index " + std::to_string(weapon) + " past the record"};
    return found->second;
  }
  void set(int slot, int stat, int value, int index = 0) { values[{slot, stat, index}] = value; }
  int get(int slot, int stat, int index = 0) { return values[{slot, stat, index}]; }

  std::map<std::tuple<int, int, int>, int> values;
  std::map<std::pair<int, int>, std::array<int16_t, 3>> weapons;
};

// An animation class of (kind, id) pairs, each with a bank of that many frames.
inline formats::AniClass arenaClass(uint32_t classId, std::vector<std::pair<uint32_t, uint32_t>> const& animations,
                                    uint32_t classValue = 1, uint32_t frames = 10) {
  formats::AniClass cls;
  cls.id = classId;
  cls.value = classValue;
  for (auto const& [kind, id] : animations) {
    formats::AniAnimation a;
    a.kind = kind;
    a.id = id;
    auto bank = std::make_shared<formats::AnimBank>();
    bank->frameCount = frames;
    a.hasBank = true;
    a.bank = bank;
    a.name = "anim" + std::to_string(kind);
    cls.animations.push_back(a);
  }
  return cls;
}

// Kinds of the soldiers' animation class; the ids count from 1.
inline std::shared_ptr<formats::AniFile const> arenaAnimations(std::vector<uint32_t> kinds, uint32_t classValue = 1) {
  auto file = std::make_shared<formats::AniFile>();
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  uint32_t id = 1;
  for (uint32_t kind : kinds) pairs.emplace_back(kind, id++);
  file->classes.push_back(arenaClass(7, pairs, classValue));
  return file;
}

inline std::vector<uint32_t> allArenaKinds() { return {4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 25}; }

// A figure whose every node is a touch box of +-10 units in a sphere of 20;
// its root (node 1) reaches 100 units.
inline ModelPtr arenaFigure(std::vector<ModelNodeSpec> const& nodes) {
  auto model = std::make_shared<formats::ThreeDoModel>(*buildModel(nodes, {{0, -30, 0, 10}}));
  for (auto& node : model->nodes) {
    std::array<float, 10> const touch{20.0f, 0.0f, 0.0f, 0.0f, -10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f};
    for (size_t i = 0; i < touch.size(); ++i) node.values[i] = std::bit_cast<uint32_t>(touch[i]);
  }
  model->nodes[1].values[0] = std::bit_cast<uint32_t>(100.0f);  // the root's reach covers the body
  return model;
}

// A soldier: root "Hanche", head and one fire node.
inline ModelPtr arenaSoldier() {
  return arenaFigure({{"Ombre"}, {"Hanche", -1, {0, -30, 0}, 4}, {"Tete", 1, {0, -60, 0}}, {"Tire1", 1, {0, -40, 10}}});
}

// Object models by file name, as the objects folder answers them.
struct ObjectModelTable : ObjectModelSource {
  Result<ModelPtr> load(std::string const& name) override {
    auto found = models.find(name);
    if (found == models.end()) return Failure{"Game files: not found: MESHES/OBJETS/" + name};
    return found->second;
  }
  std::map<std::string, ModelPtr> models;
};

// A hand weapon: its body, and its muzzle node "tir" 20 units ahead of it.
inline ModelPtr arenaGun(std::string const& name) { return buildModel({{name}, {"tir", 0, {0, 0, -20}}}); }

// The character host of the sequence: zone events with their values, HUD
// gauges and input bindings in order.
struct CombatHost : RecordingCharacterHost {
  void AddZoneToScene(int kind, int value) override {
    RecordingCharacterHost::AddZoneToScene(kind);
    zones.emplace_back(kind, value);
  }
  void DrawHudBar(int value, int max, int side, int mode) override { bars.push_back({value, max, side, mode}); }
  void ApplyInputBindings(int32_t mode) override { bindings.push_back(mode); }
  std::array<float, 3> getCameraTarget() override { return {1.0f, 2.0f, 3.0f}; }
  int zoneCount(int kind) const {
    int n = 0;
    for (auto const& z : zones) n += z.first == kind ? 1 : 0;
    return n;
  }

  std::vector<std::pair<int, int>> zones;
  std::vector<std::array<int, 4>> bars;
  std::vector<int> bindings;
};

// A move graph with the aiming group only.
inline std::shared_ptr<formats::CtlFile const> aimingGraph() {
  auto ctl = std::make_shared<formats::CtlFile>();
  formats::CtlFile::Group group;
  group.id = 200;
  ctl->groups.push_back(group);
  return ctl;
}

struct ShooterArena : BareScene {
  static constexpr int32_t kCell = 10;  // cell size of the test navigation maps
  ShooterArena() {
    models.models["SOLDIER.3DO"] = arenaSoldier();
    passers.animations = arenaAnimations(allArenaKinds());
    for (char const* name : {"GUN", "RIFLE"}) objectModels.models[std::string(name) + ".3DO"] = arenaGun(name);
    updater.globals.host = &host;
    shooter.active = true;
  }

  // A character of the sequence at a position: loaded, placed, in the
  // shooting mode, with a filled record of the given health and kind.
  Perso& fighter(int slot, math::Vec3 const& position, int health = 50, int kind = 3,
                 std::string const& model = "SOLDIER.3DO") {
    slots.characterIds()[static_cast<size_t>(slot)] = static_cast<int16_t>(500 + slot);
    EXPECT_TRUE(persos.loadModel(slot, model, -1));
    EXPECT_TRUE(persos.placeInScene(slot));
    persos.setPosition(slot, position, 0.0f);
    Perso& p = *persos.perso(slot);
    p.controlMode = 3;
    Shooter::CombatRecord& r = shooter.records[static_cast<size_t>(slot)];
    r.flags = Shooter::kFilled;
    r.health = health;
    r.kind = kind;
    r.navLayer = 0xFF;
    r.followAction = -1;
    r.animationClass = passers.findCharacterAnimation(7);
    stats.set(slot, 1, health);
    return p;
  }
  // The player: a fighter that is the controlled character.
  Perso& player(math::Vec3 const& position, int health = 50) {
    fighter(0, position, health);
    persos.activate(0);
    Perso& p = *persos.perso(0);
    p.controlMode = 3;
    stats.set(0, 17, 0);
    return p;
  }
  // Puts a new scene object of that id and model ("GUN.3DO", "RIFLE.3DO")
  // into the character's hand; its object slot.
  int carry(Perso& p, int16_t objectId, std::string const& model) {
    int const object = objects.addObjectToEntry(objectId, model, p.sceneEntry);
    EXPECT_GE(object, 0) << model;
    p.handNode = p.rootNode;
    objects.attachToCharacter(p, object);
    return object;
  }

  zalvern::testing::TempFolder folder;
  GameFiles files{folder.path()};
  ObjectModelTable objectModels;
  SceneObjects objects{graph, slots, state, objectModels};
  PasserSystem passers{files, models, persos.collisionEntries()};
  CharacterUpdater updater;
  CombatHost host;
  StatTable stats;
  NavMap nav;
  Shooter shooter{persos, updater, stats, slots, nav, passers, objects};
};

}  // namespace zalvern::game

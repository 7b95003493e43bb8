#include <cmath>
#include <deque>
#include <map>
#include <tuple>

#include "formats/ctl_file.h"
#include "game/combat/duel.h"
#include "game/scenario/random_stream.h"
#include "tests/game/combat/shooter_fixture.h"
#include "tests/game/scenario/world_fixture.h"
#include "tests/support/anim_bank_writer.h"
#include "tests/support/ctl_writer.h"
#include "tests/support/tag_assembler.h"

namespace zalvern::game {
namespace {

using zalvern::testing::TagAssembler;

// Scripts run by a Tag machine over a World that forwards the shooting calls
// to the arena's Shooter; an open 8 x 8 layer with a wall at (3, 3), and the
// same grid as the fliers' layer high above it.
struct ScriptArena : ShooterArena {
  ScriptArena() {
    world.setShooter(&shooter);
    shooter.active = false;
    passers.randomOverride = [](int) { return 0; };
    std::vector<std::string_view> const rows{"........", "........", "........", "...#....",
                                             "........", "........", "........", "........"};
    nav.load(zalvern::testing::navMap(kCell, {zalvern::testing::gridLayer(rows),
                                              zalvern::testing::gridLayer(rows, 0.0f, 0.0f, -147.0f)}),
             0);
    auto file = std::make_shared<formats::AniFile>(*passers.animations);
    file->classes.push_back(file->classes[0]);
    file->classes.back().id = 3;  // the soldiers' kind
    file->classes.push_back(arenaClass(10, {{19, 20}, {11, 21}, {17, 22}, {18, 23}, {40, 1}, {41, 9}, {42, 6}, {5, 24}}, 0));
    passers.animations = file;
    // The head hangs lowest, toward the player's shots.
    models.models["FLIER.3DO"] = arenaFigure({{"Ombre"}, {"Hanche", -1, {0, -30, 0}, 4}, {"D3Tete", 1, {0, 0, 0}},
                                              {"Tire1", 1, {0, -40, 10}}, {"Tire2", 1, {0, -40, -10}}});
  }

  // The player at the centre of cell (1, 1), able to aim.
  Perso& hero() {
    Perso& p = player({15, 0, 15});
    p.controlMode = 1;
    p.ctlFile = aimingGraph();
    return p;
  }
  // A character that takes no part yet, of a kind whose class is the arena's.
  Perso& enemy(int slot, math::Vec3 const& position, int kind = 3, std::string const& model = "SOLDIER.3DO") {
    Perso& p = fighter(slot, position, 50, 3, model);
    p.controlMode = 0;
    shooter.records[static_cast<size_t>(slot)] = {};
    for (int s : {26, 27, 30, 29, 37}) stats.set(slot, s, 0);
    stats.set(slot, 7, kind);
    return p;
  }
  Result<vm::TagRunResult> run(TagAssembler& a) {
    scripts.push_back(a.end().build());
    std::vector<uint8_t> const& bytes = scripts.back();
    vm::TagContext* context = machine.allocateContext(0, bytes, 1, 0, static_cast<uint32_t>(bytes.size() - 1));
    EXPECT_NE(context, nullptr);
    machine.postEvent(*context, vm::kTagEventStart);
    machine.serviceContext(*context);
    auto result = machine.run(*context);
    machine.freeContext(context);
    return result;
  }
  // One call with its operands.
  Result<vm::TagRunResult> call(uint8_t opcode, std::vector<int16_t> const& operands = {}) {
    TagAssembler a;
    a.op(0x02).op(opcode);
    for (int16_t v : operands) a.v(v);
    return run(a);
  }
  std::vector<std::string> const& messageTexts() const { return shooter.messages.entries(); }

  World world{worldState()};
  vm::TagVm machine{world};
  std::deque<std::vector<uint8_t>> scripts;
};

struct ShooterScripts : ::testing::Test, ScriptArena {};

TEST_F(ShooterScripts, StartChoosesTheWeaponSetAndTakesThePlayer) {
  struct Case {
    char const* name;
    int16_t operand;
    int before;
    int chosen;
  };
  std::vector<Case> const cases{
      {"operand -1 without a set", -1, -1, 11},
      {"an operand of no set", 999, -1, 11},
      {"the set whose object it is", 60, -1, 8},
      {"a set chosen before stays", 60, 6, 6},
  };
  shooter.weaponObjectId = [](int set) { return 52 + set; };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Perso& p = hero();
    shooter.weaponSet = c.before;
    shooter.cycleWeapon = true;
    auto const done = call(0x50, {c.operand});
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(shooter.weaponSet, c.chosen);
    EXPECT_TRUE(shooter.active);
    EXPECT_EQ(p.controlMode, 3);
    EXPECT_EQ(p.shootingMarker, 1);
    EXPECT_EQ(shooter.records[0].navLayer, 0);  // found again by the first navigation update
    EXPECT_TRUE(shooter.records[0].flags & Shooter::kFrozen);
    EXPECT_EQ(updater.player.player, &p);
    EXPECT_EQ(host.bindings.back(), 2);
    EXPECT_EQ(shooter.unsupportedCalls["LoadI2DBitmap"], 1);
    shooter.stopShooting();
    shooter.unsupportedCalls.clear();
  }
}

TEST_F(ShooterScripts, StartFailures) {
  EXPECT_EQ(call(0x50, {-1}).error(), "Shooter: no player");
  EXPECT_FALSE(shooter.active);
  Perso& p = hero();
  p.ctlFile = nullptr;
  std::vector<int> screens;
  shooter.openShootScreen = [&](int screen) { screens.push_back(screen); };
  shooter.readFile = [](std::string const& path) -> Result<std::vector<uint8_t>> {
    return Failure{"Game files: not found: " + path};
  };
  stats.set(0, 7, 5);
  EXPECT_EQ(call(0x50, {-1}).error(), "Shooter: player move graph has no table 200");
  EXPECT_TRUE(shooter.active);  // the failed camera leaves the sequence running
  EXPECT_EQ(p.controlMode, 3);
  EXPECT_EQ(screens, std::vector<int>{33});
  EXPECT_EQ(messageTexts(),
            std::vector<std::string>{"Shooter: shoot2.sfx: Game files: not found: SCPTDATA\\shoot2.sfx"});
}

TEST_F(ShooterScripts, ARestartLeavesNoProjectileOnOldEffects) {
  hero();
  shooter.shootEffects.resize(2);
  shooter.projectiles[5].active = true;
  shooter.projectiles[5].effect = &shooter.shootEffects[1];
  ASSERT_TRUE(call(0x50, {-1}).ok());
  EXPECT_FALSE(shooter.projectiles[5].active);
  EXPECT_TRUE(shooter.shootEffects.empty());
}

TEST_F(ShooterScripts, CharactersEnterTheSequence) {
  hero();
  ASSERT_TRUE(call(0x50, {-1}).ok());
  Perso& a = enemy(3, {55, 0, 55});
  Perso& b = enemy(4, {35, 0, 35});  // on the wall: moved to the nearest free cell
  Perso& c = enemy(5, {-500, 0, -500});  // off every layer
  ASSERT_TRUE(call(0x52, {503}).ok());
  auto const& r = shooter.records[3];
  EXPECT_EQ(a.controlMode, 3);
  EXPECT_EQ(a.shootingMarker, 1);
  EXPECT_EQ(r.behaviour, Shooter::kPatrolAndEngage);
  EXPECT_EQ(r.target, 0);
  EXPECT_EQ(r.state, 0);
  EXPECT_EQ(r.cellX, 5);
  EXPECT_EQ(r.cellZ, 5);
  EXPECT_EQ(nav.cellValue(0, 5, 5), 0x80);
  EXPECT_EQ(r.cellKind, 1);
  ASSERT_NE(r.animation, nullptr);
  EXPECT_EQ(r.animation->kind, 11u);
  EXPECT_EQ(r.attackAnimationIds, (std::array<int32_t, 4>{9, 10, 0, 0}));  // the arena's kind-12 animations

  // A second call leaves the character as it is.
  shooter.records[3].state = 6;
  ASSERT_TRUE(call(0x52, {503}).ok());
  EXPECT_EQ(shooter.records[3].state, 6);

  ASSERT_TRUE(call(0x52, {504}).ok());
  EXPECT_EQ(b.controlMode, 3);
  EXPECT_TRUE(!nav.isBlocked(0, shooter.records[4].cellX, shooter.records[4].cellZ) ||
              nav.cellValue(0, shooter.records[4].cellX, shooter.records[4].cellZ) == 0x80);
  EXPECT_NE(b.position, (math::Vec3{35, 0, 35}));

  EXPECT_EQ(call(0x52, {505}).error(), "TriggerTagCharacterAction: character 5: no walkable cell");
  EXPECT_EQ(c.controlMode, 0);
  EXPECT_EQ(c.shootingMarker, 0);
}

// A character standing in a wall of the ground layer, where the nearest free
// cell, (2, 2), also lies under a one-cell layer of the same floor whose only
// cell is blocked: the snapped point finds that layer first and is refused,
// and the last try, without it, takes cell (2, 2) of the ground. The
// character stands on the cell it holds.
TEST_F(ShooterScripts, ACharacterPlacedByTheLastTryStandsOnItsCell) {
  std::vector<std::string_view> const rows{"........", "........", "........", "...#....",
                                           "........", "........", "........", "........"};
  nav.load(zalvern::testing::navMap(kCell, {zalvern::testing::gridLayer({"."}, 20.0f, 20.0f),
                                            zalvern::testing::gridLayer(rows)}),
           0);
  hero();
  ASSERT_TRUE(call(0x50, {-1}).ok());
  Perso& p = enemy(3, {35, 0, 35});
  ASSERT_TRUE(call(0x52, {503}).ok());
  auto const& r = shooter.records[3];
  EXPECT_EQ(p.controlMode, 3);
  EXPECT_EQ(r.navLayer, 1);
  EXPECT_EQ(r.cellX, 2);
  EXPECT_EQ(r.cellZ, 2);
  EXPECT_EQ(nav.cellValue(1, 2, 2), 0x80);
  EXPECT_EQ(p.position[0], 25.0f);
  EXPECT_EQ(p.position[2], 25.0f);
  EXPECT_EQ(persos.modelPosition(3)[0], 25.0f);
  EXPECT_EQ(persos.modelPosition(3)[2], 25.0f);
}

// A character that enters stands on its layer's floor (y 0) by the lowest
// point of its touch spheres, y growing downward: its root stands as far
// above the floor as that point lies below the root, and below the floor
// when every sphere hangs above the root.
TEST_F(ShooterScripts, ACharacterEntersStandingOnItsLowestTouchSphere) {
  struct Case {
    char const* name;
    std::vector<std::array<float, 4>> spheres;  // x, y, z, radius
    float bodyHeight;
  };
  std::vector<Case> const cases{
      {"every sphere above the root", {{0, -30, 0, 10}, {0, -12, 0, 4}, {0, -50, 0, 8}}, -8},
      {"one sphere reaching below the root", {{0, -30, 0, 10}, {0, 5, 0, 10}}, 15},
      {"no touch spheres", {}, 0},
  };
  hero();
  ASSERT_TRUE(call(0x50, {-1}).ok());
  int slot = 3;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = std::make_shared<formats::ThreeDoModel>(*arenaSoldier());
    model->touchSpheres = buildModel({{"spheres"}}, c.spheres)->touchSpheres;
    std::string const name = "SOLDIER" + std::to_string(slot) + ".3DO";
    models.models[name] = model;
    Perso& p = enemy(slot, {55, 0, 10.0f * static_cast<float>(slot) + 5}, 3, name);
    ASSERT_TRUE(call(0x52, {static_cast<int16_t>(500 + slot)}).ok());
    auto const& r = shooter.records[static_cast<size_t>(slot)];
    ASSERT_EQ(r.navLayer, 0);
    EXPECT_FLOAT_EQ(r.bodyHeight, c.bodyHeight);
    EXPECT_FLOAT_EQ(r.floorY, -c.bodyHeight);
    EXPECT_FLOAT_EQ(p.position[1], -c.bodyHeight);
    EXPECT_FLOAT_EQ(persos.modelPosition(slot)[1], -c.bodyHeight);
    ++slot;
  }
}

// A slot whose record no character uses never enters the sequence: without a
// character its kind cannot be read, which is said; with one the scene slots
// still name, it is left out all the same.
TEST_F(ShooterScripts, AFreeSlotStaysOutOfTheSequence) {
  struct Case {
    char const* name;
    bool kindReads;
  };
  for (Case const c : {Case{"no character", false}, Case{"a character named, its record free", true}}) {
    SCOPED_TRACE(c.name);
    ScriptArena t;
    t.hero();
    ASSERT_TRUE(t.call(0x50, {-1}).ok());
    constexpr int kFreeSlot = 6;
    t.slots.characterIds()[kFreeSlot] = 506;
    ASSERT_EQ(t.persos.perso(kFreeSlot)->state, Perso::kFree);
    if (c.kindReads) t.stats.set(kFreeSlot, 7, 3);
    auto const takenCells = [&t] {
      int taken = 0;
      for (int x = 0; x < 8; ++x) {
        for (int z = 0; z < 8; ++z) taken += t.nav.cellValue(0, x, z) == 0x80 ? 1 : 0;
      }
      return taken;
    };
    int const takenBefore = takenCells();
    ASSERT_TRUE(t.call(0x52, {506}).ok());
    std::vector<std::string> said;
    if (!c.kindReads) said.push_back("StartTagCharacterShooting: " + t.stats.GetCharacterStat(kFreeSlot, 7, 0).error());
    EXPECT_EQ(t.messageTexts(), said);
    Perso const& free = *t.persos.perso(kFreeSlot);
    EXPECT_EQ(free.controlMode, 0);
    EXPECT_EQ(free.shootingMarker, 0);
    EXPECT_EQ(takenCells(), takenBefore) << "no cell taken for it";
  }
}

TEST_F(ShooterScripts, CombatActionsAndFlags) {
  enemy(3, {55, 0, 55});
  ASSERT_TRUE(call(0x6A).ok());  // no sequence yet: nothing
  EXPECT_FALSE(shooter.combatFlagDefault);
  EXPECT_FALSE(shooter.records[3].flags & Shooter::kCombatFlag);
  hero();
  ASSERT_TRUE(call(0x50, {-1}).ok());
  ASSERT_TRUE(call(0x52, {503}).ok());
  ASSERT_TRUE(call(0x6A).ok());
  EXPECT_TRUE(shooter.combatFlagDefault);
  for (auto const& r : shooter.records) EXPECT_TRUE(r.flags & Shooter::kCombatFlag);
  ASSERT_TRUE(call(0x6B).ok());
  EXPECT_FALSE(shooter.records[3].flags & Shooter::kCombatFlag);

  ASSERT_TRUE(call(0x54, {503, 4, 0}).ok());
  EXPECT_EQ(shooter.records[3].state, 7);
  EXPECT_EQ(shooter.records[3].action, 4);
  ASSERT_TRUE(call(0x54, {777, 4, 0}).ok());  // no such character: reported, the script goes on
  EXPECT_EQ(messageTexts().back(), "error : perso is not in shoot mode");

  // The first alert ends the truce for good: a character that enters later fights.
  ASSERT_TRUE(call(0x6A).ok());
  shooter.alertNearby(-1, {55, 0, 55});
  EXPECT_FALSE(shooter.combatFlagDefault);
  EXPECT_FALSE(shooter.records[3].flags & Shooter::kCombatFlag);
  enemy(4, {75, 0, 25});
  ASSERT_TRUE(call(0x52, {504}).ok());
  EXPECT_FALSE(shooter.records[4].flags & Shooter::kCombatFlag);
}

TEST_F(ShooterScripts, PlayerResets) {
  EXPECT_EQ(call(0x74).error(), "ResetTagInventory: no player");
  EXPECT_EQ(call(0x75).error(), "ResetTagSpawn: no player");
  Perso& p = hero();
  int const object = carry(p, 60, "GUN.3DO");
  shooter.cycleWeapon = true;
  EXPECT_EQ(call(0x75).error(), "RestoreTagSpawnCamera: no player or no combat array");
  EXPECT_FALSE(shooter.cycleWeapon);
  EXPECT_FALSE(shooter.weaponChosen);  // it carries an object

  ASSERT_TRUE(call(0x50, {-1}).ok());
  shooter.projectiles[9].active = true;
  ASSERT_TRUE(call(0x74).ok());
  EXPECT_EQ(slots.objectIds()[static_cast<size_t>(object)], -1);
  EXPECT_FALSE(shooter.projectiles[9].active);
  EXPECT_EQ(updater.player.player, nullptr);
  EXPECT_TRUE(shooter.controlSuspended);
  EXPECT_EQ(host.bindings.back(), 0);
  EXPECT_EQ(host.calls.back(), "DispatchObjectTick");

  p.controlMode = 1;
  ASSERT_TRUE(call(0x75).ok());
  EXPECT_TRUE(shooter.weaponChosen);
  EXPECT_FALSE(shooter.controlSuspended);
  EXPECT_EQ(p.controlMode, 3);
  EXPECT_EQ(updater.player.player, &p);
  EXPECT_EQ(host.bindings.back(), 2);
}

TEST_F(ShooterScripts, StopReturnsEveryCharacter) {
  Perso& p = hero();
  ASSERT_TRUE(call(0x50, {-1}).ok());
  Perso& a = enemy(3, {55, 0, 55});
  Perso& b = enemy(4, {75, 0, 25});
  ASSERT_TRUE(call(0x52, {503}).ok());
  ASSERT_TRUE(call(0x52, {504}).ok());
  shooter.projectiles[1].active = true;
  auto& r4 = shooter.records[4];
  r4.state = 2;  // crossing a passage: it gives back its cell all the same
  shooter.stopShooting();
  EXPECT_FALSE(shooter.active);
  EXPECT_FALSE(shooter.projectiles[1].active);
  EXPECT_EQ(p.controlMode, 1);
  EXPECT_EQ(a.controlMode, 0);
  EXPECT_EQ(b.controlMode, 0);
  EXPECT_FALSE(shooter.records[3].flags & Shooter::kFilled);
  EXPECT_EQ(nav.cellValue(0, 5, 5), 1);
  EXPECT_EQ(nav.cellValue(0, r4.cellX, r4.cellZ), 1);
  EXPECT_EQ(updater.player.player, nullptr);
  // A character leaves once: a second stop changes nothing.
  shooter.stopShooting();
  EXPECT_EQ(a.controlMode, 0);
}

// The player's keys in the shooting mode.
constexpr uint32_t kFireKey = 0x1;
constexpr uint32_t kWeaponKey = 0x2;

// The player's control graph: group 200, the start group, holds the aim, a
// move of 30 frames in place whose steps run the weapon step, and two
// instant moves on keys that name their mode commands at every poll: the
// trigger "MDSHOOT0" and the weapon change "MDGUN".
std::shared_ptr<formats::CtlFile const> shootingGraph() {
  using namespace zalvern::testing;
  CtlMoveSpec aim;
  aim.id = 10;
  aim.flags = 0x20;
  aim.name = "Aim";
  aim.childIds = {11, 12};
  setMoveFields(aim, {.moveParameter = -1});
  aim.bank = writeAnimBank({30, {{1, "Hanche", std::vector<std::array<float, 3>>(31, {0.0f, 0.0f, 0.0f}),
                                  std::vector<std::array<float, 4>>(31, {1.0f, 0.0f, 0.0f, 0.0f})}}});
  std::vector<CtlMoveSpec> moves{aim};
  for (auto [id, key, command] : {std::tuple{11u, kFireKey, "MDSHOOT0"}, std::tuple{12u, kWeaponKey, "MDGUN"}}) {
    CtlMoveSpec m;
    m.id = id;
    m.flags = 0x2 | 0x10 | 0x200000;
    m.secondName = command;
    setMoveFields(m, {.inputCondition = key});
    moves.push_back(m);
  }
  auto parsed = formats::parseCtlFile(writeCtlFile({0, {{200, 1, "Shoot", moves}}, {}}));
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return std::make_shared<formats::CtlFile const>(std::move(parsed).value());
}

// The arena of a whole sequence, stepped as the game steps it: the Shooter
// moves the projectiles, then the character update runs every character of
// the sequence through the character host (the player's controller, its
// control graph and weapon step; the others' AI), then the player's shot
// leaves when its weapon step asked for one (the game loop's part, which
// its own tests check). The
// player is armed from the objects it carries: a pistol (set 5, object 105,
// 12 rounds) and a blaster (set 10, object 110, a type-1 object whose name
// makes it the special weapon, the only one the flier feels). A Duel whose
// ending stops the sequence serves the end script.
struct WholeSequence : ScriptArena {
  // The game's character host, as far as the sequence reaches it.
  struct Host : CombatHost {
    explicit Host(Shooter& s) : shooter(s) {}
    void UpdatePlayerCharacter(Perso& perso) override { shooter.updateCharacter(perso); }
    void updateCombat(Perso& perso, bool& fire) override { shooter.updateCombat(perso, fire); }
    void SpawnAttachedScenarioObject(Perso& perso) override {
      ++weaponChanges;
      shooter.spawnAttachedObject(perso);
    }
    // The mouse moves once per step: the first poll takes it.
    void GetMouseDeltas(int32_t& dx, int32_t& dy) override {
      dx = mouse[0];
      dy = mouse[1];
      mouse = {};
    }
    Shooter& shooter;
    int weaponChanges = 0;
  };

  // A shot that left: the step and the weapon type it left with.
  struct Shot {
    int step;
    int type;
  };

  explicit WholeSequence(uint32_t seed) {
    stream.seed(seed);
    shooter.random.stream = &stream;
    passers.randomOverride = nullptr;
    passers.randomStream = &stream;
    updater.attach(persos, game);
    world.setDuel(&duel);
    duel.duelEnding = [this] { shooter.stopShooting(); };
    models.models["HERO.3DO"] = arenaFigure({{"Ombre"}, {"Hanche", -1, {0, -30, 0}, 4}, {"Tete", 1, {0, -60, 0}},
                                             {"Buste", 1, {0, -45, 0}}, {"Maing", 1, {0, -40, -10}}});
    objectModels.models["BLASTER.3DO"] = arenaGun("BLASTER");
    // The flier hovers over the player; it hangs its head 120 units below and
    // 60 ahead of its body, within the player's aim.
    auto flier = std::make_shared<formats::ThreeDoModel>(
        *arenaFigure({{"Ombre"}, {"Hanche", -1, {0, -30, 0}, 4}, {"D3Tete", 1, {0, 90, -60}},
                      {"Tire1", 1, {0, -40, 10}}, {"Tire2", 1, {0, -40, -10}}}));
    flier->nodes[1].values[0] = std::bit_cast<uint32_t>(200.0f);
    models.models["FLIER.3DO"] = flier;
    shooter.weaponObjectId = [](int set) { return 100 + set; };
    shooter.inventoryIndexOf = [](int id) { return id == 105 ? 0 : id == 110 ? 1 : -1; };
    shooter.objectType = [](int id) { return std::optional<int>(id == 105 ? 2 : 1); };
    shooter.objectFileName = [](int id) { return std::string(id == 105 ? "GUN" : "BLASTER"); };
  }

  // The player at the centre of cell (1, 1), driven by its control graph.
  Perso& armedHero() {
    slots.characterIds()[0] = 500;
    EXPECT_TRUE(persos.loadModel(0, "HERO.3DO", -1));
    EXPECT_TRUE(persos.placeInScene(0));
    persos.setPosition(0, {15, 0, 15}, 0.0f);
    persos.activate(0);
    EXPECT_TRUE(updater.installControl(0, shootingGraph(), true));
    Perso& p = *persos.perso(0);
    p.controlMode = 1;
    stats.set(0, 1, 1000);
    stats.set(0, 17, 100);
    for (int i = 0; i < 5; ++i) stats.set(0, 35, i == 0 ? 12 : 0, i);
    return p;
  }

  // One game step with the player's keys down and its mouse moved.
  void gameStep(int step, uint32_t keys, std::array<int32_t, 2> mouse) {
    game.inputMask = keys;
    game.mouse = mouse;
    shooter.step();
    updater.update();
    if (updater.globals.fireRequest != 0) {
      Shooter::Weapon const* weapon = shooter.records[0].weapon;
      if (shooter.fireWeapon(*persos.controlled())) shots.push_back({step, weapon != nullptr ? weapon->type : 0});
      updater.globals.fireRequest = 0;
    }
  }

  // Where the player must look to see a node of a character: the heading in
  // degrees and the aim angle (up positive) from its muzzle's height.
  std::pair<float, float> sight(Perso const& hero, int slot, int node) {
    Perso& target = *persos.perso(slot);
    SceneNodeTree* tree = persos.treeOf(target.sceneEntry);
    persos.applyPose(target);
    tree->applyTransforms(target.rootNode);
    math::Vec3 const at = tree->node(node).transformedPosition;
    float const dx = at[0] - hero.position[0];
    float const dz = at[2] - hero.position[2];
    float const dy = at[1] - (hero.position[1] - 10.0f);
    return {std::atan2(dx, -dz) * 57.29578f, std::atan2(-dy, std::sqrt(dx * dx + dz * dz)) * 57.29578f};
  }

  // The step a character's death zone came in; -1 none yet.
  int deathStep(int slot) const {
    auto found = deaths.find(slot);
    return found == deaths.end() ? -1 : found->second;
  }

  RandomStream stream;
  Host game{shooter};
  Duel duel{persos, updater, stats, slots, graph, files, stream};
  std::vector<Shot> shots;
  std::map<int, int> deaths;
};

// A whole sequence played by keys and the mouse: the script starts it with
// the pistol's object and puts two soldiers and a flier into it. The player
// turns and aims at the next enemy standing and holds the trigger while on
// target; when only the flier is left it changes to the blaster with its
// weapon key. Each enemy counts as fallen when its death zone comes in; after
// the third the end script ends the fight, whose ending stops the sequence.
struct Played {
  int steps = 0;
  std::vector<WholeSequence::Shot> shots;
  std::map<int, int> deaths;
  int changeStep = -1;
};

Played playSequence(uint32_t seed) {
  WholeSequence t(seed);
  Perso& hero = t.armedHero();
  t.enemy(3, {55, 0, 65});
  t.enemy(4, {65, 0, 25});
  t.enemy(5, {25, 0, 65}, 10, "FLIER.3DO");
  for (int slot : {3, 4, 5}) {
    t.stats.set(slot, 1, 20);
    t.stats.set(slot, 3, 30);
    t.stats.set(slot, 26, 20);
    t.stats.set(slot, 27, 20);
    t.stats.set(slot, 30, 40);
    t.stats.set(slot, 31, 5);
    for (int n : {0, 1}) {
      t.stats.set(slot, 35, 0, n);
      t.stats.weapons[{slot, n}] = {20, 40, 1};
    }
  }
  TagAssembler a;
  a.op(0x02).op(0x50).v(105).op(0x52).v(503).op(0x52).v(504).op(0x52).v(505);
  auto const started = t.run(a);
  EXPECT_TRUE(started.ok()) << started.error();
  // Armed from the pistol's object, put in its hand at the start.
  EXPECT_EQ(t.shooter.weaponSet, 5);
  EXPECT_EQ(t.shooter.records[0].weapon, Shooter::weaponRow(true, 2));
  EXPECT_GE(hero.carriedObject, 0);
  EXPECT_EQ(t.shooter.records[5].behaviour, Shooter::kAttackSequence);

  Played out;
  std::array<int, 3> const enemies{3, 4, 5};
  for (; out.steps < 3000; ++out.steps) {
    for (auto const& [kind, slot] : t.game.zones) {
      if (kind == 3 && t.deaths.count(slot) == 0) t.deaths[slot] = out.steps;
    }
    auto standing = std::find_if(enemies.begin(), enemies.end(), [&](int slot) { return t.deathStep(slot) < 0; });
    if (standing == enemies.end()) break;
    int const target = *standing;
    uint32_t keys = 0;
    if (target == 5 && out.changeStep < 0) {
      keys = kWeaponKey;
      out.changeStep = out.steps;
    }
    int const node = target == 5 ? t.shooter.headNode.node : t.persos.perso(target)->rootNode;
    auto const [heading, aim] = t.sight(hero, target, node);
    float const turn = std::remainder(hero.angles[1] - heading, 360.0f);
    float const raise = t.updater.player.aim - aim;
    std::array<int32_t, 2> const mouse{static_cast<int32_t>(std::lround(turn / 0.2f)),
                                       static_cast<int32_t>(std::lround(raise / 0.15f))};
    if (keys == 0 && std::fabs(turn) < 2.0f && std::fabs(raise) < 2.0f) keys = kFireKey;
    t.gameStep(out.steps, keys, mouse);
  }
  out.shots = t.shots;
  out.deaths = t.deaths;

  // The weapon key gave the player its next weapon object.
  EXPECT_EQ(t.game.weaponChanges, 1);
  EXPECT_EQ(t.shooter.weaponSet, 10);
  EXPECT_EQ(t.shooter.records[0].weapon, Shooter::weaponRow(true, -2));
  EXPECT_EQ(t.objects.carriedObjectName(hero), "BLASTER");
  // The pistol spent a round a shot; the blaster needs none.
  int const pistolShots = static_cast<int>(
      std::count_if(t.shots.begin(), t.shots.end(), [](WholeSequence::Shot const& s) { return s.type == 2; }));
  EXPECT_EQ(t.stats.get(0, 35, 0), 12 - pistolShots);

  TagAssembler end;
  end.op(0x02).op(0x51).v(0);
  auto const ended = t.run(end);
  EXPECT_TRUE(ended.ok()) << ended.error();
  EXPECT_FALSE(t.shooter.active);
  for (int slot : enemies) EXPECT_EQ(t.persos.perso(slot)->controlMode, 0) << slot;
  EXPECT_EQ(hero.controlMode, 1);
  return out;
}

TEST(ShooterSequence, AScriptedSequencePlayedByKeysRunsToItsEnd) {
  Played const played = playSequence(1234);
  ASSERT_LT(played.steps, 3000);
  ASSERT_EQ(played.deaths.size(), 3u);
  ASSERT_GE(played.changeStep, 0);
  // The soldiers fell to the pistol, the flier only after the change.
  EXPECT_LE(played.deaths.at(3), played.changeStep);
  EXPECT_LE(played.deaths.at(4), played.changeStep);
  EXPECT_GT(played.deaths.at(5), played.changeStep);
  // A held trigger fires once the weapon is up (five steps), then once per
  // interval of the weapon in hand: 8 steps for the pistol, 5 for the blaster.
  ASSERT_FALSE(played.shots.empty());
  EXPECT_GE(played.shots.front().step, 5);
  for (size_t i = 1; i < played.shots.size(); ++i) {
    WholeSequence::Shot const& previous = played.shots[i - 1];
    WholeSequence::Shot const& shot = played.shots[i];
    if (shot.type == previous.type) {
      EXPECT_GE(shot.step - previous.step, shot.type == 2 ? 8 : 5) << i;
    }
  }
  Played const again = playSequence(1234);
  EXPECT_EQ(again.steps, played.steps);
  EXPECT_EQ(again.shots.size(), played.shots.size());
}

}  // namespace
}  // namespace zalvern::game

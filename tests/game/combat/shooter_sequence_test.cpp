#include <cmath>
#include <deque>

#include "game/scenario/random_stream.h"
#include "tests/game/combat/shooter_fixture.h"
#include "tests/game/scenario/world_fixture.h"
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
  r4.state = 2;  // crossing a passage: its cell stays marked
  shooter.stopShooting();
  EXPECT_FALSE(shooter.active);
  EXPECT_FALSE(shooter.projectiles[1].active);
  EXPECT_EQ(p.controlMode, 1);
  EXPECT_EQ(a.controlMode, 0);
  EXPECT_EQ(b.controlMode, 0);
  EXPECT_FALSE(shooter.records[3].flags & Shooter::kFilled);
  EXPECT_EQ(nav.cellValue(0, 5, 5), 1);
  EXPECT_EQ(nav.cellValue(0, r4.cellX, r4.cellZ), 0x80);
  EXPECT_EQ(updater.player.player, nullptr);
  // A character leaves once: a second stop changes nothing.
  shooter.stopShooting();
  EXPECT_EQ(a.controlMode, 0);
}

// A whole sequence: the script starts it and puts two soldiers and a flier
// into it; the player's shots (one every third step at the next living
// enemy) kill them all; the duel's ending hook stops it. The steps taken.
int playSequence(uint32_t seed) {
  ScriptArena t;
  RandomStream stream;
  stream.seed(seed);
  t.shooter.random.stream = &stream;
  t.passers.randomOverride = nullptr;
  t.passers.randomStream = &stream;
  Perso& hero = t.hero();
  t.stats.set(0, 1, 1000);
  t.stats.set(0, 17, 100);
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
  a.op(0x02).op(0x50).v(-1).op(0x52).v(503).op(0x52).v(504).op(0x52).v(505);
  auto const started = t.run(a);
  EXPECT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(t.shooter.records[5].behaviour, Shooter::kAttackSequence);
  std::array<int, 3> const enemies{3, 4, 5};
  auto dead = [&](int slot) {
    for (auto const& z : t.host.zones) {
      if (z.first == 3 && z.second == slot) return true;
    }
    return false;
  };
  int step = 0;
  for (; step < 2000; ++step) {
    bool all = true;
    for (int slot : enemies) all = all && dead(slot);
    if (all) break;
    for (int slot : enemies) t.shooter.updateCharacter(*t.persos.perso(slot));
    if (step % 3 == 0) {
      for (int slot : enemies) {
        if (t.shooter.records[static_cast<size_t>(slot)].health <= 0) continue;
        Perso& target = *t.persos.perso(slot);
        SceneNodeTree* tree = t.persos.treeOf(target.sceneEntry);
        int const node = slot == 5 ? t.shooter.headNode.node : target.rootNode;
        if (tree == nullptr || !tree->valid(node)) continue;
        t.persos.applyPose(target);
        tree->applyTransforms(target.rootNode);
        math::Vec3 const at = tree->node(node).transformedPosition;
        Shooter::Projectile* p = t.shooter.freeProjectile();
        if (p == nullptr) break;
        math::Vec3 const from{hero.position[0], -40.0f, hero.position[2]};
        math::Vec3 const d{at[0] - from[0], at[1] - from[1], at[2] - from[2]};
        float const length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        *p = {};
        p->active = true;
        p->owner = 0;
        p->damage = slot == 5 ? 6 : 10;  // the flier takes the special weapon's shots only
        p->position = from;
        p->speed = 20.0f;
        p->velocity = {d[0] / length * 20.0f, d[1] / length * 20.0f, d[2] / length * 20.0f};
        break;
      }
    }
    t.shooter.step();
  }
  t.shooter.stopShooting();
  for (int slot : enemies) EXPECT_EQ(t.persos.perso(slot)->controlMode, 0) << slot;
  EXPECT_EQ(hero.controlMode, 1);
  EXPECT_FALSE(t.shooter.active);
  return step;
}

TEST(ShooterSequence, AScriptedSequenceRunsToItsEnd) {
  int const steps = playSequence(1234);
  EXPECT_LT(steps, 2000);
  EXPECT_EQ(playSequence(1234), steps);
}

}  // namespace
}  // namespace zalvern::game

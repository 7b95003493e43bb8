#include <cmath>
#include <functional>

#include "math/rotation.h"
#include "tests/game/combat/shooter_fixture.h"
#include "tests/support/pose_fixture.h"

namespace zalvern::game {
namespace {

// Animation ids of the bosses' classes.
constexpr uint32_t kFlierStrikeId = 1;
constexpr uint32_t kFlierBiteId = 9;
constexpr uint32_t kFlierRecoveryId = 6;
constexpr uint32_t kFlierCloseId = 30;
constexpr uint32_t kBossStrikeId = 11;
constexpr uint32_t kBossLeapId = 5;

// The flier (slot 4, kind 10) and the boss (slot 5, kind 13) over an open
// 12 x 12 layer with a wall at (8, 8); the player at (55, 0, 55).
struct BossArena : ShooterArena {
  BossArena() {
    models.models["FLIER.3DO"] = arenaFigure({{"Ombre"}, {"Hanche", -1, {0, -30, 0}, 4}, {"D3Tete", 1, {0, -60, 0}},
                                              {"Tire1", 1, {0, -40, 10}}, {"Tire2", 1, {0, -40, -10}}});
    models.models["BOSS.3DO"] = arenaFigure({{"Ombre"}, {"Hanche", -1, {0, -30, 0}, 4}, {"AstDos", 1, {0, -50, 10}},
                                             {"Tire1", 1, {0, -40, 10}}, {"Tire2", 1, {0, -40, -10}}});
    auto file = std::make_shared<formats::AniFile>();
    file->classes.push_back(arenaClass(7, {{11, 1}}));
    file->classes.push_back(arenaClass(10, {{19, 20},
                                            {11, 21},
                                            {17, 22},
                                            {18, 23},
                                            {40, kFlierStrikeId},
                                            {41, kFlierBiteId},
                                            {42, kFlierRecoveryId},
                                            {12, kFlierCloseId}},
                                       0));
    file->classes.push_back(arenaClass(13, {{50, 1}, {51, 4}, {52, kBossLeapId}, {53, 6}, {54, kBossStrikeId},
                                            {55, 12}, {56, 13}, {9, 14}},
                                       0, 17));
    passers.animations = file;
    std::vector<std::string_view> rows(12, "............");
    rows[8] = "........#...";
    nav.load(zalvern::testing::navMap(kCell, {zalvern::testing::gridLayer(rows)}), 0);
    player({55, 0, 55}, 200);
    auto& h = shooter.records[0];
    h.navLayer = 0;
    h.cellX = 5;
    h.cellZ = 5;
    stats.set(0, 17, 0);
    for (int slot : {4, 5}) {
      for (int n : {0, 1}) {
        stats.set(slot, 35, 0, n);
        stats.weapons[{slot, n}] = {0, 40, 5};
      }
    }
  }

  Shooter::CombatRecord& flier(math::Vec3 const& at, int health = 150) {
    Perso& p = fighter(4, at, health, 10, "FLIER.3DO");
    auto& r = shooter.records[4];
    r.behaviour = Shooter::kAttackSequence;
    r.animationClass = passers.findCharacterAnimation(10);
    r.navLayer = 0;
    r.cellX = static_cast<int>(at[0]) / kCell;
    r.cellZ = static_cast<int>(at[2]) / kCell;
    r.target = 0;
    r.sightRange = 1000.0f;
    stats.set(4, 3, 30);
    shooter.startAttackSequence(4, p);
    return r;
  }
  Shooter::CombatRecord& boss(math::Vec3 const& at, int health = 150) {
    Perso& p = fighter(5, at, health, 13, "BOSS.3DO");
    auto& r = shooter.records[5];
    r.behaviour = Shooter::kWeakPoint;
    r.animationClass = passers.findCharacterAnimation(13);
    r.navLayer = 0;
    r.cellX = static_cast<int>(at[0]) / kCell;
    r.cellZ = static_cast<int>(at[2]) / kCell;
    r.target = 0;
    r.sightRange = 1000.0f;
    shooter.initializeShootAction(5, p);
    return r;
  }
  // The weak-point nodes, added to the shown area's tree; the names listed
  // in `missing` are not found.
  void weakPointNodes(std::vector<std::string> const& missing = {}, bool shared = false) {
    SceneNodeTree& tree = graph.entry(0).tree;
    for (int i = 1; i <= 6; ++i) {
      std::string const name = "PAame0" + std::to_string(i);
      nodes[name] = shared && i == 5 ? nodes["PAame02"] : tree.addNode(name, -1);
    }
    shooter.findSceneNode = [this, missing, &tree](std::string const& name) {
      for (auto const& m : missing) {
        if (m == name) return ObjectRef{};
      }
      return ObjectRef{&tree, nodes[name], 0};
    };
  }
  ObjectRef weakPoint(int i) { return {&graph.entry(0).tree, nodes["PAame0" + std::to_string(i)], 2}; }
  int activeProjectiles() const {
    int n = 0;
    for (auto const& p : shooter.projectiles) n += p.active ? 1 : 0;
    return n;
  }
  Perso& perso(int slot) { return *persos.perso(slot); }

  std::map<std::string, int> nodes;
};

struct BossAi : ::testing::Test, BossArena {};

TEST_F(BossAi, TheSequenceTables) {
  struct Case {
    char const* name;
    std::vector<int> healths;  // one entry per step
    std::vector<int> types;
  };
  std::vector<int> const high(18, 150);
  std::vector<Case> const cases{
      {"the high band and its wrap", high, {23, 23, 24, 24, 20, 20, 24, 24, 23, 20, 23, 22, 18, 16, 16, 17, 19, 23}},
      {"band changes restart the new table", {150, 150, 150, 80, 80, 40, 80, 80}, {23, 23, 24, 24, 24, 24, 24, 24}},
      {"rising above 100 reads the high table where the cursor stands",
       {40, 40, 40, 40, 40, 40, 150},
       {24, 24, 24, 24, 24, 23, 24}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Shooter::CombatRecord r;
    std::vector<int> types;
    for (int health : c.healths) {
      r.health = health;
      types.push_back(shooter.nextSequenceStep(r));
    }
    EXPECT_EQ(types, c.types);
  }
}

// The flier's head and the boss's back are the first nodes holding their
// names: a node inside them whose name also holds it (a helmet "D3TeteCasque"
// under the head) does not take their place, and a shot through the outer
// node meets the reference the hit tests aim at.
TEST(BossParts, TheHeadAndTheBackAreTheOuterNodesHoldingTheirNames) {
  struct Case {
    char const* outer;
    char const* inner;
  };
  for (Case const c : {Case{"D3Tete", "D3TeteCasque"}, Case{"AstDos", "AstDosPlaque"}}) {
    SCOPED_TRACE(c.outer);
    auto arena = std::make_unique<BossArena>();
    BossArena& t = *arena;
    // The inner node hangs 30 below the outer one, out of a level shot's way.
    std::vector<ModelNodeSpec> const figure{{"Ombre"},
                                            {"Hanche", -1, {0, -30, 0}, 4},
                                            {c.outer, 1, {0, -60, 10}},
                                            {c.inner, 2, {0, -90, 10}},
                                            {"Tire1", 1, {0, -40, 10}},
                                            {"Tire2", 1, {0, -40, -10}}};
    bool const flier = std::string(c.outer) == "D3Tete";
    t.models.models[flier ? "FLIER.3DO" : "BOSS.3DO"] = arenaFigure(figure);
    if (flier) t.flier({55, 0, 95});
    else t.boss({55, 0, 95});
    int const slot = flier ? 4 : 5;
    ObjectRef const& ref = flier ? t.shooter.headNode : t.shooter.backNode;
    SceneNodeTree& tree = t.graph.entry(0).tree;
    ASSERT_EQ(ref.tree, &tree);
    ASSERT_GE(ref.node, 0);
    EXPECT_EQ(tree.node(ref.node).name, c.outer);

    Perso& p = t.perso(slot);
    t.persos.applyPose(p);
    tree.applyTransforms(p.rootNode);
    int const outer = p.rootNode + 1;  // the node after the root in the model
    ASSERT_EQ(tree.node(outer).name, c.outer);
    math::Vec3 const at = tree.node(outer).transformedPosition;
    Shooter::RayHit hit;
    EXPECT_TRUE(t.shooter.raycastObjects({at[0] - 200, at[1], at[2], at[0] + 200, at[1], at[2]}, 0, hit, &ref));
    EXPECT_EQ(hit.node, outer);
  }
}

TEST_F(BossAi, CloseAttacksOfTheFlier) {
  struct Case {
    char const* name;
    uint8_t band;
    int draw;
    int state;
  };
  std::vector<Case> const cases{
      {"no band: always the bite", 0, 99, 26},
      {"middle band, a high draw: the strike", 1, 99, 25},
      {"middle band, a low draw: the bite", 1, 70, 26},
      {"low band, a draw above 40: the strike", 2, 41, 25},
  };
  auto& r = flier({55, 0, 75});
  r.attackAnimationIds = {static_cast<int32_t>(kFlierCloseId), 0, 0, 0};
  stats.set(4, 21, 10, static_cast<int>(kFlierCloseId));
  shooter.aiCharacter = 4;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    shooter.targetGeometry.distanceSquared = 400.0f;
    r.shotCount = c.band;
    shooter.random.override = [&](uint32_t) { return c.draw; };
    EXPECT_TRUE(shooter.startSequenceAttack(perso(4), r, 0x47F021));
    EXPECT_EQ(r.state, c.state);
  }
  r.attackAnimationIds = {};
  EXPECT_FALSE(shooter.startSequenceAttack(perso(4), r, 0x47F021));
}

TEST_F(BossAi, AStrikeThatReachesThePlayerStartsTheNextMoveAtOnce) {
  auto& r = flier({55, 0, 75});
  Perso& p = perso(4);
  r.floorY = 0.0f;  // down at the player's height
  shooter.startSequenceAction(p, r, 7);
  ASSERT_EQ(r.state, 25);
  p.animator->frame = 9.5f;
  shooter.updateAi(p);
  ASSERT_EQ(host.zones.size(), 1u);
  EXPECT_EQ(host.zones[0].second, 0);
  EXPECT_EQ(host.zones[0].first, 5);  // nearest to the layer's high z edge
  EXPECT_TRUE(shooter.sequenceRestart);
  shooter.updateAi(p);
  EXPECT_FALSE(shooter.sequenceRestart);
  EXPECT_EQ(r.state, 23);  // the first entry of the high table
  EXPECT_EQ(host.bars.back(), (std::array<int, 4>{150, 200, 1, 0}));
}

TEST_F(BossAi, TheDiveShootsOnce) {
  auto& r = flier({55, 0, 95});
  Perso& p = perso(4);
  p.angles[1] = 0.0f;  // facing -z, toward the player
  ASSERT_EQ(r.state, 23);
  for (int step = 0; step < 9; ++step) shooter.updateAi(p);
  EXPECT_EQ(activeProjectiles(), 1);
}

TEST_F(BossAi, WeakPoints) {
  struct Case {
    char const* name;
    std::vector<int> hits;  // weak point numbers 1-6
    bool shared;
    std::vector<std::pair<int, int>> zones;
    int destroyed;
  };
  std::vector<Case> const cases{
      {"three hits destroy, a fourth changes nothing", {1, 1, 1, 1}, false, {{27, 0}}, 1},
      {"two on one node: the higher index first", {2, 2, 2, 2, 2, 2}, true, {{31, 4}, {28, 1}}, 2},
      {"all six end the shoot action", {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}, false,
       {{27, 0}, {28, 1}, {29, 2}, {30, 3}, {31, 4}, {32, 5}}, 6},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto arena = std::make_unique<BossArena>();
    BossArena& t = *arena;
    t.weakPointNodes({}, c.shared);
    t.boss({55, 0, 95});
    EXPECT_TRUE(t.shooter.shootActionActive);
    for (int i : c.hits) t.shooter.handleProjectileImpact(t.weakPoint(i));
    EXPECT_EQ(t.host.zones, c.zones);
    EXPECT_EQ(t.shooter.weakPointsDestroyed, c.destroyed);
    EXPECT_EQ(t.shooter.shootActionActive, c.destroyed < 6);
    EXPECT_TRUE(t.graph.entry(0).tree.node(t.nodes["PAame0" + std::to_string(c.hits[0])]).flags &
                SceneNodeTree::kFlagHidden);
  }
}

// A fight that ends before its weak points are down takes them with it, when
// its sequence stops or another starts: their nodes are nodes of a tree that
// a later area's load reuses, where a shot must neither hide a node nor count
// a weak point.
TEST(BossAiWeakPointsTest, AFightEndedEarlyTakesItsWeakPointsWithIt) {
  struct Case {
    char const* what;
    std::function<void(Shooter&)> end;
  };
  for (Case const& c : {Case{"the sequence stopped", [](Shooter& s) { s.stopShooting(); }},
                        Case{"another sequence started", [](Shooter& s) { (void)s.start(); }}}) {
    SCOPED_TRACE(c.what);
    auto arena = std::make_unique<BossArena>();
    BossArena& t = *arena;
    t.weakPointNodes();
    t.boss({55, 0, 95});
    t.shooter.handleProjectileImpact(t.weakPoint(1));
    ASSERT_TRUE(t.shooter.shootActionActive);
    ASSERT_NE(t.shooter.backNode.tree, nullptr);
    c.end(t.shooter);
    EXPECT_FALSE(t.shooter.shootActionActive);
    for (Shooter::WeakPoint const& point : t.shooter.weakPoints) EXPECT_EQ(point.node.tree, nullptr);
    EXPECT_EQ(t.shooter.backNode.tree, nullptr);
    for (int i = 1; i <= 6; ++i) {
      for (int hit = 0; hit < 3; ++hit) t.shooter.handleProjectileImpact(t.weakPoint(i));
      EXPECT_EQ(t.graph.entry(0).tree.node(t.nodes["PAame0" + std::to_string(i)]).flags & SceneNodeTree::kFlagHidden,
                0u);
    }
    EXPECT_TRUE(t.host.zones.empty());
    EXPECT_EQ(t.shooter.weakPointsDestroyed, 0);
  }
}

TEST_F(BossAi, AMissingWeakPointIsReported) {
  weakPointNodes({"PAame03"});
  boss({55, 0, 95});
  EXPECT_EQ(shooter.messages.occurrences("Shooter: weak point node PAame03 not found"), 1u);
  EXPECT_EQ(shooter.messages.occurrences("Shooter: weak point node PAame01 not found"), 0u);
}

TEST_F(BossAi, SpeedAndDelayFollowHealthAndDifficulty) {
  weakPointNodes();
  shooter.difficulty = 2;
  auto& r = boss({55, 0, 95}, 40);
  shooter.shootEffects.resize(1);
  shooter.bossEffect = 0;
  shooter.updateAi(perso(5));
  EXPECT_FLOAT_EQ(shooter.bossSpeed, 2.8f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(shooter.shootEffects[0].words[Shooter::kEffectDelayWord]), 30.0f / 1.4f);
  r.health = 120;
  shooter.difficulty = 0;
  shooter.initializeShootAction(5, perso(5));
  shooter.bossEffect = 0;
  shooter.updateAi(perso(5));
  EXPECT_FLOAT_EQ(shooter.bossSpeed, 1.0f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(shooter.shootEffects[0].words[Shooter::kEffectDelayWord]), 60.0f);
}

TEST_F(BossAi, RowsPast127StayPositive) {
  weakPointNodes();
  std::vector<std::string_view> const tall(140, "....");
  nav.load(zalvern::testing::navMap(kCell, {zalvern::testing::gridLayer(tall)}), 0);
  auto& r = boss({15, 0, 1355});
  formats::AniAnimation grid;  // cells of ten frames
  auto bank = std::make_shared<formats::AnimBank>();
  bank->frameCount = 89;
  grid.bank = bank;
  r.animation = &grid;
  Shooter::Pose own = shooter.poseOf(5);
  (void)shooter.shootActionStep(perso(5), 5, r, own);
  EXPECT_EQ(r.cellX, 1);
  EXPECT_EQ(r.cellZ, 135);
}

TEST_F(BossAi, ALeapTowardABlockedCellLandsInPlace) {
  weakPointNodes();
  auto& r = boss({55, 0, 65});
  Perso& p = perso(5);
  persos.setPosition(0, {85, 0, 85}, 0.0f);  // on the wall
  shooter.records[0].cellX = 7;  // the last free cell it stood on
  shooter.records[0].cellZ = 7;
  r.state = 18;
  r.waitTimer = -1.0f;
  shooter.playAiAnimation(p, r, r.animationClass->findAnimation(12), 0);
  shooter.updateAi(p);
  ASSERT_EQ(r.state, 19);
  EXPECT_EQ(shooter.leapVector, (std::array<float, 2>{0.0f, 0.0f}));
  float const x = p.position[0];
  float const z = p.position[2];
  for (int i = 0; i < 5; ++i) shooter.updateAi(p);
  EXPECT_EQ(p.position[0], x);
  EXPECT_EQ(p.position[2], z);
}

TEST_F(BossAi, TheStrikesProjectileLeavesOnce) {
  weakPointNodes();
  auto& r = boss({55, 0, 95});
  Perso& p = perso(5);
  r.state = 21;
  shooter.playAiAnimation(p, r, r.animationClass->findAnimation(kBossStrikeId), 0);
  p.animator->frame = 0.0f;
  int steps = 0;
  while (r.state == 21 && steps < 20) {
    shooter.updateAi(p);
    ++steps;
  }
  EXPECT_EQ(r.state, 16);
  EXPECT_EQ(activeProjectiles(), 1);
}

TEST_F(BossAi, DeathsAreReportedWhenTheOneShotEnds) {
  weakPointNodes();
  auto& r = boss({55, 0, 95});
  Perso& p = perso(5);
  shooter.playAiAnimation(p, r, r.animationClass->findAnimation(6), 2);
  r.flags |= Shooter::kOneShot;
  r.health = 0;
  for (int i = 0; i < 20 && host.zoneCount(3) == 0; ++i) shooter.updateAi(p);
  EXPECT_EQ(host.zones, (std::vector<std::pair<int, int>>{{3, 5}}));
}

// The boss's shoot action as a grid of nine cells of ten frames (row 0
// above, row 2 below, the middle column straight ahead): its back node
// (id 2) is turned by as many degrees as the key's number, so its pose names
// the key sampled; the shadow root (id 0) stands still.
std::shared_ptr<formats::AnimBank const> headGridBank() {
  constexpr uint32_t kFrames = 89;
  std::vector<formats::AnimTrackKeys> tracks(2);
  tracks[0].id = 0;
  tracks[1].id = 2;
  for (uint32_t k = 0; k <= kFrames; ++k) {
    tracks[0].rotations.push_back(zalvern::testing::turnY(0.0));
    tracks[1].rotations.push_back(zalvern::testing::turnY(static_cast<double>(k)));
    for (auto& track : tracks) track.translations.push_back({0.0f, 0.0f, 0.0f});
  }
  return std::make_shared<formats::AnimBank>(formats::makeAnimBank(kFrames, std::move(tracks)));
}

// The grid cell whose key the node's rotation shows at the frame; -1 when
// it shows no single key.
int shownCell(math::Mat3 const& rotation, float frame, int cellFrames) {
  for (int k = 0; k < 90; ++k) {
    math::Mat3 const key = math::quaternionToMatrix(zalvern::testing::turnY(static_cast<double>(k)));
    float worst = 0.0f;
    for (size_t i = 0; i < key.size(); ++i) worst = std::max(worst, std::fabs(key[i] - rotation[i]));
    if (worst < 1e-4f) return (k - static_cast<int>(frame)) / cellFrames;
  }
  return -1;
}

TEST_F(BossAi, TheShootActionTurnsTheHeadTowardThePlayerThroughItsGrid) {
  struct Case {
    char const* name;
    math::Vec3 player;
    int cell;
  };
  // The boss at (55, 0, 95) faces -z and aims from its hip, at the height of
  // the player's hip when both stand at y 0 (+y is down).
  std::vector<Case> const cases{
      {"straight ahead, level", {55, 0, 35}, 4},
      {"level, off to +x", {155, 0, 45}, 5},
      {"level, off to -x", {-45, 0, 45}, 3},
      {"ahead, above", {55, -200, 55}, 1},
      {"ahead, below", {55, 200, 55}, 7},
      {"above, off to +x", {155, -200, 45}, 2},
      {"below, off to -x", {-45, 200, 45}, 6},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto arena = std::make_unique<BossArena>();
    BossArena& t = *arena;
    auto file = std::make_shared<formats::AniFile>(*t.passers.animations);
    for (auto& animation : file->classes[2].animations) {
      if (animation.id == 13) animation.bank = headGridBank();
    }
    t.passers.animations = file;
    t.weakPointNodes();
    t.persos.setPosition(0, c.player, 0.0f);
    Perso& player = t.perso(0);
    t.persos.treeOf(player.sceneEntry)->applyTransforms(player.rootNode);
    auto& r = t.boss({55, 0, 95});
    Perso& boss = t.perso(5);
    // The arena's boss names no aim node beside its fire nodes: it aims
    // from its hip here (a loaded model's aim node is its first fire
    // node's, SessionBossAimTest).
    boss.aimNode = boss.rootNode;
    Shooter::Pose own = t.shooter.poseOf(5);
    ASSERT_FALSE(t.shooter.shootActionStep(boss, 5, r, own));
    ASSERT_TRUE(boss.animator->gridMode);
    EXPECT_EQ(shownCell(boss.animator->pose.rotations[2], boss.animator->frame, 10), c.cell);
  }
}

}  // namespace
}  // namespace zalvern::game

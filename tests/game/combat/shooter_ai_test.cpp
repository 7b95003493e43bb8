/*
 * Tests the enemies' per-step control one piece at a time: measuring a target, turning to it,
 * moving over grid cells, choosing a close attack and advancing the animation. Most tests fill in
 * the record or the shared target geometry by hand and call one method, so the state a full step
 * would have prepared must be set first. Others run whole steps, across a replaced map and
 * animation file, or in a seeded fight that must end the same way twice. Grid positions use cells
 * of 10 units, with cell 1 centred at 15.
 */
#include <cmath>

#include "game/scenario/random_stream.h"
#include "tests/game/combat/shooter_fixture.h"
#include "tests/support/pose_fixture.h"

namespace zalvern::game {
namespace {

struct ShooterAi : ::testing::Test, ShooterArena {
  ShooterAi() { passers.randomOverride = [](int) { return 0; }; }
  // An open 6 x 6 layer with a wall at (3, 2) and one at (2, 3).
  void openMap() {
    // Each string is a row along z and each character a cell along x, so the '#' at index 3 of row
    // 2 is cell (3, 2).
    nav.load(zalvern::testing::navMap(kCell, {zalvern::testing::gridLayer(
                                                 {"......", "......", "...#..", "..#...", "......", "......"})}),
             0);
  }
};

TEST_F(ShooterAi, RecordsWithoutAnimationOrBehaviour) {
  fighter(3, {0, 0, 0});
  fighter(4, {100, 0, 0});
  shooter.records[4].behaviour = 0x47FBA0;  // no behaviour of its own
  // With an animation set the step runs to its end, which the sound callback and the cleared
  // kAiPrevious show.
  shooter.records[4].animation = &passers.animations->classes[0].animations[0];
  std::vector<int> sounds;
  shooter.playAnimationSounds = [&](Shooter::Animation const* a, float, float, math::Vec3 const& at) {
    sounds.push_back(static_cast<int>(a->kind));
    EXPECT_EQ(at, (math::Vec3{100, 0, 0}));
  };
  shooter.updateAi(*persos.perso(3));  // no animation: the step ends early
  EXPECT_EQ(shooter.aiCharacter, 3);
  shooter.updateAi(*persos.perso(4));
  EXPECT_TRUE(shooter.records[3].flags & Shooter::kAiPrevious);  // stays on the record without animation
  EXPECT_FALSE(shooter.records[4].flags & Shooter::kAiPrevious);
  EXPECT_EQ(sounds, (std::vector<int>{4}));
  // A suspended step plays no sound and leaves kAiPrevious set, although the step before had
  // cleared it.
  shooter.controlSuspended = true;
  shooter.updateAi(*persos.perso(4));
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(shooter.records[4].flags & Shooter::kAiPrevious);
}

TEST_F(ShooterAi, LoopingAnimationsRestartAtDtPlusOne) {
  Perso& p = fighter(3, {15, 0, 15});
  updater.globals.dt = 1.5f;
  auto& r = shooter.records[3];
  shooter.playAiAnimation(p, r, &passers.animations->classes[0].animations[0], 0);
  // From frame 9 a step of 1.5 passes the end. The restart frame comes from the step itself, 1.5 +
  // 1 = 2.5, and previousFrame returns to 0 so that no interval spans the jump.
  p.animator->frame = 9.0f;
  shooter.advanceAiAnimation(p, r, shooter.poseOf(3), 1.5f);
  EXPECT_EQ(p.animator->frame, 2.5f);
  EXPECT_EQ(p.animator->previousFrame, 0.0f);
  // A frozen record keeps its frame, so the same call now leaves 2.5 as it was.
  r.flags |= Shooter::kFrozen;
  shooter.advanceAiAnimation(p, r, shooter.poseOf(3), 1.5f);
  EXPECT_EQ(p.animator->frame, 2.5f);
}

TEST_F(ShooterAi, TurningTowardTheTarget) {
  Perso& p = fighter(3, {0, 0, 0});
  struct Case {
    char const* name;
    float forward;
    float lateral;
    bool allowTurn;
    int answer;
    float heading;
  };
  // No case both returns an angle and changes the heading. A target behind yields the angle for a
  // turn if one is allowed; otherwise the heading is nudged, by 10 degrees when the target is
  // behind and by 1 when it is slightly aside. A positive lateral value lowers the heading and a
  // negative one raises it.
  Case const cases[] = {
      {"straight behind", -10.0f, 0.0f, true, 180, 100.0f},
      {"behind to the left", -5.0f, -8.0f, true, 90, 100.0f},
      {"behind to the right", -5.0f, 8.0f, true, -90, 100.0f},
      {"behind, no turn asked", -5.0f, 8.0f, false, 0, 90.0f},
      {"ahead", 10.0f, 0.5f, true, 0, 100.0f},
      {"slightly aside", 9.5f, -3.0f, true, 0, 101.0f},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The call may write the heading, so each case starts again from 100.
    p.angles[1] = 100.0f;
    shooter.targetGeometry.forward = c.forward;
    shooter.targetGeometry.lateral = c.lateral;
    // turnTowardTarget reads the geometry left by an earlier measurement. It is written by hand
    // here, and the distance need not agree with the forward and lateral values.
    shooter.targetGeometry.distanceSquared = 100.0f;
    shooter.targetGeometry.distance = 10.0f;
    EXPECT_EQ(shooter.turnTowardTarget(p, c.allowTurn), c.answer);
    EXPECT_EQ(p.angles[1], c.heading);
  }
}

TEST_F(ShooterAi, MeasuringTheTarget) {
  fighter(3, {0, 0, 0});
  // A cosine of 0.5 opens the view 60 degrees to either side. At distance 100 straight ahead the
  // target passes; 300 is past the range of 200; a heading of 90 brings the cosine to 0, below the
  // limit.
  shooter.records[3].viewCosine = 0.5f;
  shooter.records[3].sightRange = 200.0f;
  // Heading 0 faces -z: a target at z = +100 lies ahead of the measure's own-minus-target offset.
  EXPECT_TRUE(shooter.measureTarget(shooter.records[3], {0, 0, 100, 0}, {0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(shooter.targetGeometry.forward, 100.0f);
  EXPECT_FLOAT_EQ(shooter.targetGeometry.distanceSquared, 10000.0f);
  EXPECT_FALSE(shooter.measureTarget(shooter.records[3], {0, 0, 300, 0}, {0, 0, 0, 0}));  // out of sight
  EXPECT_FALSE(shooter.measureTarget(shooter.records[3], {0, 0, 100, 90}, {0, 0, 0, 0}));  // aside
}

TEST_F(ShooterAi, MotionOverTheGrid) {
  openMap();
  fighter(3, {15, 0, 15});
  auto& r = shooter.records[3];
  r.navLayer = 0;
  r.cellX = 1;
  r.cellZ = 1;
  EXPECT_EQ(shooter.moveOnGrid(r, 15, 15, 10, 0, 2), 0);  // two steps: the cell two ahead
  EXPECT_EQ(r.cellX, 3);
  EXPECT_EQ(r.cellZ, 1);
  EXPECT_TRUE(r.flags & Shooter::kCellChanged);
  // The snap point is the centre of the cell reached, here 3 x 10 + 5 = 35 along x.
  EXPECT_EQ(shooter.snapPoint, (std::array<float, 2>{35, 15}));
  EXPECT_EQ(shooter.moveOnGrid(r, 35, 15, 0, 0, 1), 0);
  EXPECT_FALSE(r.flags & Shooter::kCellChanged);

  // Two steps of 10 would end at z = 35 in the open cell (3, 3), yet the move fails: the cells
  // crossed on the way count too. Cell and snap point stay where they were.
  EXPECT_EQ(shooter.moveOnGrid(r, 35, 15, 0, 10, 2), 1);  // the wall at (3, 2)
  EXPECT_EQ(r.cellZ, 1);
  EXPECT_EQ(shooter.snapPoint, (std::array<float, 2>{35, 15}));
  nav.setCellValue(0, 4, 1, 0x80);
  EXPECT_EQ(shooter.moveOnGrid(r, 35, 15, 10, 0, 1), -127);  // taken by another character
  EXPECT_EQ(shooter.moveOnGrid(r, 35, 15, -100, 0, 1), -1);  // off the layer
  // In state 2 the grid no longer holds the character back, so the motion just refused is
  // accepted.
  r.state = 2;
  EXPECT_EQ(shooter.moveOnGrid(r, 35, 15, -100, 0, 1), 0);
}

TEST_F(ShooterAi, CellsAreMarkedBetweenSteps) {
  openMap();
  Perso& p = fighter(3, {15, 0, 15});
  auto& r = shooter.records[3];
  r.navLayer = 0;
  r.cellX = 1;
  r.cellZ = 1;
  shooter.occupyCell(p, r);
  EXPECT_EQ(nav.cellValue(0, 1, 1), 0x80);
  // The mark overwrites the cell's value, so the old value, 1, is kept in the record for
  // releaseCell to put back.
  EXPECT_EQ(r.cellKind, 1);
  EXPECT_EQ(r.lastFreeX, 15.0f);
  r.health = 5;
  r.state = 2;
  shooter.releaseCell(r);
  EXPECT_EQ(nav.cellValue(0, 1, 1), 0x80);  // out of navigation: the mark stays
  // Back in state 0 the release works and restores the saved value.
  r.state = 0;
  shooter.releaseCell(r);
  EXPECT_EQ(nav.cellValue(0, 1, 1), 1);
}

TEST_F(ShooterAi, CloseAttacksDrawOnlyOnTies) {
  fighter(3, {0, 0, 0});
  // chooseCloseAttack is given the record without its slot, so the character whose stats apply has
  // to be set beforehand.
  shooter.aiCharacter = 3;
  auto& r = shooter.records[3];
  // 5 and 6 get the same reach, 7 a longer one, and the 0 fills an unused entry.
  r.attackAnimationIds = {5, 6, 7, 0};
  stats.set(3, 21, 2, 5);
  stats.set(3, 21, 2, 6);
  stats.set(3, 21, 3, 7);  // reaches farther: never better
  shooter.targetGeometry.distanceSquared = 0.0f;
  std::vector<uint32_t> keys;
  // At distance 0 all three attacks reach, but the shorter reach wins, which leaves 5 and 6 tied.
  // One draw settles it: 2 keeps 5 and 0 switches to 6.
  for (int draw : {2, 0}) {
    keys.clear();
    shooter.random.override = [&](uint32_t key) {
      keys.push_back(key);
      return draw;
    };
    EXPECT_EQ(shooter.chooseCloseAttack(r), draw == 2 ? 5 : 6);
    EXPECT_EQ(keys, (std::vector<uint32_t>{0x4210BC}));
  }
  shooter.targetGeometry.distanceSquared = 100.0f * 100.0f;
  EXPECT_EQ(shooter.chooseCloseAttack(r), 7);  // only the longest reach gets there
  shooter.targetGeometry.distanceSquared = 200.0f * 200.0f;
  // Beyond the longest reach the answer is 0, meaning no attack.
  EXPECT_EQ(shooter.chooseCloseAttack(r), 0);
}

TEST_F(ShooterAi, TurnsWithoutTurnAnimationsUseTheFallback) {
  Perso& p = fighter(3, {0, 0, 0});
  std::vector<uint32_t> keys;
  shooter.random.override = [&](uint32_t key) {
    keys.push_back(key);
    return 0;
  };
  struct Case {
    int angle;
    float heading;
  };
  // Without a turn animation the heading moves by a small step: 5 degrees toward the sign for a
  // quarter turn, 10 for a half turn, nothing for 45. The key passed in is drawn once over the
  // four cases.
  for (Case const& c : {Case{-90, 95.0f}, Case{90, 105.0f}, Case{180, 110.0f}, Case{45, 100.0f}}) {
    p.angles[1] = 100.0f;
    shooter.startTurn(p, shooter.records[3], c.angle, 0x1234);
    EXPECT_EQ(p.angles[1], c.heading) << c.angle;
  }
  EXPECT_EQ(keys, (std::vector<uint32_t>{0x1234}));
}

TEST_F(ShooterAi, ReplacedMapsAndAnimationFilesAreNeverFollowed) {
  openMap();
  NavMapData patrol = zalvern::testing::navMap(kCell, {zalvern::testing::gridLayer({"....", "....", "...."})});
  patrol.layers[0].paths.push_back({4, 0, {{1, 1, 0}, {2, 1, 0}}});
  nav.load(std::move(patrol), 0);
  Perso& p = fighter(3, {15, 0, 15});
  auto& r = shooter.records[3];
  r.behaviour = Shooter::kPatrolAndEngage;
  r.navLayer = 0;
  r.cellX = 1;
  r.cellZ = 1;
  stats.set(3, 28, 1);
  ASSERT_TRUE(shooter.PersoCombatAction(3, 0, 4));
  ASSERT_NE(nav.path(r.path), nullptr);
  r.route = nav.nearestPassage(0, 0, p.position);
  // These copies outlive the map they point into, so they can be put back into the record later as
  // stale references.
  NavRef const oldPath = r.path;
  NavRef const oldRoute = r.route;
  openMap();  // the next area's map replaces it
  passers.animations = arenaAnimations({11});
  EXPECT_TRUE(shooter.PersoCombatAction(3, 0, 0));
  // Several rounds run on the record while its old class and old references meet the new map and
  // file.
  for (int i = 0; i < 3; ++i) {
    shooter.updateAi(p);
    shooter.advanceAiAnimation(p, r, shooter.poseOf(3), 1.0f);
    shooter.alertNearby(-1, p.position);
  }
  EXPECT_EQ(r.animation->kind, 10u);  // alerted: the run of the class the record still holds

  // The stop drops the old map's path and route and follows neither.
  NavMapData next = zalvern::testing::navMap(kCell, {zalvern::testing::gridLayer({"....", "....", "...."})});
  // This path has the same layer, position and number as the old one and is already taken. A stale
  // reference resolved by position would clear its flag.
  next.layers[0].paths.push_back({4, NavPath::kInUse, {{1, 1, 0}}});
  nav.load(std::move(next), 0);
  // The requests above may already have dropped these, so they are restored to give the stop
  // something stale to release.
  r.path = oldPath;
  r.route = oldRoute;
  shooter.stopShooting();
  EXPECT_FALSE(r.path.valid());
  EXPECT_FALSE(r.route.valid());
  EXPECT_EQ(nav.data.layers[0].paths[0].flags, NavPath::kInUse);  // the new map's path stays taken
  EXPECT_EQ(p.controlMode, 0);
}

// Three enemies and the player trade shots; every draw comes from one seeded stream.
std::vector<int> playOut(uint32_t seed) {
  // The arena is local, so nothing passes from one run to the next except through the seed.
  ShooterArena arena;
  RandomStream stream;
  stream.seed(seed);
  // Both consumers share one stream, so the order of draws is part of the result: one draw more or
  // less shifts those that follow.
  arena.shooter.random.stream = &stream;
  arena.passers.randomStream = &stream;
  arena.player({0, 0, 0}, 200);
  for (int slot : {2, 3, 4}) {
    arena.fighter(slot, {static_cast<float>(slot * 60), 0, -200}, 40);
    arena.stats.set(slot, 24, 20);
    arena.stats.set(slot, 32, 50);
    arena.stats.set(slot, 33, 100);
    arena.shooter.records[static_cast<size_t>(slot)].behaviour = Shooter::kPatrolAndEngage;
  }
  arena.stats.set(0, 29, 30);
  for (int step = 0; step < 300; ++step) {
    for (int slot : {2, 3, 4}) arena.shooter.updateCharacter(*arena.persos.perso(slot));
    if (step % 7 == 0) {
      // With no projectile free, the draw for the target is skipped as well, so the stream's
      // position depends on the fight so far.
      if (Shooter::Projectile* p = arena.shooter.freeProjectile()) {
        int const target = 2 + stream.next(0x1) % 3;
        p->active = true;
        // Shots come at steps 0, 7, 14 and so on, so the owner alternates between the player and
        // the drawn enemy.
        p->owner = step % 2 == 0 ? 0 : target;
        p->damage = 3 + step % 12;
        p->position = {0, -30, 0};
        p->speed = 40.0f;
        float const dx = static_cast<float>(target * 60);
        float const d = std::sqrt(dx * dx + 200.0f * 200.0f);
        // The direction is scaled to length 40 to match the speed. For slot 2, dx is 120 and d
        // about 233.2, giving roughly 20.6 along x and -34.3 along z.
        p->velocity = {dx / d * 40.0f, 0, -200.0f / d * 40.0f};
      }
      arena.shooter.dodgeIfAimedAt(arena.shooter.choosePlayerTarget(*arena.persos.perso(0), 0), 0);
    }
    arena.shooter.step();
  }
  std::vector<int> out;
  for (int slot : {0, 2, 3, 4}) {
    auto const& r = arena.shooter.records[static_cast<size_t>(slot)];
    // Six numbers per slot, with -1 for a record without an animation.
    out.insert(out.end(), {r.health, static_cast<int>(r.flags), r.action, r.state, r.idleCounter,
                           r.animation != nullptr ? static_cast<int>(r.animation->kind) : -1});
  }
  return out;
}

TEST(ShooterDeterminism, SeededRunsGiveTheSameRecords) {
  std::vector<int> const first = playOut(1234);
  EXPECT_EQ(playOut(1234), first);
  // A different seed must change the outcome; without this check, a fight that ignored its stream
  // would also pass the comparison above.
  EXPECT_NE(playOut(99), first);
}

}  // namespace
}  // namespace zalvern::game

namespace zalvern::game {
namespace {

TEST_F(ShooterAi, AMotionBlockedOnBothAxesTurnsRound) {
  openMap();
  Perso& p = fighter(3, {25, 0, 25});
  auto& r = shooter.records[3];
  r.navLayer = 0;
  r.cellX = 2;
  r.cellZ = 2;
  // Root motion of (1, 10, 100) a frame: every way out of the cell leaves the layer.
  formats::AniAnimation walk;
  walk.kind = 9;
  walk.bank = std::make_shared<formats::AnimBank>(zalvern::testing::turningBank(10, {0, 1, 2, 3}, 0.0));
  shooter.playAiAnimation(p, r, &walk, 0);
  // Taken before the step, so the checks below can tell the height, which may change, from x and
  // z, which may not.
  math::Vec3 const model = persos.modelPosition(3);
  p.angles[1] = 30.0f;
  shooter.advanceAiAnimation(p, r, shooter.poseOf(3), 1.0f);
  // Facing +x is 90 degrees, and the turn adds 180.
  EXPECT_EQ(p.angles[1], 270.0f);  // faced along +x for the last try, then turned round
  EXPECT_TRUE(r.flags & 0x100);
  EXPECT_EQ(p.position[0], 25.0f);
  EXPECT_EQ(p.position[2], 25.0f);
  EXPECT_EQ(persos.modelPosition(3)[0], model[0]);  // only the height follows the motion
  EXPECT_EQ(persos.modelPosition(3)[2], model[2]);
  EXPECT_GT(persos.modelPosition(3)[1], model[1]);
  // The blocked step still marks the cell the character stands on.
  EXPECT_EQ(nav.cellValue(0, 2, 2), 0x80);

  r.flags |= 0x200;  // the state keeps its heading
  // The step before left 270, so the heading is set again to show that this one leaves it alone.
  p.angles[1] = 30.0f;
  shooter.advanceAiAnimation(p, r, shooter.poseOf(3), 1.0f);
  EXPECT_EQ(p.angles[1], 30.0f);
}

}  // namespace
}  // namespace zalvern::game

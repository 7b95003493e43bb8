#include <algorithm>
#include <functional>

#include "tests/game/combat/shooter_fixture.h"

namespace zalvern::game {
namespace {

// Animation ids of the patrol class, by kind.
constexpr uint32_t kPatrolCloseAttackId = 9;  // the first of kind 12
constexpr uint32_t kPatrolRecoveryKind = 23;
constexpr uint32_t kPatrolReloadKind = 35;

// A long layer 0 (40 x 4 cells, a door cell at (2, 2)) and a small layer 1
// below it, joined by a passage from (25, 15) to (45, -100, 15).
struct PatrolArena : ShooterArena {
  PatrolArena() {
    passers.animations = arenaAnimations({4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 25, 13, 23, 33, 34, 35});
    std::string const row(40, '.');
    std::string doorRow = row;
    doorRow[2] = 'a';
    NavMapData map = zalvern::testing::navMap(
        kCell, {zalvern::testing::gridLayer({row, row, doorRow, row}),
                zalvern::testing::gridLayer({"......", "......", "......", "......"}, 0.0f, 0.0f, -100.0f)});
    map.layers[0].passages.push_back({1, 25.0f, 0.0f, 15.0f, 45.0f, -100.0f, 15.0f});
    nav.load(std::move(map), 0);
    Perso& hero = player({55, 0, 15}, 200);
    auto& h = shooter.records[0];
    h.navLayer = 0;
    h.cellX = 5;
    h.cellZ = 1;
    (void)hero;
  }

  // An enemy at the centre of a cell of a layer (0 unless said), facing +x,
  // idle, with wide ranges and the player as its target.
  Shooter::CombatRecord& enemy(int slot, int cx, int cz, int layer = 0) {
    float const floor = nav.data.layers[static_cast<size_t>(layer)].floorY;
    Perso& p = fighter(slot, {cx * 10.0f + 5.0f, floor, cz * 10.0f + 5.0f});
    p.angles[1] = 90.0f;
    auto& r = shooter.records[static_cast<size_t>(slot)];
    r.behaviour = Shooter::kPatrolAndEngage;
    r.navLayer = static_cast<uint8_t>(layer);
    r.cellX = cx;
    r.cellZ = cz;
    r.target = 0;
    r.sightRange = 1000.0f;
    r.fireRange = 1300.0f;
    r.loseRange = 5000.0f;
    r.state = 3;
    shooter.playAiAnimation(p, r, shooter.pickAnimation(r, 11), 0);
    shooter.occupyCell(p, r);
    return r;
  }
  Perso& perso(int slot) { return *persos.perso(slot); }
  // Steps the character until its state changes; the steps taken.
  int stepUntilChange(int slot, int limit) {
    int const was = shooter.records[static_cast<size_t>(slot)].state;
    for (int i = 1; i <= limit; ++i) {
      shooter.updateAi(perso(slot));
      if (shooter.records[static_cast<size_t>(slot)].state != was) return i;
    }
    return limit + 1;
  }
  int activeProjectiles() const {
    int n = 0;
    for (auto const& p : shooter.projectiles) n += p.active ? 1 : 0;
    return n;
  }
};

struct PatrolAi : ::testing::Test, PatrolArena {};

TEST_F(PatrolAi, StateChanges) {
  struct Case {
    char const* name;
    std::function<void(PatrolArena&)> setUp;
    int limit;
    int state;  // after the change (or the steps)
    std::function<void(PatrolArena&)> check;
  };
  std::vector<Case> const cases{
      {"a target on another layer, unseen and not alerted: a close attack on stale geometry",
       [](PatrolArena& t) {
         auto& r = t.enemy(3, 30, 1);
         t.shooter.records[0].navLayer = 1;
         r.attackAnimationIds = {static_cast<int32_t>(kPatrolCloseAttackId), 0, 0, 0};
         t.stats.set(3, 21, 1, static_cast<int>(kPatrolCloseAttackId));
         t.shooter.targetGeometry = {};  // the last measurement: zero distance
       },
       1, 10,
       [](PatrolArena& t) {
         EXPECT_TRUE(t.shooter.records[3].flags & Shooter::kAlerted);
         EXPECT_FALSE(t.shooter.records[3].route.valid());
       }},
      {"distance exactly 312: the side step",
       [](PatrolArena& t) {
         auto& r = t.enemy(3, 1, 1);
         r.flags |= Shooter::kAlerted;
         t.persos.setPosition(0, {15.0f + 312.0f, 0.0f, 15.0f}, 0.0f);
       },
       1, 13, nullptr},
      {"just closer than 312: the back-off",
       [](PatrolArena& t) {
         auto& r = t.enemy(3, 1, 1);
         r.flags |= Shooter::kAlerted;
         t.persos.setPosition(0, {15.0f + 311.5f, 0.0f, 15.0f}, 0.0f);
       },
       1, 8, nullptr},
      {"death during a one-shot reports zone 3 at its end only",
       [](PatrolArena& t) {
         auto& r = t.enemy(3, 30, 1);
         Perso& p = t.perso(3);
         t.shooter.playAiAnimation(p, r, t.shooter.pickAnimation(r, 5), 2);
         r.flags |= Shooter::kOneShot;
         p.animator->frame = 5.0f;
         r.health = 0;
       },
       5, 3,
       [](PatrolArena& t) {
         EXPECT_EQ(t.host.zones, (std::vector<std::pair<int, int>>{{3, 3}}));
         EXPECT_EQ(t.perso(3).controlMode, 3);
         t.shooter.updateAi(t.perso(3));  // without one-shot: out of the sequence
         EXPECT_EQ(t.perso(3).controlMode, 0);
         EXPECT_EQ(t.host.zones.size(), 1u);
       }},
      {"the first move after a passage is the chase, the target elsewhere",
       [](PatrolArena& t) {
         auto& r = t.enemy(3, 2, 1);
         Perso& p = t.perso(3);
         r.route = t.nav.nearestPassage(0, 1, p.position);
         r.state = 2;
         r.travel = 0.5f;
         r.postX = p.position[0] - 1.0f;
         r.postZ = p.position[2];
       },
       1, 6,
       [](PatrolArena& t) {
         EXPECT_EQ(t.shooter.records[3].navLayer, 1);
         EXPECT_NE(t.shooter.records[0].navLayer, 1);
         EXPECT_EQ(t.perso(3).position[0], 45.0f);
       }},
      {"reload without stat 18: none",
       [](PatrolArena& t) {
         auto& r = t.enemy(3, 30, 1);
         r.flags |= Shooter::kStat37Bit8;
         r.shotCount = 5;
         t.stats.set(3, 18, 0);
       },
       2, 3,
       [](PatrolArena& t) {
         EXPECT_EQ(t.shooter.records[3].shotCount, 5);
         EXPECT_FALSE(t.shooter.records[3].flags & Shooter::kOneShot);
       }},
      {"reload with stat 18 reached",
       [](PatrolArena& t) {
         auto& r = t.enemy(3, 30, 1);
         r.flags |= Shooter::kStat37Bit8;
         r.shotCount = 5;
         t.stats.set(3, 18, 5);
       },
       1, 3,
       [](PatrolArena& t) {
         auto const& r = t.shooter.records[3];
         EXPECT_EQ(r.shotCount, 0);
         EXPECT_TRUE(r.flags & Shooter::kOneShot);
         ASSERT_NE(r.animation, nullptr);
         EXPECT_EQ(r.animation->kind, kPatrolReloadKind);
       }},
      {"no target (the player's slot was -1): nothing is read for it",
       [](PatrolArena& t) {
         auto& r = t.enemy(3, 30, 1);
         r.target = -1;
         r.state = 6;
         r.flags |= Shooter::kAlerted;
       },
       1, 3, nullptr},
      {"a close-attack hit counts as a shot",
       [](PatrolArena& t) {
         auto& r = t.enemy(3, 2, 1);
         Perso& p = t.perso(3);
         t.persos.setPosition(0, {45.0f, 0.0f, 15.0f}, 0.0f);
         r.closeAttack = static_cast<int32_t>(kPatrolCloseAttackId);
         t.shooter.playAiAnimation(p, r, r.animationClass->findAnimation(kPatrolCloseAttackId), 0);
         r.state = 10;
         p.animator->frame = 6.0f;
         t.stats.set(3, 21, 5, static_cast<int>(kPatrolCloseAttackId));
         t.stats.set(3, 22, 4, static_cast<int>(kPatrolCloseAttackId));
         t.stats.set(0, 17, 0);
       },
       1, 10,
       [](PatrolArena& t) {
         auto const& r = t.shooter.records[3];
         EXPECT_EQ(r.shotCount, 1);
         EXPECT_EQ(t.shooter.records[0].health, 196);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto arena = std::make_unique<PatrolArena>();  // a fresh arena per case
    PatrolArena& t = *arena;
    c.setUp(t);
    t.stepUntilChange(3, c.limit);
    EXPECT_EQ(t.shooter.records[3].state, c.state);
    if (c.check) c.check(t);
  }
}

TEST_F(PatrolAi, AGunnerOfKind12FiresTwoProjectilesEveryStep) {
  models.models["GUNNER.3DO"] = arenaFigure({{"Ombre"}, {"Hanche", -1, {0, -30, 0}, 4}, {"Tire1", 1, {0, -40, 10}},
                                             {"Tire2", 1, {0, -40, -10}}});
  Perso& p = fighter(3, {305, 0, 15}, 50, 3, "GUNNER.3DO");
  p.angles[1] = 270.0f;
  auto& r = shooter.records[3];
  r.behaviour = Shooter::kPatrolAndEngage;
  r.kind = 12;
  r.navLayer = 0;
  r.cellX = 30;
  r.cellZ = 1;
  r.target = 0;
  r.sightRange = 1000.0f;
  r.state = 3;
  r.animationClass = std::shared_ptr<formats::AniClass const>(
      std::make_shared<formats::AniClass>(arenaClass(7, {{11, 1}}, 0)));  // not a firearm class
  shooter.playAiAnimation(p, r, shooter.pickAnimation(r, 11), 0);
  for (int n : {0, 1}) {
    stats.set(3, 35, -1 + 1, n);
    stats.weapons[{3, n}] = {0, 40, 5};
  }
  for (int step = 1; step <= 3; ++step) {
    shooter.updateAi(p);
    EXPECT_EQ(activeProjectiles(), 2 * step);
    EXPECT_EQ(r.state, 3);
  }
}

TEST_F(PatrolAi, TheSideStepIsChosenAgainWhenItEnds) {
  auto& r = enemy(3, 1, 1);
  r.flags |= Shooter::kAlerted;
  persos.setPosition(0, {15.0f + 320.0f, 0.0f, 15.0f}, 0.0f);
  int draws = 0;
  shooter.random.override = [&](uint32_t key) {
    if (key == 0x427544) ++draws;
    return 1;
  };
  ASSERT_EQ(stepUntilChange(3, 1), 1);
  ASSERT_EQ(r.state, 13);
  EXPECT_EQ(draws, 1);
  Perso& p = perso(3);
  for (int i = 0; i < 3; ++i) {
    p.animator->frame = 9.5f;  // the side step ends on this step
    shooter.updateAi(p);
    EXPECT_EQ(r.state, 13);
  }
  EXPECT_EQ(draws, 4);
}

// A back-off (8) or hold (9, 28) step whose perception turns it into the
// chase, the player straight behind: its turn draws the key of the state the
// step began in, as a recorded trace has it.
TEST(PatrolTurns, ATurnDrawsTheKeyOfTheStateItsStepBeganIn) {
  struct Case {
    int state;
    uint32_t key;
    uint32_t other;
  };
  for (Case const c : std::vector<Case>{{8, 0x425C5E, 0x425E71}, {9, 0x425E71, 0x425C5E}, {28, 0x425E71, 0x425C5E}}) {
    SCOPED_TRACE(c.state);
    auto arena = std::make_unique<PatrolArena>();
    PatrolArena& t = *arena;
    auto& r = t.enemy(3, 10, 1);  // facing +x, the player 50 units behind
    r.state = c.state;
    r.flags |= Shooter::kAlerted;
    r.fireRange = 10.0f;  // too far to strike or back off
    std::vector<uint32_t> keys;
    t.shooter.random.override = [&](uint32_t key) {
      keys.push_back(key);
      return 0;
    };
    t.shooter.updateAi(t.perso(3));
    EXPECT_EQ(r.state, 6);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), c.key), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), c.other), 0);
  }
}

TEST_F(PatrolAi, ADoorCountStaysBalancedAcrossAOneShot) {
  auto& r = enemy(3, 2, 2);  // on the door cell
  Perso& p = perso(3);
  shooter.updateAi(p);
  int const occupied = nav.data.doorSlots[0].occupants;
  shooter.playAiAnimation(p, r, shooter.pickAnimation(r, kPatrolRecoveryKind), 2);
  r.flags |= Shooter::kOneShot;
  for (int i = 0; i < 14; ++i) {
    shooter.updateAi(p);
    EXPECT_EQ(nav.data.doorSlots[0].occupants, occupied) << "step " << i;
  }
  EXPECT_FALSE(r.flags & Shooter::kOneShot);
}

// The arena stepped as the game steps it: the character update runs every
// character in the shooting mode through the Shooter, the player (slot 0)
// first, whose step drives the doors. Door slot 0 (the door cell (2, 2))
// joins scene object 10, which opens it, and 11, which shuts it; both rest.
struct SteppedPatrolArena : PatrolArena {
  struct Host : CombatHost {
    explicit Host(Shooter& s) : shooter(s) {}
    void UpdatePlayerCharacter(Perso& perso) override { shooter.updateCharacter(perso); }
    Shooter& shooter;
  };
  struct Doors : NavMap::Host {
    int doorPassage(int, int) override { return 0; }
    bool isAreaLoaded() override { return true; }
    void activateDoor(int objectId) override { activated.push_back(objectId); }
    std::vector<int> activated;
  };

  SteppedPatrolArena() {
    updater.attach(persos, game);
    nav.host = &doors;
    door().objectA = 10;
    door().objectB = 11;
  }
  NavDoorSlot& door() { return nav.data.doorSlots[0]; }
  // An enemy standing in the door that does not see the player.
  Shooter::CombatRecord& doorKeeper(int slot) {
    auto& r = enemy(slot, 2, 2);
    r.sightRange = 0.0f;
    return r;
  }
  // One game step, the Shooter's own step first; the door objects it activated.
  std::vector<int> step() {
    doors.activated.clear();
    shooter.step();
    updater.update();
    return doors.activated;
  }
  // With nobody in it, the door shuts at the next step and its cell is
  // free; it opens for the enemy in `slot` that stands in it next.
  void shutsThenOpensFor(int slot) {
    EXPECT_EQ(door().occupants, 0);
    EXPECT_EQ(step(), std::vector<int>{11}) << "nobody in the door: it shuts";
    EXPECT_EQ(nav.cellValue(0, 2, 2), 0x10) << "the door cell is free";
    doorKeeper(slot);
    EXPECT_EQ(step(), std::vector<int>{10}) << "the door opens for the next";
    EXPECT_EQ(door().occupants, 1);
  }
  // A new sequence started as the scenario starts one: the player, up again
  // with its health back, able to aim.
  void startAgain() {
    perso(0).ctlFile = aimingGraph();
    ASSERT_TRUE(stats.SetCharacterStat(0, 1, 50).ok());
    ASSERT_TRUE(shooter.start().ok());
  }

  Host game{shooter};
  Doors doors;
};

// An enemy that falls in a door, by a hit (its death one-shot plays first)
// or by a script that sets its health to 0 (none plays), leaves the door
// counted as it found it: the door shuts behind it and opens for the next.
TEST(PatrolDoors, AnEnemyFallenInADoorLeavesItToShutAndOpenForTheNext) {
  struct Case {
    char const* name;
    std::function<void(SteppedPatrolArena&)> kill;
  };
  std::vector<Case> const cases{
      {"a hit",
       [](SteppedPatrolArena& t) {
         ASSERT_EQ(t.shooter.damageCharacter(3, 500, {1.0f, 0.0f, 0.0f}), 0);
         ASSERT_TRUE(t.shooter.records[3].flags & Shooter::kOneShot);
       }},
      {"a script", [](SteppedPatrolArena& t) { ASSERT_TRUE(t.stats.SetCharacterStat(3, 1, 0).ok()); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto arena = std::make_unique<SteppedPatrolArena>();
    SteppedPatrolArena& t = *arena;
    t.doorKeeper(3);
    EXPECT_EQ(t.step(), std::vector<int>{10}) << "the door opens for it";
    c.kill(t);
    ASSERT_LE(t.shooter.records[3].health, 0) << "fallen";
    for (int i = 0; i < 30 && t.perso(3).controlMode == 3; ++i) (void)t.step();
    ASSERT_EQ(t.perso(3).controlMode, 0) << "out of the sequence";
    t.shutsThenOpensFor(4);
  }
}

// An enemy the script holds still in a door (combat action 5) leaves no
// mark while it stands so, and the door shuts; set going again, it counts in
// the door again and opens it.
TEST(PatrolDoors, AnEnemyHeldStillInADoorOpensItAgainWhenItGoesOn) {
  auto arena = std::make_unique<SteppedPatrolArena>();
  SteppedPatrolArena& t = *arena;
  t.doorKeeper(3);
  EXPECT_EQ(t.step(), std::vector<int>{10});
  ASSERT_TRUE(t.shooter.PersoCombatAction(3, 5, 0));
  for (int i = 0; i < 5; ++i) (void)t.step();
  EXPECT_EQ(t.door().occupants, 0);
  EXPECT_EQ(t.step(), std::vector<int>{11}) << "shut while it stands still";
  ASSERT_TRUE(t.shooter.PersoCombatAction(3, 0, 0));
  (void)t.step();
  EXPECT_EQ(t.door().occupants, 1);
  EXPECT_EQ(t.step(), std::vector<int>{10}) << "open again";
}

// Two layers joined by a passage from cell (2, 2) of layer 0, or from the
// plain cell (2, 1) beside it, to cell (4, 1) of layer 1, 100 below. Door
// slot 0 of layer 0 (objects 10 and 11) holds the cells (2, 2) and (3, 2);
// that of layer 1 (objects 20 and 21) holds (4, 2) and, onto a door, (4, 1).
NavMapData crossingMap(bool fromDoor, bool ontoDoor) {
  std::string const row(40, '.');
  std::string doorRow = row;
  doorRow[2] = doorRow[3] = 'a';
  NavMapData map = zalvern::testing::navMap(
      ShooterArena::kCell,
      {zalvern::testing::gridLayer({row, row, doorRow, row}),
       zalvern::testing::gridLayer({"......", ontoDoor ? "....a." : "......", "....a.", "......"}, 0.0f, 0.0f,
                                   -100.0f)});
  map.layers[0].passages.push_back({1, 25.0f, 0.0f, fromDoor ? 25.0f : 15.0f, 45.0f, -100.0f, 15.0f});
  for (int layer : {0, 1}) {
    NavDoorSlot& slot = map.doorSlots[static_cast<size_t>(layer) * NavMapData::kDoorSlotsPerLayer];
    slot.objectA = 10 + 10 * layer;
    slot.objectB = 11 + 10 * layer;
  }
  return map;
}

// An alerted enemy on the passage's first point, (2, `cellZ`); whether it
// steps into the passage within ten steps.
Shooter::CombatRecord& chaser(SteppedPatrolArena& t, int slot, int cellZ = 2) {
  auto& r = t.enemy(slot, 2, cellZ);
  r.flags |= Shooter::kAlerted;
  r.fireRange = 10.0f;  // nothing to fire at or strike from afar
  return r;
}
bool crosses(SteppedPatrolArena& t, Shooter::CombatRecord const& r) {
  for (int i = 0; i < 10 && r.state != 2; ++i) (void)t.step();
  return r.state == 2;
}

// An alerted enemy (slot 3) crosses the passage toward the player, who
// waits on layer 1 at (15, -100, 35). The passage starts on cell (2, 2) of
// layer 0, one of the two cells of door slot 0 (objects 10 and 11), or on
// the plain cell (2, 1) beside it, and ends on cell (4, 1) of layer 1, one
// of the two cells of that layer's door slot 0 (objects 20 and 21), or on a
// plain cell there. A keeper stands in the other cell of each door (slots 1
// and 2, stepped before the enemy), so both doors stay open. However the
// enemy leaves (a fall on the far side, a fall in the passage, the
// sequence's end), each door counts it only while it stands in it: no door
// ever shuts on its keeper, and each count is its keeper's again.
TEST(PatrolDoors, ACrossingLeavesEveryDoorCountedAsItFoundIt) {
  enum class Leaves { FallsThereByAScript, FallsThereByAHit, FallsInThePassageByAHit, StopsInThePassage };
  struct Case {
    char const* name;
    bool fromDoor;
    bool ontoDoor;
    Leaves leaves;
  };
  std::vector<Case> const cases{
      {"from a door, then a fall on the far side", true, false, Leaves::FallsThereByAScript},
      {"onto a door, then a fall there", false, true, Leaves::FallsThereByAScript},
      {"from a door onto a door, then a fall there by a hit", true, true, Leaves::FallsThereByAHit},
      {"onto a door, a fall in the passage by a hit", false, true, Leaves::FallsInThePassageByAHit},
      {"from a door onto a door, the sequence ends in the passage", true, true, Leaves::StopsInThePassage},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto arena = std::make_unique<SteppedPatrolArena>();
    SteppedPatrolArena& t = *arena;
    t.nav.load(crossingMap(c.fromDoor, c.ontoDoor), 0);
    NavDoorSlot& nearDoor = t.nav.data.doorSlots[0];
    NavDoorSlot& farDoor = t.nav.data.doorSlots[NavMapData::kDoorSlotsPerLayer];
    t.persos.setPosition(0, {15.0f, -100.0f, 35.0f}, 0.0f);
    for (auto [slot, cx, cz, layer] : {std::array{1, 3, 2, 0}, std::array{2, 4, 2, 1}}) {
      auto& keeper = t.enemy(slot, cx, cz, layer);
      keeper.sightRange = 0.0f;
      keeper.fireRange = 0.0f;
    }
    int stepNumber = 0;
    auto step = [&] {
      ++stepNumber;
      EXPECT_EQ(t.step(), (std::vector<int>{10, 20})) << "step " << stepNumber << ": both doors open on their keepers";
    };

    auto& r = chaser(t, 3, c.fromDoor ? 2 : 1);
    Perso& p = t.perso(3);
    step();
    EXPECT_EQ(nearDoor.occupants, c.fromDoor ? 2 : 1);
    for (int i = 0; i < 5 && r.state != 2; ++i) step();
    ASSERT_EQ(r.state, 2) << "in the passage";
    EXPECT_EQ(t.nav.cellValue(1, 4, 1), 0x80) << "its end cell is taken ahead of it";
    EXPECT_EQ(nearDoor.occupants, 1);
    EXPECT_EQ(farDoor.occupants, 1);

    if (c.leaves == Leaves::FallsInThePassageByAHit) {
      ASSERT_EQ(t.shooter.damageCharacter(3, 500, {1.0f, 0.0f, 0.0f}), 0);
    } else if (c.leaves == Leaves::StopsInThePassage) {
      t.shooter.stopShooting();
    } else {
      // It walks the passage to its end.
      t.persos.setPosition(3, {45.0f, p.position[1], 15.0f}, p.angles[1]);
      step();
      ASSERT_EQ(r.navLayer, 1) << "across";
      ASSERT_NE(r.state, 2);
      step();
      EXPECT_EQ(farDoor.occupants, c.ontoDoor ? 2 : 1) << "the far door counts it where it stands";
      if (c.leaves == Leaves::FallsThereByAHit) {
        ASSERT_EQ(t.shooter.damageCharacter(3, 500, {1.0f, 0.0f, 0.0f}), 0);
      } else {
        ASSERT_TRUE(t.stats.SetCharacterStat(3, 1, 0).ok());
      }
    }
    if (c.leaves == Leaves::StopsInThePassage) {
      // Every character leaves the doors; ended in the passage, the enemy
      // gives back the end cell it took ahead, and takes no door.
      EXPECT_EQ(nearDoor.occupants, 0);
      EXPECT_EQ(farDoor.occupants, 0);
      EXPECT_EQ(t.nav.cellValue(1, 4, 1), 0x10) << "the end cell is free";
      continue;
    }
    for (int i = 0; i < 30 && p.controlMode == 3; ++i) step();
    ASSERT_EQ(p.controlMode, 0) << "out of the sequence";
    step();
    EXPECT_EQ(nearDoor.occupants, 1);
    EXPECT_EQ(farDoor.occupants, 1);
    EXPECT_EQ(t.nav.cellValue(0, 2, 2), 0x10) << "the near door cell is free";
    EXPECT_EQ(t.nav.cellValue(1, 4, 1), c.ontoDoor ? 0x10 : 1) << "the end cell is free";
    EXPECT_EQ(t.nav.cellValue(0, 4, 1), 1) << "the cell above the end is as it was";
  }
}

// The player counts in a door while it stands there, whatever its health:
// a script that sets it to 0 keeps its mark between steps, and it still
// counts once, leaves the door as it walks off, and the door shuts.
TEST(PatrolDoors, APlayerWithoutHealthCountsOnceInADoorAndLeavesIt) {
  for (bool const healthBackFirst : {false, true}) {
    SCOPED_TRACE(healthBackFirst ? "its health back, then off the door" : "off the door, its health still 0");
    auto arena = std::make_unique<SteppedPatrolArena>();
    SteppedPatrolArena& t = *arena;
    t.persos.setPosition(0, {25.0f, 0.0f, 25.0f}, 0.0f);  // on the door cell
    EXPECT_EQ(t.step(), std::vector<int>{10});
    ASSERT_TRUE(t.stats.SetCharacterStat(0, 1, 0).ok());
    ASSERT_EQ(t.shooter.records[0].health, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.step(), std::vector<int>{10}) << "step " << i;
      EXPECT_EQ(t.door().occupants, 1) << "step " << i;
    }
    if (healthBackFirst) {
      ASSERT_TRUE(t.stats.SetCharacterStat(0, 1, 50).ok());
      EXPECT_EQ(t.step(), std::vector<int>{10});
    }
    t.persos.setPosition(0, {55.0f, 0.0f, 15.0f}, 0.0f);
    (void)t.step();
    t.shutsThenOpensFor(3);
  }
}

// An enemy in the passage when the sequence stops gives back the end cell it
// took ahead. In the next sequence in the area the player standing there is
// given that cell and its door opens for it, and the next enemy crosses.
TEST(PatrolDoors, AnEnemyStoppedInThePassageLeavesItToTheNextSequence) {
  auto arena = std::make_unique<SteppedPatrolArena>();
  SteppedPatrolArena& t = *arena;
  t.nav.load(crossingMap(true, true), 0);
  t.persos.setPosition(0, {15.0f, -100.0f, 35.0f}, 0.0f);  // on layer 1
  ASSERT_TRUE(crosses(t, chaser(t, 3)));
  ASSERT_EQ(t.nav.cellValue(1, 4, 1), 0x80) << "its end cell is taken ahead of it";
  t.shooter.stopShooting();
  EXPECT_EQ(t.nav.cellValue(1, 4, 1), 0x10) << "the end cell is given back";
  EXPECT_EQ(t.nav.cellValue(0, 2, 2), 0x10);
  EXPECT_EQ(t.nav.data.doorSlots[0].occupants, 0);
  EXPECT_EQ(t.nav.data.doorSlots[NavMapData::kDoorSlotsPerLayer].occupants, 0);

  t.startAgain();
  t.persos.setPosition(0, {45.0f, -100.0f, 15.0f}, 0.0f);  // on the passage's end
  auto& next = chaser(t, 5);
  EXPECT_EQ(t.step(), (std::vector<int>{10, 20})) << "each door opens for whoever stands in it";
  EXPECT_EQ(t.shooter.records[0].cellX, 4) << "the player is given the cell it stands on";
  EXPECT_EQ(t.shooter.records[0].cellZ, 1);
  EXPECT_TRUE(crosses(t, next)) << "the next enemy never crosses the passage";
}

// The player down in a door when the sequence stops leaves it: in the next
// sequence, with nobody in it, the door shuts, and it opens for the next.
TEST(PatrolDoors, APlayerDownInADoorLeavesItAtTheStop) {
  auto arena = std::make_unique<SteppedPatrolArena>();
  SteppedPatrolArena& t = *arena;
  t.persos.setPosition(0, {25.0f, 0.0f, 25.0f}, 0.0f);  // on the door cell
  EXPECT_EQ(t.step(), std::vector<int>{10});
  ASSERT_TRUE(t.stats.SetCharacterStat(0, 1, 0).ok());
  EXPECT_EQ(t.step(), std::vector<int>{10}) << "down, it still stands in the door";
  t.shooter.stopShooting();
  EXPECT_EQ(t.door().occupants, 0);
  EXPECT_EQ(t.nav.cellValue(0, 2, 2), 0x10) << "the door cell is given back";

  t.startAgain();
  t.persos.setPosition(0, {55.0f, 0.0f, 15.0f}, 0.0f);
  t.shutsThenOpensFor(5);
}

// An enemy that a script takes out of the scene while it stands in a door
// leaves the door in the same step: the door shuts behind it, and the stop
// gives nothing back twice.
TEST(PatrolDoors, AnEnemyTakenOutOfTheSceneLeavesItsDoorAtOnce) {
  auto arena = std::make_unique<SteppedPatrolArena>();
  SteppedPatrolArena& t = *arena;
  t.doorKeeper(3);
  EXPECT_EQ(t.step(), std::vector<int>{10});
  t.persos.removeFromScene(3);
  EXPECT_EQ(t.step(), std::vector<int>{11}) << "the door shuts behind it";
  EXPECT_EQ(t.door().occupants, 0);
  EXPECT_EQ(t.nav.cellValue(0, 2, 2), 0x10);
  t.shooter.stopShooting();
  EXPECT_EQ(t.door().occupants, 0) << "given back once";
}

// A sequence started again while it runs writes over its records: what they
// held goes back first.
TEST(PatrolDoors, ASequenceStartedAgainGivesBackWhatItsRecordsHeld) {
  auto arena = std::make_unique<SteppedPatrolArena>();
  SteppedPatrolArena& t = *arena;
  t.doorKeeper(3);
  EXPECT_EQ(t.step(), std::vector<int>{10});
  t.startAgain();
  EXPECT_EQ(t.door().occupants, 0);
  EXPECT_EQ(t.nav.cellValue(0, 2, 2), 0x10);
}

// A map loaded while an enemy stands in a door of the last one keeps its own
// walls and counts, whether the enemy steps on or the sequence stops first:
// the door cell of the last map is a wall of this one, whose door slot 0
// (the cell (30, 2)) nobody stands in.
TEST(PatrolDoors, AMapLoadedDuringASequenceKeepsItsWallsAndCounts) {
  for (bool const stepped : {false, true}) {
    SCOPED_TRACE(stepped ? "a step, then the stop" : "the stop");
    auto arena = std::make_unique<SteppedPatrolArena>();
    SteppedPatrolArena& t = *arena;
    t.doorKeeper(3);
    EXPECT_EQ(t.step(), std::vector<int>{10});
    std::string const row(40, '.');
    std::string walled = row;
    walled[2] = '#';
    walled[30] = 'a';
    t.nav.load(zalvern::testing::navMap(ShooterArena::kCell, {zalvern::testing::gridLayer({row, row, walled, row})}),
               0);
    if (stepped) {
      (void)t.step();
      EXPECT_EQ(t.door().occupants, 0) << "the new map's door counts nobody";
    }
    t.shooter.stopShooting();
    EXPECT_EQ(t.nav.cellValue(0, 2, 2), 0) << "the new map's wall stays a wall";
    EXPECT_EQ(t.door().occupants, 0) << "the new map's door counts nobody";
    EXPECT_EQ(t.nav.cellValue(0, 30, 2), 0x10);
  }
}

// A guard of kind 12 patrolling path 4 of a long layer, away from its start:
// path 5 starts nearer. Whatever takes it off its path (a scripted action,
// a fall and a new start, the player seen), when it walks on it walks its
// own path, not the nearest free one.
TEST_F(PatrolAi, AGuardTakenOffItsPatrolWalksItsOwnPathAgain) {
  struct Case {
    char const* name;
    std::function<void(PatrolArena&)> interrupt;
  };
  std::vector<Case> const cases{
      {"a scripted action", [](PatrolArena& t) { ASSERT_TRUE(t.shooter.PersoCombatAction(3, 0, 0)); }},
      {"a fall, then a new start by the script",
       [](PatrolArena& t) {
         ASSERT_TRUE(t.stats.SetCharacterStat(3, 1, 0).ok());
         t.shooter.updateAi(t.perso(3));
         ASSERT_EQ(t.perso(3).controlMode, 0) << "out of the sequence";
         t.stats.set(3, 1, 50);
         t.stats.set(3, 7, 12);
         ASSERT_TRUE(t.shooter.StartTagCharacterShooting(3).value());
         ASSERT_TRUE(t.shooter.PersoCombatAction(3, 0, 0));
       }},
      {"the player seen, then lost",
       [](PatrolArena& t) {
         t.persos.setPosition(0, {105.0f, 0.0f, 15.0f}, 0.0f);  // ahead of it
         t.shooter.updateAi(t.perso(3));
         ASSERT_EQ(t.shooter.records[3].state, 3);
         EXPECT_TRUE(t.shooter.records[3].flags & Shooter::kAlerted);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto arena = std::make_unique<PatrolArena>();
    PatrolArena& t = *arena;
    NavLayer ground = zalvern::testing::gridLayer({std::string(40, '.'), std::string(40, '.'), std::string(40, '.')});
    ground.paths.push_back({4, NavPath::kBackAndForth, {{5, 1, 0}, {12, 1, 0}}});
    ground.paths.push_back({5, NavPath::kBackAndForth, {{22, 1, 0}, {30, 1, 0}}});
    t.nav.load(zalvern::testing::navMap(kCell, {ground}), 0);
    auto file = std::make_shared<formats::AniFile>(*t.passers.animations);
    file->classes.push_back(file->classes[0]);
    file->classes.back().id = 12;  // the guards' kind
    t.passers.animations = file;
    t.persos.setPosition(0, {305.0f, 0.0f, 15.0f}, 0.0f);  // behind it
    auto& r = t.enemy(3, 20, 1);
    t.perso(3).angles[1] = 270.0f;  // facing -x, toward the start of path 4
    r.kind = 12;
    ASSERT_TRUE(t.shooter.PersoCombatAction(3, 1, 4));
    NavRef const own = r.path;
    ASSERT_NE(t.nav.path(own), nullptr);
    ASSERT_EQ(t.nav.path(own)->id, 4);

    c.interrupt(t);
    ASSERT_NE(r.state, 4);
    EXPECT_EQ(t.nav.path(own)->flags & NavPath::kInUse, 0u) << "free for others meanwhile";
    ASSERT_EQ(t.nav.path(t.nav.findPath(0, 20, 1, 0))->id, 5) << "the nearest free path";

    t.persos.setPosition(0, {305.0f, 0.0f, 15.0f}, 0.0f);  // out of its sight: it walks on
    t.shooter.updateAi(t.perso(3));
    EXPECT_EQ(r.state, 4);
    ASSERT_NE(t.nav.path(r.path), nullptr);
    EXPECT_EQ(t.nav.path(r.path)->id, 4);
    EXPECT_EQ(r.moveTargetX, 55.0f);  // the first point of path 4
    EXPECT_EQ(r.moveTargetZ, 15.0f);
    EXPECT_TRUE(t.nav.findPath(0, 20, 1, 5).valid()) << "path 5 is still free";
  }
}

}  // namespace
}  // namespace zalvern::game

/*
 * Sends requests to PersoCombatAction for one fighter in slot 3 and checks the combat record, path
 * and log messages each one leaves behind. A request can start an action, be turned into another
 * one, be put off while a one-shot runs, or be refused. Requests within a test act on the same
 * record, so what an earlier one left there is part of the next one's input. The later tests swap
 * the navigation map or the animation file between requests to see what the record still holds on
 * to.
 */
#include "tests/game/combat/shooter_fixture.h"

namespace zalvern::game {
namespace {

struct ShooterActions : ::testing::Test, ShooterArena {
  // Draws made through passers answer 0, so the choices that rest on them repeat from run to run.
  ShooterActions() {
    passers.randomOverride = [](int) { return 0; };
    fighter(3, {15, 0, 15});
  }
  Shooter::CombatRecord& r() { return shooter.records[3]; }
  // 0 stands for no animation, so a failed start shows up as a wrong kind instead of a null
  // dereference.
  uint32_t kindOfAnimation() { return r().animation != nullptr ? r().animation->kind : 0u; }

  // Two patrol paths on a 5 x 3 layer.
  static NavMapData patrolMap() {
    NavLayer ground = zalvern::testing::gridLayer({".....", ".....", "....."});
    // Path 4 starts on cell (1, 1), where the tests put the fighter; path 5 starts one cell
    // further on each axis.
    ground.paths.push_back({4, NavPath::kBackAndForth, {{1, 1, 0}, {3, 1, 0}}});
    ground.paths.push_back({5, 0, {{2, 2, 0}, {4, 2, 0}}});
    return zalvern::testing::navMap(kCell, {ground});
  }
};

TEST_F(ShooterActions, ActionsSetStateAndAnimation) {
  struct Case {
    int type;
    int action;
    int state;
    uint32_t kind;
    bool frozen;
  };
  // Type 1, the walk, is left out here and tested with the patrol paths. Type 10 has no action of
  // its own: it ends as action 8 in state 15, told apart by animation kind 25.
  Case const cases[] = {{0, 0, 3, 11, false},  {2, 2, 6, 10, false}, {3, 3, 6, 10, false}, {4, 4, 7, 10, false},
                        {5, 5, 3, 11, true},   {6, 6, 3, 10, true},  {7, 7, 14, 10, false}, {8, 8, 15, 11, false},
                        {9, 9, 7, 10, false},  {10, 8, 15, 25, false}};
  stats.set(3, 31, 2);
  stats.set(3, 23, 3);
  stats.set(3, 25, 4);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    // The rows share one record, so the counter is put back before each to keep the idle countdown
    // from running out midway.
    r().idleCounter = 5;
    ASSERT_TRUE(shooter.PersoCombatAction(3, c.type, 0));
    EXPECT_EQ(r().action, c.action);
    EXPECT_EQ(r().state, c.state);
    EXPECT_EQ(kindOfAnimation(), c.kind);
    // Type 7 follows two frozen rows and expects the flag clear, so a new action must also undo
    // the freeze.
    EXPECT_EQ((r().flags & Shooter::kFrozen) != 0, c.frozen);
    EXPECT_EQ(r().followAction, -1);
  }
  EXPECT_EQ(r().waitTimer, 120.0f);  // stat 25 x 30 of the turn-back
  EXPECT_EQ(persos.perso(3)->angles[1], 180.0f);
  EXPECT_TRUE(shooter.messages.empty());
}

TEST_F(ShooterActions, ArgumentsAndRefusedTypes) {
  stats.set(3, 31, 2);
  // The idle takes the place of the requested type, which is kept in followAction: asking for 4
  // gives action 0 followed by 4.
  EXPECT_TRUE(shooter.PersoCombatAction(3, 4, -1));  // -1: idle
  EXPECT_EQ(r().action, 0);
  EXPECT_EQ(r().followAction, 4);
  EXPECT_EQ(r().actionArgument, -1);
  EXPECT_TRUE(shooter.PersoCombatAction(3, 2, -3));  // other negatives keep the type
  EXPECT_EQ(r().action, 2);
  EXPECT_TRUE(shooter.PersoCombatAction(3, -1, 0));
  EXPECT_EQ(r().action, 0);
  // 11 and -2 lie just past the two ends of the accepted types, -1 to 10. Such a refusal logs
  // nothing and leaves the action alone.
  for (int type : {11, -2, 1000, -1000}) {
    EXPECT_FALSE(shooter.PersoCombatAction(3, type, 0)) << type;
  }
  EXPECT_TRUE(shooter.messages.empty());
  EXPECT_EQ(r().action, 0);
}

TEST_F(ShooterActions, OneShotsDeferTheRequest) {
  r().flags |= Shooter::kOneShot;
  r().action = 4;
  // The answer is true although nothing starts: the request waits in the deferred fields, while
  // action 4 stays and no animation is set.
  EXPECT_TRUE(shooter.PersoCombatAction(3, 2, 7));
  EXPECT_EQ(r().deferredAction, 2);
  EXPECT_EQ(r().deferredArgument, 7);
  EXPECT_TRUE(r().flags & Shooter::kDeferred);
  EXPECT_EQ(r().action, 4);
  EXPECT_EQ(r().animation, nullptr);
}

TEST_F(ShooterActions, RefusalsOutsideTheSequence) {
  persos.perso(3)->controlMode = 1;
  EXPECT_FALSE(shooter.PersoCombatAction(3, 0, 0));
  EXPECT_FALSE(shooter.PersoCombatAction(120, 0, 0));
  shooter.active = false;
  EXPECT_FALSE(shooter.PersoCombatAction(3, 0, 0));
  EXPECT_EQ(shooter.messages.entries(), (std::vector<std::string>{"error : perso is not in shoot mode",
                                                                  "PersoCombatAction: no combat array"}));
  EXPECT_EQ(shooter.messages.occurrences("error : perso is not in shoot mode"), 2u);  // kept once, counted
}

TEST_F(ShooterActions, MissingAnimationsAreReported) {
  passers.animations = arenaAnimations({11});
  // The record holds on to the class it found earlier, so it has to look it up again to see the
  // reduced file.
  r().animationClass = passers.findCharacterAnimation(7);
  EXPECT_FALSE(shooter.PersoCombatAction(3, 2, 0));
  EXPECT_FALSE(shooter.PersoCombatAction(3, 1, 4));
  EXPECT_FALSE(shooter.PersoCombatAction(3, 10, 0));
  EXPECT_TRUE(shooter.PersoCombatAction(3, 0, 0));  // the variant falls back to the idle
  EXPECT_EQ(shooter.messages.entries(), (std::vector<std::string>{"PersoCombatAction: run animation not found",
                                                        "PersoCombatAction: walk animation not found",
                                                        "PersoCombatAction: animation (10) not found"}));
}

TEST_F(ShooterActions, IdleCountdownAndDraws) {
  std::vector<uint32_t> keys;
  shooter.random.override = [&](uint32_t key) {
    keys.push_back(key);
    return 3;
  };
  // From 2, the first request still finds the countdown running and the second reaches its end.
  // The single logged key shows that the first one made no draw here.
  r().idleCounter = 2;
  r().flags |= 0x10;
  ASSERT_TRUE(shooter.PersoCombatAction(3, 0, 0));
  EXPECT_EQ(kindOfAnimation(), 25u);  // still counting, and 0x10 asks for the variant
  EXPECT_EQ(r().flags & Shooter::kIdleVariant, Shooter::kIdleVariant);
  ASSERT_TRUE(shooter.PersoCombatAction(3, 5, 0));
  EXPECT_EQ(kindOfAnimation(), 11u);  // the draw at the end: odd
  EXPECT_EQ(r().flags & Shooter::kIdleVariant, 0u);
  EXPECT_EQ(r().idleCounter, 10);
  EXPECT_EQ(keys, (std::vector<uint32_t>{0x423792}));
}

TEST_F(ShooterActions, PatrolsFollowTheirPathAcrossAReplacedMap) {
  nav.load(patrolMap(), 0);
  r().navLayer = 0;
  r().cellX = 1;
  r().cellZ = 1;
  // An idle with a path number becomes a walk: action 1, with the idle kept as followAction. The
  // target is the centre of the first point of path 5, cell (2, 2): 2 x 10 + 5 = 25.
  ASSERT_TRUE(shooter.PersoCombatAction(3, 0, 5));
  EXPECT_EQ(r().action, 1);
  EXPECT_EQ(r().state, 4);
  EXPECT_EQ(r().followAction, 0);
  ASSERT_NE(nav.path(r().path), nullptr);
  EXPECT_EQ(nav.path(r().path)->id, 5);
  EXPECT_EQ(r().moveTargetX, 25.0f);
  EXPECT_EQ(r().moveTargetZ, 25.0f);

  NavRef const old = r().path;
  nav.load(patrolMap(), 1);  // a neighbouring area replaces the map
  // Both maps have the same content, so layer and path numbers alone would still find a path here.
  // The null shows that a reference belongs to the load it came from.
  EXPECT_EQ(nav.path(old), nullptr);
  ASSERT_TRUE(shooter.PersoCombatAction(3, 0, 0));  // releases the old path: dropped, not followed
  EXPECT_EQ(nav.path(r().path), nullptr);
  EXPECT_TRUE(nav.findPath(0, 1, 1, 5).valid());
}

TEST_F(ShooterActions, AWalkWithoutAPathNumberTakesTheNearestFreePath) {
  nav.load(patrolMap(), 0);
  r().navLayer = 0;
  r().cellX = 1;
  r().cellZ = 1;
  ASSERT_TRUE(shooter.PersoCombatAction(3, 1, 5));
  ASSERT_NE(nav.path(r().path), nullptr);
  EXPECT_EQ(nav.path(r().path)->id, 5);
  // As the AI asks when it walks on without a path: the number named before
  // does not count; path 4 starts on the character's own cell.
  ASSERT_TRUE(shooter.PersoCombatAction(3, 1, 0));
  ASSERT_NE(nav.path(r().path), nullptr);
  EXPECT_EQ(nav.path(r().path)->id, 4);
  // The 0 passed in does not overwrite the stored argument; 5 remains from the first request.
  EXPECT_EQ(r().actionArgument, 5);
  EXPECT_EQ(r().moveTargetX, 15.0f);
  EXPECT_EQ(r().moveTargetZ, 15.0f);
}

TEST_F(ShooterActions, RecordsKeepTheirAnimationClassAcrossAReload) {
  ASSERT_TRUE(shooter.PersoCombatAction(3, 2, 0));
  // This pointer is read again after the file is replaced, which works because the record's class
  // keeps the old animations alive.
  Shooter::Animation const* running = r().animation;
  passers.animations = arenaAnimations({11});  // the crowd file is loaded again
  EXPECT_EQ(running->kind, 10u);
  // The new file has kind 11 alone, so a run of kind 10 can come only from the old class.
  EXPECT_TRUE(shooter.PersoCombatAction(3, 4, 0));  // still picks from the class it holds
  EXPECT_EQ(kindOfAnimation(), 10u);
}

}  // namespace
}  // namespace zalvern::game

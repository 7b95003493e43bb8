// Travelling effects: movers along routes, their loops and delays, and the
// frames they give the points that refer to them.

#include <cmath>

#include "tests/game/scene/effect_system_fixture.h"

namespace zalvern::game {
namespace {

using testing::MoverFields;
using Point = formats::SceneEffects::NodeGroup::Point;
using Mover = EffectSystem::Mover;

// The parameters are ordered for the tests, while the braces follow the order of the fields, with
// the effect second. The duration is the time to the next point, hence 0 for a last one. By
// default a point has no effect and no reference, so its position is absolute.
Point point(int index, EffectSystem::Vec3 at, float duration, int effect = 0, int refType = 0, int refKey = -1) {
  return {index, effect, at, duration, refType, refKey};
}

// Movers find their route by this id, not by its place in the list.
formats::SceneEffects::NodeGroup routeOf(int32_t id, std::vector<Point> const& points) {
  formats::SceneEffects::NodeGroup g;
  g.id = static_cast<uint32_t>(id);
  for (Point const& p : points) g.nodes.push_back(testing::routeNode(p));
  return g;
}

// Trigger kind 1 starts the mover as soon as its file is loaded, without an object. A loop count
// of 999 makes it run endlessly.
MoverFields autoMover(uint32_t id, int32_t route, int32_t loops = 1, uint32_t flags = 0) {
  MoverFields m;
  m.id = id;
  m.triggerKind = 1;
  m.triggerObject = -1;
  m.routeId = route;
  m.loopCount = loops;
  m.flags = flags;
  return m;
}

struct EffectMovers : EffectSystemFixture {
  // Movers and routes are added to a copy of the built file, and the result of the load is passed
  // on for the caller to assert.
  bool loadMovers(std::vector<MoverFields> const& movers, std::vector<formats::SceneEffects::NodeGroup> routes,
                  std::vector<testing::EffectFields> defs = {}) {
    auto e = std::make_shared<formats::SceneEffects>(*file(defs));
    for (auto const& m : movers) e->paths.push_back(testing::moverPath(m));
    e->nodeGroups = std::move(routes);
    return load(e, kArea, {}, {});
  }
  // The first load into an empty system takes set 1, which is where the movers are read. at()
  // throws on a bad index.
  Mover const& mover(std::size_t i) const { return effects.set(1).movers.at(i); }
  // The mover's x after each of `steps` steps.
  std::vector<float> xs(std::size_t i, int steps) {
    // Advances the whole system, so a second call goes on from where the first stopped.
    std::vector<float> out;
    for (int s = 0; s < steps; ++s) {
      effects.update(1.0f);
      out.push_back(mover(i).position[0]);
    }
    return out;
  }
};

// Lists count values beginning with from itself: ramp(0, 1, 10) is 0 to 9 and ramp(10, -1, 10) is
// 10 down to 1.
std::vector<float> ramp(float from, float step, int count) {
  std::vector<float> out;
  for (int i = 0; i < count; ++i) out.push_back(from + step * static_cast<float>(i));
  return out;
}

std::vector<float> joined(std::vector<std::vector<float>> const& parts) {
  std::vector<float> out;
  for (auto const& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(EffectMovers, LoopsPingPongAndDelays) {
  auto const line = routeOf(4, {point(0, {0, 0, 0}, 10), point(1, {10, 0, 0}, 0)});
  struct Case {
    char const* name;
    MoverFields mover;
    int steps;
    std::vector<float> xs;
    bool activeAtEnd;
  };
  MoverFields delayed = autoMover(1, 4);
  delayed.startDelay = 3.0f;
  // The first step shows the start point, so ten steps cover x = 0 to 9. A single pass then stays
  // at 9 without reaching 10, and an endless mover jumps from 9 to 0. In ping-pong each leg uses
  // up one loop: 0 to 9, 10 down to 1, 0 to 9, then it stops. A delay of 3 holds the start for
  // three steps, after which the usual ten-step run begins at 0.
  for (Case const& c : {
           Case{"one pass", autoMover(1, 4, 1), 12, joined({ramp(0, 1, 10), {9, 9}}), false},
           Case{"endless", autoMover(1, 4, 999), 25, joined({ramp(0, 1, 10), ramp(0, 1, 10), ramp(0, 1, 5)}), true},
           Case{"ping-pong", autoMover(1, 4, 3, Mover::kPingPong), 31,
                joined({ramp(0, 1, 10), ramp(10, -1, 10), ramp(0, 1, 10), {9}}), false},
           Case{"delayed", delayed, 12, joined({{0, 0, 0}, ramp(0, 1, 9)}), true},
       }) {
    SCOPED_TRACE(c.name);
    EffectSystem fresh;
    auto e = std::make_shared<formats::SceneEffects>();
    e->paths = {testing::moverPath(c.mover)};
    e->nodeGroups = {line};
    ASSERT_TRUE(fresh.loadSceneEffects(kArea, e, {}, false, {}, {}));
    // The sum of the points' durations, 10 + 0; the last point adds nothing.
    EXPECT_EQ(fresh.set(1).routes[0].totalTime, 10.0f);
    std::vector<float> out;
    for (int s = 0; s < c.steps; ++s) {
      fresh.update(1.0f);
      out.push_back(fresh.set(1).movers[0].position[0]);
    }
    EXPECT_EQ(out, c.xs);
    // The final position does not tell a finished mover from a waiting one, so the active flag is
    // checked as well.
    EXPECT_EQ((fresh.set(1).movers[0].flags & Mover::kActive) != 0, c.activeAtEnd);
  }
}

TEST_F(EffectMovers, InterpolatesAlongSegments) {
  ASSERT_TRUE(loadMovers({autoMover(1, 4)},
                         {routeOf(4, {point(0, {0, 0, 0}, 4), point(1, {8, 0, 0}, 2), point(2, {8, 6, 0}, 0)})}));
  auto const out = xs(0, 6);
  // The first segment covers 8 units in 4 steps, 2 per step. The second covers 6 in 2, so one step
  // into it y is 3 while x stays at 8.
  EXPECT_EQ(out, (std::vector<float>{0, 2, 4, 6, 8, 8}));
  EXPECT_EQ(mover(0).position[1], 3.0f);  // halfway down the second segment
  // The current point is the one that begins the segment being travelled.
  EXPECT_EQ(mover(0).currentPoint, 1);
}

TEST_F(EffectMovers, EmitsTheMoversOrThePointsEffect) {
  testing::EffectFields a;
  a.id = 3;
  a.soundId = 3;
  testing::EffectFields b = a;
  b.id = 4;
  b.soundId = 4;
  MoverFields own = autoMover(2, 4);
  // The mover's own effect takes the place of the points' effects: this mover emits effect 4 even
  // while it is on the point that names effect 3.
  own.effectId = 4;
  ASSERT_TRUE(loadMovers({autoMover(1, 4), own},
                         {routeOf(4, {point(0, {0, 0, 0}, 1, 3), point(1, {1, 0, 0}, 2, 4), point(2, {3, 0, 0}, 0, 0)})},
                         {a, b}));
  for (int i = 0; i < 3; ++i) effects.update(1.0f);
  // Movers run in their file order, so the first sound of each pair is mover 1's. It still emits
  // point 0's effect on step 2 and changes to point 1's on step 3.
  EXPECT_EQ(sounds, (std::vector<std::string>{
                        "play 5 3 false true 78 586 0x0", "play 5 4 false true 78 586 0x0",  // step 1
                        "play 5 3 false true 78 586 0x0", "play 5 4 false true 78 586 0x0",  // step 2
                        "play 5 4 false true 78 586 0x0", "play 5 4 false true 78 586 0x0",  // step 3
                    }));
}

TEST_F(EffectMovers, PointsFollowTheFrameOfAnotherMover) {
  // A climbs while it runs along z; B's single point hangs one unit to A's
  // right.
  auto const leader = routeOf(4, {point(0, {0, 0, 0}, 10), point(1, {0, 0, 10}, 10), point(2, {10, 10, 10}, 0)});
  // The last two arguments make the position relative to the frame of mover 1. With a single point
  // this mover has no travel of its own, so all its movement comes from the leader.
  auto const follower = routeOf(5, {point(0, {1, 0, 0}, 0, 0, 1, 1)});
  for (uint32_t const flags : {0u, uint32_t{Mover::kBanks}}) {
    SCOPED_TRACE(flags);
    EffectSystem fresh;
    auto e = std::make_shared<formats::SceneEffects>();
    e->paths = {testing::moverPath(autoMover(1, 4, 999, flags)), testing::moverPath(autoMover(2, 5, 999))};
    e->nodeGroups = {leader, follower};
    ASSERT_TRUE(fresh.loadSceneEffects(kArea, e, {}, false, {}, {}));
    // The first step shows the start, so four steps bring the leader to z = 3.
    for (int i = 0; i < 4; ++i) fresh.update(1.0f);
    auto const& a = fresh.set(1).movers[0].position;
    auto const& b = fresh.set(1).movers[1].position;
    EXPECT_EQ(a, (Vec3{0, 0, 3}));
    // 0.785398 is 45 degrees. A banking leader tilts its right-hand axis, so the follower moves
    // from (1, 0) beside it to about (0.707, 0.707) in x and y.
    float const c = flags ? std::cos(0.785398f) : 1.0f;
    float const s = flags ? std::sin(0.785398f) : 0.0f;
    EXPECT_NEAR(b[0], a[0] + c, 1e-4);
    EXPECT_NEAR(b[1], a[1] + s, 1e-4);
    EXPECT_NEAR(b[2], a[2], 1e-4);
  }
}

TEST_F(EffectMovers, ClosedRouteBendsAcrossItsClosingPoint) {
  // A square whose last point closes it; B hangs ahead of A, A smooths its
  // direction. Near the start of the first segment the direction bends
  // toward the closing segment on a closed route only.
  auto square = [](float lastZ) {
    return routeOf(4, {point(0, {0, 0, 0}, 10), point(1, {10, 0, 0}, 10), point(2, {10, 0, 10}, 10),
                       point(3, {0, 0, lastZ}, 0)});
  };
  // One unit along the leader's forward axis, so the difference between the two positions taken
  // below is the leader's direction itself.
  auto const follower = routeOf(5, {point(0, {0, 0, 1}, 0, 0, 1, 1)});
  std::vector<Vec3> ahead;
  // The last point lies 1 or 5 units from the first. Only the nearer one counts as closing the
  // route, so ahead[0] is the closed case and ahead[1] the open one.
  for (float const lastZ : {1.0f, 5.0f}) {
    EffectSystem fresh;
    auto e = std::make_shared<formats::SceneEffects>();
    e->paths = {testing::moverPath(autoMover(1, 4, 999, Mover::kSmoothed)), testing::moverPath(autoMover(2, 5, 999))};
    e->nodeGroups = {square(lastZ), follower};
    ASSERT_TRUE(fresh.loadSceneEffects(kArea, e, {}, false, {}, {}));
    for (int i = 0; i < 2; ++i) fresh.update(1.0f);
    auto const& a = fresh.set(1).movers[0].position;
    auto const& b = fresh.set(1).movers[1].position;
    ahead.push_back({b[0] - a[0], b[1] - a[1], b[2] - a[2]});
  }
  // Open: straight along +x. Closed: turned partly toward -z, the closing
  // segment's direction.
  EXPECT_NEAR(ahead[1][0], 1.0f, 1e-4);
  EXPECT_NEAR(ahead[1][2], 0.0f, 1e-4);
  // Only the sense of the bend is checked: x still points forward and z has clearly turned
  // negative. The exact amount of smoothing stays free to change.
  EXPECT_GT(ahead[0][0], 0.3f);
  EXPECT_LT(ahead[0][2], -0.5f);
}

TEST_F(EffectMovers, CyclicReferencesEndAndStayFinite) {
  // Each mover's points and frame refer to the other.
  MoverFields a = autoMover(1, 4, 999, Mover::kBanks | Mover::kSmoothed | Mover::kInterpolatedBank);
  a.referenceType = 1;
  a.referenceKey = 2;
  // The copy keeps the flags and the reference type, so both movers go through the same banking
  // and smoothing; only the id, the route and the key differ.
  MoverFields b = a;
  b.id = 2;
  b.routeId = 5;
  b.referenceKey = 1;
  auto cyclic = [](int32_t id, int32_t other) {
    return routeOf(id, {point(0, {0, 0, 0}, 5, 0, 1, other), point(1, {0, 1, 10}, 5, 0, 1, other),
                        point(2, {10, 3, 10}, 5, 0, 1, other), point(3, {0, 0, 1}, 0, 0, 1, other)});
  };
  ASSERT_TRUE(loadMovers({a, b}, {cyclic(4, 2), cyclic(5, 1)}));
  // Following the references without a limit would not return, so finishing this loop is already
  // part of the check.
  for (int i = 0; i < 20; ++i) effects.update(1.0f);
  for (std::size_t i = 0; i < 2; ++i) {
    // A direction of zero length would spread as NaN through both movers, since each one builds on
    // the other's frame.
    for (float v : mover(i).position) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(mover(i).flags & Mover::kActive);
  }
}

TEST_F(EffectMovers, TriggersAndEnabling) {
  MoverFields byObject = autoMover(1, 4);
  byObject.triggerKind = 0;
  byObject.triggerObject = 12;
  MoverFields idle = autoMover(2, 4);
  // Neither started by the load nor tied to an object, as its trigger object stays at -1.
  idle.triggerKind = 0;
  ASSERT_TRUE(loadMovers({byObject, idle}, {routeOf(4, {point(0, {0, 0, 0}, 10), point(1, {10, 0, 0}, 0)})}));
  EXPECT_FALSE(mover(0).flags & Mover::kActive);
  effects.triggerObjectEffects(13);
  // The number is a mover's id. -1 matches none, although it is the idle mover's trigger object.
  effects.setEffectEnabled(-1, true);
  EXPECT_FALSE(mover(0).flags & Mover::kActive);
  EXPECT_FALSE(mover(1).flags & Mover::kActive);
  effects.triggerObjectEffects(12);
  EXPECT_TRUE(mover(0).flags & Mover::kActive);
  // Enabling by id starts a mover that has no trigger of its own; the next call with false stops
  // one that an object had started.
  effects.setEffectEnabled(2, true);
  EXPECT_TRUE(mover(1).flags & Mover::kActive);
  effects.setEffectEnabled(1, false);
  EXPECT_FALSE(mover(0).flags & Mover::kActive);
  // A mover whose route is missing never starts.
  MoverFields lost = autoMover(3, 99);
  EffectSystem fresh;
  auto e = std::make_shared<formats::SceneEffects>();
  e->paths = {testing::moverPath(lost)};
  // The missing route does not make the load fail; only the mover stays idle, although its trigger
  // kind would start it.
  ASSERT_TRUE(fresh.loadSceneEffects(kArea, e, {}, false, {}, {}));
  EXPECT_FALSE(fresh.set(1).movers[0].flags & Mover::kActive);
}

TEST_F(EffectMovers, AFileWithoutMoversEmptiesTheOtherSets) {
  ASSERT_TRUE(loadMovers({autoMover(1, 4)}, {routeOf(4, {point(0, {0, 0, 0}, 10)})}));
  EXPECT_EQ(effects.currentSet(), 1);
  // This file goes to another area and so to another set, yet it clears the movers of set 1 while
  // that set stays loaded.
  ASSERT_TRUE(load(file({}), 6));
  EXPECT_FALSE(effects.set(1).hasMovers);
  EXPECT_TRUE(effects.set(1).movers.empty());
  EXPECT_TRUE(effects.set(1).loaded);
}

}  // namespace
}  // namespace zalvern::game

/*
 * Drives a PasserSystem in a small synthetic world and compares the records it leaves behind:
 * objects, list nodes, spot states, collision bodies and draw lists. A test either runs whole
 * steps with updateTraffic or, to isolate one rule, empties the paths, places objects by hand and
 * calls walkPasser or stepPasser for one passer. The second way sets s.dt by hand, as no
 * updateTraffic call passes the step length in. Scene callbacks are replaced by lambdas that
 * record their calls, and random draws come from a table of answers, so expected values can be
 * exact.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "formats/three_do_model.h"
#include "tests/game/traffic/traffic_world.h"
#include "tests/support/ani_writer.h"

namespace zalvern::game {
namespace {

using Vec3 = PasserSystem::Vec3;
using zalvern::testing::OutdoorFixture;

// Compares x and z only, so differences in height never count towards the distance.
float horizontal(Vec3 const& a, Vec3 const& b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

// The shadow model (and any other misc mesh): the skin fixture, or a failure.
struct FixtureMeshes : MiscMeshSource {
  // Counts the call before it looks at fail, so failed attempts show up in loads too. Whatever
  // name is asked for, a success parses a fresh copy of the same skin fixture; the name only
  // matters for the error text.
  Result<ModelPtr> load(std::string const& name) override {
    ++loads;
    if (fail) return Failure{name + ": not found"};
    auto parsed = formats::parseThreeDoModel(zalvern::testing::writeThreeDo(zalvern::testing::skinFixture()).data());
    if (!parsed.ok()) return Failure{parsed.error()};
    return std::make_shared<formats::ThreeDoModel const>(std::move(parsed).value());
  }
  bool fail = false;
  int loads = 0;
};

// Goes from passer index to object index to object. The passer must have an object: a negative
// index would turn into a huge one in the cast. The result refers into s.objects, so writes
// through it change the system.
PasserSystem::TrafficObject& objectOf(PasserSystem& s, int passer) {
  return s.objects[static_cast<std::size_t>(s.passers[static_cast<std::size_t>(passer)].object)];
}

TEST(PasserWalk, PassersWalkBehindTheirLeadsAndCarryTheirBodies) {
  TrafficWorld w;
  PasserSystem& s = w.passers;
  std::vector<Vec3> start;
  // Copied by value, because the bodies themselves move during the steps below.
  for (int i = 0; i < 7; ++i) start.push_back(objectOf(s, i).body);
  std::vector<std::string> sounds;
  s.playAnimationSounds = [&](formats::AniAnimation const* a, float from, float to, Vec3 const&) {
    // The played range of an animation never runs backwards, even in a step where the animation
    // wraps round.
    EXPECT_LE(from, to);
    sounds.push_back(a != nullptr ? a->name : "");
  };
  for (int step = 0; step < 60; ++step) s.updateTraffic(1.0f);
  // One call for each passer in each step, 7 * 60 = 420, whether or not the range holds a sound.
  EXPECT_EQ(sounds.size(), 7u * 60u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    PasserSystem::Passer const& p = s.passers[static_cast<std::size_t>(i)];
    PasserSystem::TrafficObject const& o = objectOf(s, i);
    EXPECT_GT(horizontal(o.body, start[static_cast<std::size_t>(i)]), 100.0f);
    // The body follows its lead point at a distance: after 60 steps it has covered over 100 units
    // and still trails the lead by less than 120.
    EXPECT_LT(horizontal(o.body, o.lead), 120.0f);
    EXPECT_FLOAT_EQ(o.drawPosition[1], o.body[1] + p.rootY - p.heightOffset);
    // Compared exactly: the collision entry holds the draw position, with the animation's root
    // height in it, and not the body position.
    EXPECT_EQ(w.bodies.entries()[static_cast<std::size_t>(o.bodyIndex)].position, o.drawPosition);
  }
  EXPECT_EQ(s.listErrors, 0u);
}

TEST(PasserWalk, AWalkWithoutBankNeverMovesTheBody) {
  TrafficWorld w;
  w.answers[PasserSystem::kVariantKey] = 1;  // class 1's second walk, without a bank
  // The variant is drawn while loading, so the passers made with answer 0 have to be cleared and
  // loaded again before the new answer takes effect.
  w.passers.clear();
  w.load();
  PasserSystem& s = w.passers;
  PasserSystem::TrafficObject& o = objectOf(s, 0);
  ASSERT_EQ(s.passers[0].animation->name, "walk1b");
  EXPECT_EQ(o.baseSpeed, 0.0f);
  Vec3 const body = o.body;
  for (int step = 0; step < 30; ++step) s.updateTraffic(1.0f);
  // Only x and z must stay; the height is left out of the check.
  EXPECT_EQ(o.body[0], body[0]);
  EXPECT_EQ(o.body[2], body[2]);
}

TEST(PasserWalk, AFasterPasserStepsRoundASlowerOneAndTakesItsPlace) {
  TrafficWorld w;
  w.emptyPaths();
  PasserSystem& s = w.passers;
  s.dt = 1.0f;
  int const slowIndex = s.passers[1].object;
  int const fastIndex = s.passers[0].object;
  // Speeds are in 1/256 units a tick: 100 is about 0.4 units a step and the 500 of the faster
  // passer about 2. The slow one stands 20 units further along the same segment.
  PasserSystem::TrafficObject& slow = w.place(slowIndex, 0, 1, 30.0f, 100.0f, 10.0f);
  PasserSystem::TrafficObject& fast = w.place(fastIndex, 0, 1, 10.0f, 500.0f, 10.0f);
  // The matrix travelMatrix gives for travel along +z, so the passer already faces along its
  // segment.
  fast.rotation = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
  // A list runs from the rearmost object to the foremost: the one placed last is at the head and
  // counts as behind the others.
  ASSERT_EQ(w.list(s.pointHeads[0]), (std::vector<int>{fastIndex, slowIndex}));
  s.walkPasser(s.passers[0]);
  EXPECT_EQ(fast.ahead, slowIndex);
  EXPECT_NE(fast.flags & PasserSystem::kSideStepping, 0u);
  EXPECT_EQ(w.list(s.pointHeads[0]), (std::vector<int>{slowIndex, fastIndex}));
  // Changing places in the list must keep both directions of the link intact: an object's node
  // index still leads to a node that names that object.
  EXPECT_EQ(s.nodes[static_cast<std::size_t>(fast.node)].object, fastIndex);
  EXPECT_EQ(s.nodes[static_cast<std::size_t>(slow.node)].object, slowIndex);
  // The side step: (dx + (dx/d - dz/d) r, dz + (dz/d + dx/d) r), r the two radii.
  EXPECT_FLOAT_EQ(s.passers[0].sideStep[0], -20.0f);
  EXPECT_FLOAT_EQ(s.passers[0].sideStep[1], 40.0f);
}

TEST(PasserWalk, BumpsReportOneZoneAndThenWaitNinetyTicks) {
  TrafficWorld w;
  PasserSystem& s = w.passers;
  std::vector<int> zones;
  s.addZoneToScene = [&](int zone) { zones.push_back(zone); };
  // One touch sphere of 30 units for the player and for every body.
  formats::ThreeDoModel sphere;
  formats::ThreeDoModel::TouchSphere t;
  // The words hold raw bits, so the radius goes in as the bit pattern of the float 30 and not as
  // the integer 30.
  t.words = {0, 0, 0, std::bit_cast<uint32_t>(30.0f)};
  sphere.touchSpheres.push_back(t);
  CollisionEntries::Visitor const shapes = [&](int, bool, CollisionEntries::Body& body) {
    body.reach = 100;
    body.shape = &sphere;
    return true;
  };
  int const mover = w.bodies.addMover(1);
  s.updateTraffic(1.0f);  // every body where its object stands
  s.trafficActive = 0;    // only the passers' bumps here
  // The player bumps passers 0 and 1 in the same step.
  Vec3 const at = objectOf(s, 0).drawPosition;
  // Both bodies are put on the player's own position, so the single pushApart below touches the
  // two of them.
  for (int i : {0, 1}) w.bodies.moveBody(objectOf(s, i).bodyIndex, at);
  Vec3 push{};
  w.bodies.pushApart(mover, at, shapes, push);
  ASSERT_TRUE(w.bodies.wasTouched(objectOf(s, 0).bodyIndex));
  ASSERT_TRUE(w.bodies.wasTouched(objectOf(s, 1).bodyIndex));
  s.updateTraffic(1.0f);
  // Two bodies were touched but one zone is reported, for the passer with the lower index.
  EXPECT_EQ(zones, std::vector<int>{15});
  EXPECT_EQ(s.touchedPasser, 0);
  // The bodies stay touched: the next bump counts once the 90 ticks ran out.
  for (int step = 0; step < 90; ++step) s.updateTraffic(1.0f);
  EXPECT_EQ(zones.size(), 1u);
  EXPECT_EQ(s.touchedPasser, -1);
  s.updateTraffic(1.0f);
  EXPECT_EQ(zones, (std::vector<int>{15, 15}));
}

// Sends passer 0 to spot 0 (point 1 of path 0) with every other object off
// the paths.
PasserSystem::TrafficObject& sendToSpot(TrafficWorld& w) {
  w.emptyPaths();
  PasserSystem& s = w.passers;
  s.dt = 1.0f;
  // Crossing the point raises the counter before it is tested, and a spot is offered on an odd
  // value: 2 becomes 3.
  s.selectionCounter = 2;
  // 512 / 256 = 2 units a step, so a lead at 99 of the 100-unit segment crosses point 1 in the one
  // walkPasser call. The callers check the outcome, since the passer may get the spot or be
  // refused.
  PasserSystem::TrafficObject& o = w.place(s.passers[0].object, 0, 0, 99.0f, 512.0f, 10.0f);
  o.rotation = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
  s.walkPasser(s.passers[0]);
  return o;
}

TEST(PasserSpots, APasserTakesAFreeSpotState) {
  TrafficWorld w;
  PasserSystem& s = w.passers;
  PasserSystem::TrafficObject& o = sendToSpot(w);
  ASSERT_NE(o.flags & PasserSystem::kAtSpot, 0u);
  ASSERT_EQ(o.spotState, 0);
  PasserSystem::SpotState const& state = s.spotStates[0];
  EXPECT_EQ(state.active, 1);
  EXPECT_EQ(state.spot, 0);
  ASSERT_NE(state.animation, nullptr);
  EXPECT_EQ(state.animation->name, "spot");
  EXPECT_EQ(state.enterAnimation, nullptr);
  EXPECT_EQ(state.position, (Vec3{20, 0, 100}));
  EXPECT_EQ(state.waitCount, 2);
  // The spot's own entry drops from 5 to 0 while it is occupied, which keeps other passers from
  // being offered it.
  EXPECT_EQ(s.spotFree[0], 0);
}

TEST(PasserSpots, WithEverySpotStateInUseThePasserWalksOn) {
  TrafficWorld w;
  PasserSystem& s = w.passers;
  formats::AniAnimation busy;
  // A non-null animation is what marks a spot state as taken, so any pointer will do here.
  for (PasserSystem::SpotState& state : s.spotStates) state.animation = &busy;
  PasserSystem::TrafficObject& o = sendToSpot(w);
  EXPECT_EQ(o.flags & PasserSystem::kAtSpot, 0u);
  EXPECT_EQ(o.spotState, -1);
  // A refused passer must leave the spot as it found it, or the spot would stay blocked with
  // nobody there.
  EXPECT_EQ(s.spotFree[0], 5);
}

TEST(PasserSpots, TheMainAnimationRepeatsWaitCountPlusOneTimes) {
  for (int waitCount : {0, 2}) {
    SCOPED_TRACE(waitCount);
    TrafficWorld w;
    PasserSystem& s = w.passers;
    int stateChanges = 0;
    s.trace = [&](int id) { stateChanges += id == 0x456250 ? 1 : 0; };
    PasserSystem::TrafficObject& o = sendToSpot(w);
    ASSERT_EQ(o.spotState, 0);
    // Set after the spot was taken, because taking it fills in a wait count of its own.
    s.spotStates[0].waitCount = waitCount;
    std::vector<int> phases;
    // The limit of 400 steps turns a passer that never leaves into a failed check instead of an
    // endless loop.
    for (int step = 0; step < 400 && (o.flags & PasserSystem::kAtSpot) != 0; ++step) {
      s.stepPasser(0);
      if (phases.empty() || phases.back() != s.spotStates[0].phase) phases.push_back(s.spotStates[0].phase);
    }
    EXPECT_EQ(o.flags & PasserSystem::kAtSpot, 0u);
    // The spot has no enter animation, and phase 1 is never seen. The phase is also read after the
    // step that frees the state, so leaving does not change it from 2.
    EXPECT_EQ(phases, (std::vector<int>{0, 2}));
    EXPECT_EQ(stateChanges, waitCount + 1);
    EXPECT_EQ(s.spotStates[0].animation, nullptr);
    EXPECT_EQ(s.spotFree[0], 5);
    EXPECT_EQ(s.passers[0].animation->name, "walk1");
  }
}

TEST(PasserSpots, ThePickedPasserKeepsPlayingUntilThePlayerLeavesTheDialogue) {
  TrafficWorld w;
  PasserSystem& s = w.passers;
  PasserSystem::TrafficObject& o = sendToSpot(w);
  PasserSystem::SpotState& state = s.spotStates[0];
  state.phase = 2;
  state.angle = 0.0f;
  o.body = {100, 0, 100};
  Perso player;
  w.host.player = &player;
  std::vector<int> zones;
  s.addPlayerZoneToScene = [&](int zone) { zones.push_back(zone); };

  struct PickCase {
    char const* name;
    Vec3 position;
    float heading;
    bool picked;
  };
  // The passer stands at z = 100 and a heading of 180 looks along +z. A distance of 50 is within
  // reach and 118 is not; at distance 0 there is no direction to compare. The case that succeeds
  // has to be last, since a picked passer blocks further picks.
  PickCase const cases[] = {
      {"behind the player", {100, 0, 50}, 0.0f, false},
      {"out of reach", {100, 0, -18}, 180.0f, false},
      {"exactly on the passer", {100, 0, 100}, 180.0f, false},
      {"in front of the player", {100, 0, 50}, 180.0f, true},
  };
  for (PickCase const& c : cases) {
    SCOPED_TRACE(c.name);
    player.position = c.position;
    player.angles = {0.0f, c.heading, 0.0f};
    EXPECT_EQ(s.actOnNearbyPasser(player), c.picked);
    EXPECT_EQ(s.pickedPasser, c.picked ? 0 : -1);
  }
  // The three refused attempts must not have reported a zone.
  EXPECT_EQ(zones, std::vector<int>{13});
  EXPECT_FALSE(s.actOnNearbyPasser(player));  // one at a time

  // In the dialogue the passer repeats its main animation.
  player.controlMode = Perso::kModeDialogue;
  int const waits = state.waitCount;
  s.advanceSpotState(s.passers[0], state);
  s.updateTraffic(1.0f);
  EXPECT_EQ(s.pickedPasser, 0);
  // The end of the animation does not use up a repeat during the dialogue, so the passer cannot
  // walk off while it is being talked to.
  EXPECT_EQ(state.waitCount, waits);
  // Back in control, the passer is released and leaves its spot.
  player.controlMode = Perso::kModeControlFile;
  s.updateTraffic(1.0f);
  EXPECT_EQ(s.pickedPasser, -1);
  // The release does not wait for the remaining repeats: the state is freed in the same step, with
  // its wait count still at 2.
  EXPECT_EQ(state.animation, nullptr);
  EXPECT_EQ(o.flags & PasserSystem::kAtSpot, 0u);
}

TEST(PasserShadows, TheShadowModelLoadsOnceAndFailuresAreRetried) {
  TrafficWorld w;
  PasserSystem& s = w.passers;
  FixtureMeshes meshes;
  // Without a source the call is no error: the list checked below holds only the message from the
  // failed loads.
  s.loadShadowModel();  // no source yet
  EXPECT_EQ(s.shadowTree, nullptr);
  s.miscMeshes = &meshes;
  meshes.fail = true;
  s.loadShadowModel();
  s.loadShadowModel();
  EXPECT_EQ(s.shadowTree, nullptr);
  EXPECT_EQ(meshes.loads, 2);
  // Repeated messages share one entry and raise its count, so retrying does not fill the error
  // list.
  EXPECT_EQ(s.errors.entries(), std::vector<std::string>{"shadows.3DO: not found"});
  EXPECT_EQ(s.errors.occurrences("shadows.3DO: not found"), 2u);
  meshes.fail = false;
  s.loadShadowModel();
  s.loadShadowModel();
  // Two failures and one success; the fourth call with a source finds the tree present and loads
  // nothing.
  EXPECT_EQ(meshes.loads, 3);
  ASSERT_NE(s.shadowTree, nullptr);
  EXPECT_EQ(s.shadowRoot, 0);
  EXPECT_EQ(s.shadowTree->node(0).scale, (Vec3{0.07f, 0.07f, 0.07f}));
}

TEST(PasserShadows, ShadowsLieOnTheGroundUnderTheFeet) {
  TrafficWorld w;
  PasserSystem& s = w.passers;
  FixtureMeshes meshes;
  s.miscMeshes = &meshes;
  s.loadShadowModel();
  s.queryGround = [](float, float, float, std::array<float, 3>& normal, float& distance) {
    // Up is -y here, so a larger y is lower. At a ground distance of 10 the shadow is expected 8
    // below the draw position, 2 short of that distance.
    normal = {0.0f, -1.0f, 0.0f};
    distance = 10.0f;
    return true;
  };
  std::vector<PasserSystem::ShadowInstance> shadows;
  // Enabled comes first on purpose: the list still holds seven shadows when the disabled pass
  // starts, so passerInstances has to clear it.
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    s.shadowsEnabled = enabled ? 1 : 0;
    for (PasserSystem::TrafficObject& o : s.objects) o.drawn = 1;
    s.updateTraffic(1.0f);
    s.passerInstances(shadows);
    if (!enabled) {
      EXPECT_TRUE(shadows.empty());
      for (int i = 0; i < 7; ++i) EXPECT_EQ(s.passers[static_cast<std::size_t>(i)].noShadow, 1);
      continue;
    }
    ASSERT_EQ(shadows.size(), 7u);
    EXPECT_EQ(shadows.front().passer, 6);  // from the last record to the first
    EXPECT_EQ(shadows.back().passer, 0);
    PasserSystem::TrafficObject const& o = objectOf(s, 0);
    EXPECT_FLOAT_EQ(shadows.back().position[1], o.drawPosition[1] + 8.0f);
    EXPECT_FLOAT_EQ(shadows.back().position[0], o.drawPosition[0]);
    // A flat ground: the shadow lies flat.
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(shadows.back().rotation[c], (c % 4 == 0 ? 1.0f : 0.0f), 1e-5f) << c;
  }
}

TEST(TrafficDrawLists, ObjectsAreListedInTheOrderTheyWerePlaced) {
  TrafficWorld w;
  PasserSystem& s = w.passers;
  std::vector<PasserSystem::DrawInstance> drawn;
  s.freeTrafficInstances(drawn);
  ASSERT_EQ(drawn.size(), 14u);
  // Later placements draw later, whatever their index.
  PasserSystem::TrafficObject& first = s.objects[static_cast<std::size_t>(drawn.front().index)];
  // Higher than the other serials, which moves this object from the front of the list to the back.
  first.serial = 1000;
  first.fullDetail = 1;
  PasserSystem::DrawInstance const* data = drawn.data();
  s.freeTrafficInstances(drawn);
  EXPECT_EQ(drawn.data(), data);  // the caller's capacity is kept
  for (std::size_t i = 1; i < drawn.size(); ++i) {
    EXPECT_LT(s.objects[static_cast<std::size_t>(drawn[i - 1].index)].serial,
              s.objects[static_cast<std::size_t>(drawn[i].index)].serial);
  }
  PasserSystem::DrawInstance const& last = drawn.back();
  EXPECT_EQ(&s.objects[static_cast<std::size_t>(last.index)], &first);
  EXPECT_FALSE(last.switchLevels);
  EXPECT_EQ(last.rootNode, first.skin->lodRoot[0]);
  // The instance points at the object's own matrix instead of copying it, so it follows later
  // turns and must not outlive the object.
  EXPECT_EQ(last.rotation, first.rotation.data());

  // Objects bound to areas leave the free list.
  s.objects[static_cast<std::size_t>(drawn[0].index)].area = 5;
  s.objects[static_cast<std::size_t>(drawn[1].index)].area = 6;
  s.freeTrafficInstances(drawn);
  EXPECT_EQ(drawn.size(), 12u);
  struct AreaCase {
    char const* name;
    bool otherAreas;
    // An empty function is allowed and means that no area is hidden.
    std::function<bool(int)> hidden;
    std::size_t count;
  };
  AreaCase const cases[] = {
      {"its own area", false, nullptr, 1},
      {"every area", true, nullptr, 2},
      {"a hidden area left out", true, [](int area) { return area == 6; }, 1},
  };
  for (AreaCase const& c : cases) {
    SCOPED_TRACE(c.name);
    s.areaTrafficInstances(5, c.otherAreas, c.hidden, drawn);
    EXPECT_EQ(drawn.size(), c.count);
  }
}

TEST(PasserSystemRuns, TheSameSeedGivesTheSamePositions) {
  std::vector<Vec3> runs[2];
  for (auto& positions : runs) {
    TrafficWorld w;
    RandomStream random;
    random.seed(1234);
    // The fixture's table of answers has to go first, or the draws would come from it and the seed
    // would have no effect.
    w.passers.randomOverride = nullptr;
    w.passers.randomStream = &random;
    // Loading draws random numbers too, so the passers are rebuilt from the seeded stream and not
    // just stepped with it.
    w.passers.clear();
    w.load();
    for (int step = 0; step < 300; ++step) w.passers.updateTraffic(1.0f);
    for (PasserSystem::TrafficObject const& o : w.passers.objects) positions.push_back(o.body);
  }
  // Exact float equality: a run must not depend on anything but its seed and its steps.
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(PasserSystemRuns, AReplacedAnimationFileStaysAliveForItsHoldersAcrossSteps) {
  TrafficWorld w;
  PasserSystem& s = w.passers;
  std::shared_ptr<formats::AniClass const> combatHolder = s.findCharacterAnimation(1);
  ASSERT_NE(combatHolder, nullptr);
  // The next area's file replaces this one at the scene graph's first load
  // step; the old passers keep walking until the second.
  std::vector<zalvern::testing::AniClassSpec> classes = zalvern::testing::outdoorAnimationClasses();
  // Makes walk1b the first animation of class 1. The variant answer stays 0, so the name a passer
  // ends up with tells which file it came from.
  std::swap(classes[0].animations[0], classes[0].animations[2]);
  w.folder.write("ANIMS/NEXT.ANI", zalvern::testing::writeAniFile(classes).bytes);
  ASSERT_TRUE(s.loadAnimationFile("NEXT.ANI"));
  // The passers still play animations of the replaced file here, so that file's data has to
  // outlast the load.
  for (int step = 0; step < 20; ++step) s.updateTraffic(1.0f);
  s.loadPaths(OutdoorFixture::kGraphName, 0, zalvern::testing::outdoorArea());
  for (int step = 0; step < 20; ++step) s.updateTraffic(1.0f);
  // The holder keeps the old class unchanged, while loadPaths has built the passers anew from the
  // new file.
  EXPECT_EQ(combatHolder->animations[0].name, "walk1");
  EXPECT_EQ(s.passers[0].animation->name, "walk1b");
}

}  // namespace
}  // namespace zalvern::game

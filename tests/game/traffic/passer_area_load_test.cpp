/*
 * Checks what loading an area's traffic creates, from the files up to the objects in the pool. A
 * test first sets the draws it wants in the fixture, then write puts the graph, the animation
 * classes and the skins on disk, and load reads them into the PasserSystem. Passers and vehicles
 * share one pool of objects, and each object in use holds one body, so the counts of both are
 * compared. Later tests damage, clear or repeat a load to see that nothing stays behind and that a
 * seed repeats its result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/game/traffic/passer_fixture.h"

namespace zalvern::game {
namespace {

using zalvern::testing::outdoorArea;
using zalvern::testing::outdoorGraph;
using zalvern::testing::outdoorAnimationClasses;
using zalvern::testing::OutdoorFixture;

// Follows one load in detail: the counts, then the first passer, then the lists objects hang in,
// then the vehicle slots.
TEST(PasserAreaLoad, SpawnsPassersAndVehiclesAlongThePaths) {
  PasserFixture f;
  f.answers[PasserSystem::kPasserClassKey] = 1;  // both classes have skins: class 2
  f.write();
  f.load();
  PasserSystem& s = f.passers;
  ASSERT_TRUE(s.graph.has_value());
  EXPECT_TRUE(f.errors().empty()) << f.errors().front();
  // These are the sizes of the whole arrays. Entries not in use stay in them, and a passer without
  // an object has -1 there.
  ASSERT_EQ(s.objects.size(), 240u);
  ASSERT_EQ(s.passers.size(), 200u);
  // Spacing (5 - 3) x 1 x 39 = 78 units: path 0 spawns from its second
  // point on, path 1 (the gathered length carried over) from its first.
  EXPECT_EQ(f.placedPassers(), 7);
  EXPECT_EQ(f.vehicles(), 7);
  // Seven passers and seven vehicles, with one body each.
  EXPECT_EQ(f.bodies.usedCount(), 14);

  PasserSystem::Passer const& first = s.passers[0];
  PasserSystem::TrafficObject const& o = s.objects[static_cast<std::size_t>(first.object)];
  EXPECT_EQ(first.passerClass, 2);
  EXPECT_STREQ(first.name, passerFirstNames(2)[0]);
  EXPECT_STREQ(s.passers[1].name, passerFirstNames(2)[1]);
  // The first passer spawns at point 1, so its lead is there and its target is point 2. The body
  // trails the lead by 117 units against the direction: 100 - 117 = -17.
  EXPECT_EQ(o.lead, (PasserSystem::Vec3{0, 0, 100}));
  EXPECT_EQ(o.body, (PasserSystem::Vec3{0, 0, -17}));
  EXPECT_EQ(o.direction, (PasserSystem::Vec3{0, 0, 1}));
  EXPECT_EQ(o.target, 2);
  // The length of the segment ahead, 100 units, times 256. Speeds carry the same factor of 256.
  EXPECT_FLOAT_EQ(o.remaining, 100.0f * 256.0f);
  EXPECT_EQ(o.path, 0);
  EXPECT_EQ(o.link, 0);
  EXPECT_EQ(o.flags, PasserSystem::kInUse | PasserSystem::kPlaced);
  EXPECT_EQ(o.kind, 1);
  EXPECT_EQ(o.lod, 1);
  EXPECT_EQ(o.serial, 1);
  EXPECT_EQ(o.skin, &s.passerSkins2[0]);
  EXPECT_FLOAT_EQ(o.radius, 20.0f);
  EXPECT_FLOAT_EQ(first.heightOffset, 40.0f);
  ASSERT_NE(first.animation, nullptr);
  EXPECT_EQ(first.animation->name, "walk2");
  EXPECT_FLOAT_EQ(first.frameCount, OutdoorFixture::kWalkFrames);
  EXPECT_EQ(o.animBank, first.animation->bank.get());
  // Looking along +z: the walk cycle from frame 1 to 10 covers 90 units.
  EXPECT_EQ(o.rotation, (PasserSystem::Mat3{-1, 0, 0, 0, 1, 0, 0, 0, -1}));
  // The 90 units of the walk are spread over its frame count, so the speed is a distance per
  // frame.
  EXPECT_NEAR(o.baseSpeed, 90.0f * 256.0f / OutdoorFixture::kWalkFrames, 1e-2f);
  EXPECT_FLOAT_EQ(first.speedFactor, 1.0f);

  // The lists: path 1's first object spawned at its start point.
  EXPECT_EQ(s.pathHeads[0], -1);
  // Path 0 gives three passers, at its points 1 to 3, so passers[3] is the first of path 1. None
  // of path 0 starts at its first point, which leaves pathHeads[0] at -1; the passer spawned at
  // point 1 heads the list of point 0 instead.
  EXPECT_EQ(s.pathHeads[1], s.objects[static_cast<std::size_t>(s.passers[3].object)].node);
  EXPECT_EQ(s.pointHeads[0], o.node);
  EXPECT_EQ(s.spotFree, (std::vector<int>{5, 5}));
  EXPECT_EQ(s.junctionCounts, (std::vector<int>{0}));

  // Slot 0 stands for the player's slider: skin 0 at level 2; the others
  // are traffic sliders or motorbikes.
  EXPECT_EQ(s.trafficActive, 1);
  PasserSystem::TrafficObject const& player = s.objects[static_cast<std::size_t>(s.slots[0].object)];
  EXPECT_EQ(s.slots[0].called, 1);
  EXPECT_EQ(player.skin, &s.sliderSkins[0]);
  EXPECT_EQ(player.lod, 2);
  EXPECT_FLOAT_EQ(player.radius, 60.0f);
  EXPECT_FLOAT_EQ(s.slots[0].maxSpeed, 5120.0f);
  // The record of a vehicle's object is the index of its slot, so the link between the two can be
  // followed from either side.
  for (int k = 1; k < 7; ++k) {
    PasserSystem::TrafficObject const& v = s.objects[static_cast<std::size_t>(s.slots[k].object)];
    EXPECT_EQ(v.kind, 2);
    EXPECT_EQ(v.record, k);
    EXPECT_EQ(v.lod, 1);
    EXPECT_FLOAT_EQ(v.baseSpeed, 256.0f);
    EXPECT_FLOAT_EQ(v.radius, 80.0f);
    EXPECT_EQ(s.slots[k].called, 0);
  }
}

// Covers how a skin orders its levels, how the flags on its nodes differ between passers and
// sliders, and how spawning uses up its quota.
TEST(PasserAreaLoad, SkinsTakeTheirLevelsFromTheLargestRootNodes) {
  PasserFixture f;
  f.write();
  f.load();
  ASSERT_EQ(f.passers.passerSkins1.size(), 2u);
  PasserSystem::Skin const& skin = f.passers.passerSkins1[0];
  EXPECT_EQ(skin.name, "PSH_FN");
  ASSERT_NE(skin.model, nullptr);
  EXPECT_EQ(skin.lodCount, 2);
  // The largest root comes first: node 1 with radius 40, then node 0 with radius 30. Places
  // without a level hold radius 0 and root -1.
  EXPECT_EQ(skin.radius, (std::array<float, 4>{40, 30, 0, 0}));
  EXPECT_EQ(skin.lodRoot, (std::array<int32_t, 4>{1, 0, -1, -1}));
  EXPECT_EQ(skin.leftFoot, 2);
  EXPECT_EQ(skin.rightFoot, 3);
  EXPECT_EQ(skin.quota, 50 - 7);  // 100 / 2, less the seven class 1 passers
  ASSERT_EQ(skin.lods.size(), 2u);
  EXPECT_EQ(skin.lods[0].node, 1);
  // 10 x 39.37 units; the slider's level below lies at twice that.
  EXPECT_FLOAT_EQ(skin.lods[0].distance, 393.7008f);
  EXPECT_EQ(skin.tree->node(0).lodRoot, 1);
  EXPECT_EQ(skin.tree->node(2).lodRoot, 0);
  EXPECT_EQ(skin.tree->node(2).flags & 0x4000000u, 0u);

  // Sliders skip their first level and mark every node of their levels.
  PasserSystem::Skin const& slider = f.passers.sliderSkins[1];
  // The slider's remaining entry is its second level.
  ASSERT_EQ(slider.lods.size(), 1u);
  EXPECT_EQ(slider.lods[0].node, 0);
  EXPECT_FLOAT_EQ(slider.lods[0].distance, 787.4016f);
  for (int n = 0; n < slider.tree->nodeCount(); ++n) EXPECT_NE(slider.tree->node(n).flags & 0x4000000u, 0u) << n;
}

// One variation of the default area: edits made before the files are written, the area's masks,
// and the counts and message the load must give.
struct AreaCase {
  std::string name;
  std::function<void(formats::OptGraph&)> editGraph;
  std::function<void(std::vector<zalvern::testing::AniClassSpec>&)> editClasses;
  formats::Area area;
  int passers;
  int vehicles;
  std::string error;  // the only message expected, empty for none
};

TEST(PasserAreaLoad, VariantsOfTheArea) {
  auto none = [](auto&) {};
  // The default graph with passer spacing 3: (5 - 3) x 3 x 39 = 234 units.
  auto wide = [](formats::OptGraph& g) { g.passerSpacing = 3; };
  // With path 0 empty, path 1 gives three passers, not four, because no length is carried over to
  // let its first point spawn. At spacing 234 and segments of 100, a passer needs three segments,
  // which happens twice over the eight points. With firstSliderPath at 4, all four paths belong to
  // passers: 3 + 4 + 4 + 4 = 15. Without motorbikes and with a single slider skin, slot 0 alone
  // gets a vehicle.
  std::vector<AreaCase> const cases{
      {"full area", none, none, outdoorArea(), 7, 7, ""},
      {"no passer paths", [](formats::OptGraph& g) { g.firstPasserPath = 2; }, none, outdoorArea(), 0, 7, ""},
      {"mask bits past the names", none, none, outdoorArea(1u << 12, 1u << 9), 0, 7, ""},
      {"path with no points", [](formats::OptGraph& g) { g.paths[0].pointCount = 0; }, none, outdoorArea(), 3, 7,
       ""},
      {"path with a negative point count", [](formats::OptGraph& g) { g.paths[0].pointCount = -3; }, none,
       outdoorArea(), 3, 7, ""},
      {"spacing 234", wide, none, outdoorArea(), 2, 7, ""},
      {"spacing 0", [](formats::OptGraph& g) { g.passerSpacing = 0; }, none, outdoorArea(), 7, 7, ""},
      {"one slider skin and no motorbikes", none, none, outdoorArea(0x3, 0x1, 0x0, 0x0), 7, 1, ""},
      {"motorbikes only past slot 0", none, none, outdoorArea(0x3, 0x1, 0x0, 0x1), 7, 7, ""},
      {"no vehicle paths", [](formats::OptGraph& g) { g.firstSliderPath = 4; }, none, outdoorArea(), 15, 0, ""},
      {"class 2 missing from the ANI", none, [](auto& c) { c.pop_back(); }, outdoorArea(), 7, 7,
       "Passers: character 2 not in the .ani"},
      {"class 1 without a walk", none, [](auto& c) { c[0].animations.erase(c[0].animations.begin()); c[0].animations.pop_back(); },
       outdoorArea(), 7, 7, ""},
  };
  for (AreaCase const& c : cases) {
    SCOPED_TRACE(c.name);
    PasserFixture f;
    // The graph and the classes are built anew for each case, so the edits do not add up.
    formats::OptGraph graph = outdoorGraph();
    c.editGraph(graph);
    std::vector<zalvern::testing::AniClassSpec> classes = outdoorAnimationClasses();
    c.editClasses(classes);
    f.write(graph, classes);
    f.load(c.area);
    ASSERT_TRUE(f.passers.graph.has_value());
    EXPECT_EQ(f.placedPassers(), c.passers);
    EXPECT_EQ(f.vehicles(), c.vehicles);
    if (c.error.empty()) {
      EXPECT_TRUE(f.errors().empty()) << f.errors().front();
    } else {
      EXPECT_EQ(f.errors(), std::vector<std::string>{c.error});
    }
    // Counts the pool by its flags, independently of the passer and slot tables, so an object
    // taken but not recorded in either would show.
    int inUse = 0;
    for (PasserSystem::TrafficObject const& o : f.passers.objects) inUse += (o.flags & PasserSystem::kInUse) != 0;
    EXPECT_EQ(inUse, c.passers + c.vehicles);
    EXPECT_EQ(f.bodies.usedCount(), inUse);
  }
}

// What the data leaves unsaid: a path without a link (first link -1) gives
// each of its objects no link, whatever its link count says (the links
// counted from -1 on would be other paths'); a walk of no frames gives its
// passers no speed, where the walk's length would be divided by nothing.
TEST(PasserAreaLoad, APathWithoutALinkAndAWalkWithoutFramesGiveNeither) {
  formats::OptGraph graph = outdoorGraph();
  graph.paths[0].firstLink = -1;
  graph.paths[0].linkCount = 2;
  std::vector<zalvern::testing::AniClassSpec> classes = outdoorAnimationClasses();
  for (auto& spec : classes) {
    for (auto& animation : spec.animations) {
      // An animation may have no bank, and there is then no frame count to change.
      if (animation.bank) animation.bank->frameCount = 0;
    }
  }
  PasserFixture f;
  f.write(graph, classes);
  f.load();
  ASSERT_EQ(f.placedPassers(), 7);
  int onThePath = 0;
  for (PasserSystem::Passer const& passer : f.passers.passers) {
    // Passers without an object were not spawned and have nothing to check.
    if (passer.object < 0) continue;
    PasserSystem::TrafficObject const& o = f.passers.objects[static_cast<std::size_t>(passer.object)];
    EXPECT_EQ(passer.frameCount, 0.0f);
    EXPECT_EQ(o.baseSpeed, 0.0f);
    EXPECT_EQ(o.speed, 0.0f);
    // Only path 0 lost its link, so the link is checked on its passers alone, while the speeds are
    // checked on all.
    if (o.path != 0) continue;
    ++onThePath;
    EXPECT_EQ(o.link, -1) << "passer " << onThePath;
  }
  // Without this the test would pass even if no passer were on path 0 and the link were never
  // looked at.
  EXPECT_GE(onThePath, 2) << "each of the two counts of links asked for";
}

TEST(PasserAreaLoad, OnlyOneClassOfSkinsGivesEveryPasserThatClass) {
  PasserFixture f;
  // This draw gives class 2 when both classes have skins; the empty second mask must win over it.
  f.answers[PasserSystem::kPasserClassKey] = 1;
  f.write();
  f.load(outdoorArea(0x1, 0x0));
  ASSERT_EQ(f.placedPassers(), 7);
  EXPECT_TRUE(f.passers.passerSkins2.empty());
  for (int k = 0; k < 7; ++k) EXPECT_EQ(f.passers.passers[static_cast<std::size_t>(k)].passerClass, 1);
  // The 31 class 1 names wrap; here the seventh passer has the seventh.
  EXPECT_STREQ(f.passers.passers[6].name, passerFirstNames(1)[6]);
}

// Uses one long path to spawn more passers than the quotas allow for, and so reaches both the
// change from skin to skin and the fallback after the last.
TEST(PasserAreaLoad, QuotasSpreadOverAHundredPassers) {
  formats::OptGraph g;
  g.firstPasserPath = 0;
  g.firstSliderPath = 1;
  // With spacing 0 any gathered length above zero is enough to spawn. The first point has gathered
  // nothing yet, so 110 points give 109 passers.
  g.passerSpacing = 0;
  constexpr int kPoints = 110;
  g.paths = {{{0, 0, 0}, 0, 0, 1, kPoints}};
  g.points.assign(kPoints, {{0, 0, 10}, -1});
  g.links = {{0, 0, -1, 0, 0}};
  PasserFixture f;
  f.write(g);
  f.load(outdoorArea(0x7, 0x0));
  ASSERT_EQ(f.passers.passerSkins1.size(), 3u);
  ASSERT_EQ(f.placedPassers(), kPoints - 1);
  auto skinOf = [&](int k) {
    return f.passers.objects[static_cast<std::size_t>(f.passers.passers[static_cast<std::size_t>(k)].object)].skin;
  };
  // Three skins share 100, so each has a quota of 33: passers 0 to 32 take the first, 33 to 65 the
  // second and 66 to 98 the third. The pointers compared here go into the system's own array of
  // skins.
  std::vector<PasserSystem::Skin> const& skins = f.passers.passerSkins1;
  EXPECT_EQ(skinOf(0), &skins[0]);
  EXPECT_EQ(skinOf(32), &skins[0]);
  EXPECT_EQ(skinOf(33), &skins[1]);
  EXPECT_EQ(skinOf(98), &skins[2]);
  EXPECT_EQ(skinOf(99), &skins[0]);  // every quota spent: the set's first skin
  EXPECT_EQ(skinOf(108), &skins[0]);
  // There are 31 names in class 1, so index 31 starts again at the first.
  EXPECT_STREQ(f.passers.passers[31].name, passerFirstNames(1)[0]);
}

TEST(PasserAreaLoad, AFullPoolReportsOnceAndStopsTheSpawning) {
  PasserFixture f;
  f.write();
  f.load();
  // Marking the flags by hand fills the pool without needing a graph that spawns 240 objects.
  for (PasserSystem::TrafficObject& o : f.passers.objects) o.flags |= PasserSystem::kInUse;
  EXPECT_EQ(f.passers.allocateObject(), -1);
  EXPECT_EQ(f.passers.allocateObject(), -1);
  // The list keeps one copy of a repeated message, while its occurrences count both calls.
  EXPECT_EQ(f.errors(), std::vector<std::string>{"Passers: no free slot"});
  EXPECT_EQ(f.passers.errors.occurrences("Passers: no free slot"), 2u);
}

// Each case loads a good area first, so the failed load has to remove existing objects and bodies,
// not merely avoid making new ones.
TEST(PasserAreaLoad, FailuresLeaveNoGraph) {
  struct FailureCase {
    std::string name;
    std::function<void(PasserFixture&)> spoil;
    std::string error;
  };
  // An empty error means the exact wording is not checked; that message must still name the file.
  std::vector<FailureCase> const cases{
      {"unreadable graph", [](PasserFixture& f) { std::filesystem::remove(f.folder.path() / "TRAJECTOIRES" / "OUTDOOR.OPT"); },
       ""},
      {"damaged graph", [](PasserFixture& f) { f.folder.write("TRAJECTOIRES/OUTDOOR.OPT", std::string_view("junk")); },
       "TRAJECTOIRES/OUTDOOR.OPT: OPT: truncated header"},
  };
  for (FailureCase const& c : cases) {
    SCOPED_TRACE(c.name);
    PasserFixture f;
    f.write();
    f.load();
    ASSERT_EQ(f.placedPassers(), 7);
    c.spoil(f);
    EXPECT_FALSE(f.passers.loadPersoControlBanks("TRAJECTOIRES/OUTDOOR.OPT", 0, outdoorArea()));
    EXPECT_FALSE(f.passers.graph.has_value());
    EXPECT_TRUE(f.passers.objects.empty());
    EXPECT_TRUE(f.passers.passers.empty());
    EXPECT_EQ(f.passers.trafficActive, 0);
    EXPECT_EQ(f.bodies.usedCount(), 0);
    ASSERT_EQ(f.errors().size(), 1u);
    if (!c.error.empty()) {
      EXPECT_EQ(f.errors()[0], c.error);
    }
    EXPECT_NE(f.errors()[0].find("OUTDOOR.OPT"), std::string::npos) << f.errors()[0];
  }
}

// One model file is left out. The skin keeps its place in the set with a null model and no levels,
// so code that reads motoSkins has to allow for that. The number of vehicles does not change.
TEST(PasserAreaLoad, ASkinWithoutModelStaysInItsSet) {
  PasserFixture f;
  std::vector<std::string> skins = PasserFixture::allSkinNames();
  std::erase(skins, "moto");
  f.write(outdoorGraph(), outdoorAnimationClasses(), skins);
  f.load();
  ASSERT_EQ(f.errors().size(), 1u);
  EXPECT_NE(f.errors()[0].find("moto.3DO"), std::string::npos) << f.errors()[0];
  ASSERT_EQ(f.passers.motoSkins.size(), 1u);
  EXPECT_EQ(f.passers.motoSkins[0].model, nullptr);
  EXPECT_EQ(f.passers.motoSkins[0].lodCount, 0);
  EXPECT_EQ(f.vehicles(), 7);
}

TEST(PasserAreaLoad, ClearReleasesEveryObjectAndBody) {
  PasserFixture f;
  std::vector<int> stopped;
  // The callbacks stand in for the sound system and record what is asked of it. They are set
  // before the load because the engine sound is requested during it, once for the whole area.
  f.passers.stopSound = [&](int instance) { stopped.push_back(instance); };
  int engineLoads = 0;
  f.passers.loadEngineSound = [&] { ++engineLoads; };
  f.write();
  f.load();
  EXPECT_EQ(engineLoads, 1);
  // Given by hand to one slot, so clear must stop exactly this instance and make no call for the
  // slots without a sound.
  f.passers.slots[3].soundInstance = 7;
  f.passers.clear();
  EXPECT_EQ(stopped, std::vector<int>{7});
  EXPECT_FALSE(f.passers.graph.has_value());
  EXPECT_EQ(f.bodies.usedCount(), 0);
  EXPECT_TRUE(f.passers.objects.empty());
  EXPECT_TRUE(f.passers.passers.empty());
  EXPECT_TRUE(f.passers.sliderSkins.empty());
  EXPECT_EQ(f.passers.trafficActive, 0);
  // The slots themselves remain after clear, so they must be reset to -1 or they would index into
  // the emptied pool.
  EXPECT_EQ(f.passers.slots[3].object, -1);
  EXPECT_TRUE(f.passers.pathHeads.empty());
}

// Loads two separate systems from equal seeds and compares the whole pool, entry by entry, so a
// change in the order or number of draws in one run would show.
TEST(PasserAreaLoad, TheSameSeedGivesTheSameArea) {
  auto run = [](PasserFixture& f) {
    // An override would answer before the stream, so it is removed to let the draws reach the
    // seeded one.
    f.passers.randomOverride = nullptr;
    RandomStream stream;
    stream.seed(1234);
    f.passers.randomStream = &stream;
    f.write();
    f.load();
    // The stream lives inside this lambda, while the fixture lives on; the pointer must be dropped
    // before the stream goes.
    f.passers.randomStream = nullptr;
  };
  PasserFixture a;
  PasserFixture b;
  run(a);
  run(b);
  ASSERT_EQ(a.placedPassers(), 7);
  for (std::size_t i = 0; i < a.passers.objects.size(); ++i) {
    PasserSystem::TrafficObject const& x = a.passers.objects[i];
    PasserSystem::TrafficObject const& y = b.passers.objects[i];
    EXPECT_EQ(x.body, y.body);
    EXPECT_EQ(x.baseSpeed, y.baseSpeed);
    EXPECT_EQ(x.link, y.link);
    // The skins belong to two different systems, so their names are compared, not their addresses.
    // Unused objects have none.
    EXPECT_EQ(x.skin == nullptr ? std::string() : x.skin->name, y.skin == nullptr ? std::string() : y.skin->name);
  }
  EXPECT_TRUE(a.errors().empty());
}

}  // namespace
}  // namespace zalvern::game

namespace zalvern::game {
namespace {

// A zero segment has no direction of its own: the spawn takes the path's
// next non-zero segment, else +z.
TEST(PasserAreaLoad, ZeroSegmentsTakeTheNextDirection) {
  formats::OptGraph g = zalvern::testing::outdoorGraph();
  // With no spacing, a spawn depends only on some length having been gathered, which makes the
  // effect of a zero segment visible in the count.
  g.passerSpacing = 0;
  g.points[1].segment = {0, 0, 0};
  g.points[2].segment = {100, 0, 0};
  // Points 4 to 7 are the whole of path 1, so no later segment of it can give a direction.
  for (int i = 4; i < 8; ++i) g.points[static_cast<std::size_t>(i)].segment = {0, 0, 0};
  PasserFixture f;
  f.write(g);
  f.load();
  ASSERT_TRUE(f.errors().empty()) << f.errors().front();
  auto objectOf = [&](int k) -> PasserSystem::TrafficObject const& {
    return f.passers.objects[static_cast<std::size_t>(f.passers.passers[static_cast<std::size_t>(k)].object)];
  };
  // Path 0 spawns at points 1 and 3 (the zero segment adds nothing), path 1
  // (all zero) once, with the length carried over from path 0.
  ASSERT_EQ(f.placedPassers(), 3);
  // The spawn at point 1 borrows the direction of point 2, +x, and its body trails 117 units along
  // it, at -117. The distance remaining still comes from its own segment and is 0.
  EXPECT_EQ(objectOf(0).direction, (PasserSystem::Vec3{1, 0, 0}));
  EXPECT_FLOAT_EQ(objectOf(0).remaining, 0.0f);
  EXPECT_EQ(objectOf(0).body, (PasserSystem::Vec3{-117, 0, 100}));
  EXPECT_EQ(objectOf(1).direction, (PasserSystem::Vec3{0, 0, 1}));
  EXPECT_EQ(objectOf(2).path, 1);
  EXPECT_EQ(objectOf(2).direction, (PasserSystem::Vec3{0, 0, 1}));
  for (int k = 0; k < 3; ++k) {
    // Normalising a zero segment would divide by zero and put values that are not finite into the
    // rotation.
    for (float c : objectOf(k).rotation) EXPECT_TRUE(std::isfinite(c));
  }
}

}  // namespace
}  // namespace zalvern::game

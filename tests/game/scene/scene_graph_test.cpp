#include "game/scene/scene_graph.h"

#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

namespace zalvern::game {
namespace {

using Calls = std::vector<std::string>;

// Serves decors from a map and logs each request before the lookup, so a failed load leaves a
// trace too. The names asked for already carry their extension, so an area with decorName "D0"
// needs the key "D0.3DO".
struct MemoryModels : DecorSource {
  Result<ModelPtr> load(std::string const& name) override {
    calls->push_back("decor " + name);
    auto found = models.find(name);
    // This text ends up as the tail of the graph's warning, which
    // AnAreaWithoutNamesStillChainsAndPlaces compares word for word.
    if (found == models.end()) return Failure{name + ": missing"};
    return found->second;
  }
  std::map<std::string, ModelPtr> models;
  // Not owned, and null until the fixture's constructor sets it. load writes through it unchecked.
  Calls* calls = nullptr;
};

// Works like MemoryModels but logs with the prefix "misc", so the log shows which of the two
// sources a mesh was asked from.
struct MemoryMisc : MiscMeshSource {
  Result<ModelPtr> load(std::string const& name) override {
    calls->push_back("misc " + name);
    auto found = models.find(name);
    if (found == models.end()) return Failure{name + ": missing"};
    return found->second;
  }
  std::map<std::string, ModelPtr> models;
  Calls* calls = nullptr;
};

// Succeeds for any name and builds a fresh scene with two objects. AThirdAreaNeedsAHiddenEntry
// relies on there being an object at index 0 for its activation row.
struct MemoryScx : ScxSource {
  Result<std::shared_ptr<formats::Scx const>> load(std::string const& name) override {
    calls->push_back("scx " + name);
    auto scx = std::make_shared<formats::Scx>();
    formats::ScxObject first;
    first.objectId = 4;
    scx->objects.add(first, {}, {});
    scx->objects.add(formats::ScxObject{}, {}, {});
    return std::shared_ptr<formats::Scx const>(scx);
  }
  Calls* calls = nullptr;
};

// One object stands in for three hook interfaces, so their calls land in one sequence. Where a
// bare method name would not tell the interface, the entry has a prefix, such as "objects
// sceneLoaded" or "paths clear".
struct RecordingLoadHooks : PersoHooks, ObjectHooks, PathHooks {
  void placeCharacters(int area, int scene, bool withArea) override {
    calls->push_back(fmt::format("placeCharacters {} {} {}", area, scene, withArea));
  }
  void placeSlotCharacters(int slot, int area) override {
    calls->push_back(fmt::format("placeSlotCharacters {} {}", slot, area));
  }
  void removeCharacters(int area, int scene, bool whole) override {
    calls->push_back(fmt::format("removeCharacters {} {} {}", area, scene, whole));
  }
  void releaseSceneSlot(int entry) override { calls->push_back(fmt::format("releaseSceneSlot {}", entry)); }
  void sceneLoaded(int area, int scene, bool withArea) override {
    calls->push_back(fmt::format("objects sceneLoaded {} {} {}", area, scene, withArea));
  }
  void placeSlotObjects(int slot, int area) override {
    calls->push_back(fmt::format("placeSlotObjects {} {}", slot, area));
  }
  void sceneUnloaded(int area, int scene, bool withArea) override {
    calls->push_back(fmt::format("objects sceneUnloaded {} {} {}", area, scene, withArea));
  }
  void loadAnimations(std::string const& name) override { calls->push_back("loadAnimations " + name); }
  void loadPaths(std::string const& name, int area, formats::Area const&) override {
    calls->push_back(fmt::format("loadPaths {} {}", name, area));
  }
  // None of the expected lists below contains this entry, so an unexpected clear fails the exact
  // log comparisons.
  void clear() override { calls->push_back("paths clear"); }
  Calls* calls = nullptr;
};

// A decor: a root with children named as given.
ModelPtr decor(std::vector<std::string> const& names, uint32_t lightFlagAt = 0xFFFF) {
  auto model = std::make_shared<formats::ThreeDoModel>();
  formats::ThreeDoModel::Node root;
  root.name = "root";
  // Children start at index 1, right behind the root. Without names the root gets -1, the mark for
  // no link.
  root.child = names.empty() ? -1 : 1;
  model->nodes.push_back(root);
  for (std::size_t i = 0; i < names.size(); ++i) {
    formats::ThreeDoModel::Node node;
    node.name = names[i];
    node.parent = 0;
    // Name i is stored at node i + 1, so its next sibling is node i + 2. With two names, node 1
    // points to node 2 and node 2 ends the chain with -1.
    node.sibling = i + 1 < names.size() ? static_cast<int32_t>(i + 2) : -1;
    // lightFlagAt is a node index that counts the root as 0: with {"wall", "porte"} the value 2
    // flags "porte". The default 0xFFFF lies past the last node of the decors built here, so
    // nothing is flagged.
    if (i + 1 == lightFlagAt) node.flags = SceneGraph::kLightEffectRecordFlag;
    model->nodes.push_back(node);
  }
  model->topNode = 0;
  // The counter outlives the call, so each model built by this helper gets a serial of its own,
  // starting at 1001.
  static uint64_t serial = 1000;
  model->serial = ++serial;
  return model;
}

formats::Area fullArea(std::string const& decorName) {
  formats::Area area;
  area.decorName = decorName;
  area.scriptName = "S";
  area.navMapName = "N";
  area.skyName = "SKY";
  area.animationSetName = "ANI";
  area.pathGraphName = "P";
  return area;
}

struct SceneGraphTest : ::testing::Test {
  // D0 and D1 both hold a node named "porte", which the shared-name tests depend on, while D2 has
  // no name in common with them. Of these decors only D0 has a light-effect node.
  SceneGraphTest() {
    decors.calls = misc.calls = scx.calls = load.calls = &calls;
    decors.models["D0.3DO"] = decor({"wall", "porte"}, 2);
    decors.models["D1.3DO"] = decor({"porte", "floor"});
    decors.models["D2.3DO"] = decor({"x"});
    misc.models["SKY.3DO"] = decor({"dome"});
    graph.setDecorSource(&decors);
    graph.setMiscMeshSource(&misc);
    graph.setPersoHooks(&load);
    graph.setObjectHooks(&load);
    graph.setPathHooks(&load);
    // These callbacks write to the same log as the interface hooks, so their place among the hook
    // calls can be checked as well.
    graph.hooks.loadNavMap = [this](std::string const& name, unsigned area) {
      calls.push_back(fmt::format("loadNavMap {} {}", name, area));
    };
    graph.hooks.sceneScriptLoaded = [this](unsigned area, std::string const& name, formats::Scx const&) {
      calls.push_back(fmt::format("sceneScriptLoaded {} {}", area, name));
    };
    graph.hooks.activationCleared = [this](vm::TagContextRef waiting) {
      calls.push_back(fmt::format("activationCleared {}", waiting.slot));
    };
    graph.hooks.areaUnloaded = [this](unsigned area) { calls.push_back(fmt::format("areaUnloaded {}", area)); };
  }

  // Runs the steps in ascending order. The slot is not the index of the scene entry:
  // TheEightStepsLoadInOrder loads with slot 1 and finds the area in entry 0.
  void loadAll(int slot, int areaId, formats::Area const& area) {
    for (int step = 1; step <= 8; ++step) graph.loadStep(step, slot, areaId, &area, nullptr);
  }
  // Looks the node up in group 0 of the area's tree. Neither lookup is checked for -1, so the area
  // must be loaded and the name present.
  uint32_t flagsOf(int area, std::string const& name) {
    int const entry = graph.slotOfArea(area);
    SceneNodeTree const& tree = graph.entry(entry).tree;
    return tree.node(tree.find(name, 0)).flags;
  }

  // Declared first and therefore destroyed last: the log outlives the graph and the fakes that
  // hold pointers to it. The graph comes last because its constructor takes scx.
  Calls calls;
  MemoryModels decors;
  MemoryMisc misc;
  MemoryScx scx;
  RecordingLoadHooks load;
  SceneGraph graph{scx};
};

TEST_F(SceneGraphTest, TheEightStepsLoadInOrder) {
  formats::Area const area = fullArea("D0");
  loadAll(1, 5, area);
  EXPECT_EQ(calls, (Calls{"decor D0.3DO", "scx S.SCX", "sceneScriptLoaded 5 S.SCX", "loadNavMap N.MPT 5",
                          "misc SKY.3DO", "placeSlotCharacters 1 5", "placeSlotObjects 1 5",
                          "loadAnimations ANI.ANI", "loadPaths P.OPT 5"}));
  // The first load takes entry 0 although it was made for slot 1.
  EXPECT_EQ(graph.slotOfArea(5), 0);
  SceneGraph::Entry const& e = graph.entry(0);
  EXPECT_EQ(e.state, SceneGraph::kShown);
  EXPECT_TRUE(e.decorLoaded);
  EXPECT_TRUE(e.scriptedScenePresent);
  EXPECT_TRUE(e.pathGraphPresent);
  // Loading alone puts the area in the shown list; no showArea call is needed.
  EXPECT_EQ(graph.shownAreas(), std::vector<int>{5});
  EXPECT_GE(graph.sky().root(), 0);
  EXPECT_TRUE(graph.warnings().empty());
  // The light-effect record follows the flagged decor node.
  ASSERT_NE(graph.lightEffectDecor(), nullptr);
  EXPECT_EQ(graph.lightEffectDecor()->node, e.tree.find("porte", 0));
  // Switching the effects off makes the record unavailable without losing it, so switching them on
  // again needs no reload.
  graph.setLightEffectsEnabled(false);
  EXPECT_EQ(graph.lightEffectDecor(), nullptr);
  graph.setLightEffectsEnabled(true);
  EXPECT_NE(graph.lightEffectDecor(), nullptr);
}

// Session commands 135 and 134 turn the light effects off and on again. A
// decor without light-effect nodes that loads between them leaves the
// record to come back; one with its own record keeps that record, which the
// renderer follows in the new area.
TEST_F(SceneGraphTest, TheLightEffectsComeBackAsTheLatestDecorSetThem) {
  // Index 1 is the first child, so "lamp" carries the light-effect flag.
  decors.models["D3.3DO"] = decor({"lamp", "arch"}, 1);
  loadAll(0, 1, fullArea("D0"));
  ASSERT_NE(graph.lightEffectDecor(), nullptr);
  int const first = graph.lightEffectDecor()->node;

  graph.setLightEffectsEnabled(false);
  loadAll(1, 2, fullArea("D1"));  // no light-effect node
  EXPECT_EQ(graph.lightEffectDecor(), nullptr);
  graph.setLightEffectsEnabled(true);
  ASSERT_NE(graph.lightEffectDecor(), nullptr);
  // The record that comes back still points into area 1, though area 2 was loaded last.
  EXPECT_EQ(graph.lightEffectDecor()->entry, graph.slotOfArea(1));
  EXPECT_EQ(graph.lightEffectDecor()->node, first);

  graph.setLightEffectsEnabled(false);
  // Areas 1 and 2 hold both entries while shown, so one has to go before area 3 can load.
  graph.sceneUnloaded(1, -1, true);
  loadAll(0, 3, fullArea("D3"));
  // The effects are still off here: loading a flagged decor sets a record at once. Switching them
  // on afterwards must not bring the older record back over it.
  ASSERT_NE(graph.lightEffectDecor(), nullptr) << "the new decor sets its own";
  graph.setLightEffectsEnabled(true);
  ASSERT_NE(graph.lightEffectDecor(), nullptr) << "the new area's record stays";
  SceneGraph::Entry const& entry = graph.entry(graph.slotOfArea(3));
  EXPECT_EQ(graph.lightEffectDecor()->entry, graph.slotOfArea(3));
  EXPECT_EQ(graph.lightEffectDecor()->node, entry.tree.find("lamp", 0));
}

// Only the decor has a name, and that one cannot be found. Steps with an empty name call no source
// or hook, the two placement steps still run, and the area is shown despite the failed decor.
TEST_F(SceneGraphTest, AnAreaWithoutNamesStillChainsAndPlaces) {
  formats::Area area;
  area.decorName = "MISSING";
  formats::LoadPacer pacer;
  pacer.setMode(1);
  graph.setLoadPacer(&pacer);
  loadAll(0, 2, area);
  EXPECT_EQ(calls, (Calls{"decor MISSING.3DO", "placeSlotCharacters 0 2", "placeSlotObjects 0 2"}));
  EXPECT_EQ(graph.warnings(), (std::vector<std::string>{"Scene graph: area 2: decor MISSING.3DO: MISSING.3DO: missing"}));
  EXPECT_EQ(graph.shownAreas(), std::vector<int>{2});
  // The pacer started in mode 1 and is back at 0 after the steps, even though the decor failed to
  // load.
  EXPECT_EQ(pacer.mode(), 0);
  EXPECT_FALSE(graph.entry(0).scriptedScenePresent);
  EXPECT_FALSE(graph.entry(0).decorLoaded);
}

TEST_F(SceneGraphTest, AThirdAreaNeedsAHiddenEntry) {
  loadAll(0, 1, fullArea("D0"));
  loadAll(1, 2, fullArea("D1"));
  // The row points at an object inside entry 0. When that entry is reused the row must be cleared,
  // or it would keep a pointer to an object of the former scene. The 3 in the tag reference is the
  // number expected back in "activationCleared 3".
  graph.activationRows()[3] = {1, 1, &graph.entry(0).scriptedScene.objects[0], vm::TagContextRef{3, 1}};
  graph.entry(0).scriptedScene.objects[0].active = 1;
  graph.entry(0).scriptedScene.objects[0].stateFlags = 0x1F;
  calls.clear();

  graph.loadStep(1, 0, 3, nullptr, nullptr);  // no record: nothing
  formats::Area const third = fullArea("D2");
  // Both entries are shown, so step 1 is refused: it warns, leaves both areas in place and does
  // not even ask the source for the decor.
  graph.loadStep(1, 0, 3, &third, nullptr);
  EXPECT_EQ(graph.warnings().back(), "Scene graph: area 3: no free scene entry for the decor");
  EXPECT_EQ(graph.entry(0).areaId, 1);
  EXPECT_EQ(graph.entry(1).areaId, 2);
  EXPECT_TRUE(calls.empty());

  // A hidden area gives up its claim: its entry may be taken by the next decor, and the same step
  // now succeeds. The old contents are torn down before the new decor is requested, as the log
  // order below shows.
  graph.hideArea(1);
  EXPECT_EQ(graph.shownAreas(), std::vector<int>{2});
  graph.loadStep(1, 0, 3, &third, nullptr);
  // Area 1 lost its path graph when area 2 loaded its own.
  EXPECT_EQ(calls, (Calls{"activationCleared 3", "releaseSceneSlot 0", "decor D2.3DO"}));
  EXPECT_EQ(graph.activationRows()[3].object, nullptr);
  EXPECT_EQ(graph.entry(0).areaId, 3);
  EXPECT_EQ(graph.entry(0).state, SceneGraph::kShown);
  EXPECT_EQ(graph.lightEffectDecor(), nullptr);  // it lived in the reused entry
}

// "porte" is in both decors, "floor" only in D1. Only the later area's copy is marked; the first
// area's node stays unmarked.
TEST_F(SceneGraphTest, SharedNodeNamesAreMarkedInTheLaterArea) {
  loadAll(0, 1, fullArea("D0"));
  loadAll(1, 2, fullArea("D1"));
  EXPECT_TRUE(flagsOf(2, "porte") & SceneNodeTree::kFlagSharedWithShownArea);
  EXPECT_FALSE(flagsOf(2, "floor") & SceneNodeTree::kFlagSharedWithShownArea);
  EXPECT_FALSE(flagsOf(1, "porte") & SceneNodeTree::kFlagSharedWithShownArea);

  calls.clear();
  // Scene -1 with the last argument true takes the whole area away. Characters go first, then
  // objects, then the areaUnloaded callback, and the entry is released last.
  graph.sceneUnloaded(1, -1, true);
  EXPECT_EQ(calls, (Calls{"removeCharacters 1 -1 true", "objects sceneUnloaded 1 -1 true", "areaUnloaded 1",
                          "releaseSceneSlot 0"}));
  EXPECT_FALSE(flagsOf(2, "porte") & SceneNodeTree::kFlagSharedWithShownArea);
  EXPECT_EQ(graph.shownAreas(), std::vector<int>{2});
  EXPECT_EQ(graph.slotOfArea(1), -1);
  EXPECT_EQ(graph.sky().root(), -1);  // it never hung in area 2
}

TEST_F(SceneGraphTest, DecorsAboveTheScanLimitAreNotCompared) {
  std::vector<std::string> names(1024, "n");
  // The other names are all "n", so "porte" is the one name shared with D0 and would be marked if
  // this decor were compared.
  names[0] = "porte";
  decors.models["BIG.3DO"] = decor(names);  // 1025 nodes with the root
  loadAll(0, 1, fullArea("D0"));
  loadAll(1, 2, fullArea("BIG"));
  EXPECT_FALSE(flagsOf(2, "porte") & SceneNodeTree::kFlagSharedWithShownArea);
}

TEST_F(SceneGraphTest, ASupersededPacedReadWarnsOnce) {
  formats::LoadPacer pacer;
  // Reports 0x40000 bytes (262144) for any file, so the paced read is still pending when the next
  // decor is asked for.
  pacer.fileSize = [](std::string const&) { return 0x40000u; };
  graph.setLoadPacer(&pacer);
  graph.setLoadPacing(1);
  ASSERT_TRUE(graph.loadDecor(1, "D0.3DO"));
  EXPECT_FALSE(graph.isLoadIdle());
  // A waiting decor read reports kind 0. With nothing pending the answer is -1, as
  // HookForwardingAndDefaults checks.
  EXPECT_EQ(graph.pendingLoadKind(), 0);
  graph.setLoadPacing(1);
  // The second request replaces the unfinished first one, which costs exactly one warning naming
  // D0.
  ASSERT_TRUE(graph.loadDecor(2, "D1.3DO"));
  ASSERT_EQ(graph.warnings().size(), 1u);
  EXPECT_EQ(graph.warnings()[0],
            "Scene graph: MESHES\\DECORS\\D0.3DO: async read cancelled, the original never parses this decor");
  // The tick count is capped so that a read that never finishes fails the next check instead of
  // hanging the test.
  for (int i = 0; i < 4 && !graph.isLoadIdle(); ++i) pacer.tick();
  EXPECT_TRUE(graph.isLoadIdle());
  EXPECT_EQ(graph.warnings().size(), 1u);
  EXPECT_EQ(graph.lightEffectDecor(), nullptr);  // D0's flagged node never recorded
}

TEST_F(SceneGraphTest, ShowHideAndSwapTheChain) {
  // An area that was never loaded cannot be shown; the call changes nothing.
  graph.showArea(9);
  EXPECT_TRUE(graph.shownAreas().empty());
  loadAll(0, 1, fullArea("D0"));
  loadAll(1, 2, fullArea("D1"));
  graph.slotsSwapped();
  EXPECT_EQ(graph.shownAreas(), (std::vector<int>{2, 1}));
  graph.hideArea(2);
  EXPECT_EQ(graph.shownAreas(), (std::vector<int>{1}));
  EXPECT_FALSE(flagsOf(1, "porte") & SceneNodeTree::kFlagSharedWithShownArea);
  // A reshown area joins at the end of the chain. Area 2 is then the later one again, so its
  // "porte" gets the mark.
  graph.showArea(2);
  EXPECT_EQ(graph.shownAreas(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(flagsOf(2, "porte") & SceneNodeTree::kFlagSharedWithShownArea);
}

// Two shown areas share a node name; the later one is hidden, then the
// first one goes. Shown again on its own, the hidden area's node is no
// longer marked as another area's: it is drawn and collided with.
TEST_F(SceneGraphTest, AHiddenAreaLosesItsSharedMarksWhenItsNeighbourGoes) {
  loadAll(0, 1, fullArea("D0"));
  loadAll(1, 2, fullArea("D1"));
  ASSERT_TRUE(flagsOf(2, "porte") & SceneNodeTree::kFlagSharedWithShownArea);
  graph.hideArea(2);
  graph.sceneUnloaded(1, -1, true);
  graph.showArea(2);
  EXPECT_EQ(graph.shownAreas(), std::vector<int>{2});
  EXPECT_FALSE(flagsOf(2, "porte") & SceneNodeTree::kFlagSharedWithShownArea);

  // Back beside a shown neighbour, it is marked again.
  loadAll(0, 1, fullArea("D0"));
  // Area 1 was reloaded after area 2 and stands behind it. Hiding and showing area 2 moves it to
  // the end, which gives {1, 2} and puts the mark on area 2's node.
  graph.hideArea(2);
  graph.showArea(2);
  EXPECT_EQ(graph.shownAreas(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(flagsOf(2, "porte") & SceneNodeTree::kFlagSharedWithShownArea);
  EXPECT_FALSE(flagsOf(1, "porte") & SceneNodeTree::kFlagSharedWithShownArea);
}

TEST_F(SceneGraphTest, HookForwardingAndDefaults) {
  // Has no sources or hooks at all, so each query must answer with its default instead of calling
  // something that is not set.
  SceneGraph bare;
  EXPECT_EQ(bare.characterIdOfSlot(3), 0);
  EXPECT_TRUE(bare.isLoadIdle());
  EXPECT_EQ(bare.pendingLoadKind(), -1);
  formats::Area area;
  area.scriptName = "X";
  bare.loadStep(1, 0, 4, &area, nullptr);
  bare.loadStep(2, 0, 4, &area, nullptr);
  // Only the last warning matters here; a missing script source is reported, not fatal.
  EXPECT_EQ(bare.warnings().back(), "X.SCX: no scene-script source");

  graph.hooks.lookupObjectId = [](int slot) { return static_cast<int16_t>(slot + 1); };
  EXPECT_EQ(graph.objectIdOfSlot(4), 5);
  calls.clear();
  // A linked scene joins an area that is already there, so both hooks get withArea as false,
  // characters before objects.
  graph.linkedSceneLoaded(1, 6);
  EXPECT_EQ(calls, (Calls{"placeCharacters 1 6 false", "objects sceneLoaded 1 6 false"}));
}

}  // namespace
}  // namespace zalvern::game

/*
 * Checks SceneSlots through its public calls: stepwise loading of areas into two slots, script
 * starts, record lookups, scene linking, entering the other slot and reset. A test fills the
 * fixture's source, loads areas, then compares the recorded hook lines, the slot state or the
 * number of live contexts. A load passes steps 1 to 8 to the loadStep hook and ends with step 9,
 * which reports the slot, starts the entry scripts and puts the step back to 0. Slots are numbered
 * 0 and 1, and -1 stands for no area or no scene.
 */
#include "game/scene/scene_slots.h"

#include <gtest/gtest.h>

#include "tests/game/scene/scene_slots_fixture.h"

namespace zalvern::game {
namespace {

using Calls = std::vector<std::string>;

// Builds the lines for steps from through to, both included. The format has to match
// RecordingSceneHooks::loadStep letter for letter, or the comparisons fail on text alone.
Calls loadSteps(int from, int to, int slot, int area, bool scene) {
  Calls calls;
  for (int step = from; step <= to; ++step) {
    calls.push_back(fmt::format("loadStep {} slot {} area {}{}", step, slot, area, scene ? " +scene" : ""));
  }
  return calls;
}

Calls joined(std::initializer_list<Calls> parts) {
  Calls all;
  for (Calls const& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(SceneSlotsTest, RequestAreaOnAnIdleLoaderRunsEveryStepInOneCall) {
  auto result = slots.requestArea(0, 0);
  ASSERT_TRUE(result.ok()) << result.error();
  // Area 0 is linked to scene 0, so its step lines carry the scene mark. currentAreaReplaced shows
  // up because slot 0 is the current slot; the same load into slot 1 has no such line.
  EXPECT_EQ(hooks.calls, joined({{"slotChanged 0", "setLoadPacing 1", "currentAreaReplaced A0"},
                                 loadSteps(1, 8, 0, 0, true),
                                 {"slotLoaded 0", "slotChanged 0"}}));
  EXPECT_EQ(slots.loadStep(), 0);
  EXPECT_EQ(slots.areaOf(0), 0);
  EXPECT_EQ(slots.slot(0).sceneId, 0);
  EXPECT_NE(slots.areaContext(0), nullptr);
  EXPECT_NE(slots.sceneContext(0), nullptr);
  EXPECT_EQ(slots.enteredArea(), 0);  // a first start leaves it set
}

TEST_F(SceneSlotsTest, ABusyLoaderStopsAndResumesAtTheSameStep) {
  // The two true answers carry the load through step 3; the false one holds it with step 4 still
  // to run.
  hooks.idle = {true, true, false};
  ASSERT_TRUE(slots.requestArea(1, 1).ok());
  EXPECT_EQ(slots.loadStep(), 4);
  EXPECT_EQ(hooks.calls, joined({{"slotChanged 1", "setLoadPacing 1"}, loadSteps(1, 3, 1, 1, false)}));
  hooks.calls.clear();
  // One busy answer makes the next pump return false without a hook call. The queue is then empty,
  // so the pump after that runs steps 4 to 8 and finishes.
  hooks.idle = {false};
  auto pumped = slots.LoadSceneSlotAsync(1);
  ASSERT_TRUE(pumped.ok());
  EXPECT_FALSE(pumped.value());
  EXPECT_TRUE(hooks.calls.empty());
  pumped = slots.LoadSceneSlotAsync(1);
  ASSERT_TRUE(pumped.ok());
  EXPECT_TRUE(pumped.value());
  EXPECT_EQ(hooks.calls, joined({loadSteps(4, 8, 1, 1, false), {"slotLoaded 1", "slotChanged 1"}}));
  // Pumping a slot that is already loaded is harmless and reports done again.
  pumped = slots.LoadSceneSlotAsync(1);
  EXPECT_TRUE(pumped.ok() && pumped.value());
}

TEST_F(SceneSlotsTest, APumpOfTheOtherSlotLeavesTheLoadingSlotAlone) {
  load(0, 0);
  hooks.idle = {true, true, false};
  ASSERT_TRUE(slots.requestArea(1, 1).ok());
  ASSERT_EQ(slots.loadStep(), 4);
  EXPECT_EQ(slots.loadingSlot(), 1);
  hooks.calls.clear();
  // Even with an idle answer waiting, pumping slot 0 must not advance the load of slot 1: the step
  // stays at 4.
  hooks.idle = {true};
  auto other = slots.LoadSceneSlotAsync(0);
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(other.value());  // slot 0 finished loading long ago
  EXPECT_TRUE(hooks.calls.empty());
  EXPECT_EQ(slots.loadStep(), 4);
  EXPECT_TRUE(slots.LoadSceneSlotAsync(1).value());
  EXPECT_EQ(slots.loadingSlot(), -1);
}

TEST_F(SceneSlotsTest, PumpEdgeCases) {
  // An empty slot is never done, even with nothing to load.
  auto empty = slots.LoadSceneSlotAsync(0);
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.value());
  // Pumping a slot number out of range answers false, whereas requestArea reports an error for it.
  EXPECT_FALSE(slots.LoadSceneSlotAsync(2).value());

  load(0, 1);
  // Step 9 is the last one a load reaches, so 10 is a step the loader has no case for.
  slots.setLoadStep(10);
  auto unknown = slots.LoadSceneSlotAsync(0);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "Scene slots: unknown LoadSceneSlotAsync step 10");
}

TEST_F(SceneSlotsTest, RequestAreaForTheHeldAreaOnlyReportsIt) {
  load(0, 1);
  ASSERT_TRUE(slots.requestArea(0, 1).ok());
  EXPECT_EQ(hooks.calls, Calls{"areaAlreadyLoaded 1"});
  hooks.calls.clear();
  // Asking for area -1 on an empty slot succeeds and calls no hook.
  ASSERT_TRUE(slots.requestArea(1, -1).ok());
  EXPECT_TRUE(hooks.calls.empty());
  EXPECT_EQ(slots.requestArea(2, 1).error(), "Scene slots: invalid scene slot");
}

TEST_F(SceneSlotsTest, RequestAreaReplacesTheHeldAreaInOrder) {
  load(0, 0);
  load(1, 1);
  // Area 0, its linked scene 0 and area 1 have one entry script each, which makes three contexts.
  EXPECT_EQ(liveContexts(), 3);
  ASSERT_TRUE(slots.requestArea(1, 3).ok());
  // The old area is unloaded before the slot changes. The -1 says that area 1 had no linked scene.
  EXPECT_EQ(hooks.calls, joined({{"sceneUnloaded 1 -1 true", "slotChanged 1", "setLoadPacing 1"},
                                 loadSteps(1, 8, 1, 3, false),
                                 {"slotLoaded 1", "slotChanged 1"}}));
  EXPECT_EQ(liveContexts(), 3);  // area 1's script freed, area 3's started

  // Neither area names a sky once area 0 goes: the sky is no longer wanted.
  hooks.calls.clear();
  // Area 2 brings scene 1 in place of scene 0, and the old pair is reported in the first call.
  ASSERT_TRUE(slots.requestArea(0, 2).ok());
  EXPECT_EQ(hooks.calls.front(), "sceneUnloaded 0 0 true");
  EXPECT_EQ(hooks.calls.back(), "bothAreasLoaded A2");
}

TEST_F(SceneSlotsTest, LoadErrorsPassThroughAndLeaveTheSlotAsFarAsItGot) {
  // Area 2 is linked to scene 1, so the area itself loads and the failure comes at its scene. The
  // slot then keeps area 2 with scene id -1.
  source.scenes.erase(1);
  auto missingScene = slots.requestArea(0, 2);
  ASSERT_FALSE(missingScene.ok());
  EXPECT_EQ(missingScene.error(), "Scene slots: scene 1 not in IAM\\SCENE");
  EXPECT_EQ(slots.areaOf(0), 2);
  EXPECT_EQ(slots.slot(0).sceneId, -1);

  // The scenario links just areas 0 to 3, so 400 fails at the link table and the error names that
  // table, not the area archive.
  auto outside = slots.requestArea(1, 400);
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), "Scene slots: area 400 outside the area -> linked scene table");
}

TEST_F(SceneSlotsTest, ARetryOfTheLastStepStartsOnlyTheMissingScript) {
  // Leave one free context: the area's script takes it, the scene's fails.
  std::vector<vm::TagContext*> fillers;
  // Area 0 needs two contexts, one for its own entry script and one for that of scene 0. Filling
  // all but one place makes the second start fail.
  for (int i = 0; i < vm::kTagContextCount - 1; ++i) fillers.push_back(vm.allocateContext(9, {}, 0, 0, 0));
  auto failed = slots.requestArea(0, 0);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Scene slots: tag context pool full");
  EXPECT_EQ(slots.loadStep(), 9);
  vm::TagContext* areaScript = slots.areaContext(0);
  ASSERT_NE(areaScript, nullptr);
  // The ref is kept to prove later that the retry left this same script in place and did not free
  // it and start another.
  vm::TagContextRef const areaRef = vm.ref(areaScript);

  // Retrying while the pool is still full neither restarts nor leaks.
  hooks.calls.clear();
  EXPECT_FALSE(slots.LoadSceneSlotAsync(0).ok());
  // Step 9 runs again from its start, so slotLoaded is reported a second time; slotChanged waits
  // until both scripts have started.
  EXPECT_EQ(hooks.calls, Calls{"slotLoaded 0"});
  EXPECT_EQ(slots.loadStep(), 9);
  EXPECT_EQ(liveContexts(), vm::kTagContextCount);

  // Two places are freed and the scene's script takes one, so the pool ends one short of full.
  vm.freeContext(fillers[0]);
  vm.freeContext(fillers[1]);
  auto retried = slots.LoadSceneSlotAsync(0);
  ASSERT_TRUE(retried.ok()) << retried.error();
  EXPECT_TRUE(retried.value());
  EXPECT_EQ(slots.loadStep(), 0);
  EXPECT_EQ(vm.ref(slots.areaContext(0)), areaRef);
  EXPECT_NE(slots.sceneContext(0), nullptr);
  EXPECT_EQ(liveContexts(), vm::kTagContextCount - 1);
}

TEST_F(SceneSlotsTest, ScriptKindsSubjectsAndLookupOrder) {
  source.areas[1].scene = scriptedRecord({3, 4, 25, 0});
  source.scenes[0] = scriptedRecord({3});
  load(0, 1);
  int const before = liveContexts();

  ASSERT_TRUE(slots.startScript(3, 0, 7).ok());
  vm::TagContext* started = nullptr;
  for (int i = 0; i < vm::kTagContextCount; ++i) {
    if (vm.context(i) && vm.context(i)->scriptKind == 3) started = vm.context(i);
  }
  ASSERT_NE(started, nullptr);
  EXPECT_TRUE(started->hasLocals);
  // Subject 7 becomes character id 1007 through the characterIdOfSlot hook, and the other two
  // locals stay 0.
  EXPECT_EQ(started->locals, (std::array<int16_t, 3>{1007, 0, 0}));
  EXPECT_EQ(started->queueCount, 2);

  ASSERT_TRUE(slots.startScript(4, 0, 5).ok());
  // The scripts of kinds 3 and 4 both keep their contexts, hence two more than before.
  EXPECT_EQ(liveContexts(), before + 2);

  ASSERT_TRUE(slots.startScript(25, 0, 1).ok());  // runs to its end, frees its context
  EXPECT_EQ(liveContexts(), before + 2);
  ASSERT_TRUE(slots.startScript(77, 0, 1).ok());  // no table holds it
  EXPECT_EQ(liveContexts(), before + 2);

  // A kind 0 script becomes the VM's foreground script, unlike the kinds started above, which are
  // looked up in the context pool.
  ASSERT_TRUE(slots.startScript(0, 0, 1).ok());
  ASSERT_NE(vm.foreground(), nullptr);
  EXPECT_EQ(vm.foreground()->scriptKind, 0);

  EXPECT_EQ(slots.startScript(3, 2, 0).error(), "Scene slots: invalid scene slot");
}

// A script of kind 25 whose own host call makes its scene slot take another
// area, as an area switch of a script's own slot does: the script goes with
// the area it ran for, and the new area's entry script takes its place in
// the pool. The script's run, once returned, leaves that entry script be.
TEST_F(SceneSlotsTest, AScriptRunAtOnceThatItsOwnCallFreedLeavesTheScriptInItsPlace) {
  formats::Scene record = scriptedRecord({25});
  // Kind 25 at offset 3: a host call (PlayTagPlayerTrack 0), then the end.
  record.bytes = {0x00, 0x03, 0x03, 0x3F, 0x00, 0x00, 0x03};
  // scriptedRecord pointed the row at offset 2, a bare end byte. Offset 3 makes the script begin
  // at the host call.
  record.addresses[0].offset = 3;
  source.areas[1].scene = record;
  load(0, 1);
  ASSERT_EQ(liveContexts(), 1) << "area 1's entry script (no linked scene)";
  vm.freeAllContexts();  // its place is the one the kind-25 script takes
  // This runs in the middle of the kind-25 script. The request unloads area 1, which frees the
  // running script's context, and then loads area 3, whose entry script is given the freed place.
  host.answer = [this](vm::TagHostCall const&) -> Result<bool> {
    auto switched = slots.requestArea(0, 3);
    EXPECT_TRUE(switched.ok()) << switched.error();
    return false;
  };
  ASSERT_TRUE(slots.startScript(25, 0, 1).ok());
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(slots.areaOf(0), 3);
  vm::TagContext const* entry = slots.areaContext(0);
  ASSERT_NE(entry, nullptr) << "area 3's entry script";
  EXPECT_EQ(entry->slot, 0) << "in the place the kind-25 script had";
  // If the outer run freed its old place on return, area 3's entry script would be gone by now.
  EXPECT_TRUE(vm.isLive(entry));
}

TEST_F(SceneSlotsTest, StartScriptPrefersTheLinkedSceneThenTheAreaThenTheGlobalTables) {
  source.areas[0].scene = scriptedRecord({3});
  source.areas[0].scene.addresses[0].offset = 1;
  source.scenes[0] = scriptedRecord({3});
  // One extra byte makes the scene's script data four bytes long against the area's three, so the
  // size alone tells which record the script came from.
  source.scenes[0].bytes.push_back(0x03);
  load(0, 0);
  auto global = std::make_shared<formats::Global>();
  global->bytes = {0x03};
  global->scripts.push_back({0, 6, 0});
  slots.setGlobal(global);

  // Finds a live script of the given kind that has locals, or null when there is none.
  auto kindContext = [&](int kind) -> vm::TagContext* {
    for (int i = 0; i < vm::kTagContextCount; ++i) {
      if (vm.context(i) && vm.context(i)->hasLocals && vm.context(i)->scriptKind == kind) return vm.context(i);
    }
    return nullptr;
  };
  ASSERT_TRUE(slots.startScript(3, 0, 0).ok());
  ASSERT_NE(kindContext(3), nullptr);
  EXPECT_EQ(kindContext(3)->script.size(), 4u);  // the scene's bytes
  ASSERT_TRUE(slots.startScript(6, 1, 0).ok());   // an empty slot still has the global tables
  ASSERT_NE(kindContext(6), nullptr);
  // Equal pointers show that the context runs on the Global's own bytes, not on a copy, so that
  // record must stay alive while the script does.
  EXPECT_EQ(kindContext(6)->script.data(), global->bytes.data());
}

TEST_F(SceneSlotsTest, RecordLookupsSearchAreasThenLinkedScenes) {
  formats::CameraRecord camera;
  camera.id = 5;
  camera.mode = 1;
  source.areas[1].scene.cameras.push_back(camera);
  // push_back copied the record, so the area keeps mode 1 while the scene gets mode 2 under the
  // same id 5.
  camera.mode = 2;
  source.scenes[0].cameras.push_back(camera);
  source.scenes[0].zones.push_back({});
  source.scenes[0].zones[0].tag = 8;
  source.areas[1].scene.zones.push_back({});
  source.areas[1].scene.zones[0].tag = 8;
  formats::ObjectPlacement placement;
  placement.slot = 3;
  placement.objectId = 21;
  placement.placementIndex = 6;
  source.scenes[0].objectPlacements.push_back(placement);
  source.areas[0].scene.points.push_back({{1, 2, 3}, 0, 44});
  // Slot 1 is loaded first on purpose: the lookups must follow slot order, not the order of
  // loading.
  load(1, 1);
  load(0, 0);

  auto found = slots.findCamera(5);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->mode, 2);  // slot 0's scene before slot 1's area
  auto zone = slots.findZone(8);
  ASSERT_TRUE(zone.has_value());
  EXPECT_EQ(zone->slot, 0);
  EXPECT_TRUE(zone->inLinkedScene);
  EXPECT_FALSE(slots.findCamera(6).has_value());

  // The three lookups use different keys of one row: object id 21, placement index 6 and slot 3.
  // They return a pointer into the loaded scene.
  EXPECT_EQ(slots.findPlacement(0, 21), &slots.sceneById(0)->objectPlacements[0]);
  EXPECT_EQ(slots.findPlacementByField(0, 6), slots.findPlacement(0, 21));
  EXPECT_EQ(slots.findPlacementBySlot(0, 3), slots.findPlacement(0, 21));
  EXPECT_EQ(slots.findPlacement(1, 21), nullptr);
  EXPECT_EQ(slots.findPlacement(-1, 21), nullptr);
  ASSERT_NE(slots.findAddress(44), nullptr);
  EXPECT_EQ(slots.findAddress(45), nullptr);

  // A slot whose area id is negative is skipped with its scene.
  slots.unloadSlot(0);
  zone = slots.findZone(8);
  ASSERT_TRUE(zone.has_value());
  EXPECT_EQ(zone->slot, 1);
  EXPECT_FALSE(zone->inLinkedScene);
}

TEST_F(SceneSlotsTest, CharacterSlotsFromPlacementsOrTheIdTable) {
  formats::CharacterPlacement row;
  row.slot = 12;
  row.characterId = 300;
  source.scenes[0].characterPlacements.push_back(row);
  load(0, 0);
  // Character 301 has no placement row, so it can be found just by its index, 40, in the id table;
  // character 300 is found by its row, which names slot 12.
  slots.characterIds()[40] = 301;

  EXPECT_EQ(slots.characterSlot(300, 0).value(), 12);
  EXPECT_EQ(slots.characterSlot(301, 0).value(), 40);
  EXPECT_EQ(slots.characterSlot(301, -1).value(), 40);
  EXPECT_EQ(slots.characterSlot(-1, -1).value(), -1);
  // An area id that no slot holds is an error, while -1 goes to the id table alone.
  EXPECT_EQ(slots.characterSlot(300, 1).error(), "Scene slots: area 1 not in any slot");
  EXPECT_EQ(slots.findCharacterPlacement(0, 300), &slots.sceneById(0)->characterPlacements[0]);
  EXPECT_EQ(slots.findCharacterPlacement(2, 300), nullptr);

  formats::CharacterRecord character;
  character.characterId = 301;
  character.row[176] = 0x2A;
  source.areas[1].scene.characters.push_back(character);
  load(1, 1);
  // The key is matched against byte 176 of the character rows: 0x2A leads to character 301, and
  // the id table puts that one at index 40.
  EXPECT_EQ(slots.characterSlotForKey(0x2A), 40);
  EXPECT_EQ(slots.characterSlotForKey(0x2B), -1);
}

TEST_F(SceneSlotsTest, EnteringTheOtherSlot) {
  load(0, 0);
  // Slot 1 is empty, so the switch does not happen, yet the wanted area 9 is remembered as the
  // entered area.
  EXPECT_FALSE(slots.enterOtherSlot(9));
  EXPECT_EQ(slots.enteredArea(), 9);
  EXPECT_EQ(slots.currentSlot(), 0);
  EXPECT_TRUE(hooks.calls.empty());

  load(1, 1);
  ASSERT_TRUE(slots.enterOtherSlot(1));
  EXPECT_EQ(slots.currentSlot(), 1);
  EXPECT_EQ(slots.musicTrack(), 5);
  // The swap comes first, and the music change sits between pacing 2 and pacing 0. Track 5 is the
  // one that area 1 names.
  EXPECT_EQ(hooks.calls, (Calls{"slotsSwapped", "slotChanged 1", "setLoadPacing 2", "playMusic 5 1",
                                "setLoadPacing 0", "currentAreaChanged A1"}));
}

TEST_F(SceneSlotsTest, LinkingAndClearingAScene) {
  load(0, 1);
  // The area is already in slot 0, so the scene is loaded and its script started within this call,
  // and the new link is written to the scenario state.
  ASSERT_TRUE(slots.setLinkedScene(1, 1).ok());
  EXPECT_EQ(hooks.calls, (Calls{"linkedSceneLoaded 1 1", "slotChanged 0"}));
  EXPECT_EQ(state.linkedScene(1).value(), 1);
  EXPECT_NE(slots.sceneContext(0), nullptr);

  hooks.calls.clear();
  vm::TagContext* running = slots.areaContext(0);
  ASSERT_NE(running, nullptr);
  // The script passed in is the one asking for the removal. It is not freed but flagged, while the
  // scene's own context goes.
  ASSERT_TRUE(slots.clearLinkedScene(1, running).ok());
  EXPECT_EQ(hooks.calls, (Calls{"sceneUnloaded 1 1 false", "slotChanged 0"}));
  EXPECT_EQ(slots.slot(0).sceneId, -1);
  EXPECT_EQ(slots.sceneContext(0), nullptr);
  EXPECT_TRUE(running->flags & vm::kTagFlagSceneRemoved);
  EXPECT_EQ(state.linkedScene(1).value(), -1);

  EXPECT_EQ(slots.clearLinkedScene(500, nullptr).error(),
            "Scene slots: area 500 outside the area -> linked scene table");
}

TEST_F(SceneSlotsTest, ResetFreesEverything) {
  load(0, 0);
  slots.objectIds()[3] = 9;
  // The music track is the one value here that has to outlive reset; ids, areas and contexts are
  // cleared.
  slots.setMusicTrack(4);
  slots.reset();
  EXPECT_EQ(liveContexts(), 0);
  EXPECT_EQ(slots.areaOf(0), -1);
  EXPECT_EQ(slots.objectIdOfSlot(3), -1);
  EXPECT_EQ(slots.objectIdOfSlot(50), -1);
  EXPECT_EQ(slots.musicTrack(), 4);
  EXPECT_EQ(slots.enteredArea(), -1);
}

}  // namespace
}  // namespace zalvern::game

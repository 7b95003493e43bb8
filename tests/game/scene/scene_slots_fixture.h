/*
 * Stands in for the hooks and the record source that SceneSlots calls, so its work can be checked
 * without game files. SceneSlotsTest wires the fakes, a parsed scenario state and a tag VM into
 * one SceneSlots; a request reads copies of the in-memory records, and the hook calls pile up as
 * text in a list that tests compare in exact order. Records are read when an area loads, so a test
 * must change the source before it makes the request. The load helper clears the list afterwards,
 * which leaves a test with the calls of its own action.
 */
#pragma once
// Fakes for the scene-slot tests: scene hooks that record every call as a
// line of text and answer the idle test from a queue, and a scene source of
// records built in memory.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "formats/scenario_state.h"
#include "game/scene/scene_slots.h"
#include "tests/support/fake_tag_host.h"
#include "tests/support/start_writer.h"

namespace zalvern::game {

struct RecordingSceneHooks : SceneHooks {
  void loadStep(int step, int slot, int areaId, formats::Area const*, formats::Scene const* scene) override {
    calls.push_back(fmt::format("loadStep {} slot {} area {}{}", step, slot, areaId, scene ? " +scene" : ""));
  }
  bool isLoadIdle() override {
    // An empty queue means idle, so a test that queues nothing sees a load run to its end in one
    // call. Queued answers are used up front first, one for each question.
    if (idle.empty()) return true;
    bool const answer = idle.front();
    idle.pop_front();
    return answer;
  }
  void setLoadPacing(int mode) override { calls.push_back(fmt::format("setLoadPacing {}", mode)); }
  void slotLoaded(int slot, formats::Area const*) override { calls.push_back(fmt::format("slotLoaded {}", slot)); }
  void slotChanged(int slot) override { calls.push_back(fmt::format("slotChanged {}", slot)); }
  void sceneUnloaded(int areaId, int sceneId, bool whole) override {
    // fmt prints the bool as true or false, hence expected lines such as "sceneUnloaded 1 -1
    // true".
    calls.push_back(fmt::format("sceneUnloaded {} {} {}", areaId, sceneId, whole));
  }
  void linkedSceneLoaded(int areaId, int sceneId) override {
    calls.push_back(fmt::format("linkedSceneLoaded {} {}", areaId, sceneId));
  }
  void currentAreaReplaced(formats::Area const& area) override {
    calls.push_back("currentAreaReplaced " + area.decorName);
  }
  void areaAlreadyLoaded(int areaId, formats::Area const*) override {
    calls.push_back(fmt::format("areaAlreadyLoaded {}", areaId));
  }
  void bothAreasLoaded(formats::Area const& area) override { calls.push_back("bothAreasLoaded " + area.decorName); }
  // The offsets let a test see which table an id came from: character slot 7 gives 1007, object
  // slot 7 gives 2007.
  int16_t characterIdOfSlot(int slot) override { return static_cast<int16_t>(1000 + slot); }
  int16_t objectIdOfSlot(int slot) override { return static_cast<int16_t>(2000 + slot); }
  void slotsSwapped() override { calls.push_back("slotsSwapped"); }
  void playMusic(int16_t track, int mode) override { calls.push_back(fmt::format("playMusic {} {}", track, mode)); }
  void currentAreaChanged(formats::Area const& area) override {
    calls.push_back("currentAreaChanged " + area.decorName);
  }

  std::vector<std::string> calls;
  std::deque<bool> idle;
};

struct MemorySceneSource : SceneSource {
  Result<std::shared_ptr<formats::Area const>> loadArea(int id) override {
    auto found = areas.find(id);
    // An unknown id falls back to the base class, which supplies the "not in IAM" error that the
    // tests compare.
    if (found == areas.end()) return SceneSource::loadArea(id);
    return std::make_shared<formats::Area const>(found->second);
  }
  Result<std::shared_ptr<formats::Scene const>> loadScene(int id) override {
    auto found = scenes.find(id);
    if (found == scenes.end()) return SceneSource::loadScene(id);
    return std::make_shared<formats::Scene const>(found->second);
  }
  std::map<int, formats::Area> areas;
  std::map<int, formats::Scene> scenes;
};

// A record whose entry script (and every script-table row) ends at once.
inline formats::Scene scriptedRecord(std::vector<int16_t> const& kinds = {}) {
  formats::Scene scene;
  // Byte 0 is filler; the entry script starts at offset 1 and the table rows at offset 2, and 0x03
  // ends a script at either place.
  scene.bytes = {0x00, 0x03, 0x03};
  scene.entryScript = 1;
  for (int16_t kind : kinds) scene.addresses.push_back({2, kind, 0});
  return scene;
}

inline formats::Area namedArea(std::string const& decor, std::string const& sky = {}, uint16_t music = 0) {
  formats::Area area;
  area.scene = scriptedRecord();
  area.decorName = decor;
  area.skyName = sky;
  area.musicTrack = music;
  return area;
}

// Areas 0 to 3; area 0 linked to scene 0, area 2 to scene 1.
inline formats::ScenarioState slotsScenario() {
  testing::ScenarioImageLayout layout = testing::smallScenario();
  layout.linkedScenes = {0, -1, 1, -1};
  auto parsed = formats::parseScenarioState(testing::writeScenarioImage(layout));
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return parsed.value();
}

struct SceneSlotsTest : ::testing::Test {
  SceneSlotsTest() {
    source.areas[0] = namedArea("A0", "SKY", 3);
    source.areas[1] = namedArea("A1", "", 5);
    source.areas[2] = namedArea("A2");
    source.areas[3] = namedArea("A3");
    source.scenes[0] = scriptedRecord();
    source.scenes[1] = scriptedRecord();
  }

  int liveContexts() {
    int count = 0;
    for (int i = 0; i < vm::kTagContextCount; ++i) count += vm.context(i) != nullptr ? 1 : 0;
    return count;
  }
  void load(int slot, int area) {
    auto result = slots.requestArea(slot, area);
    ASSERT_TRUE(result.ok()) << result.error();
    // Step 0 means that the loader has nothing left to do, so the whole load ran inside
    // requestArea.
    ASSERT_EQ(slots.loadStep(), 0);
    hooks.calls.clear();
  }

  MemorySceneSource source;
  // SceneSlots works on this very state, so a test can read link changes back from it; it is
  // declared before slots to be built first and destroyed last.
  formats::ScenarioState state = slotsScenario();
  testing::FakeTagHost host;
  vm::TagVm vm{host};
  RecordingSceneHooks hooks;
  SceneSlots slots{source, state, vm, &hooks};
};

}  // namespace zalvern::game

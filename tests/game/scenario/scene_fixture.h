/*
 * Lets scenario tests drive code that works on scene slots without loading anything. A test points
 * areas and scenes at data it owns; requestArea notes a request, and LoadSceneSlotAsync completes
 * it after a set number of pumps by writing the area id into the slot. The test and the code under
 * test share this state through public fields. One load can be pending at a time, because a second
 * request overwrites loading and loadingArea.
 */
#pragma once
// Fakes of the scene side for the scenario tests: scene slots that hold areas
// built in memory, record their load requests and answer the loader pump as
// told, and scene hooks that record every call as a line of text.

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "formats/scenario_state.h"
#include "formats/scene_records.h"
#include "game/scenario/scene_slot_services.h"
#include "tests/support/start_writer.h"

namespace zalvern::game {

// A scenario state with `zones` zone bits, all enabled.
inline formats::ScenarioState stateWithZones(uint16_t zones) {
  testing::ScenarioImageLayout layout = testing::smallScenario();
  layout.variables.assign(40, 0);
  layout.zones = zones;
  auto parsed = formats::parseScenarioState(testing::writeScenarioImage(layout));
  // A gtest ASSERT needs a function returning void, so a parse failure is reported with EXPECT.
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  formats::ScenarioState state = parsed.value();
  for (uint16_t n = 0; n < zones; ++n) state.setZoneEnabled(n, true);
  return state;
}

// A zone over the square x0..x1, z0..z1 at ground height 0.
inline formats::SceneZone squareZone(int16_t tag, int x0, int z0, int x1, int z1, uint16_t facingCentre = 0,
                                     uint16_t facingWidth = 0) {
  formats::SceneZone zone;
  zone.tag = tag;
  // The corners run round the outline in order; exchanging two neighbours would give a crossed
  // shape.
  zone.corners = {{{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}}};
  zone.facingCentre = facingCentre;
  // Width 0, the default, leaves the zone without a facing test.
  zone.facingWidth = facingWidth;
  zone.scripts = {1, 0, 0};
  return zone;
}

struct RecordingHooks : SceneHooks {
  void showArea(int areaId) override { calls.push_back(fmt::format("show {}", areaId)); }
  void hideArea(int areaId) override { calls.push_back(fmt::format("hide {}", areaId)); }
  void activateObject(int16_t objectId, int areaId, vm::TagContextRef waiting, int flag) override {
    // -1 keeps a call without a waiting context apart from one waiting in slot 0.
    int const row = waiting.empty() ? -1 : waiting.slot;
    calls.push_back(fmt::format("activate {} area {} row {} flag {}", objectId, areaId, row, flag));
  }
  bool objectHasCameraEditing(int16_t objectId, int) override { return objectId == cameraObject; }
  void requestTransitionCamera(int value) override { calls.push_back(fmt::format("camera {}", value)); }

  std::vector<std::string> calls;
  int16_t cameraObject = -2;
};

struct FakeSlots : SceneSlotServices {
  SceneHooks& hooks() override { return recorder; }
  int currentSlot() const override { return current; }
  int areaOf(int slot) const override { return slot == 0 || slot == 1 ? areaIds[static_cast<size_t>(slot)] : -1; }
  // Slots other than 0 and 1 give null, as areaOf gives -1 for them. The pointers are not owned.
  formats::Area const* area(int slot) const override {
    return slot == 0 || slot == 1 ? areas[static_cast<size_t>(slot)] : nullptr;
  }
  formats::Scene const* linkedScene(int slot) const override {
    return slot == 0 || slot == 1 ? scenes[static_cast<size_t>(slot)] : nullptr;
  }
  Result<bool> requestArea(int slot, int areaId) override {
    requests.push_back(fmt::format("slot {} area {}", slot, areaId));
    loading = slot;
    loadingArea = areaId;
    return true;
  }
  // With pumpsUntilLoaded at 2, two calls return false and the third returns true. The slot passed
  // in is merely recorded; the area goes to the slot kept in loading.
  Result<bool> LoadSceneSlotAsync(int slot) override {
    pumps.push_back(slot);
    // A failing pump is still recorded, but the countdown and the pending load stay as they were.
    if (!loadError.empty()) return Failure{loadError};
    bool const done = pumpsUntilLoaded <= 0;
    if (!done) --pumpsUntilLoaded;
    else if (loading != -1) {
      // The area id changes here, the pointer in areas does not; a test that needs the area's
      // contents sets that pointer itself. The requested slot must be 0 or 1.
      areaIds[static_cast<size_t>(loading)] = loadingArea;
      loading = -1;
    }
    return done;
  }

  RecordingHooks recorder;
  int current = 0;
  std::array<int, 2> areaIds{-1, -1};
  std::array<formats::Area const*, 2> areas{};
  std::array<formats::Scene const*, 2> scenes{};
  std::vector<std::string> requests;
  std::vector<int> pumps;
  int pumpsUntilLoaded = 0;
  int loading = -1;
  int loadingArea = -1;
  std::string loadError;
};

}  // namespace zalvern::game

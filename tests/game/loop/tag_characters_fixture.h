/*
 * Builds a small loaded scene on which the character calls can run without a scene graph, scene
 * objects or model files. The constructor adds its two characters to the area, loads it into scene
 * 0, then ties the persos, the updater and the character operations to the same slots and scenario
 * state, so what a call changes through one of them can be read through another. Tests mark a slot
 * loaded or call control() before the calls that need it, then check rows, persos or the recorded
 * host calls.
 */
#pragma once
// The Tag character operations over one loaded area: a character placed in
// slot 3 whose row is in the area record, the active character placed in
// slot 5 whose row is the scenario state's, and a recording character host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/game_files.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/loop/game_tag_characters.h"
#include "game/scene/scene_slots.h"
#include "tests/game/scene/scene_slots_fixture.h"
#include "tests/support/fake_tag_host.h"
#include "tests/support/start_writer.h"
#include "tests/support/temp_folder.h"

namespace zalvern::game {

constexpr int kAreaCharacter = 7;   // placed in slot 3, its row in the area record
constexpr int kActiveCharacter = 1;  // placed in slot 5, its row in the scenario state
constexpr int kAreaSlot = 3;
constexpr int kActiveSlot = 5;
constexpr int kFreeSlot = 4;

struct HudHost : CharacterHost {
  void UpdateHudGaugesOnStatChange(int stat, int value, int health) override {
    calls.push_back(std::to_string(stat) + " " + std::to_string(value) + " " + std::to_string(health));
  }
  void SetCameraMode(CameraRequest& request) override {
    // The copy comes before the reset because the request belongs to the caller: swapped, the test
    // would record only default values.
    requests.push_back(request);
    request = CameraRequest{};
  }
  std::vector<std::string> calls;
  std::vector<CameraRequest> requests;
};

inline formats::ScenarioState statsScenario() {
  testing::ScenarioImageLayout layout = testing::smallScenario();
  layout.linkedScenes = {-1, -1, -1};
  layout.activeCharacterId = kActiveCharacter;
  layout.firstText = "Ilsa";
  layout.secondText = "the smith";
  auto parsed = formats::parseScenarioState(testing::writeScenarioImage(layout));
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return parsed.value();
}

// Stores the low byte first, so 40 becomes 28 00 and -1 becomes FF FF. The row must hold offset +
// 2 bytes.
inline void put16(std::span<uint8_t> row, std::size_t offset, int value) {
  row[offset] = static_cast<uint8_t>(value & 0xFF);
  row[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
inline int16_t s16(std::span<uint8_t const> row, std::size_t offset) {
  // The cast restores the sign: FF FF joins to 0xFFFF and comes back as -1.
  return static_cast<int16_t>(row[offset] | (row[offset + 1] << 8));
}
inline void putText(std::span<uint8_t> row, std::size_t offset, std::string const& text) {
  // Adds no terminator, so bytes past the text keep their old values unless the caller puts the
  // padding into the string.
  std::copy(text.begin(), text.end(), row.begin() + static_cast<std::ptrdiff_t>(offset));
}

struct TagCharactersFixture : ::testing::Test {
  TagCharactersFixture() : TagCharactersFixture(formats::Area{}) {}
  // `area` may bring more records; the two characters are added to it.
  explicit TagCharactersFixture(formats::Area area) {
    formats::CharacterRecord record;
    record.characterId = kAreaCharacter;
    put16(record.row, 272, kAreaCharacter);
    // Starts the held object at -1, so an id found at 270 later was written by a call.
    put16(record.row, 270, -1);
    area.scene.characters.push_back(record);
    area.scene.characterPlacements.push_back({kAreaSlot, kAreaCharacter, {}, 0, 0});
    area.scene.characterPlacements.push_back({kActiveSlot, kActiveCharacter, {}, 0, 0});
    // The area is copied here, so all records must be in it by now, and the load must follow.
    source.areas[0] = area;
    auto loaded = slots.loadArea(0, 0);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    slots.characterIds()[kAreaSlot] = kAreaCharacter;
    slots.characterIds()[kActiveSlot] = kActiveCharacter;
    persos.setScene(nullptr, &slots);
    persos.setScenarioState(&state);
    updater.globals.host = &hud;
    characters.statChanged = [this](int slot, int stat, unsigned value) {
      changes.push_back(std::to_string(slot) + " " + std::to_string(stat) + " " + std::to_string(value));
    };
  }

  std::span<uint8_t> areaRow() { return persos.editableCharacterRow(kAreaCharacter); }
  std::span<uint8_t> activeRow() { return state.activeCharacterRecord(); }
  // Makes the active character's slot the controlled one.
  void control(int mode = Perso::kModeControlFile) {
    persos.perso(kActiveSlot)->state = Perso::kLoaded;
    persos.activate(kActiveSlot);
    persos.perso(kActiveSlot)->controlMode = mode;
  }

  // Members are built in this order, so each stands after the ones its constructor takes.
  MemorySceneSource source;
  formats::ScenarioState state = statsScenario();
  zalvern::testing::FakeTagHost host;
  vm::TagVm vm{host};
  SceneSlots slots{source, state, vm, nullptr};
  PersoSystem persos;
  HudHost hud;
  CharacterUpdater updater;
  zalvern::testing::TempFolder folder;
  GameFiles files{folder.path()};
  GameTagCharacters characters{files, slots, nullptr, persos, updater, state};
  std::vector<std::string> changes;
};

}  // namespace zalvern::game

#pragma once
// The saved games on real parts: a world with a small scenario, its Tag
// machine, scene slots over records built in memory, the characters and a
// copy of a save-games file in a temporary folder given as the override
// path. The session's hooks record what they were asked.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/games_file.h"
#include "formats/scenario_state.h"
#include "game/characters/character_globals.h"
#include "game/characters/perso_system.h"
#include "game/scenario/world.h"
#include "game/scene/scene_slots.h"
#include "game/session/saved_games.h"
#include "tests/support/games_writer.h"
#include "tests/support/start_writer.h"
#include "tests/support/temp_folder.h"

namespace zalvern::testing {

// Areas of any number, none linked to a scene.
struct BareAreaSource : game::SceneSource {
  Result<std::shared_ptr<formats::Area const>> loadArea(int) override {
    return std::make_shared<formats::Area const>();
  }
};

inline formats::ScenarioState savesScenario() {
  auto parsed = formats::parseScenarioState(writeScenarioImage(smallScenario()));
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return parsed.ok() ? parsed.value() : formats::ScenarioState{};
}

// A valid state for a slot, whose current area is `area` and whose details
// text (bytes 68 to 99) is `text`.
inline std::vector<uint8_t> savedSlotState(uint16_t area, std::string const& text = {}) {
  ScenarioImageLayout layout = smallScenario();
  layout.currentArea = area;
  std::vector<uint8_t> state = writeScenarioImage(layout);
  std::copy(text.begin(), text.end(), state.begin() + 68);
  return state;
}

class SavedGamesFixture : public ::testing::Test {
 public:
  SavedGamesFixture() {
    saves.hooks.reportError = [this](std::string const& message) { errors.push_back(message); };
    saves.hooks.countMissingHandler = [this](std::string const& name) { events.push_back("missing " + name); };
    saves.hooks.resetRuntimeState = [this] {
      events.push_back("reset");
      characters.day = 0;
    };
    saves.hooks.initializeScenario = [this] {
      events.push_back("initialize area " + std::to_string(world.state().currentArea()));
    };
    EXPECT_TRUE(slots.loadArea(2, 0).ok());
  }

  // A save-games file of the given slots at the override path; its bytes.
  std::vector<uint8_t> writeSavesCopy(std::vector<SaveSlotLayout> const& slotList,
                                      std::vector<uint8_t> const& header = writeOptionBlock({})) {
    std::vector<uint8_t> image = writeSaveGamesImage(header, slotList);
    savesPath = copies.write("copy/GAMES", image);
    return image;
  }
  std::vector<uint8_t> savesBytes() const { return readFile(savesPath); }
  static std::span<uint8_t const> slotBytes(std::vector<uint8_t> const& image, int slot) {
    return std::span<uint8_t const>(image).subspan(formats::saveSlotOffset(slot), formats::kSaveSlotSize);
  }

  TempGameFolder game;
  TempFolder copies;
  GameFiles files{game.path()};
  std::filesystem::path savesPath;
  formats::GameSettingsBlock options;
  EngineSettings engineSettings;
  std::filesystem::path engineIniPath;
  game::World world{savesScenario()};
  vm::TagVm vm{world};
  BareAreaSource areas;
  game::SceneHooks sceneHooks;
  game::SceneSlots slots{areas, world.state(), vm, &sceneHooks};
  game::CharacterGlobals characters;
  game::PersoSystem persos;
  uint8_t optionsUnsaved = 1;
  game::SavedGames saves{{files, savesPath, options, engineSettings, engineIniPath, world.state(), characters, persos,
                          slots, vm, &optionsUnsaved}};
  std::vector<std::string> errors;
  std::vector<std::string> events;
};

}  // namespace zalvern::testing

#include "game/session/saved_games.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "formats/games_file.h"
#include "formats/regular_file.h"
#include "game/characters/character_globals.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_slots.h"
#include "game/session/saves_path.h"
#include "vm/tag_vm.h"

namespace zalvern::game {

namespace fs = std::filesystem;

bool SavedGames::somethingAt(fs::path const& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

void SavedGames::report(std::string const& message) const {
  if (hooks.reportError) hooks.reportError(message);
}

fs::path SavedGames::savesFolder() const { return savesFilePath(parts_.files, parts_.savesPathOverride); }

Result<fs::path> SavedGames::readPath() const {
  if (!parts_.savesPathOverride.empty()) return parts_.savesPathOverride;
  return parts_.files.resolve("IAM/GAMES");
}

bool SavedGames::readAt(std::istream& in, std::size_t offset, std::span<uint8_t> out) {
  in.clear();
  if (!in.seekg(static_cast<std::streamoff>(offset), std::ios::beg)) return false;
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<std::size_t>(in.gcount()) == out.size();
}

int32_t SavedGames::timeOfDay() const {
  return formats::safeRemainder(static_cast<int32_t>(parts_.characters.clock),
                                static_cast<int32_t>(parts_.characters.dayLength));
}

bool SavedGames::editSavesFile(char const* name, std::function<Result<bool>(std::span<uint8_t>)> const& edit) {
  fs::path const path = savesFolder();
  auto image = formats::readGamesFile(path);
  if (!reportFailure(name, image) || !reportFailure(name, edit(image.value()))) return false;
  return reportFailure(name, formats::writeGamesFile(path, image.value()));
}

bool SavedGames::saveCurrentGameToSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return false;

  formats::ScenarioState::SavePose pose;
  if (Perso const* player = parts_.persos.controlled()) {
    pose.present = true;
    pose.x = player->position[0];
    pose.y = player->position[1];
    pose.z = player->position[2];
    pose.heading = player->angles[1];
  }
  SceneSlots::Slot const& current = parts_.sceneSlots.slot(parts_.sceneSlots.currentSlot());
  formats::ScenarioState::Image const state = parts_.scenarioState.snapshotForSave(
      static_cast<int16_t>(current.areaId), static_cast<int16_t>(current.sceneId), pose);

  std::vector<uint8_t> thumbnail(formats::kThumbnailSize);
  for (std::size_t i = 0; i < currentSave.thumbnail.size(); ++i) {
    thumbnail[2 * i] = static_cast<uint8_t>(currentSave.thumbnail[i]);
    thumbnail[2 * i + 1] = static_cast<uint8_t>(currentSave.thumbnail[i] >> 8);
  }
  formats::SaveSlotData data;
  data.nameField = currentSave.nameField;
  data.day = parts_.characters.day;
  data.timeOfDay = timeOfDay();
  data.state = state;
  data.thumbnail = thumbnail;

  if (!savesWritable) return true;

  if (optionBlockUnreadable) {
    // The session runs on defaults because the file's own block could not be
    // read: writing the defaults would wipe the player's bindings and best
    // times, so the slot goes in beside the block that is there.
    if (!unreadableBlockReported_) {
      unreadableBlockReported_ = true;
      report("SaveCurrentGameToSlot: the option block of " + savesFolder().string() +
             " could not be read; it is kept as it is");
    }
    return editSavesFile("SaveCurrentGameToSlot", [slot, &data](std::span<uint8_t> bytes) {
      std::vector<uint8_t> const kept(bytes.begin(),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min(bytes.size(), formats::kGamesHeaderSize)));
      return formats::storeSaveSlot(bytes, slot, kept, data);
    });
  }
  std::vector<uint8_t> const header = parts_.options.serialize();
  return editSavesFile("SaveCurrentGameToSlot", [slot, &header, &data](std::span<uint8_t> bytes) {
    return formats::storeSaveSlot(bytes, slot, header, data);
  });
}

void SavedGames::loadSavedGame(int slot) {
  auto const path = readPath();
  if (!path.ok()) {
    report("IAM/GAMES: " + path.error());
    return;
  }
  // The slot is read and checked while the running game is still whole; only
  // a readable slot replaces it.
  std::vector<uint8_t> buffer(formats::kSaveSlotHeaderSize + formats::kSaveStateSize, 0);
  std::ifstream in = formats::openRegularFile(path.value());
  bool const read = slot >= 0 && slot < kSlotCount && in && readAt(in, formats::saveSlotOffset(slot), buffer);
  if (!read) {
    report("IAM/GAMES: slot " + std::to_string(slot) + " unreadable");
    return;
  }
  auto saved = formats::parseSaveSlot(buffer);
  if (!saved.ok()) {
    report(saved.error());
    return;
  }
  auto state = formats::parseScenarioState(saved.value().state);
  if (!state.ok()) {
    report("Save slot " + std::to_string(slot) + ": " + state.error());
    return;
  }

  if (hooks.resetRuntimeState) hooks.resetRuntimeState();
  currentSave.name = saved.value().name;
  currentSave.nameField = saved.value().nameField;
  parts_.characters.day = saved.value().day;
  parts_.characters.clock = static_cast<int64_t>(static_cast<uint32_t>(saved.value().timeOfDay));
  parts_.scenarioState = state.value();
  if (hooks.initializeScenario) hooks.initializeScenario();
  parts_.tagVm.setForeground(parts_.sceneSlots.areaContext(parts_.sceneSlots.currentSlot()));
}

bool SavedGames::writeNewFile(char const* name, fs::path const& path) {
  auto image = formats::newGamesImage(parts_.options.serialize());
  return reportFailure(name, image) && reportFailure(name, formats::writeGamesFile(path, image.value()));
}

void SavedGames::WriteSaveGameData() {
  if (hooks.countMissingHandler) hooks.countMissingHandler("WriteSaveGameData (new game)");
  if (!savesWritable) return;
  fs::path const path = savesFolder();
  if (somethingAt(path)) {
    // The start menu asks for a new file when it cannot list the names; a
    // file that is there but unreadable still holds the player's saves.
    auto readable = formats::readGamesFile(path);
    report("WriteSaveGameData: " +
           (readable.ok() ? "a save-games file already exists at " + path.string() : readable.error()));
    return;
  }
  if (writeNewFile("WriteSaveGameData", path)) optionBlockUnreadable = false;
}

Result<bool> SavedGames::saveSettings() {
  std::vector<uint8_t> const header = parts_.options.serialize();
  if (!settingsWritable) return true;
  bool ok = true;
  if (!parts_.engineIniPath.empty()) {
    std::string error;
    if (!EngineSettings::save(parts_.engineSettings, parts_.engineIniPath, &error)) {
      report(error);
      ok = false;
    }
  }
  fs::path const path = savesFolder();
  bool const stored = somethingAt(path)
                          ? editSavesFile("SaveGamesDataBase",
                                          [&header](std::span<uint8_t> bytes) {
                                            return formats::storeGamesHeader(bytes, header);
                                          })
                          : writeNewFile("SaveGamesDataBase", path);
  // The file now holds the session's own block.
  if (stored) optionBlockUnreadable = false;
  if (!ok || !stored) return Failure{"SaveGamesDataBase: settings not saved"};
  return true;
}

}  // namespace zalvern::game

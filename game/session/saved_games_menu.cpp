// The start menu's side of the saved games: slot listings merged with the
// memory overlay, clearing, naming and saving from the menu.

#include <algorithm>
#include <fstream>

#include "formats/byte_reader.h"
#include "formats/games_file.h"
#include "formats/regular_file.h"
#include "game/characters/character_globals.h"
#include "game/session/saved_games.h"

namespace zalvern::game {

namespace {

// The bytes up to the first zero.
std::string textOf(std::span<uint8_t const> field) {
  return {field.begin(), std::find(field.begin(), field.end(), uint8_t{0})};
}

}  // namespace

bool SavedGames::loadSlotNames(std::array<std::string, kSlotCount>& names) {
  names.fill({});
  auto const path = readPath();
  if (!path.ok()) return false;
  std::ifstream in = formats::openRegularFile(path.value());
  if (!in) return false;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    std::array<uint8_t, 32> field{};
    if (!readAt(in, formats::saveSlotOffset(slot), field)) break;
    if (!clearedSlots.contains(slot)) names[static_cast<std::size_t>(slot)] = textOf(field);
  }
  for (auto const& [slot, name] : slotNames) names[static_cast<std::size_t>(slot)] = name.substr(0, 32);
  return true;
}

void SavedGames::loadSlotDetails(std::array<SaveSlotDetails, kSlotCount>& details) {
  details.fill({});
  auto const path = readPath();
  if (!path.ok()) return;
  std::ifstream in = formats::openRegularFile(path.value());
  for (int slot = 0; in && slot < kSlotCount; ++slot) {
    std::size_t const offset = formats::saveSlotOffset(slot);
    std::array<uint8_t, 8> times{};
    std::array<uint8_t, 32> text{};
    if (!readAt(in, offset + 32, times) || !readAt(in, offset + 108, text)) break;
    details[static_cast<std::size_t>(slot)] = {formats::loadI32(times.data()), formats::loadI32(times.data() + 4), textOf(text)};
  }
  for (auto const& [slot, slotDetail] : slotDetails) details[static_cast<std::size_t>(slot)] = slotDetail;
}

void SavedGames::forgetSlot(int slot) {
  slotNames.erase(slot);
  slotDetails.erase(slot);
}

void SavedGames::clearSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  if (savesWritable) {
    (void)editSavesFile("ClearSaveSlot", [slot](std::span<uint8_t> bytes) {  // reports its own failure
      return formats::clearSaveSlot(bytes, slot);
    });
    return;
  }
  clearedSlots.insert(slot);
  forgetSlot(slot);
}

void SavedGames::clearSlotsByName(std::string const& name) {
  if (savesWritable) {
    if (!somethingAt(savesFolder())) return;
    (void)editSavesFile("ClearSaveSlotsByName", [&name](std::span<uint8_t> bytes) -> Result<bool> {  // reports itself
      auto cleared = formats::clearSaveSlotsByName(bytes, name);
      if (!cleared.ok()) return failureOf(cleared);
      return true;
    });
    return;
  }
  std::array<std::string, kSlotCount> names;
  (void)loadSlotNames(names);  // without a file every name stays empty and nothing matches
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (names[static_cast<std::size_t>(slot)] != name) continue;
    clearedSlots.insert(slot);
    forgetSlot(slot);
  }
}

void SavedGames::setGameName(std::string const& name) {
  currentSave.name = name;
  std::size_t const count = std::min(name.size() + 1, currentSave.nameField.size());
  std::copy_n(reinterpret_cast<uint8_t const*>(name.c_str()), count, currentSave.nameField.begin());
}

Result<bool> SavedGames::saveToSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return Failure{"SaveCurrentGameToSlot: no slot " + std::to_string(slot)};
  bool const keepsFileBlock = savesWritable && optionBlockUnreadable;
  bool const ok = saveCurrentGameToSlot(slot);
  // The option block went into the file with the slot, unless the save
  // failed or the file's own block was kept.
  if (ok && !keepsFileBlock && parts_.optionsUnsaved != nullptr) *parts_.optionsUnsaved = 0;
  if (!savesWritable) {
    clearedSlots.erase(slot);
    slotNames[slot] = currentSave.name;
    slotDetails[slot] = {parts_.characters.day, timeOfDay(), {}};
  } else if (ok) {
    clearedSlots.erase(slot);
    forgetSlot(slot);
  }
  if (!ok) return Failure{"SaveCurrentGameToSlot: slot " + std::to_string(slot) + " not saved"};
  return true;
}

}  // namespace zalvern::game

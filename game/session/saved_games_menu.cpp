// The start menu's side of the saved games: slot listings merged with the
// memory overlay, clearing, naming and saving from the menu.

#include <algorithm>
#include <fstream>
#include <vector>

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
  listed_.fill(std::nullopt);
  auto const path = readPath();
  if (!path.ok()) return false;
  std::ifstream in = formats::openRegularFile(path.value());
  if (!in) return false;
  std::vector<uint8_t> bytes(formats::kSaveSlotSize);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    std::size_t const offset = formats::saveSlotOffset(slot);
    auto const at = static_cast<std::size_t>(slot);
    // The whole slot, for what later saves compare; a file that ends within
    // it still lists its name.
    bool const whole = readAt(in, offset, bytes);
    if (!whole && !readAt(in, offset, std::span(bytes).first(32))) break;
    if (whole) listed_[at] = slotDigest(bytes);
    if (!clearedSlots.contains(slot)) names[at] = textOf(std::span<uint8_t const>(bytes).first(32));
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
    std::size_t digest = 0;
    bool const cleared = editSavesFile("ClearSaveSlot", [this, slot, &digest](std::span<uint8_t> bytes) -> Result<bool> {
      // A game another run saved there since the menu showed the slot stays.
      if (changedSinceListed(bytes, slot)) {
        return Failure{"slot " + std::to_string(slot) + " changed since the menu listed it; it is kept"};
      }
      auto const done = formats::clearSaveSlot(bytes, slot);
      if (done.ok()) digest = slotDigest(slotIn(bytes, slot));
      return done;
    });
    if (cleared) {
      listed_[static_cast<std::size_t>(slot)] = digest;
      changed(slot);
    }
    return;
  }
  clearedSlots.insert(slot);
  forgetSlot(slot);
  changed(slot);
}

void SavedGames::clearSlotsByName(std::string const& name) {
  if (savesWritable) {
    if (!somethingAt(savesFolder())) return;
    bool const cleared =
        editSavesFile("ClearSaveSlotsByName", [&name](std::span<uint8_t> bytes) -> Result<bool> {  // reports itself
          auto count = formats::clearSaveSlotsByName(bytes, name);
          if (!count.ok()) return failureOf(count);
          return true;
        });
    if (cleared) changed(-1);
    return;
  }
  std::array<std::string, kSlotCount> names;
  (void)loadSlotNames(names);  // without a file every name stays empty and nothing matches
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (names[static_cast<std::size_t>(slot)] != name) continue;
    clearedSlots.insert(slot);
    forgetSlot(slot);
    changed(slot);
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
  int const written = saveCurrentGame(slot);
  bool const ok = written >= 0;
  // The option block went into the file with the slot, unless the save
  // failed or the file's own block was kept.
  if (ok && !keepsFileBlock && parts_.optionsUnsaved != nullptr) *parts_.optionsUnsaved = 0;
  if (!savesWritable) {
    clearedSlots.erase(slot);
    slotNames[slot] = currentSave.name;
    slotDetails[slot] = {parts_.characters.day, timeOfDay(), {}};
  } else if (ok) {
    clearedSlots.erase(written);
    forgetSlot(written);
  }
  if (!ok) return Failure{"SaveCurrentGameToSlot: slot " + std::to_string(slot) + " not saved"};
  return true;
}

}  // namespace zalvern::game

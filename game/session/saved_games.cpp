/*
 * Moves the running game between memory and the save-games file. A save gathers pose, scenario
 * state, clock and picture into one slot record, then edits the file image under the file's lock;
 * a load parses a slot completely before it touches session state. Digests in listed_ tell a save
 * whether its slot still holds what this run last knew, and a successful save refreshes the
 * digest. Option settings share the file, so both slot saves and settings saves must decide which
 * header block ends up in it.
 */
#include "game/session/saved_games.h"

#include <fstream>
#include <functional>
#include <string_view>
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

// symlink_status does not follow links, so a dangling link counts as present. A failed query gives
// a type other than not_found, so a path that cannot be examined also counts as occupied and no
// new file is created over it.
bool SavedGames::somethingAt(fs::path const& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

void SavedGames::report(std::string const& message) const {
  if (hooks.reportError) hooks.reportError(message);
}

fs::path SavedGames::savesFolder() const { return savesFilePath(parts_.files, parts_.savesPathOverride); }

// Unlike savesFolder(), this gives a failure when IAM/GAMES does not resolve, since there is then
// nothing to read.
Result<fs::path> SavedGames::readPath() const {
  if (!parts_.savesPathOverride.empty()) return parts_.savesPathOverride;
  return parts_.files.resolve("IAM/GAMES");
}

bool SavedGames::readAt(std::istream& in, std::size_t offset, std::span<uint8_t> out) {
  // The flags of an earlier short read would make seekg fail, so they are cleared first.
  in.clear();
  if (!in.seekg(static_cast<std::streamoff>(offset), std::ios::beg)) return false;
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<std::size_t>(in.gcount()) == out.size();
}

// With a clock of 2500 and a day length of 1000 this gives 500; the day number is saved
// separately.
int32_t SavedGames::timeOfDay() const {
  return formats::safeRemainder(static_cast<int32_t>(parts_.characters.clock),
                                static_cast<int32_t>(parts_.characters.dayLength));
}

bool SavedGames::whileLocked(char const* name, std::function<bool(fs::path const&)> const& change) {
  fs::path const path = savesFolder();
  // Another run of the game may save into the same file: what this one reads
  // stays what it writes over until its write is done.
  auto const lock = formats::lockGamesFile(path);
  // The change runs only once the lock is held, and its result is computed before the local lock
  // is destroyed, so the whole cycle stays covered.
  return reportFailure(name, lock) && change(path);
}

// Each step runs only if the one before succeeded, so a failed edit never reaches the writer. Only
// ok() counts: an edit that returns a false value without an error is still written.
bool SavedGames::editLocked(char const* name, fs::path const& path,
                            std::function<Result<bool>(std::span<uint8_t>)> const& edit) {
  auto image = formats::readGamesFile(path);
  if (!reportFailure(name, image) || !reportFailure(name, edit(image.value()))) return false;
  return reportFailure(name, formats::writeGamesFile(path, image.value()));
}

bool SavedGames::editSavesFile(char const* name, std::function<Result<bool>(std::span<uint8_t>)> const& edit) {
  return whileLocked(name, [&](fs::path const& path) { return editLocked(name, path, edit); });
}

// std::hash promises equal results only within one run of the program, so the digest suits
// comparison in memory and must not be stored in a file.
std::size_t SavedGames::slotDigest(std::span<uint8_t const> slot) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<char const*>(slot.data()), slot.size()));
}

std::span<uint8_t const> SavedGames::slotIn(std::span<uint8_t const> image, int slot) {
  if (slot < 0 || slot >= kSlotCount || image.size() < formats::kGamesFileSize) return {};
  return image.subspan(formats::saveSlotOffset(slot), formats::kSaveSlotSize);
}

bool SavedGames::changedSinceListed(std::span<uint8_t const> image, int slot) const {
  std::span<uint8_t const> const bytes = slotIn(image, slot);
  if (bytes.empty()) return false;  // the edit itself refuses it
  // A slot without a digest counts as unchanged, so a save then goes into the slot asked for.
  std::optional<std::size_t> const listed = listed_[static_cast<std::size_t>(slot)];
  return listed.has_value() && *listed != slotDigest(bytes);
}

int SavedGames::slotToWrite(std::span<uint8_t const> image, int slot) const {
  if (!changedSinceListed(image, slot)) return slot;
  // Another run saved or cleared the slot since the menu showed it: the game
  // goes into a slot free now, and the other run's game stays.
  for (int free = 0; free < kSlotCount; ++free) {
    // A zero first byte marks a slot as free. Reading it is in bounds because changedSinceListed
    // returns true only for a full-size image.
    if (image[formats::saveSlotOffset(free)] == 0) return free;
  }
  return -1;
}

// Slot 0 is a valid result, hence the comparison with zero and not a truth test.
bool SavedGames::saveCurrentGameToSlot(int slot) { return saveCurrentGame(slot) >= 0; }

int SavedGames::saveCurrentGame(int slot) {
  if (slot < 0 || slot >= kSlotCount) return -1;

  formats::ScenarioState::SavePose pose;
  // Without a controlled character the pose keeps its defaults, and the snapshot is taken all the
  // same.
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

  formats::SaveSlotData data;
  data.nameField = currentSave.nameField;
  data.day = parts_.characters.day;
  data.timeOfDay = timeOfDay();
  data.state = state;
  data.thumbnail = currentSave.thumbnail;

  // The overlay case counts as a success: listeners hear of the slot, but neither the file nor
  // listed_ changes.
  if (!savesWritable) {
    changed(slot);
    return slot;
  }

  // The session runs on defaults when the file's own block could not be
  // read: writing the defaults would wipe the player's bindings and best
  // times, so the slot goes in beside the block that is there, unreported as
  // the bad block itself is.
  bool const keepFileBlock = optionBlockUnreadable;
  std::vector<uint8_t> const header = keepFileBlock ? std::vector<uint8_t>{} : optionBlockToWrite().serialize();
  int written = -1;
  std::size_t writtenDigest = 0;
  bool const saved = editSavesFile("SaveCurrentGameToSlot", [&](std::span<uint8_t> bytes) -> Result<bool> {
    // The target is chosen from the image just read under the lock. If slot 7 changed since the
    // listing and slots 0 to 2 are taken, a free slot 3 receives the game.
    int const target = slotToWrite(bytes, slot);
    if (target < 0) {
      return Failure{"slot " + std::to_string(slot) + " changed since the menu listed it, and no slot is free"};
    }
    // The block is copied from the image before the slot is stored, and the minimum keeps the copy
    // inside a short image.
    std::vector<uint8_t> const block =
        keepFileBlock ? std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                                bytes.size(), formats::kGamesHeaderSize)))
                      : header;
    auto const stored = formats::storeSaveSlot(bytes, target, block, data);
    if (stored.ok()) {
      // Both values are noted inside the edit because the image is gone afterwards; they are used
      // only if the file write succeeds too.
      written = target;
      writtenDigest = slotDigest(slotIn(bytes, target));
    }
    return stored;
  });
  if (!saved) return -1;
  // Without this, the next save into the same slot would find a different digest and be diverted
  // to another slot.
  listed_[static_cast<std::size_t>(written)] = writtenDigest;  // this run's own change
  changed(written);
  return written;
}

void SavedGames::changed(int slot) const {
  if (hooks.slotChanged) hooks.slotChanged(slot);
}

std::optional<render::SaveThumbnail> SavedGames::readThumbnail(int slot) const {
  if (slot < 0 || slot >= kSlotCount) return std::nullopt;
  auto const path = readPath();
  if (!path.ok()) return std::nullopt;
  std::ifstream in = formats::openRegularFile(path.value());
  render::SaveThumbnail thumbnail{};
  // The picture follows the slot's header and scenario state, so both sizes are skipped.
  std::size_t const offset = formats::saveSlotOffset(slot) + formats::kSaveSlotHeaderSize + formats::kSaveStateSize;
  if (!in || !readAt(in, offset, thumbnail)) return std::nullopt;
  return thumbnail;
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
  // The range check comes first, so no offset is computed for a bad slot. The buffer ends before
  // the picture, which a load does not need.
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

  // The reset comes before the saved values go in, and the scenario hook after them, so the hook
  // finds the loaded day, clock and state in place.
  if (hooks.resetRuntimeState) hooks.resetRuntimeState();
  currentSave.name = saved.value().name;
  currentSave.nameField = saved.value().nameField;
  parts_.characters.day = saved.value().day;
  // Widening through uint32_t keeps the clock from going negative: a stored -1 becomes 4294967295.
  parts_.characters.clock = static_cast<int64_t>(static_cast<uint32_t>(saved.value().timeOfDay));
  parts_.scenarioState = state.value();
  if (hooks.initializeScenario) hooks.initializeScenario();
  // The current slot is looked up after the hook, so the foreground follows whatever scene slot
  // the hook left current.
  parts_.tagVm.setForeground(parts_.sceneSlots.areaContext(parts_.sceneSlots.currentSlot()));
}

formats::GameSettingsBlock SavedGames::optionBlockToWrite() const {
  // Works on a copy, so the session's own options keep their empty size. One zero dimension is
  // enough to replace both: 640 x 0 takes the whole size set aside.
  formats::GameSettingsBlock block = parts_.options;
  if (block.screenWidth == 0 || block.screenHeight == 0) {
    block.screenWidth = unusedScreenSize.first;
    block.screenHeight = unusedScreenSize.second;
  }
  return block;
}

bool SavedGames::writeNewFile(char const* name, fs::path const& path) {
  auto image = formats::newGamesImage(optionBlockToWrite().serialize());
  return reportFailure(name, image) && reportFailure(name, formats::writeGamesFile(path, image.value()));
}

void SavedGames::WriteSaveGameData() {
  if (hooks.countMissingHandler) hooks.countMissingHandler("WriteSaveGameData (new game)");
  if (!savesWritable) return;
  bool const made = whileLocked("WriteSaveGameData", [this](fs::path const& path) {
    // The check happens under the lock, so two runs that respect it cannot both find nothing and
    // create the file over each other.
    if (!somethingAt(path)) return writeNewFile("WriteSaveGameData", path);
    // The start menu asks for a new file when it cannot list the names; a
    // file that is there but unreadable still holds the player's saves.
    auto readable = formats::readGamesFile(path);
    report("WriteSaveGameData: " +
           (readable.ok() ? "a save-games file already exists at " + path.string() : readable.error()));
    return false;
  });
  if (made) optionBlockUnreadable = false;
}

// The two halves are independent: a failed engine.ini write does not stop the option block from
// being stored, but either failure makes the result a failure. An engine.ini that is kept as it is
// does not count as one. While settings may not be written, the call succeeds without touching
// anything.
Result<bool> SavedGames::saveSettings() {
  std::vector<uint8_t> const header = optionBlockToWrite().serialize();
  if (!settingsWritable) return true;
  bool ok = true;
  fs::path const& ini = parts_.engineIniPath;
  if (auto const kept = EngineSettings::keptAsItIs(ini)) {
    // A file the player marked read-only, or one whose settings could not be
    // read, stays as it is: the settings changed on the options screen last
    // until the game ends. Said once a session.
    if (!keptIniReported_) {
      keptIniReported_ = true;
      report("Engine settings: " + ini.string() +
             (*kept == EngineSettings::Kept::readOnly ? " is read-only" : " could not be read") +
             "; the settings are not written into it");
    }
  } else if (!ini.empty()) {
    std::string error;
    if (!EngineSettings::save(parts_.engineSettings, ini, &error)) {
      report(error);
      ok = false;
    }
  }
  bool const stored = whileLocked("SaveGamesDataBase", [this, &header](fs::path const& path) {
    // A missing file is created with empty slots around the option block; in an existing one only
    // the header is edited.
    if (!somethingAt(path)) return writeNewFile("SaveGamesDataBase", path);
    return editLocked("SaveGamesDataBase", path,
                      [&header](std::span<uint8_t> bytes) { return formats::storeGamesHeader(bytes, header); });
  });
  // The file now holds the session's own block.
  if (stored) optionBlockUnreadable = false;
  if (!ok || !stored) return Failure{"SaveGamesDataBase: settings not saved"};
  return true;
}

}  // namespace zalvern::game

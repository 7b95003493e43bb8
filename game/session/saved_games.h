#pragma once
// SavedGames: the session's use of the save-games file. It finds the file,
// writes the running game into one of its 256 slots, loads a slot back into
// the running game, lists slot names and details for the start menu, clears
// slots, creates the file and saves the option block with engine.ini. Every
// change is a whole-file cycle: read the file, edit the bytes, write them back
// through the writer, which replaces the file only after a complete write,
// all under the file's lock, so that another run of the game saving into the
// same file never writes over this one's games nor this one over its. A save
// never writes over a slot that changed since the menu listed it: the game
// goes into a slot free at that moment instead. While saves may not be
// written, slots saved or cleared during the session live in a memory overlay
// that the listings show instead. Failures end as one line each through the
// reportError hook, never as an exception.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/engine_settings.h"
#include "formats/game_files.h"
#include "formats/option_block.h"
#include "formats/result.h"
#include "formats/scenario_state.h"
#include "game/ui/save_slot_details.h"
#include "game/ui/start_menu.h"
#include "render/save_thumbnail.h"

namespace zalvern::vm {
class TagVm;
}

namespace zalvern::game {

struct CharacterGlobals;
class PersoSystem;
class SceneSlots;

class SavedGames {
 public:
  static constexpr int kSlotCount = StartMenu::kSlotCount;

  // The running game as a save records it.
  struct CurrentSave {
    std::string name;
    std::array<uint8_t, 32> nameField{};  // the name as written into slots
    // The last frame's picture as the save slot stores it (128 x 96 5-5-5
    // words, little-endian); black until the first one is taken.
    render::SaveThumbnail thumbnail{};
  };

  // The parts of the session the saves read and write. They outlive this object.
  struct Parts {
    GameFiles const& files;
    std::filesystem::path const& savesPathOverride;
    formats::GameSettingsBlock& options;
    EngineSettings& engineSettings;
    std::filesystem::path const& engineIniPath;
    formats::ScenarioState& scenarioState;  // the world's own
    CharacterGlobals& characters;
    PersoSystem& persos;
    SceneSlots& sceneSlots;
    vm::TagVm& tagVm;
    uint8_t* optionsUnsaved = nullptr;  // the options screen's unsaved-changes flag, when it exists
  };

  // What belongs to the session. Each may stay empty.
  struct Hooks {
    std::function<void(std::string const&)> reportError;
    std::function<void(std::string const&)> countMissingHandler;
    std::function<void()> resetRuntimeState;
    std::function<void()> initializeScenario;
    // A slot's contents changed on disk or in the overlay (a save or a
    // clear); -1 when any number of slots may have.
    std::function<void(int slot)> slotChanged;
  };

  explicit SavedGames(Parts const& parts) : parts_(parts) {}
  SavedGames(SavedGames const&) = delete;
  SavedGames& operator=(SavedGames const&) = delete;

  // Where the file is or would be created: the override, the resolved
  // IAM/GAMES, GAMES in the resolved IAM folder, else <game>/IAM/GAMES.
  std::filesystem::path savesFolder() const;
  // Reads the whole file, edits it in memory and writes it back, holding the
  // file's lock throughout. False, with name + ": " + the reason reported,
  // when the lock or any of the three fails.
  bool editSavesFile(char const* name, std::function<Result<bool>(std::span<uint8_t>)> const& edit);
  // Writes the running game into the slot (0..255), or into the first slot
  // free at that moment when the slot changed since the menu listed it;
  // true without touching the file while saves may not be written.
  bool saveCurrentGameToSlot(int slot);
  // Reads and checks the slot first; only a readable slot resets the running
  // game and replaces its state. A failure is reported and changes nothing.
  void loadSavedGame(int slot);

  // The stored thumbnail of a slot, read from the file the loads read;
  // nothing when the file, the slot or its bytes cannot be had.
  std::optional<render::SaveThumbnail> readThumbnail(int slot) const;

  // The start menu's operations (the session's menu host forwards them).
  // The listing of the names is what later saves and clears compare the
  // file with.
  bool loadSlotNames(std::array<std::string, kSlotCount>& names);
  void loadSlotDetails(std::array<SaveSlotDetails, kSlotCount>& details);
  // A slot that changed since the menu listed it is kept, and reported.
  void clearSlot(int slot);
  void clearSlotsByName(std::string const& name);
  void setGameName(std::string const& name);
  // Creates a save-games file of empty slots when nothing exists at
  // savesFolder(); an existing file is left as it is and the reason it could
  // not be listed is reported.
  void WriteSaveGameData();
  std::string gameName() { return currentSave.name; }
  Result<bool> saveToSlot(int slot);
  // The options screen's save: engine.ini and the option block.
  Result<bool> saveSettings();

  bool settingsWritable = false;
  bool savesWritable = false;
  // Set by the session's settings load when a save-games file is there but
  // its option block could not be read or parsed: the session then runs on
  // defaults, and a slot save keeps the block already in the file.
  bool optionBlockUnreadable = false;
  // A screen size the file's option block holds and the session does not use
  // (set aside by the settings load, which leaves the session's block with no
  // size): every save writes it back while the session's block holds no size,
  // so a size made for another screen is still there when the file is next
  // used on it. 0 x 0: none.
  std::pair<uint16_t, uint16_t> unusedScreenSize{0, 0};
  CurrentSave currentSave;

  // The memory overlay.
  std::map<int, std::string> slotNames;
  std::map<int, SaveSlotDetails> slotDetails;
  std::set<int> clearedSlots;

  Hooks hooks;

 private:
  void report(std::string const& message) const;
  // True when `result` holds a value; otherwise reports "<name>: <error>".
  template <typename T>
  bool reportFailure(char const* name, Result<T> const& result) const {
    if (result.ok()) return true;
    report(std::string(name) + ": " + result.error());
    return false;
  }
  // The file the listings and loads read: the override or the resolved IAM/GAMES.
  Result<std::filesystem::path> readPath() const;
  // The low 32 bits of the clock modulo those of the day length.
  int32_t timeOfDay() const;
  // Runs `change` on savesFolder() while holding the file's lock; false, with
  // name + ": " + the reason reported, when the lock cannot be had.
  bool whileLocked(char const* name, std::function<bool(std::filesystem::path const&)> const& change);
  // editSavesFile's read, edit and write, the lock held by the caller.
  bool editLocked(char const* name, std::filesystem::path const& path,
                  std::function<Result<bool>(std::span<uint8_t>)> const& edit);
  bool writeNewFile(char const* name, std::filesystem::path const& path);
  // The option block every save serializes: the session's, with
  // unusedScreenSize while it holds no size.
  formats::GameSettingsBlock optionBlockToWrite() const;
  // saveCurrentGameToSlot: the slot written into; -1 when none was.
  int saveCurrentGame(int slot);
  static std::size_t slotDigest(std::span<uint8_t const> slot);
  // The slot's bytes in a whole image; empty for a slot outside it.
  static std::span<uint8_t const> slotIn(std::span<uint8_t const> image, int slot);
  // The slot of the image holds other bytes than when the menu listed it.
  bool changedSinceListed(std::span<uint8_t const> image, int slot) const;
  // The slot a save writes into: `slot`, or when it changed since the menu
  // listed it the first slot of the image that is free now; -1 when none is.
  int slotToWrite(std::span<uint8_t const> image, int slot) const;
  void forgetSlot(int slot);
  void changed(int slot) const;
  // Anything at the path, a broken link or an entry that cannot be examined included.
  static bool somethingAt(std::filesystem::path const& path);
  // Reads exactly out.size() bytes at the offset; false when the seek or the read falls short.
  static bool readAt(std::istream& in, std::size_t offset, std::span<uint8_t> out);

  Parts parts_;
  // engine.ini is kept as it is (EngineSettings::keptAsItIs): said once.
  bool keptIniReported_ = false;
  // What each slot of the file held when the menu last listed it (a digest
  // of its bytes, brought up to date by this run's own saves and clears);
  // none for a slot that was not read whole.
  std::array<std::optional<std::size_t>, kSlotCount> listed_{};
};

}  // namespace zalvern::game

/*
 * Finds the game folder without asking and remembers it. discoverGameFolder tries the folders
 * around the executable first; only when none holds the game does resolveGameFolder read
 * engine.ini and then turn to the stores' copies, saving the first one it gets. A stored name that
 * cannot be used is logged and passed over. A save that is refused or fails does not change the
 * result: the found folder is returned all the same.
 */
#include "app/folder_search.h"

#include <spdlog/spdlog.h>

#include <string>

#include "formats/engine_settings.h"
#include "formats/path_text.h"

namespace zalvern {
namespace fs = std::filesystem;

namespace {

// Changes A to Z only, without regard to the locale, so the bytes of multi-byte UTF-8 characters
// stay as they are.
std::string asciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A NUL would cut the name short for the system: the install test would
// look at another folder than the one the game then reads. Such a name is
// ignored, and said.
bool ignoredGameDir(std::string const& known) {
  if (!holdsControlCharacter(known)) return false;
  spdlog::warn("Game folder: {} (engine.ini) ignored: its name holds a control character", printableText(known));
  return true;
}

}  // namespace

std::vector<fs::path> executableFolderCandidates(fs::path const& basePath, fs::path const& appImagePath) {
  UniqueFolders candidates;
  if (!appImagePath.empty() && appImagePath.has_parent_path()) {
    candidates.add(appImagePath.parent_path());
  }
  if (basePath.empty()) return std::move(candidates).take();
  // A trailing separator leaves an empty filename: /opt/game/ becomes /opt/game, so the climb
  // below starts at a real folder name.
  fs::path const folder = basePath.filename().empty() ? basePath.parent_path() : basePath;
  candidates.add(folder);

  // Climbs towards the root and stops at the first bundle: from /Apps/Zalvern.app/Contents/MacOS
  // it passes MacOS and Contents, then adds /Apps. The root's parent is the root itself, so the
  // loop ends on the missing relative path instead.
  for (fs::path current = folder; current.has_relative_path(); current = current.parent_path()) {
    std::string const name = asciiLower(pathToUtf8(current.filename()));
    if (name.size() >= 4 && name.ends_with(".app")) {
      candidates.add(current.parent_path());
      break;
    }
  }
  return std::move(candidates).take();
}

std::optional<fs::path> findInstallNextToExecutable(fs::path const& basePath, fs::path const& appImagePath) {
  for (fs::path const& candidate : executableFolderCandidates(basePath, appImagePath)) {
    if (isInstall(candidate)) return candidate;
  }
  return std::nullopt;
}

fs::path resolveGameFolder(fs::path const& engineIniPath, StoreLocations const& stores) {
  auto const settings = EngineSettings::load(engineIniPath);
  // An unreadable file, an empty game_dir and an ignored one all fall through to the stores.
  if (settings.ok() && !settings.value().gameDir.empty() && !ignoredGameDir(settings.value().gameDir)) {
    std::string const& known = settings.value().gameDir;
    fs::path const folder = utf8ToPath(known);
    if (isInstall(folder)) return folder;
    spdlog::warn("Game folder: {} (engine.ini) no longer holds an install", printableText(known));
  }
  std::vector<fs::path> const installs = findInstalls(stores);
  if (installs.empty()) return {};
  spdlog::info("Game folder: {} (found)", printableText(pathToUtf8(installs.front())));
  // Replaces a stale or empty game_dir. While engine.ini cannot be loaded the save gives up as
  // well, and the next start searches the stores again.
  saveGameFolder(engineIniPath, installs.front());
  return installs.front();
}

fs::path resolveGameFolder(fs::path const& engineIniPath) {
  return resolveGameFolder(engineIniPath, *systemStoreLocations());
}

void checkStoredGameFolder(fs::path const& engineIniPath) {
  auto const settings = EngineSettings::load(engineIniPath);
  if (settings.ok()) ignoredGameDir(settings.value().gameDir);
}

void saveGameFolder(fs::path const& engineIniPath, fs::path const& folder) {
  if (engineIniPath.empty()) return;
  std::string const text = pathToUtf8(folder);
  if (holdsControlCharacter(text)) {
    spdlog::warn("Game folder: {} not stored in engine.ini: its name holds a control character", printableText(text));
    return;
  }
  // The file's reader trims its lines: the next start would look in another folder.
  if (!gameDirReadsBack(text)) {
    spdlog::warn("Game folder: \"{}\" not stored in engine.ini: its name starts or ends with white space",
                 printableText(text));
    return;
  }
  // Loads the settings afresh and changes one field, so the other loaded values are written back
  // with it.
  auto settings = EngineSettings::load(engineIniPath);
  if (!settings.ok()) return;
  settings.value().gameDir = text;
  std::string error;
  if (!EngineSettings::save(settings.value(), engineIniPath, &error)) spdlog::warn("Game folder: {}", error);
}

fs::path discoverGameFolder(fs::path const& basePath, fs::path const& appImagePath, fs::path const& engineIniPath,
                            StoreLocations const& stores) {
  if (auto const beside = findInstallNextToExecutable(basePath, appImagePath)) {
    spdlog::info("Game folder: {} (next to the executable)", printableText(pathToUtf8(*beside)));
    // Called for its warning alone; the stored name plays no part in the result.
    checkStoredGameFolder(engineIniPath);
    return *beside;
  }
  return resolveGameFolder(engineIniPath, stores);
}

fs::path discoverGameFolder(fs::path const& basePath, fs::path const& appImagePath, fs::path const& engineIniPath) {
  return discoverGameFolder(basePath, appImagePath, engineIniPath, *systemStoreLocations());
}

}  // namespace zalvern

/*
 * Looks for an install beside the executable or, through resolveGameFolder, in engine.ini and then
 * the stores. The two searches are separate entry points: neither calls the other, so the order
 * between them is the caller's. A folder taken from the stores is passed to saveGameFolder to be
 * kept in engine.ini; one found beside the executable is not.
 */
#include "app/game_folder.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <string>

#include "app/engine_settings.h"
#include "app/path_text.h"

namespace zalvern {
namespace fs = std::filesystem;

namespace {

std::string asciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The text with its control bytes shown as \xNN, so a log line stays one line.
std::string printable(std::string const& text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass as below 0x20;
    // the cast keeps it out of the escapes.
    auto const byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // Room for a backslash, an x, two hex digits and the closing NUL: a line feed becomes \x0A.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<fs::path> executableFolderCandidates(fs::path const& basePath, fs::path const& appImagePath) {
  std::vector<fs::path> candidates;
  // A bare file name has no parent path, so it adds no candidate.
  if (!appImagePath.empty() && appImagePath.has_parent_path()) {
    addUniqueFolder(candidates, appImagePath.parent_path());
  }
  if (basePath.empty()) return candidates;
  fs::path const folder = basePath.filename().empty() ? basePath.parent_path() : basePath;
  addUniqueFolder(candidates, folder);

  // The nearest bundle wins: for /A/Outer.app/B/Inner.app/C the climb stops at Inner.app and adds
  // /A/Outer.app/B.
  for (fs::path current = folder; current.has_relative_path(); current = current.parent_path()) {
    std::string const name = asciiLower(pathToUtf8(current.filename()));
    if (name.size() >= 4 && name.ends_with(".app")) {
      addUniqueFolder(candidates, current.parent_path());
      break;
    }
  }
  return candidates;
}

std::optional<fs::path> findInstallNextToExecutable(fs::path const& basePath, fs::path const& appImagePath) {
  for (fs::path const& candidate : executableFolderCandidates(basePath, appImagePath)) {
    if (isInstall(candidate)) return candidate;
  }
  return std::nullopt;
}

fs::path resolveGameFolder(fs::path const& engineIniPath, StoreLocations const& stores) {
  auto const settings = EngineSettings::load(engineIniPath);
  if (settings.ok() && !settings.value().gameDir.empty()) {
    std::string const& known = settings.value().gameDir;
    fs::path const folder = utf8ToPath(known);
    if (isInstall(folder)) return folder;
    spdlog::warn("Game folder: {} (engine.ini) no longer holds an install", printable(known));
  }
  // Reached with no stored folder or with one that fails the install test; the first entry in
  // findInstalls' order is then taken.
  std::vector<fs::path> const installs = findInstalls(stores);
  if (installs.empty()) return {};
  spdlog::info("Game folder: {} (found)", printable(pathToUtf8(installs.front())));
  saveGameFolder(engineIniPath, installs.front());
  return installs.front();
}

fs::path resolveGameFolder(fs::path const& engineIniPath) {
  return resolveGameFolder(engineIniPath, *systemStoreLocations());
}

void saveGameFolder(fs::path const& engineIniPath, fs::path const& folder) {
  if (engineIniPath.empty()) return;
  std::string const text = pathToUtf8(folder);
  if (holdsControlCharacter(text)) {
    spdlog::warn("Game folder: {} not stored in engine.ini: its name holds a control character", printable(text));
    return;
  }
  // A file that cannot be loaded is left as it is, since saving fresh settings over it would lose
  // its contents.
  auto settings = EngineSettings::load(engineIniPath);
  if (!settings.ok()) return;
  settings.value().gameDir = text;
  std::string error;
  if (!EngineSettings::save(settings.value(), engineIniPath, &error)) spdlog::warn("Game folder: {}", error);
}

}  // namespace zalvern

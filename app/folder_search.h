#pragma once
// Where to look for the game folder before the window opens, without asking:
// next to the executable (also beside a macOS application bundle or an
// AppImage), then the game_dir of engine.ini, then the stores' copies; and
// storing a found or chosen folder back into engine.ini so the next start
// finds it at once.

#include <filesystem>
#include <optional>
#include <vector>

#include "app/store_search.h"
#include "formats/game_install.h"

namespace zalvern {

// No folder known yet: next to the executable, then engine.ini and the
// stores (a folder found in the stores is stored in engine.ini). Empty when
// none is found.
std::filesystem::path discoverGameFolder(std::filesystem::path const& basePath,
                                         std::filesystem::path const& appImagePath,
                                         std::filesystem::path const& engineIniPath, StoreLocations const& stores);
std::filesystem::path discoverGameFolder(std::filesystem::path const& basePath,
                                         std::filesystem::path const& appImagePath,
                                         std::filesystem::path const& engineIniPath);

// The folders to test next to the executable, in order: the AppImage's
// folder, the executable's folder, the folder that holds the nearest
// enclosing ".app" bundle.
std::vector<std::filesystem::path> executableFolderCandidates(std::filesystem::path const& basePath,
                                                              std::filesystem::path const& appImagePath);

// The first of those candidates that holds the game (not searched deeper).
std::optional<std::filesystem::path> findInstallNextToExecutable(std::filesystem::path const& basePath,
                                                                 std::filesystem::path const& appImagePath);

// The game_dir of engine.ini when it still holds the game, else the first
// copy the stores installed (then stored in engine.ini); empty when none.
std::filesystem::path resolveGameFolder(std::filesystem::path const& engineIniPath, StoreLocations const& stores);
std::filesystem::path resolveGameFolder(std::filesystem::path const& engineIniPath);

// For a run whose game folder is known without engine.ini (given, or found
// next to the executable): says, as resolveGameFolder does when it reads the
// file, that its game_dir is ignored when the name holds a control
// character.
void checkStoredGameFolder(std::filesystem::path const& engineIniPath);

// Stores the folder as game_dir. Nothing is written when the path is empty or
// the file cannot be read (it is never overwritten then), nor, said once,
// when the folder's name holds a control character (the folder search
// ignores such a name) or starts or ends with white space (the file's reader
// trims it: the next start would look in another folder).
void saveGameFolder(std::filesystem::path const& engineIniPath, std::filesystem::path const& folder);

}  // namespace zalvern

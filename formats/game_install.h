#pragma once
// Whether a folder holds the game: "IAM/START" and "IAM/GLOBAL" resolve in it
// (without regard to case). The folder search, the folder dialog and the
// session all ask this one rule.

#include <filesystem>
#include <optional>

#include "formats/game_files.h"
#include "formats/result.h"

namespace zalvern {

// True when both start files resolve in the game folder; otherwise the
// first that does not, as "IAM/START: " or "IAM/GLOBAL: " and the cause.
Result<bool> checkInstall(GameFiles const& files);

// Whether the path is a folder that holds the game.
bool isInstall(std::filesystem::path const& path);

// The folder itself when it holds the game, else the first of its immediate
// subfolders (in path order) that does; none otherwise.
std::optional<std::filesystem::path> findInstallIn(std::filesystem::path const& path);

}  // namespace zalvern

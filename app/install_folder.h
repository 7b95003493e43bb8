#pragma once
// The install test of the game folder and the candidate list of the search:
// a folder holds the game when "IAM/START" and "IAM/GLOBAL" resolve in it
// (without regard to case).

#include <filesystem>
#include <optional>
#include <vector>

namespace zalvern {

bool isInstall(std::filesystem::path const& path);

// The folder itself when it holds the game, else the first of its immediate
// subfolders (in path order) that does; none otherwise.
std::optional<std::filesystem::path> findInstallIn(std::filesystem::path const& path);

// Appends `path` unless the list already names the same folder (compared in
// their canonical forms, so links and different spellings merge).
void addUniqueFolder(std::vector<std::filesystem::path>& list, std::filesystem::path const& path);

}  // namespace zalvern

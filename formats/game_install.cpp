/*
 * Tells whether a folder holds the game by resolving two paths in it, and searches one level down
 * when the folder itself does not. findInstallIn asks isInstall about each candidate, and
 * isInstall asks checkInstall.
 */
#include "formats/game_install.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace zalvern {
namespace fs = std::filesystem;

Result<bool> checkInstall(GameFiles const& files) {
  for (char const* required : {"IAM/START", "IAM/GLOBAL"}) {
    auto const resolved = files.resolve(required);
    if (!resolved.ok()) return Failure{std::string(required) + ": " + resolved.error()};
  }
  return true;
}

bool isInstall(fs::path const& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return false;
  return checkInstall(GameFiles(path)).ok();
}

std::optional<fs::path> findInstallIn(fs::path const& path) {
  if (isInstall(path)) return path;
  if (path.empty()) return std::nullopt;
  std::vector<fs::path> subfolders;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return std::nullopt;
  // An error while listing ends the listing; what was listed still counts.
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    // A separate error code: an entry whose status cannot be read is skipped without ending the
    // loop.
    std::error_code statusError;
    if (it->is_directory(statusError)) subfolders.push_back(it->path());
  }
  // Directory listings come in no fixed order; sorting makes the same subfolder win on every run.
  std::sort(subfolders.begin(), subfolders.end());
  for (fs::path const& folder : subfolders) {
    if (isInstall(folder)) return folder;
  }
  return std::nullopt;
}

}  // namespace zalvern

/*
 * Tests whether folders hold the game and keeps candidate lists free of duplicates, turning file
 * system errors into a plain no, a shorter listing or an unchanged path.
 */
#include "app/install_folder.h"

#include <algorithm>
#include <system_error>

#include "formats/game_files.h"

namespace zalvern {
namespace fs = std::filesystem;

namespace {

fs::path canonicalOrSame(fs::path const& path) {
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(path, ec);
  // weakly_canonical accepts a path whose last parts do not exist; on a real error the spelling
  // given is compared instead.
  return ec ? path : canonical;
}

}  // namespace

bool isInstall(fs::path const& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return false;
  GameFiles const files(path);
  return files.resolve("IAM/START").ok() && files.resolve("IAM/GLOBAL").ok();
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
    // Kept apart from ec: an entry whose type cannot be read is skipped without ending the
    // listing.
    std::error_code statusError;
    if (it->is_directory(statusError)) subfolders.push_back(it->path());
  }
  // The listing order is unspecified, so sorting makes the pick repeatable when several subfolders
  // hold the game.
  std::sort(subfolders.begin(), subfolders.end());
  for (fs::path const& folder : subfolders) {
    if (isInstall(folder)) return folder;
  }
  return std::nullopt;
}

void addUniqueFolder(std::vector<fs::path>& list, fs::path const& path) {
  fs::path const wanted = canonicalOrSame(path);
  for (fs::path const& listed : list) {
    if (canonicalOrSame(listed) == wanted) return;
  }
  list.push_back(path);
}

}  // namespace zalvern

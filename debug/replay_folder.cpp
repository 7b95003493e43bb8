#include "debug/replay_folder.h"

#include <string>
#include <system_error>

namespace zalvern::debug {
namespace fs = std::filesystem;

fs::path replayFolderPath(int64_t count) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = fs::current_path(ec);
  return base / ("new-zalvern-rejeu-" + std::to_string(count));
}

Result<bool> makeReplayCopy(fs::path const& recordingFolder, fs::path const& replayFolder) {
  std::error_code ec;
  // Exclusive: a folder that already exists could hold anything, and the
  // replay's folder is removed with all it holds at the end.
  if (!fs::create_directory(replayFolder, ec)) {
    return Failure{ec ? ec.message() : std::make_error_code(std::errc::file_exists).message()};
  }
  for (char const* name : {"GAMES", "engine.ini"}) {
    fs::path const source = recordingFolder / name;
    fs::file_status const status = fs::status(source, ec);
    if (status.type() == fs::file_type::not_found) continue;
    if (ec) return Failure{ec.message()};
    if (!fs::copy_file(source, replayFolder / name, fs::copy_options::none, ec)) return Failure{ec.message()};
  }
  fs::permissions(replayFolder / "GAMES", fs::perms::owner_write, fs::perm_options::add, ec);
  return true;
}

void removeReplayFolder(fs::path const& replayFolder) {
  if (replayFolder.empty()) return;
  std::error_code ec;
  if (fs::remove(replayFolder, ec) || ec != std::errc::directory_not_empty) return;
  fs::remove_all(replayFolder, ec);
}

}  // namespace zalvern::debug

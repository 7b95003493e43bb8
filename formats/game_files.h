#pragma once
// GameFiles: the read-only view of the installed game's folder. Game paths use
// '/' or '\' freely and are matched without regard to case, component by
// component, so data written on Windows finds its files on any file system.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/result.h"

namespace zalvern {

class GameFiles {
 public:
  explicit GameFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::filesystem::path const& folder() const { return folder_; }

  // The real path of the file or folder that the game path names inside the
  // game folder. Never leaves the folder: ".", "..", drive or root names and
  // components with ':' are refused.
  Result<std::filesystem::path> resolve(std::string_view gamePath) const;

  // The whole file, or an error; never a partial file. A file larger than
  // `maxSize` bytes, or than the cap of its kind (formats/game_file_caps.h)
  // when none is given, is refused from its size before anything is read.
  Result<std::vector<uint8_t>> read(std::string_view gamePath) const;
  Result<std::vector<uint8_t>> read(std::string_view gamePath, uint64_t maxSize) const;

  // The non-empty components of a game path.
  static std::vector<std::string> splitPath(std::string_view gamePath);

 private:
  std::filesystem::path folder_;
};

}  // namespace zalvern

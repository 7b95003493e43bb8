#pragma once
// Steam's text key-value files ("libraryfolders.vdf" and the application
// manifests "appmanifest_*.acf"): a tokenizer, a flat list of key-value pairs
// with their nesting depth, and the two readings the game-folder search needs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zalvern {

struct VdfToken {
  enum Kind : int { string = 0, openBrace = 1, closeBrace = 2 };
  Kind kind = string;
  std::string text;  // empty for braces

  bool operator==(VdfToken const&) const = default;
};

struct VdfEntry {
  int depth = 0;  // the number of open braces around the pair
  std::string key;
  std::string value;

  bool operator==(VdfEntry const&) const = default;
};

class VdfReader {
 public:
  static std::vector<VdfToken> tokenize(std::string_view text);
  // Every key directly followed by a string value; block names give no entry.
  static std::vector<VdfEntry> parse(std::string_view text);
};

struct AppManifest {
  std::string name;
  std::string installdir;

  bool operator==(AppManifest const&) const = default;
};

// The library folders of a "libraryfolders.vdf": "path" keys at any depth
// (any case) and numbered keys directly under the root block.
std::vector<std::filesystem::path> parseLibraryFolders(std::string_view text);

// The name and installation folder of an application manifest; none when the
// installation folder is missing or empty.
std::optional<AppManifest> parseAppManifest(std::string_view text);

}  // namespace zalvern

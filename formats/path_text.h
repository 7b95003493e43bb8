#pragma once
// Paths as UTF-8 text and back: folders are stored in engine.ini, shown in
// messages and handed to SDL as UTF-8 on every system.

#include <filesystem>
#include <string>
#include <string_view>

namespace zalvern {

inline std::string pathToUtf8(std::filesystem::path const& path) {
  std::u8string const text = path.u8string();
  return std::string(reinterpret_cast<char const*>(text.data()), text.size());
}

inline std::filesystem::path utf8ToPath(std::string_view text) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<char8_t const*>(text.data()), text.size()));
}

// The text with its control bytes shown as \xNN, so that a folder name with a
// line feed stays on one log line.
std::string printableText(std::string_view text);

}  // namespace zalvern

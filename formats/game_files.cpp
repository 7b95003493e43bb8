#include "formats/game_files.h"

#include <cctype>
#include <fstream>
#include <system_error>

#include "formats/game_file_caps.h"

namespace zalvern {
namespace fs = std::filesystem;

namespace {

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A component that could step out of the game folder: "." and "..", and
// anything the platform would read as a root or drive ("C:", a UNC name) or
// as an alternate stream (':').
bool componentAllowed(std::string const& component) {
  if (component == "." || component == "..") return false;
  if (component.find(':') != std::string::npos) return false;
  fs::path const asPath(component);
  return !asPath.has_root_name() && !asPath.has_root_directory();
}

// The entry of `folder` whose name equals `component` without regard to case;
// empty when there is none or the folder cannot be listed.
fs::path findInListing(fs::path const& folder, std::string const& component) {
  std::string const wanted = lowered(component);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return {};
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return {};
    if (lowered(it->path().filename().string()) == wanted) return it->path();
  }
  return {};
}

}  // namespace

std::vector<std::string> GameFiles::splitPath(std::string_view gamePath) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : gamePath) {
    if (c == '/' || c == '\\') {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

Result<fs::path> GameFiles::resolve(std::string_view gamePath) const {
  fs::path current = folder_;
  for (std::string const& component : splitPath(gamePath)) {
    if (!componentAllowed(component)) {
      return Failure{"Game files: path not allowed: " + std::string(gamePath)};
    }
    fs::path candidate = current / component;
    std::error_code ec;
    fs::file_status const status = fs::status(candidate, ec);
    if (!ec && fs::exists(status)) {
      current = std::move(candidate);
      continue;
    }
    fs::path match = findInListing(current, component);
    if (match.empty()) return Failure{"Game files: not found: " + std::string(gamePath)};
    current = std::move(match);
  }
  return current;
}

Result<std::vector<uint8_t>> GameFiles::read(std::string_view gamePath) const {
  return read(gamePath, formats::gameFileSizeCap(gamePath));
}

Result<std::vector<uint8_t>> GameFiles::read(std::string_view gamePath, uint64_t maxSize) const {
  auto resolved = resolve(gamePath);
  if (!resolved.ok()) return failureOf(resolved);
  fs::path const& path = resolved.value();

  // Only a regular file has a meaningful size; a folder is "cannot read".
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || ec) {
    return Failure{"Game files: cannot read: " + std::string(gamePath)};
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Failure{"Game files: cannot read: " + std::string(gamePath)};
  std::streamoff const size = in.tellg();
  if (size < 0) return Failure{"Game files: cannot read: " + std::string(gamePath)};
  if (static_cast<uint64_t>(size) > maxSize) {
    return Failure{"Game files: too large: " + std::string(gamePath) + " (" + std::to_string(size) +
                   " bytes, at most " + std::to_string(maxSize) + ")"};
  }
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return Failure{"Game files: incomplete read: " + std::string(gamePath)};
  }
  return bytes;
}

}  // namespace zalvern

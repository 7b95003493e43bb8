#include "app/store_search.h"

#include <SDL3/SDL_stdinc.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "formats/game_install.h"
#include "formats/path_text.h"
#include "formats/vdf.h"

namespace zalvern {
namespace fs = std::filesystem;

namespace {

std::string environmentValue(char const* name) {
  char const* value = SDL_getenv(name);
  return value ? std::string(value) : std::string();
}

bool isAppManifestName(std::string const& name) {
  static constexpr std::string_view kPrefix = "appmanifest_";
  static constexpr std::string_view kSuffix = ".acf";
  return name.size() > 11 && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

fs::path canonicalOrSame(fs::path const& path) {
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(path, ec);
  return ec ? path : canonical;
}

}  // namespace

bool UniqueFolders::add(fs::path const& path) {
  if (!canonical_.insert(canonicalOrSame(path)).second) return false;
  paths_.push_back(path);
  return true;
}

UserFolders UserFolders::fromEnvironment() {
  return {utf8ToPath(environmentValue("HOME")), environmentValue("XDG_DATA_HOME")};
}

std::vector<fs::path> UserFolderStoreLocations::steamRoots() const {
  std::vector<fs::path> roots;
  fs::path const& home = folders_.home;
  // Without a home folder the home-relative places would be read relative
  // to the working folder; they are left out instead.
  bool const hasHome = home.is_absolute();
  if (hasHome) {
    roots.push_back(home / ".steam" / "steam");
    roots.push_back(home / ".steam" / "root");
  }
  fs::path const xdgDataHome = utf8ToPath(folders_.xdgDataHome);
  if (xdgDataHome.is_absolute()) {
    roots.push_back(xdgDataHome / "Steam");
  } else if (hasHome) {
    roots.push_back(home / ".local" / "share" / "Steam");
  }
  if (hasHome) roots.push_back(home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam");
  return roots;
}

#ifndef _WIN32
std::unique_ptr<StoreLocations> systemStoreLocations() {
  return std::make_unique<UserFolderStoreLocations>(UserFolders::fromEnvironment());
}
#endif

bool mentionsGame(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered.find("zalvern") != std::string::npos;
}

std::string readTextFile(fs::path const& path) {
  // Only regular files: a pipe or device of that name would block or never end.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return {};
  return text;
}

std::vector<fs::path> steamLibraryInstalls(fs::path const& steamRoot, UniqueFolders& searched) {
  UniqueFolders installs;
  std::vector<fs::path> libraries{steamRoot};
  for (fs::path const& library : parseLibraryFolders(readTextFile(steamRoot / "steamapps" / "libraryfolders.vdf"))) {
    libraries.push_back(library);
  }

  for (fs::path const& library : libraries) {
    fs::path const steamapps = library / "steamapps";
    if (!searched.add(steamapps)) continue;
    std::error_code ec;
    fs::directory_iterator it(steamapps, ec);
    if (ec) continue;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
      if (!isAppManifestName(pathToUtf8(it->path().filename()))) continue;
      auto const manifest = parseAppManifest(readTextFile(it->path()));
      if (!manifest || !mentionsGame(manifest->name)) continue;
      // An absolute installdir replaces the library's folder. The folder is
      // kept as joined (links and ".." are left for the system to follow), and
      // is what the search answers and engine.ini stores. A copy found there is
      // logged with its manifest, so a manifest that leads elsewhere shows where
      // the game was found; a folder without a copy goes unsaid.
      fs::path const folder = steamapps / "common" / utf8ToPath(manifest->installdir);
      auto const install = findInstallIn(folder);
      if (!install) continue;
      spdlog::info("Game folder: {} names {}", printableText(pathToUtf8(it->path())),
                   printableText(pathToUtf8(folder)));
      installs.add(*install);
    }
  }
  return std::move(installs).take();
}

std::vector<fs::path> steamLibraryInstalls(fs::path const& steamRoot) {
  UniqueFolders searched;
  return steamLibraryInstalls(steamRoot, searched);
}

std::vector<fs::path> findInstalls(StoreLocations const& stores) {
  UniqueFolders installs;
  for (fs::path const& path : stores.gogInstallPaths()) {
    if (auto const install = findInstallIn(path)) installs.add(*install);
  }
  UniqueFolders searched;
  for (fs::path const& root : stores.steamRoots()) {
    for (fs::path const& install : steamLibraryInstalls(root, searched)) installs.add(install);
  }
  return std::move(installs).take();
}

std::vector<fs::path> findInstalls() { return findInstalls(*systemStoreLocations()); }

}  // namespace zalvern

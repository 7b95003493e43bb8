#pragma once
// The search among the copies of the game that the GOG and Steam stores
// installed. Where the stores keep their copies comes from one small layer,
// StoreLocations: the Windows registry on Windows, the folders where Steam
// installs itself elsewhere. Tests give their own.

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zalvern {

class StoreLocations {
 public:
  virtual ~StoreLocations() = default;
  // The folders of the GOG store's copies whose name mentions the game.
  virtual std::vector<std::filesystem::path> gogInstallPaths() const { return {}; }
  // Steam's own folders (each holding "steamapps"), in search order.
  virtual std::vector<std::filesystem::path> steamRoots() const { return {}; }
};

// The user's folders from which Steam's places are derived outside Windows.
struct UserFolders {
  std::filesystem::path home;  // $HOME; empty when unset
  std::string xdgDataHome;     // $XDG_DATA_HOME as set; may be empty or relative

  static UserFolders fromEnvironment();
};

// Outside Windows: the GOG store installs nothing, and Steam's roots are
// ~/.steam/steam, ~/.steam/root, $XDG_DATA_HOME/Steam (~/.local/share/Steam
// when unset or not absolute) and the Flatpak one,
// ~/.var/app/com.valvesoftware.Steam/.local/share/Steam.
class UserFolderStoreLocations : public StoreLocations {
 public:
  explicit UserFolderStoreLocations(UserFolders folders) : folders_(std::move(folders)) {}
  std::vector<std::filesystem::path> steamRoots() const override;

 private:
  UserFolders folders_;
};

#ifdef _WIN32
// The Windows registry, read only: the GOG store's per-game keys and Steam's
// install folder.
class RegistryStoreLocations : public StoreLocations {
 public:
  std::vector<std::filesystem::path> gogInstallPaths() const override;
  std::vector<std::filesystem::path> steamRoots() const override;
};

std::vector<std::filesystem::path> gogInstallPaths();
#endif

// The layer of the system the program runs on.
std::unique_ptr<StoreLocations> systemStoreLocations();

// True when the text, in ASCII lower case, contains "zalvern".
bool mentionsGame(std::string_view text);

// The whole regular file as bytes; empty when it is not one or cannot be read.
std::string readTextFile(std::filesystem::path const& path);

// Folders in the order they were added, each once: two spellings of one
// folder (a link, "..", a trailing separator) are told apart by their
// canonical forms, each worked out once, as its folder is added.
class UniqueFolders {
 public:
  // Appends `path` as spelled unless the list already names the same folder;
  // true when it was appended.
  bool add(std::filesystem::path const& path);
  std::vector<std::filesystem::path> const& paths() const { return paths_; }
  std::vector<std::filesystem::path> take() && { return std::move(paths_); }

 private:
  std::vector<std::filesystem::path> paths_;
  std::set<std::filesystem::path> canonical_;
};

// The copies that the application manifests under one Steam root (and under
// the libraries its "libraryfolders.vdf" lists) point to, each as the
// library's folder joined with the manifest's (links left unresolved).
// `searched` holds the "steamapps" folders listed so far in one search, root
// after root: a folder that the search reaches again (roots that link to one
// folder, a library that two roots list) is not listed again, so each
// manifest is read and its copy logged once; a copy found there would only
// repeat one found before.
std::vector<std::filesystem::path> steamLibraryInstalls(std::filesystem::path const& steamRoot,
                                                        UniqueFolders& searched);
// One root searched on its own.
std::vector<std::filesystem::path> steamLibraryInstalls(std::filesystem::path const& steamRoot);

// Every installed copy: GOG's first, then Steam's; without duplicates.
std::vector<std::filesystem::path> findInstalls(StoreLocations const& stores);
std::vector<std::filesystem::path> findInstalls();

}  // namespace zalvern

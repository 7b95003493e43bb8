// The store layer of Windows: the registry, read only.
#ifdef _WIN32

#include "app/store_search.h"

#include <optional>
#include <string>

#include "formats/path_text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace zalvern {
namespace fs = std::filesystem;

namespace {

// The GOG store's list of installed games (32-bit registry view).
constexpr wchar_t const* kGogGamesKey = L"SOFTWARE\\GOG.com\\Games";

std::string utf16ToUtf8(std::wstring const& text) {
  return pathToUtf8(fs::path(text));
}

}  // namespace

// A string value (REG_SZ) of a key below `rootKey`; none when the key or the
// value is missing, empty or unreadable. The text ends at its first NUL.
std::optional<std::wstring> readRegistryString(HKEY rootKey, wchar_t const* subKeyName,
                                               wchar_t const* valueName, DWORD flags) {
  // The first call, with no buffer, only asks for the size, which RegGetValueW counts in bytes
  // with the closing NUL included.
  DWORD size = 0;
  DWORD const typeFlags = RRF_RT_REG_SZ | flags;
  if (RegGetValueW(rootKey, subKeyName, valueName, typeFlags, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size == 0) {
    return std::nullopt;
  }
  // Rounds bytes up to whole wide characters: 8 bytes make 4 characters, and an odd 7 also make 4,
  // so the second call never writes past the buffer.
  std::wstring buffer((size + sizeof(wchar_t) - 1) / sizeof(wchar_t), L'\0');
  if (RegGetValueW(rootKey, subKeyName, valueName, typeFlags, nullptr, buffer.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  buffer.resize(size / sizeof(wchar_t));
  // The counted size includes the terminator, which would otherwise stay in the path as a
  // character.
  if (auto const nul = buffer.find(L'\0'); nul != std::wstring::npos) buffer.resize(nul);
  return buffer;
}

std::vector<fs::path> gogInstallPaths() {
  std::vector<fs::path> paths;
  HKEY games = nullptr;
  // Asks for the 32-bit view explicitly, so 32-bit and 64-bit builds open the same key. The
  // subkeys are then read relative to this handle, with no view flag of their own.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGogGamesKey, 0, KEY_READ | KEY_WOW64_32KEY, &games) != ERROR_SUCCESS) {
    return paths;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    // Must be set anew for each key: the call takes the buffer's capacity here and overwrites it
    // with the length of the name.
    DWORD length = 256;
    // Running out of subkeys is reported as a failure too, so this is the loop's normal way out.
    if (RegEnumKeyExW(games, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    auto const gameName = readRegistryString(games, name, L"gameName", 0);
    auto const path = readRegistryString(games, name, L"path", 0);
    if (gameName && path && mentionsGame(utf16ToUtf8(*gameName))) paths.emplace_back(*path);
  }
  RegCloseKey(games);
  return paths;
}

// The qualified name picks the free function; a plain call would find this method again and
// recurse without end.
std::vector<fs::path> RegistryStoreLocations::gogInstallPaths() const { return zalvern::gogInstallPaths(); }

std::vector<fs::path> RegistryStoreLocations::steamRoots() const {
  std::vector<fs::path> roots;
  // The user's own setting goes in first, ahead of the machine-wide one. Either may be missing,
  // and both may name the same folder.
  if (auto const user = readRegistryString(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", 0)) {
    roots.emplace_back(*user);
  }
  if (auto const machine = readRegistryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", L"InstallPath",
                                              RRF_SUBKEY_WOW6432KEY)) {
    roots.emplace_back(*machine);
  }
  return roots;
}

std::unique_ptr<StoreLocations> systemStoreLocations() { return std::make_unique<RegistryStoreLocations>(); }

}  // namespace zalvern

#endif  // _WIN32

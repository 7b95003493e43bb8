// Reads arbitrary text as a Steam key-value file: the tokens, the entries and
// both readings of the game-folder search.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/vdf.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern;
  std::string_view const text(reinterpret_cast<char const*>(data), size);
  auto const tokens = VdfReader::tokenize(text);
  auto const entries = VdfReader::parse(text);
  // Each entry takes two tokens; no token is longer than the text.
  if (2 * entries.size() > tokens.size()) __builtin_trap();
  for (auto const& token : tokens) {
    if (token.text.size() > size) __builtin_trap();
  }
  auto const folders = parseLibraryFolders(text);
  if (folders.size() > entries.size()) __builtin_trap();
  auto const manifest = parseAppManifest(text);
  if (manifest && manifest->installdir.empty()) __builtin_trap();
  return 0;
}

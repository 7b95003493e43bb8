// Splits arbitrary game paths: the splitter must accept any byte string.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/game_files.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::string_view const path(reinterpret_cast<char const*>(data), size);
  auto parts = zalvern::GameFiles::splitPath(path);
  for (auto const& part : parts) {
    if (part.empty()) __builtin_trap();
  }
  return 0;
}

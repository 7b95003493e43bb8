// Parses arbitrary world names texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/world_names.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto result = zalvern::formats::parseWorldNames(std::string_view(reinterpret_cast<char const*>(data), size));
  if (result.ok()) {
    for (auto const& district : result.value().districts) {
      // A name may be shorter than this limit but not longer.
      if (district.size() > zalvern::formats::WorldNames::kFieldNameLength) __builtin_trap();
    }
    // Unlike the names, this text must have exactly its fixed length, however much of it the input
    // supplied.
    if (result.value().soundPlace.size() != zalvern::formats::WorldNames::kSoundPlaceLength) __builtin_trap();
  }
  return 0;
}

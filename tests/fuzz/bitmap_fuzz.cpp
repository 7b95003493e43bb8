// Decodes arbitrary BMP files.
#include <cstddef>
#include <cstdint>

#include "formats/bitmap.h"

// Holds each accepted bitmap to positive sides and exactly width times height pixels, multiplied
// as size_t so that large sides can't overflow an int.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto result = zalvern::formats::parseBitmap({data, size});
  if (!result.ok()) return 0;
  auto const& bitmap = result.value();
  if (bitmap.width <= 0 || bitmap.height <= 0) __builtin_trap();
  if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height)) {
    __builtin_trap();
  }
  return 0;
}

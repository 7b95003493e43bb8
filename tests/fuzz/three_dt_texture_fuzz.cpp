// Decodes arbitrary 3DT files against texture entries taken from the head of
// the input (up to four entries of eight bytes each), with sides over the
// whole 16-bit range.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/three_dt_texture.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::formats;
  if (size < 1) return 0;
  std::size_t const count = data[0] % 5;
  if (size < 1 + 8 * count) return 0;
  std::vector<ThreeDoModel::TextureEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t const* e = data + 1 + 8 * i;
    ThreeDoModel::TextureEntry entry;
    entry.compressedSize = loadU16(e);
    entry.formatCode = e[2];
    entry.width = loadU16(e + 3);
    entry.height = loadU16(e + 5);
    entries.push_back(entry);
  }
  std::size_t const start = 1 + 8 * count;
  auto result = parseThreeDtTextures(entries, {data + start, size - start});
  if (!result.ok()) return 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto const& texture = result.value().textures[i];
    if (texture.pixels.size() != std::size_t{texture.width} * texture.height) __builtin_trap();
  }
  return 0;
}

// Reads arbitrary TrueType data as the rune font and asks for every byte's
// glyph box and rasterised cell.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/ui/vector_font.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto font = zalvern::game::VectorFont::create({data, size});
  if (!font) return 0;
  std::vector<uint8_t> cell;
  unsigned sum = 0;
  for (int c = 0; c < 256; ++c) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!font->glyphBox(static_cast<unsigned char>(c), &x0, &y0, &x1, &y1)) continue;
    if (font->rasterize(static_cast<unsigned char>(c), 0.02, 17, 23, cell)) {
      for (uint8_t level : cell) sum += level;
    }
  }
  return sum == 0xFFFFFFFF ? 0 : 0;
}

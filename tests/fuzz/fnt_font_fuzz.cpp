// Parses arbitrary FNT fonts and reads every glyph's pixels.
#include <cstddef>
#include <cstdint>

#include "formats/fnt_font.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto result = zalvern::formats::parseFntFont({data, size});
  if (!result.ok()) return 0;
  unsigned sum = 0;
  for (int i = 0; i < 256; ++i) {
    for (uint8_t pixel : result.value().glyphPixels(static_cast<uint8_t>(i))) sum += pixel;
  }
  return sum == 0xFFFFFFFF ? 0 : 0;
}

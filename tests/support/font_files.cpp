/*
 * Makes fonts whose glyphs share one solid block of pixels, for tests that need known glyph sizes.
 */
#include "tests/support/font_files.h"

#include "tests/support/fnt_writer.h"

namespace zalvern::testing {

std::vector<uint8_t> writeSampleFont(int16_t width, int16_t height, uint8_t level) {
  std::vector<FntGlyphFixture> glyphs;
  std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height), level);
  for (int c = 0x21; c <= 0xFF; ++c) {
    // Bytes 0x7F to 0xBF get no glyph, so their table rows stay zero.
    if (c > 0x7E && c < 0xC0) continue;
    glyphs.push_back({static_cast<uint8_t>(c), 0, width, height, pixels});
  }
  return std::move(writeFnt(glyphs)).take();
}

std::vector<std::vector<uint8_t>> writeSampleFonts(int16_t width, int16_t height) {
  // One font is built and copied for each name.
  return std::vector<std::vector<uint8_t>>(kSampleFontNames.size(), writeSampleFont(width, height));
}

}  // namespace zalvern::testing

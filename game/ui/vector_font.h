#pragma once
// VectorFont: the TrueType rune font of the game folder, an alternative source
// of glyph shapes for two bitmap fonts. It answers, for one byte of game text,
// whether the font has a drawable glyph, the glyph's box in font units, and the
// glyph rendered centred into a cell as coverage levels 0..31 (the level scale
// of the bitmap fonts). Bytes 0x80-0x9F are taken through the Windows-1252
// table, every other byte as its own code point. The file comes from outside,
// so its table directory, the tables the rasteriser reads and every glyph it
// may draw are checked against the file's size before the parser sees them; a
// file that fails is no font.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct stbtt_fontinfo;

namespace zalvern::game {

class VectorFont {
 public:
  // The shared font, or an empty pointer for data that is too short, is not
  // a TrueType font or fails its checks.
  static std::shared_ptr<VectorFont> create(std::span<uint8_t const> bytes);

  ~VectorFont();
  VectorFont(VectorFont const&) = delete;
  VectorFont& operator=(VectorFont const&) = delete;

  // The code point of a byte of game text; 0 for the five bytes that
  // Windows-1252 leaves undefined.
  static uint32_t codePointOf(unsigned char c);

  bool hasGlyph(unsigned char c) const;
  // The glyph box in font units when hasGlyph; each output optional.
  bool glyphBox(unsigned char c, int* x0, int* y0, int* x1, int* y1) const;
  // The glyph at `scale` pixels per font unit, centred in a width x height
  // cell of levels 0..31 (out is resized to the cell). False for an empty
  // cell size, a scale of 0 or below, or a byte without glyph.
  bool rasterize(unsigned char c, double scale, int width, int height, std::vector<uint8_t>& out) const;

 private:
  struct InfoDeleter {
    void operator()(stbtt_fontinfo* info) const;
  };

  VectorFont() = default;

  std::vector<uint8_t> bytes_;
  std::unique_ptr<stbtt_fontinfo, InfoDeleter> info_;
  // Glyph index of each byte value after the checks; 0: no usable glyph.
  std::array<int, 256> glyphs_{};
};

}  // namespace zalvern::game

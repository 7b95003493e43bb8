#pragma once
// TextureAtlas: the allocator behind the texture pool. 58 texture pages of
// 256 x 256 palette indexes and 58 palette pages of 256 RGB colours. A new
// atlas turns pages 0-3 into cell pages (16 cells of 64 x 64) and palette
// pages 0-3 into line pages (16 lines of 16 colours); the other pages hold one
// 256 x 256 texture or one 256-colour palette each, shared by name. Every
// texture is placed with its own colours: the index plane of a texture with a
// palette line holds line x 16 + its index, so the texels of any page point at
// the right colours of the texture's own palette page.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/result.h"

namespace zalvern::render {

// Where one texture of a model landed; 0xFFFF for none.
struct TexturePlacement {
  static constexpr uint16_t kNone = 0xFFFF;
  uint16_t page = kNone;
  uint16_t cell = kNone;
  uint16_t palettePage = kNone;
  uint16_t paletteLine = kNone;
  uint8_t offsetX = 0;
  uint8_t offsetY = 0;
  // The palette index of the texture's colour 0 on its palette page.
  uint16_t paletteBase = 0;
};

// What the atlas needs of a texture: names, size, palette and texels.
struct AtlasTexture {
  std::string name;
  std::string paletteName;
  uint8_t paletteBits = 8;
  uint16_t width = 0;
  uint16_t height = 0;
  std::span<uint8_t const> palette;  // (1 << paletteBits) x 3 bytes, RGB
  std::span<uint8_t const> texels;   // width x height palette indexes, top row first
};

class TextureAtlas {
 public:
  static constexpr int kPages = 58;
  static constexpr int kPageSize = 256;
  static constexpr int kPageBytes = kPageSize * kPageSize;
  static constexpr int kPaletteBytes = 768;
  static constexpr int kCellPages = 4;
  static constexpr int kLinePages = 4;

  struct Page {
    std::string name;                // the texture of a whole page, empty otherwise
    std::vector<uint8_t> cellUsage;  // empty for a whole page
    uint16_t cellWidth = 0;
    uint16_t cellHeight = 0;
    bool inUse = false;
  };

  struct PalettePage {
    std::string name;                // the palette that fills the page
    std::vector<uint8_t> lineUsage;  // empty for a whole palette
    uint16_t lineColours = 0;
    bool inUse = false;
  };

  TextureAtlas();

  // Places one texture, the palette first; on a message nothing is held.
  Result<TexturePlacement> place(AtlasTexture const& texture);
  // Frees a placement; whole pages and palettes only when `stillUsed` says
  // no other live placement names them.
  void release(TexturePlacement const& placement, bool pageStillUsed, bool paletteStillUsed);

  std::vector<Page> const& pages() const { return pages_; }
  std::vector<PalettePage> const& palettePages() const { return palettePages_; }
  uint8_t const* texels(int page) const { return texels_.data() + static_cast<std::size_t>(page) * kPageBytes; }
  uint8_t const* palette(int page) const {
    return palettes_.data() + static_cast<std::size_t>(page) * kPaletteBytes;
  }
  uint64_t pageUses(int page) const { return pageUses_[static_cast<std::size_t>(page)]; }

 private:
  Result<bool> placePalette(AtlasTexture const& texture, TexturePlacement& placement);
  Result<bool> placeTexels(AtlasTexture const& texture, TexturePlacement& placement);

  std::vector<Page> pages_;
  std::vector<PalettePage> palettePages_;
  std::vector<uint8_t> texels_;
  std::vector<uint8_t> palettes_;
  std::vector<uint64_t> pageUses_;
  std::vector<uint64_t> paletteUses_;
};

}  // namespace zalvern::render

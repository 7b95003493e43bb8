/*
 * Hands out texture and palette space from fixed arrays by first-fit search, copying the bytes in
 * as it goes. place() claims palette space first, because the texel copy adds the palette's base
 * to the indexes it stores, and gives that space back if the texels find no room. A filled usage
 * vector marks a page split into equal slots with one owner each; an empty one marks a page that
 * is free or holds one named item open to sharing.
 */
#include "render/texture_atlas.h"

#include <algorithm>
#include <cstring>

namespace zalvern::render {

namespace {

constexpr int kCellsPerPage = 16;
constexpr int kLinesPerPage = 16;
constexpr uint16_t kSmallSize = 64;
constexpr uint16_t kLineColours = 16;

}  // namespace

TextureAtlas::TextureAtlas()
    : pages_(kPages),
      palettePages_(kPages),
      texels_(static_cast<std::size_t>(kPages) * kPageBytes, 0),
      palettes_(static_cast<std::size_t>(kPages) * kPaletteBytes, 0),
      pageUses_(kPages, 0),
      paletteUses_(kPages, 0) {
  // Split pages are marked in use from the start, which keeps the searches for a free whole page
  // from taking them.
  for (int i = 0; i < kCellPages; ++i) {
    Page& page = pages_[static_cast<std::size_t>(i)];
    page.cellUsage.assign(kCellsPerPage, 0);
    page.cellWidth = kSmallSize;
    page.cellHeight = kSmallSize;
    page.inUse = true;
  }
  for (int i = 0; i < kLinePages; ++i) {
    PalettePage& palette = palettePages_[static_cast<std::size_t>(i)];
    palette.lineUsage.assign(kLinesPerPage, 0);
    palette.lineColours = kLineColours;
    palette.inUse = true;
  }
}

Result<TexturePlacement> TextureAtlas::place(AtlasTexture const& texture) {
  TexturePlacement placement;
  auto palette = placePalette(texture, placement);
  if (!palette.ok()) return failureOf(palette);
  auto texels = placeTexels(texture, placement);
  if (!texels.ok()) {
    // A whole palette shared with other textures (no line) stays theirs.
    placement.page = TexturePlacement::kNone;
    release(placement, false, placement.paletteLine == TexturePlacement::kNone);
    return failureOf(texels);
  }
  return placement;
}

Result<bool> TextureAtlas::placePalette(AtlasTexture const& texture, TexturePlacement& placement) {
  std::size_t const colours = std::size_t{1} << std::min<uint8_t>(texture.paletteBits, 8);
  // A 4-bit palette has 16 colours, so at most 48 bytes are copied; a longer span is cut and a
  // shorter one leaves the rest of the slot as it was.
  std::size_t const bytes = std::min(texture.palette.size(), colours * 3);
  if (texture.paletteBits == 8) {
    for (std::size_t i = 0; i < palettePages_.size(); ++i) {
      PalettePage& page = palettePages_[i];
      // The name alone decides a match and the colours are not compared, so one name must stand
      // for one palette. paletteLine stays kNone here, which is how place() knows that the palette
      // was shared.
      if (page.inUse && page.lineUsage.empty() && page.name == texture.paletteName) {
        placement.palettePage = static_cast<uint16_t>(i);
        ++paletteUses_[i];
        return true;
      }
    }
    for (std::size_t i = 0; i < palettePages_.size(); ++i) {
      PalettePage& page = palettePages_[i];
      if (page.inUse) continue;
      page.inUse = true;
      page.name = texture.paletteName;
      page.lineUsage.clear();
      page.lineColours = 256;
      std::memcpy(palettes_.data() + i * kPaletteBytes, texture.palette.data(), bytes);
      placement.palettePage = static_cast<uint16_t>(i);
      placement.paletteLine = 0;
      ++paletteUses_[i];
      return true;
    }
    return Failure{"no free palette"};
  }
  for (std::size_t i = 0; i < palettePages_.size(); ++i) {
    PalettePage& page = palettePages_[i];
    // Split pages have 16 colours a line, so only a 4-bit palette finds a place here; other depths
    // run through to the failure.
    if (page.lineUsage.empty() || page.lineColours != colours) continue;
    for (std::size_t line = 0; line < page.lineUsage.size(); ++line) {
      if (page.lineUsage[line] != 0) continue;
      page.lineUsage[line] = 1;
      std::size_t const base = line * page.lineColours;
      std::memcpy(palettes_.data() + i * kPaletteBytes + base * 3, texture.palette.data(), bytes);
      placement.palettePage = static_cast<uint16_t>(i);
      placement.paletteLine = static_cast<uint16_t>(line);
      placement.paletteBase = static_cast<uint16_t>(base);
      ++paletteUses_[i];
      return true;
    }
  }
  return Failure{"no free palette line"};
}

Result<bool> TextureAtlas::placeTexels(AtlasTexture const& texture, TexturePlacement& placement) {
  // Each stored index points at the texture's own colours on its palette page.
  auto copy = [&](std::size_t page, int x0, int y0) {
    uint8_t* plane = texels_.data() + page * kPageBytes;
    // A zero width gives a count of 0, so the modulo and division below never run with it.
    std::size_t const count = std::min<std::size_t>(texture.texels.size(), std::size_t{texture.width} * texture.height);
    for (std::size_t i = 0; i < count; ++i) {
      int const x = x0 + static_cast<int>(i % texture.width);
      int const y = y0 + static_cast<int>(i / texture.width);
      if (x >= kPageSize || y >= kPageSize) continue;
      // Index 5 with base 48 is stored as 53; with a whole palette the base is 0 and the index is
      // kept.
      plane[static_cast<std::size_t>(y) * kPageSize + static_cast<std::size_t>(x)] =
          static_cast<uint8_t>(placement.paletteBase + texture.texels[i]);
    }
  };
  if (texture.width == kPageSize && texture.height == kPageSize) {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      Page& page = pages_[i];
      if (page.inUse && page.cellUsage.empty() && page.name == texture.name) {
        // The cell stays kNone for a shared page, and TexturePool skips converting such a
        // placement.
        placement.page = static_cast<uint16_t>(i);
        ++pageUses_[i];
        return true;
      }
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      Page& page = pages_[i];
      if (page.inUse) continue;
      page.inUse = true;
      page.name = texture.name;
      page.cellUsage.clear();
      copy(i, 0, 0);
      placement.page = static_cast<uint16_t>(i);
      placement.cell = 0;
      ++pageUses_[i];
      return true;
    }
    return Failure{"no free textures"};
  }
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    Page& page = pages_[i];
    if (page.cellUsage.empty() || page.cellWidth != texture.width || page.cellHeight != texture.height) continue;
    int const perRow = kPageSize / page.cellWidth;
    for (std::size_t cell = 0; cell < page.cellUsage.size(); ++cell) {
      if (page.cellUsage[cell] != 0) continue;
      page.cellUsage[cell] = 1;
      // Cell 6 with four cells a row lands at column 2, row 1: x0 = 128, y0 = 64. The largest
      // offset is 192, which fits the 8-bit fields.
      int const x0 = static_cast<int>(cell % static_cast<std::size_t>(perRow)) * page.cellWidth;
      int const y0 = static_cast<int>(cell / static_cast<std::size_t>(perRow)) * page.cellHeight;
      copy(i, x0, y0);
      placement.page = static_cast<uint16_t>(i);
      placement.cell = static_cast<uint16_t>(cell);
      placement.offsetX = static_cast<uint8_t>(x0);
      placement.offsetY = static_cast<uint8_t>(y0);
      ++pageUses_[i];
      return true;
    }
  }
  return Failure{"no free atlas cell"};
}

// Slots ignore the flags because each has one owner. kNone lies beyond both tables and is skipped.
// A placement must be released only once: a slot does not record its owner, so a second release
// could free one since given to another texture. Texels and colours stay in place until
// overwritten.
void TextureAtlas::release(TexturePlacement const& placement, bool pageStillUsed, bool paletteStillUsed) {
  if (placement.page < pages_.size()) {
    Page& page = pages_[placement.page];
    if (page.cellUsage.empty()) {
      if (!pageStillUsed) {
        page.name.clear();
        page.inUse = false;
      }
    } else if (placement.cell < page.cellUsage.size()) {
      page.cellUsage[placement.cell] = 0;
    }
  }
  if (placement.palettePage < palettePages_.size()) {
    PalettePage& palette = palettePages_[placement.palettePage];
    if (palette.lineUsage.empty()) {
      if (!paletteStillUsed) {
        palette.name.clear();
        palette.inUse = false;
      }
    } else if (placement.paletteLine < palette.lineUsage.size()) {
      palette.lineUsage[placement.paletteLine] = 0;
    }
  }
}

}  // namespace zalvern::render

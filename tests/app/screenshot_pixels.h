#pragma once
// Screenshots of the program's runs read back for checks by region: the
// picture as 0xRRGGBB words, and the share of a region in given colours or
// changed between two pictures.

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/picture_region.h"

namespace zalvern {

// A picture read back as 0xRRGGBB words.
struct ScreenshotPixels {
  explicit ScreenshotPixels(std::string const& path) {
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    if (loaded == nullptr) return;
    SDL_Surface* rgba = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(loaded);
    if (rgba == nullptr) return;
    width = rgba->w;
    height = rgba->h;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      auto const* row = static_cast<uint8_t const*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
      for (int x = 0; x < width; ++x) {
        uint8_t const* p = row + static_cast<size_t>(x) * 4;
        pixels[static_cast<size_t>(y) * width + x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      }
    }
    SDL_DestroySurface(rgba);
  }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// The share of the region's pixels that show one of the colours.
inline double colourShare(ScreenshotPixels const& picture, PictureRegion const& r, std::vector<uint32_t> const& colours) {
  size_t shown = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      uint32_t const p = picture.at(x, y);
      shown += std::any_of(colours.begin(), colours.end(), [p](uint32_t c) { return nearColour(p, c); }) ? 1 : 0;
    }
  }
  return static_cast<double>(shown) / static_cast<double>((r.x1 - r.x0) * (r.y1 - r.y0));
}

// The share of the region's pixels that differ between two pictures.
inline double changedShare(ScreenshotPixels const& a, ScreenshotPixels const& b, PictureRegion const& r) {
  size_t changed = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) changed += a.at(x, y) != b.at(x, y) ? 1 : 0;
  }
  return static_cast<double>(changed) / static_cast<double>((r.x1 - r.x0) * (r.y1 - r.y0));
}

}  // namespace zalvern

#pragma once
// NoiseEffect: the television interference of one noise rectangle as a list
// of pixel moves over the screen. A move with a source pixel copies that
// pixel (its band word tints it); a move without one shows its colour word
// ORed with its band word. Pixels are numbered row x stride + column. The
// effect is immutable once built and shared with the 2D draw list.

#include <cstdint>
#include <vector>

namespace zalvern::render {

struct NoiseEffect {
  struct Move {
    int32_t destination = 0;
    int32_t source = -1;  // -1: a solid cell of `colour`
    uint16_t colour = 0;  // 5-6-5
    uint16_t band = 0;    // 5-6-5 bits ORed into the cell

    bool operator==(Move const&) const = default;
  };

  int32_t stride = 1;
  std::vector<Move> moves;
};

// A 5-6-5 colour word as 32-bit pixel bytes R, G, B, A (alpha 255): each
// channel widened by repeating its top bits.
constexpr uint32_t rgb565ToRgba(uint16_t colour) {
  uint32_t const r = (colour >> 11) & 31u;
  uint32_t const g = (colour >> 5) & 63u;
  uint32_t const b = colour & 31u;
  return ((r << 3) | (r >> 2)) | (((g << 2) | (g >> 4)) << 8) | (((b << 3) | (b >> 2)) << 16) | 0xFF000000u;
}

}  // namespace zalvern::render

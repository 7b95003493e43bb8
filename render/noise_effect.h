#pragma once
// The television noise of a noise rectangle of the 2D screens. Each frame
// `buildNoiseEffect` turns the rectangle into a list of pixel moves over the
// screen: a pixel takes the colour of another pixel (rows shifted sideways,
// torn bands), or a fixed grey dot, or gets a band colour ORed in. A small
// state carried from call to call moves a scanning band group down the
// rectangle and makes bursts of dotted noise come and go. Every random value
// comes from the caller's source, asked with a key per call site. Colours
// are 5-6-5 words.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zalvern::render {

// A random value 0..32767 for a call-site key.
using NoiseRandom = std::function<int(uint32_t key)>;

struct NoiseEffect {
  struct Move {
    int32_t destination = 0;
    int32_t source = -1;  // -1: a solid cell of `colour`
    uint16_t colour = 0;  // 5-6-5
    uint16_t band = 0;    // 5-6-5 bits ORed into the cell

    bool operator==(Move const&) const = default;
  };

  int32_t stride = 1;  // pixels are numbered row x stride + column
  std::vector<Move> moves;
};

// Carried from call to call.
struct NoiseState {
  int32_t scanline = 0;  // row offset of the band group
  int32_t bandsOn = 0;   // non-zero while band groups are drawn
  int32_t burst = 0;     // frames of dotted noise left
};

// The pixels of the rows a rectangle can touch, each starting as itself.
// Pixels outside those rows read as themselves while on the screen (as -1
// beyond it); writes to them are dropped.
class NoiseMap {
 public:
  struct Entry {
    int64_t source = -1;
    uint16_t colour = 0;
    uint16_t band = 0;
  };

  NoiseMap(int64_t stride, int64_t screenRows, int64_t firstRow, int64_t endRow);

  Entry read(int64_t pixel) const;
  void write(int64_t pixel, Entry const& entry);

  int64_t stride() const { return stride_; }
  int64_t firstPixel() const { return first_; }
  std::vector<Entry> const& entries() const { return entries_; }

 private:
  int64_t stride_;
  int64_t limit_;
  int64_t first_;
  std::vector<Entry> entries_;
};

// Copies `count` entries from `source` onwards to `destination` onwards,
// reading all of them before writing any.
void copyNoiseRun(NoiseMap& map, int64_t destination, int64_t source, int64_t count);

std::shared_ptr<NoiseEffect const> buildNoiseEffect(NoiseState& state, int32_t x, int32_t y, int32_t width,
                                                    int32_t height, int32_t screenWidth, int32_t screenHeight,
                                                    NoiseRandom const& random);

// A 5-6-5 colour word as 32-bit pixel bytes R, G, B, A (alpha 255): each
// channel widened by repeating its top bits.
constexpr uint32_t rgb565ToRgba(uint16_t colour) {
  uint32_t const r = (colour >> 11) & 31u;
  uint32_t const g = (colour >> 5) & 63u;
  uint32_t const b = colour & 31u;
  return ((r << 3) | (r >> 2)) | (((g << 2) | (g >> 4)) << 8) | (((b << 3) | (b >> 2)) << 16) | 0xFF000000u;
}

}  // namespace zalvern::render

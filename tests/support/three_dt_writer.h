#pragma once
// 3DT texture files for tests, and a small textured model built from both
// writers: a few boxes sharing one palette texture.

#include <cstdint>
#include <functional>
#include <vector>

#include "formats/three_do_model.h"
#include "tests/support/byte_writer.h"

namespace zalvern::testing {

enum class TextureStorage { Raw, Lzss };

class ThreeDtWriter {
 public:
  // Appends one texture's palette and pixel data and returns its entry for
  // the model's texture table (names, stored size, format code, size).
  formats::ThreeDoModel::TextureEntry add(std::vector<uint8_t> const& palette, std::vector<uint8_t> const& pixels,
                                          uint8_t formatCode, uint16_t width, uint16_t height,
                                          TextureStorage storage);

  std::vector<uint8_t> const& bytes() const { return writer_.data(); }
  ByteWriter& writer() { return writer_; }

 private:
  ByteWriter writer_;
};

// A palette of 1 << formatCode RGB entries (a smooth ramp).
std::vector<uint8_t> rampPalette(uint8_t formatCode);
// width x height palette indices of a checker of 8-pixel squares with a
// diagonal gradient, compressible but not trivially.
std::vector<uint8_t> checkerPixels(uint16_t width, uint16_t height, uint8_t formatCode);
// side x side palette indices that depend only on the distance in pixels
// from the image's middle (a round spot, a glow): level(distance).
std::vector<uint8_t> radialPixels(uint16_t side, std::function<uint8_t(float distance)> const& level);

struct TexturedModelFiles {
  std::vector<uint8_t> model;     // the 3DO file
  std::vector<uint8_t> textures;  // its 3DT file
};

// `boxes` unit boxes side by side under one top node, each a node of eight
// vertices and six quads mapped onto one 64 x 64 texture of 256 colours.
TexturedModelFiles makeTexturedBoxes(int boxes, TextureStorage storage);

}  // namespace zalvern::testing

#pragma once
// An effect sprite as the raster list draws it: a screen-facing quad at a
// world position, showing one frame (a quad) of its sheet model, scaled,
// turned, faded and coloured, with a blend type that picks its material bits.

#include <array>
#include <cstdint>

#include "formats/three_do_model.h"

namespace zalvern::render {

struct RasterSprite {
  static constexpr uint16_t kNoFrame = 0xFFFF;
  std::array<float, 3> position{};
  uint16_t frame = kNoFrame;  // the quad of the sheet model
  formats::ThreeDoModel const* sheet = nullptr;
  uint16_t blendType = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float angle = 0.0f;  // radians
  float alpha = 1.0f;  // 0..1
  float uOffset = 0.0f;
  float vOffset = 0.0f;
  uint32_t colour = 0xFFFFFF;
};

}  // namespace zalvern::render

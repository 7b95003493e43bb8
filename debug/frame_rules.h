#pragma once
// The limits and conversions the game view applies to a frame: the
// supersampling factor a target size allows, the multisample count a device
// and the sample budget allow, a 3D layer's logical rectangle in target
// pixels, the centred 4:3 columns of a pillarboxed picture and the grey of a
// clear colour in grayscale mode.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "render/ui2d_list.h"

namespace zalvern::debug {

// The frame's largest side and pixel count once supersampled or multisampled.
inline constexpr uint64_t kMaxSupersampledSide = 16384;
inline constexpr uint64_t kMaxFramePixels = 0x4000000;

int supersamplingFactor(int setting, uint32_t width, uint32_t height);
// Halves the `msaa` setting while the count is unsupported or over the sample budget; at least 1.
int multisampleCount(int setting, uint64_t width, uint64_t height, std::function<bool(int samples)> const& supported);

struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Left and top rounded up, right and bottom down, clamped to the target.
PixelRect layerPixelRect(render::Ui2dRect const& rect, int screenWidth, int screenHeight, uint32_t width,
                         uint32_t height);

// Keeps the middle (4 height) / 3 columns of a 4-byte-a-pixel picture wider
// than 4:3; returns the width kept (the picture's when it is not wider).
int keepMiddleColumns(std::vector<uint8_t>& pixels, int width, int height);

// The grey (0..1) of a clear colour in grayscale mode.
std::array<float, 3> grayscaleClearColour(std::array<float, 3> const& colour);

}  // namespace zalvern::debug

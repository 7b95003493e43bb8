/*
 * Holds the arithmetic that fits a frame to its limits and shapes. Each function works from its
 * arguments alone, keeping no state between calls.
 */
#include "debug/frame_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zalvern::debug {

int supersamplingFactor(int setting, uint32_t width, uint32_t height) {
  int factor = setting;
  if (factor < 2) return 1;
  auto tooLarge = [&](int k) {
    uint64_t const kk = static_cast<uint64_t>(k);
    return width * kk > kMaxSupersampledSide || height * kk > kMaxSupersampledSide ||
           kk * kk * width * height > kMaxFramePixels;
  };
  while (factor >= 2 && tooLarge(factor)) factor /= 2;
  return std::max(factor, 1);
}

int multisampleCount(int setting, uint64_t width, uint64_t height, std::function<bool(int samples)> const& supported) {
  int count = std::max(setting, 1);
  // A count of 1 is accepted without asking supported. Halving is integer division, so 6 goes to 3
  // and then 1.
  while (count > 1 && (!supported(count) || width * height * static_cast<uint64_t>(count) > kMaxFramePixels)) {
    count /= 2;
  }
  return std::max(count, 1);
}

PixelRect layerPixelRect(render::Ui2dRect const& rect, int screenWidth, int screenHeight, uint32_t width,
                         uint32_t height) {
  if (screenWidth <= 0 || screenHeight <= 0) return {};
  double const sx = static_cast<double>(width) / screenWidth;
  double const sy = static_cast<double>(height) / screenHeight;
  auto clampTo = [](double v, uint32_t limit) {
    return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  // At a scale of 1.5, x = 1 and width 3 span 1.5 to 6, giving left 2 and right 6. Very thin
  // rectangles can cross over, hence the floor of 0 on the size.
  int32_t const left = clampTo(std::ceil(rect.x * sx), width);
  int32_t const top = clampTo(std::ceil(rect.y * sy), height);
  int32_t const right = clampTo(std::floor((static_cast<double>(rect.x) + rect.width) * sx), width);
  int32_t const bottom = clampTo(std::floor((static_cast<double>(rect.y) + rect.height) * sy), height);
  return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

int keepMiddleColumns(std::vector<uint8_t>& pixels, int width, int height) {
  if (width <= 0 || height <= 0 || static_cast<int64_t>(height) * 4 >= static_cast<int64_t>(width) * 3) return width;
  int const kept = height * 4 / 3;
  int const left = (width - kept) / 2;
  // At 1920x1080, 1440 columns are kept from column 240. Rows move towards the front in ascending
  // order, so no unread row is overwritten; memmove allows the overlap within a move.
  for (int row = 0; row < height; ++row) {
    std::memmove(pixels.data() + static_cast<std::size_t>(row) * kept * 4,
                 pixels.data() + (static_cast<std::size_t>(row) * width + left) * 4, static_cast<std::size_t>(kept) * 4);
  }
  pixels.resize(static_cast<std::size_t>(kept) * height * 4);
  return kept;
}

std::array<float, 3> grayscaleClearColour(std::array<float, 3> const& colour) {
  std::array<int64_t, 3> bytes{};
  for (int i = 0; i < 3; ++i) bytes[i] = std::lround(std::clamp(colour[i], 0.0f, 1.0f) * 255.0f);
  // The weights add up to 4000 and act on bytes cut to 6 bits: white gives (63 x 4000 + 3000) /
  // 1000 = 255, and black gives 3, not 0.
  int64_t const grey = ((bytes[1] >> 2) * 2348 + (bytes[0] >> 2) * 1196 + (bytes[2] >> 2) * 456 + 3000) / 1000;
  float const g = static_cast<float>(grey) / 255.0f;
  return {g, g, g};
}

}  // namespace zalvern::debug

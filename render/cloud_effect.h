#pragma once
// CloudEffect animates a full-screen sky of moving, lit clouds from one
// 256 x 256 image of palette indexes used as a height map. Every step a light
// circles over the map, the map is shaded into a 64-colour ramp from its
// slopes towards the light, and the shaded map is warped by sine waves into a
// 640 x 480 surface of 5-6-5 colours, wider by 2n columns when the screen is
// wider than 4:3. The UI renderer draws the surface as the cloud image.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/result.h"

namespace zalvern::render {

class CloudEffect {
 public:
  static constexpr int kMapSize = 256;
  static constexpr int kSurfaceWidth = 640;
  static constexpr int kSurfaceHeight = 480;
  static constexpr int kPaletteSize = 64;

  // The effect of a 256 x 256 BMP of 8-bit indexes; errors
  // "CLOUD.BMP: file too short" and "CLOUD.BMP: expected 256 x 256 indices".
  static Result<CloudEffect> load(std::span<uint8_t const> bytes);

  // n extra columns on each side (below 0 counts as 0); new columns are zero.
  void setExtraWidth(int32_t n);
  // One animation step: light, waves, shading, surface.
  void animate();
  // The surface as 32-bit pixels with bytes R, G, B, A, rows top first.
  std::vector<uint32_t> toRgba() const;
  // The same into `pixels`, resized to the surface; a caller that keeps the
  // vector from step to step allocates nothing once it is big enough.
  void toRgba(std::vector<uint32_t>& pixels) const;

  // The map's palette index at (row, column), rows top first.
  uint8_t index(int32_t row, int32_t column) const {
    return indices_[static_cast<std::size_t>((row & 255) * kMapSize + (column & 255))];
  }
  int32_t surfaceWidth() const { return kSurfaceWidth + 2 * extraWidth_; }
  int32_t extraWidth() const { return extraWidth_; }
  std::vector<uint16_t> const& surface() const { return surface_; }
  std::array<uint16_t, kPaletteSize> const& palette() const { return palette_; }
  int32_t lightX() const { return lightX_; }
  int32_t lightY() const { return lightY_; }

 private:
  CloudEffect();

  void animateWaves();
  void shade();
  void warp();

  std::vector<uint8_t> indices_;  // row y, column x at y x 256 + x
  std::array<uint16_t, kPaletteSize> palette_{};
  std::vector<uint16_t> shaded_;  // turned by 180 degrees: (y, x) at 65535 - (y x 256 + x)
  std::vector<uint16_t> surface_;
  std::array<uint8_t, kSurfaceWidth> columnWave_{};
  std::array<uint8_t, kSurfaceHeight> rowWave_{};
  std::vector<uint8_t> extendedColumnWave_;
  int32_t extraWidth_ = 0;
  double lightPhase_ = 10.0;
  double rowPhaseA_ = 0.0;
  double rowPhaseB_ = 1.0;
  double columnPhaseA_ = 2.0;
  double columnPhaseB_ = 0.5;
  int32_t lightX_ = 0;
  int32_t lightY_ = 0;
};

}  // namespace zalvern::render

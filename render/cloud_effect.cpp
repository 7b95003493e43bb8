/*
 * Loads a height map and turns it into an animated picture. The map's indexes stay as loaded; each
 * animation step derives the shaded map from them and the light, then the surface from the shaded
 * map and the waves. The phases carry over between steps, so every call moves the picture on by a
 * fixed amount, whatever time has passed. The surface is all zero until the first step, and pixel
 * conversion only reads it.
 */
#include "render/cloud_effect.h"

#include <algorithm>
#include <cmath>

#include "render/noise_effect.h"

namespace zalvern::render {

namespace {

constexpr std::size_t kHeaderSize = 54;
constexpr std::size_t kMapTexels = 256 * 256;

uint32_t readU32(std::span<uint8_t const> bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Clamps each channel to a byte and drops its low bits. A colour that packs to 0 becomes 1, so no
// palette entry equals the zero of a cleared surface.
uint16_t pack565(int red, int green, int blue) {
  auto const channel = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  auto const packed =
      static_cast<uint16_t>((channel(red) >> 3) << 11 | (channel(green) >> 2) << 5 | (channel(blue) >> 3));
  return packed == 0 ? uint16_t{1} : packed;
}

// A wave value kept as a byte: the offset modulo 256.
uint8_t waveByte(double value) { return static_cast<uint8_t>(static_cast<int32_t>(std::trunc(value))); }

}  // namespace

CloudEffect::CloudEffect()
    : indices_(kMapTexels, 0),
      shaded_(kMapTexels, 0),
      surface_(static_cast<std::size_t>(kSurfaceWidth) * kSurfaceHeight, 0) {
  // Two ramps of 32 colours meet in one dark colour: entries 31 and 32 are both (19, 17, 13)
  // before packing. The ends are (126, 29, 0) at entry 0 and (37, 108, 102) at entry 63.
  for (int k = 0; k < 32; ++k) {
    palette_[static_cast<std::size_t>(k)] = pack565((4049 - 111 * k) / 32, (947 - 13 * k) / 32, (13 * k + 13) / 32);
    palette_[static_cast<std::size_t>(32 + k)] =
        pack565((19 * k + 608) / 32, (94 * k + 544) / 32, (92 * k + 416) / 32);
  }
}

Result<CloudEffect> CloudEffect::load(std::span<uint8_t const> bytes) {
  if (bytes.size() < kHeaderSize) return Failure{"CLOUD.BMP: file too short"};
  auto const width = static_cast<int32_t>(readU32(bytes, 18));
  auto const height = static_cast<int32_t>(readU32(bytes, 22));
  uint64_t colours = readU32(bytes, 46);
  // A count of 0 in a BMP header stands for the full 256 colours; the indexes then start at 54 + 4
  // * 256 = 1078.
  if (colours == 0) colours = 256;
  uint64_t const start = kHeaderSize + 4 * colours;
  if (width != kMapSize || height != kMapSize || bytes.size() < start + kMapTexels) {
    return Failure{"CLOUD.BMP: expected 256 x 256 indices"};
  }
  CloudEffect effect;
  // Rows are stored bottom-up.
  for (std::size_t stored = 0; stored < kMapSize; ++stored) {
    auto const from = bytes.begin() + static_cast<std::ptrdiff_t>(start + stored * kMapSize);
    std::copy(from, from + kMapSize, effect.indices_.begin() + static_cast<std::ptrdiff_t>((255 - stored) * kMapSize));
  }
  return effect;
}

void CloudEffect::setExtraWidth(int32_t n) {
  n = std::max(n, 0);
  // An unchanged width keeps the current picture; a new one clears the surface until the next
  // step.
  if (n == extraWidth_) return;
  extraWidth_ = n;
  extendedColumnWave_.assign(n == 0 ? 0 : static_cast<std::size_t>(kSurfaceWidth + 2 * n), 0);
  surface_.assign(static_cast<std::size_t>(surfaceWidth()) * kSurfaceHeight, 0);
}

void CloudEffect::animate() {
  // The light stays within 64 of the map's centre and circles it in about 80 steps. The first
  // step, at phase 10, puts it at (75, 94).
  lightX_ = 128 - static_cast<int32_t>(std::trunc(-64.0 * std::cos(lightPhase_)));
  lightY_ = 128 - static_cast<int32_t>(std::trunc(-64.0 * std::sin(lightPhase_)));
  lightPhase_ += 0.0785;
  animateWaves();
  shade();
  warp();
}

void CloudEffect::animateWaves() {
  rowPhaseA_ += 0.009925;
  rowPhaseB_ -= 0.013915;
  columnPhaseA_ -= 0.007685;
  columnPhaseB_ += 0.015635;
  double a = rowPhaseA_;
  double b = rowPhaseB_;
  for (uint8_t& wave : rowWave_) {
    // The sum lies between -96 and 96. A negative offset wraps, -5 becoming 251, which gives the
    // same map position once masked with 255.
    wave = waveByte(32.0 * std::cos(b) + 64.0 * std::cos(a));
    a -= 0.0043;
    b += 0.0067;
  }
  double d = columnPhaseA_;
  double e = columnPhaseB_;
  auto const columnValue = [&] { return waveByte(48.0 * (std::cos(e) + std::cos(d))); };
  for (uint8_t& wave : columnWave_) {
    wave = columnValue();
    d += 0.0057;
    e -= 0.0099;
  }
  int32_t const n = extraWidth_;
  if (n == 0) return;
  std::copy(columnWave_.begin(), columnWave_.end(), extendedColumnWave_.begin() + n);
  // The phases d and e have already advanced to column 640 here, so the right margin continues the
  // wave without a jump.
  for (int32_t j = kSurfaceWidth + n; j < kSurfaceWidth + 2 * n; ++j) {
    extendedColumnWave_[static_cast<std::size_t>(j)] = columnValue();
    d += 0.0057;
    e -= 0.0099;
  }
  d = columnPhaseA_;
  e = columnPhaseB_;
  // Starts again from column 0 and steps back before each value, so entry n - 1 holds column -1.
  for (int32_t j = n - 1; j >= 0; --j) {
    d -= 0.0057;
    e += 0.0099;
    extendedColumnWave_[static_cast<std::size_t>(j)] = columnValue();
  }
}

void CloudEffect::shade() {
  for (int32_t y = 0; y < kMapSize; ++y) {
    for (int32_t x = 0; x < kMapSize; ++x) {
      int32_t const here = index(y, x);
      // The difference wraps to a signed byte: 250 - 4 = 246 counts as -10. Neighbours past the
      // edge come from the opposite side, so slopes also match where the map repeats.
      auto const gx = static_cast<int32_t>(static_cast<int8_t>(here - index(y, x + 1)));
      auto const gy = static_cast<int32_t>(static_cast<int8_t>(here - index(y + 1, x)));
      int32_t const h = gx * (x - lightX_) + gy * (y - lightY_);
      // Maps -1024..1023 onto the 64 colours in steps of 32: -1024 gives 0, 0 gives 32 and 1023
      // gives 63. Values outside are held at the ends.
      int32_t const index = h >= 1024 ? 63 : h < -1024 ? 0 : (h >> 5) + 32;
      shaded_[static_cast<std::size_t>(65535 - (y * kMapSize + x))] = palette_[static_cast<std::size_t>(index)];
    }
  }
}

void CloudEffect::warp() {
  int32_t const n = extraWidth_;
  int32_t const width = surfaceWidth();
  for (int32_t i = 0; i < kSurfaceHeight; ++i) {
    int32_t const rowShift = rowWave_[static_cast<std::size_t>(kSurfaceHeight - 1 - i)];
    uint16_t* out = surface_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
    for (int32_t j = 0; j < width; ++j) {
      // The waves are read from their far end. With extra columns, j = n reads entry n + 639, the
      // same value that j = 0 reads without them.
      int32_t const columnShift = n == 0 ? columnWave_[static_cast<std::size_t>(kSurfaceWidth - 1 - j)]
                                         : extendedColumnWave_[static_cast<std::size_t>(2 * n + kSurfaceWidth - 1 - j)];
      // Both offsets wrap onto the map; & 255 keeps a negative column in range.
      int32_t const r = (i + columnShift) & 255;
      // Subtracting n keeps the middle 640 columns the same picture at any width.
      int32_t const c = (j - n + rowShift) & 255;
      // Undoes the half turn in which shading stored the map, so the pixel shows map row r, column
      // c.
      out[j] = shaded_[static_cast<std::size_t>(65535 - (r * kMapSize + c))];
    }
  }
}

std::vector<uint32_t> CloudEffect::toRgba() const {
  std::vector<uint32_t> pixels;
  toRgba(pixels);
  return pixels;
}

void CloudEffect::toRgba(std::vector<uint32_t>& pixels) const {
  pixels.resize(surface_.size());
  std::transform(surface_.begin(), surface_.end(), pixels.begin(), rgb565ToRgba);
}

}  // namespace zalvern::render

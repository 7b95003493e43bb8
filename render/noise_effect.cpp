/*
 * Builds one frame of noise as a remapping of screen pixels. The NoiseMap begins as the identity
 * over the rows the effect can reach; tearing, dots and bands then rewrite it in that order, so a
 * band also shifts pixels that were torn or dotted before it. Entries that still differ from the
 * identity at the end become the moves. The state is advanced after the drawing, so its new values
 * first show on the next call with the same state.
 */
#include "render/noise_effect.h"

#include <algorithm>
#include <array>

namespace zalvern::render {
namespace {

constexpr uint32_t kTearKey = 0x432A97;
constexpr uint32_t kTearShiftKey = 0x432AD3;
constexpr uint32_t kDotGreyKey = 0x432B62;
constexpr uint32_t kDotColumnKey = 0x432B7B;
constexpr uint32_t kDotRowKey = 0x432B9A;
constexpr std::array<uint32_t, 8> kBandKeys{0x432BEB, 0x432C48, 0x432C9A, 0x432CEB,
                                            0x432D3D, 0x432D8E, 0x432DE0, 0x432E32};
constexpr std::array<uint32_t, 8> kBandStepKeys{0x432C1B, 0x432C78, 0x432CC9, 0x432D1B,
                                                0x432D6C, 0x432DBE, 0x432E10, 0x432E5F};
constexpr uint32_t kBurstKey = 0x432E9E;
constexpr uint32_t kBandsOnKey = 0x432ED0;

constexpr std::array<uint16_t, 4> kDotGreys{0x8410, 0x528A, 0x0020, 0x630C};
constexpr std::array<uint16_t, 8> kBandColours{0x0841, 0x0841, 0x1082, 0x1082, 0x2104, 0x2104, 0x4208, 0x8410};
constexpr std::array<int32_t, 8> kBandOffsets{-4, -4, 0, -2, 0, -4, -2, -4};

// The rows the rectangle's band group and tearing can reach below its top.
constexpr int64_t kRowsBelow = 18;
constexpr int32_t kBurstFrames = 8;

// A gap of `value` modulo `modulus`, at least 1 so that the walk advances.
int64_t gap(int value, int64_t modulus) {
  // The second addition and modulo bring a negative value into range: -3 modulo 40 is first -3,
  // then 37.
  int64_t const rest = ((static_cast<int64_t>(value) % modulus) + modulus) % modulus;
  return std::max<int64_t>(1, rest);
}

int64_t clampTo(int64_t value, int64_t low, int64_t high) { return std::min(std::max(value, low), high); }

}  // namespace

// limit_ is the first pixel number past the screen. It is kept apart from the stored range because
// a read outside the stored rows can still name a valid screen pixel.
NoiseMap::NoiseMap(int64_t stride, int64_t screenRows, int64_t firstRow, int64_t endRow)
    : stride_(stride), limit_(std::max<int64_t>(0, screenRows) * stride), first_(firstRow * stride) {
  int64_t const count = std::max<int64_t>(0, endRow - firstRow) * stride;
  entries_.resize(static_cast<std::size_t>(count));
  for (int64_t i = 0; i < count; ++i) entries_[static_cast<std::size_t>(i)].source = first_ + i;
}

NoiseMap::Entry NoiseMap::read(int64_t pixel) const {
  int64_t const index = pixel - first_;
  if (index >= 0 && index < static_cast<int64_t>(entries_.size())) return entries_[static_cast<std::size_t>(index)];
  return Entry{pixel >= 0 && pixel < limit_ ? pixel : -1, 0, 0};
}

void NoiseMap::write(int64_t pixel, Entry const& entry) {
  int64_t const index = pixel - first_;
  if (index >= 0 && index < static_cast<int64_t>(entries_.size())) entries_[static_cast<std::size_t>(index)] = entry;
}

void copyNoiseRun(NoiseMap& map, int64_t destination, int64_t source, int64_t count) {
  if (count <= 0) return;
  // Source and destination overlap when a row shifts by a few pixels. Copying in place with a
  // shift of -1 would spread the first pixel read along the whole run.
  std::vector<NoiseMap::Entry> run;
  run.reserve(static_cast<std::size_t>(count));
  for (int64_t i = 0; i < count; ++i) run.push_back(map.read(source + i));
  for (int64_t i = 0; i < count; ++i) map.write(destination + i, run[static_cast<std::size_t>(i)]);
}

std::shared_ptr<NoiseEffect const> buildNoiseEffect(NoiseState& state, int32_t x, int32_t y, int32_t width,
                                                    int32_t height, int32_t screenWidth, int32_t screenHeight,
                                                    NoiseRandom const& random) {
  int64_t const stride = std::max(1, screenWidth);
  int64_t const rows = std::max(0, screenHeight);
  int64_t const top = clampTo(y, 0, rows);
  // Widened before the addition so that a large y cannot overflow. With y 10, height 20 and 480
  // screen rows the map covers rows 10 to 47.
  int64_t const bottom = clampTo(static_cast<int64_t>(y) + kRowsBelow + std::max(0, height), top, rows);
  NoiseMap map(stride, rows, top, bottom);
  int64_t const left = x;
  int64_t const w = width;
  int64_t const h = height;

  // Row tearing: pairs of rows shifted sideways by -2 to 1 pixels.
  if (random(kTearKey) % 25 == 0 && h > 0) {
    int64_t u = y * stride + left;
    // An odd height is rounded up to whole pairs: height 5 gives 3 pairs, so the row just below
    // the rectangle is torn as well.
    for (int64_t pair = 0; pair < (h + 1) / 2; ++pair) {
      int64_t const shift = (random(kTearShiftKey) & 3) - 2;
      copyNoiseRun(map, u, u + shift, w);
      copyNoiseRun(map, u + stride, u + stride + shift, w);
      u += 2 * stride;
    }
  }

  // Dotted noise while a burst lasts.
  if (state.burst > 0) {
    // While a burst counts down from 8 to 1 the moduli fall from 48 to 41 for rows and from 88 to
    // 81 for columns, so the dots grow slightly denser.
    for (int64_t v = y; v < y + h; v += gap(random(kDotRowKey), state.burst + 40)) {
      for (int64_t c = left; c < left + w; c += gap(random(kDotColumnKey), state.burst + 80)) {
        int const k = random(kDotGreyKey);
        map.write(v * stride + c, {-1, kDotGreys[static_cast<std::size_t>(k & 3)], 0});
      }
    }
  }

  // The band group: eight torn bands two rows apart, tinted in steps.
  if (state.bandsOn != 0) {
    int64_t u = (static_cast<int64_t>(state.scanline) + y) * stride + left;
    for (std::size_t j = 0; j < kBandKeys.size(); ++j) {
      if (j > 0) u += 2 * stride;
      int const k = random(kBandKeys[j]);
      // The random part is 0 to 7, so the first band moves by -4 to 3 and the third by 0 to 7.
      copyNoiseRun(map, u, u + kBandOffsets[j] + (k & 7), w);
      for (int64_t p = u; p < u + w; p += (random(kBandStepKeys[j]) & 3) + 1) {
        NoiseMap::Entry entry = map.read(p);
        entry.band = static_cast<uint16_t>(entry.band | kBandColours[j]);
        map.write(p, entry);
      }
    }
  }

  state.scanline += 4;
  if (state.burst > 0) --state.burst;
  if (state.burst == 0 && random(kBurstKey) % 30 == 0) state.burst = kBurstFrames;
  // With height 100 a scanline of 84 still fits and 88 starts over. bandsOn is drawn anew at this
  // point, so one choice holds for a whole sweep.
  if (h < static_cast<int64_t>(state.scanline) + 16) {
    state.scanline = 0;
    state.bandsOn = random(kBandsOnKey) % 3 == 0 ? 1 : 0;
  }

  auto effect = std::make_shared<NoiseEffect>();
  effect->stride = static_cast<int32_t>(stride);
  auto const& entries = map.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    int64_t const pixel = map.firstPixel() + static_cast<int64_t>(i);
    NoiseMap::Entry const& e = entries[i];
    if (e.source == pixel && e.band == 0) continue;
    effect->moves.push_back(
        {static_cast<int32_t>(pixel), static_cast<int32_t>(e.source), e.colour, e.band});
  }
  return effect;
}

}  // namespace zalvern::render

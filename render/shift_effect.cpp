#include "render/shift_effect.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace zalvern::render {
namespace {

constexpr uint32_t kPixelGapKey = 0x43301B;
constexpr uint32_t kRowJumpKey = 0x433035;
constexpr int8_t kMaxAge = 15;
constexpr uint16_t kOldestBit = 0x8000;

using Band = ShiftEffect::Band;
using Bands = std::vector<Band>;

Band defaultBand(int64_t pixel) { return Band{static_cast<uint32_t>(pixel), 0, 0xFFFF}; }

int64_t nonNegativeMod(int value, int64_t modulus) {
  return ((static_cast<int64_t>(value) % modulus) + modulus) % modulus;
}

// Pushes every band one step into the past; bands whose history ran out
// are dropped.
void age(Bands& bands) {
  for (Band& b : bands) {
    b.age = static_cast<int8_t>(b.age + 1);
    b.mask = static_cast<uint16_t>(b.mask << 1);
  }
  std::erase_if(bands, [](Band const& b) { return b.mask == 0 || b.age > kMaxAge; });
}

void sortAndMerge(Bands& bands) {
  std::sort(bands.begin(), bands.end(), [](Band const& a, Band const& b) {
    auto const sa = static_cast<int32_t>(a.source);
    auto const sb = static_cast<int32_t>(b.source);
    return sa != sb ? sa < sb : a.age < b.age;
  });
  std::size_t out = 0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (out > 0 && bands[out - 1].source == bands[i].source && bands[out - 1].age == bands[i].age) {
      bands[out - 1].mask = static_cast<uint16_t>(bands[out - 1].mask | bands[i].mask);
    } else {
      bands[out++] = bands[i];
    }
  }
  bands.resize(out);
}

class WorkTable {
 public:
  explicit WorkTable(int64_t pixels) : pixels_(pixels) {}

  // The bands of a pixel: its entry, else its default band while on the screen.
  Bands bandsOf(int64_t pixel) const {
    auto const found = table_.find(pixel);
    if (found != table_.end()) return found->second;
    if (pixel >= 0 && pixel < pixels_) return {defaultBand(pixel)};
    return {};
  }

  void seed(int64_t p) {
    if (p < 0 || p >= pixels_) return;
    Bands const cur = bandsOf(p);
    Bands aged = cur;
    age(aged);
    sortAndMerge(aged);
    table_[p] = std::move(aged);
    if (p + 1 >= pixels_) return;
    Bands next = bandsOf(p + 1);
    age(next);
    for (Band const& b : cur) {
      if ((b.mask & kOldestBit) != 0 && b.age >= 0) {
        next.push_back(Band{b.source, static_cast<int8_t>(b.age - kMaxAge), 1});
      }
    }
    sortAndMerge(next);
    table_[p + 1] = std::move(next);
  }

  void emit(ShiftEffect& effect) const {
    std::vector<int64_t> pixels;
    pixels.reserve(table_.size());
    for (auto const& [pixel, bands] : table_) pixels.push_back(pixel);
    std::sort(pixels.begin(), pixels.end());
    for (int64_t const pixel : pixels) {
      Bands const& bands = table_.at(pixel);
      if (bands.size() == 1 && bands.front() == defaultBand(pixel)) continue;
      effect.rows.push_back(ShiftEffect::Row{static_cast<int32_t>(pixel), static_cast<int32_t>(effect.bands.size()),
                                             static_cast<int32_t>(bands.size())});
      effect.bands.insert(effect.bands.end(), bands.begin(), bands.end());
    }
  }

 private:
  int64_t pixels_;
  std::unordered_map<int64_t, Bands> table_;
};

}  // namespace

void ShiftEffectGenerator::start(int ms) {
  active_ = 1;
  startMs_ = ms;
}

std::shared_ptr<ShiftEffect const> ShiftEffectGenerator::generate(
    int nowMs, int width, int height, std::function<int(uint32_t callerKey)> const& random) {
  if (active_ == 0) return nullptr;
  int64_t const since = static_cast<int64_t>(nowMs) - startMs_;
  if (since > kDurationMs) {
    active_ = 0;
    return nullptr;
  }
  auto effect = std::make_shared<ShiftEffect>();
  int64_t const w = std::max(1, width);
  int64_t const pixels = w * std::max(0, height);
  effect->width = static_cast<int32_t>(w);
  // A clock that went back gives a negative step: nothing to show then.
  int64_t const step = since * kSteps / kDurationMs;
  if (pixels <= 0 || step < 0) return effect;

  WorkTable table(pixels);
  int64_t base = 0;
  do {
    for (int64_t p = base; p < base + 2 * w;) {
      table.seed(p);
      p += std::max<int64_t>(1, nonNegativeMod(random(kPixelGapKey), 2 * step + 12));
    }
    base += nonNegativeMod(random(kRowJumpKey), step + 6) * 2 * w + 1;
  } while (base < pixels);
  table.emit(*effect);
  return effect;
}

}  // namespace zalvern::render

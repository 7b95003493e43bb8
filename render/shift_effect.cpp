/*
 * Builds a sparse table of the pixels whose bands differ from the default, where a band is a
 * source pixel, an age and a 16-bit mask. While the effect runs, generate walks the screen in
 * random jumps and seeds a work table, which ages the bands of the pixel hit and of its successor
 * and hands the oldest part from the first to the second. The touched pixels are then written out
 * as rows pointing into one shared band array. Each build starts from default bands again; only
 * the memory is carried over.
 */
#include "render/shift_effect.h"

#include <algorithm>

namespace zalvern::render {
namespace {

constexpr uint32_t kPixelGapKey = 0x43301B;
constexpr uint32_t kRowJumpKey = 0x433035;
constexpr int8_t kMaxAge = 15;
constexpr uint16_t kOldestBit = 0x8000;

using Band = ShiftEffect::Band;
using Bands = std::vector<Band>;

Band defaultBand(int64_t pixel) { return Band{static_cast<uint32_t>(pixel), 0, 0xFFFF}; }

// The remainder in C++ takes the sign of the value, so the modulus is added once more: -5 with
// modulus 12 gives 7.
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

// Sorting brings bands of equal source and age together, so one pass can join their masks in
// place; the write position never overtakes the read position.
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

}  // namespace

// The bands of the pixels touched in one build. Lists are kept in a pool
// that the next build reuses, so a step allocates little.
class ShiftEffectGenerator::WorkTable {
 public:
  void reset(int64_t pixels) {
    pixels_ = pixels;
    // The slot array needs no clearing, since a slot is read only where its key is set.
    std::fill(keys_.begin(), keys_.end(), kEmpty);
    touched_.clear();
    used_ = 0;
  }

  // Ages pixel p and p + 1 and passes on what leaves p. The first seed turns the default of p into
  // age 1, mask 0xFFFE, and gives p + 1 a band of source p with age -15, mask 1. A second seed at
  // p ages that band to -14, mask 2, and hands over another of age -14, mask 1; the merge makes
  // them one band with mask 3.
  void seed(int64_t p) {
    if (p < 0 || p >= pixels_) return;
    Bands& cur = bandsAt(p);
    // The bands to hand over are copied before ageing, which shifts their oldest bit out.
    handed_.clear();
    for (Band const& b : cur) {
      if ((b.mask & kOldestBit) != 0 && b.age >= 0) {
        handed_.push_back(Band{b.source, static_cast<int8_t>(b.age - kMaxAge), 1});
      }
    }
    age(cur);
    sortAndMerge(cur);
    // The last pixel has no successor, so its handed bands are dropped. Elsewhere the successor is
    // simply the next index, which at the end of a row is the start of the next row.
    if (p + 1 >= pixels_) return;
    // This call may enlarge the pool and invalidate cur, so all work on cur has to be finished by
    // now.
    Bands& next = bandsAt(p + 1);
    age(next);
    // The handed bands join after the ageing, so they enter with their lowest bit still set.
    next.insert(next.end(), handed_.begin(), handed_.end());
    sortAndMerge(next);
  }

  void emit(ShiftEffect& effect) {
    // Pixels are touched out of order; sorting makes the rows ascend by pixel.
    std::sort(touched_.begin(), touched_.end());
    std::size_t bandTotal = 0;
    for (std::size_t slot = 0; slot < used_; ++slot) bandTotal += pool_[slot].size();
    effect.rows.reserve(touched_.size());
    effect.bands.reserve(bandTotal);
    for (auto const& [pixel, slot] : touched_) {
      Bands const& bands = pool_[slot];
      if (bands.size() == 1 && bands.front() == defaultBand(pixel)) continue;
      // A pixel whose bands have all run out still gets a row, with a count of 0.
      effect.rows.push_back(ShiftEffect::Row{static_cast<int32_t>(pixel), static_cast<int32_t>(effect.bands.size()),
                                             static_cast<int32_t>(bands.size())});
      effect.bands.insert(effect.bands.end(), bands.begin(), bands.end());
    }
  }

 private:
  // The list of a pixel on the screen; an untouched one starts as its default band.
  Bands& bandsAt(int64_t pixel) {
    // Growing comes before the search, because the probe ends only at the key or a free place. A
    // table of 1024 takes 512 pixels and doubles for the next one.
    if (2 * (used_ + 1) > keys_.size()) grow();
    std::size_t at = find(pixel);
    if (keys_[at] == kEmpty) {
      keys_[at] = pixel;
      slots_[at] = used_;
      if (used_ == pool_.size()) pool_.emplace_back();
      pool_[used_].assign(1, defaultBand(pixel));
      touched_.emplace_back(pixel, used_);
      ++used_;
    }
    return pool_[slots_[at]];
  }

  // The position of the pixel in the open-addressed index, or of the free
  // place where it belongs.
  std::size_t find(int64_t pixel) const {
    // Masking replaces a modulo only because the size is a power of two.
    std::size_t const mask = keys_.size() - 1;
    std::size_t at = static_cast<std::size_t>(static_cast<uint64_t>(pixel) * 0x9E3779B97F4A7C15ull >> 20) & mask;
    while (keys_[at] != kEmpty && keys_[at] != pixel) at = (at + 1) & mask;
    return at;
  }

  void grow() {
    std::size_t const size = std::max<std::size_t>(1024, keys_.size() * 2);
    keys_.assign(size, kEmpty);
    slots_.assign(size, 0);
    // Places depend on the table size, so every touched pixel is entered anew; its pool slot stays
    // the same.
    for (auto const& [pixel, slot] : touched_) {
      std::size_t const at = find(pixel);
      keys_[at] = pixel;
      slots_[at] = slot;
    }
  }

  static constexpr int64_t kEmpty = -1;

  int64_t pixels_ = 0;
  // Pixel index to pool slot, a power of two in size, at most half full.
  std::vector<int64_t> keys_;
  std::vector<std::size_t> slots_;
  std::vector<std::pair<int64_t, std::size_t>> touched_;
  std::vector<Bands> pool_;
  std::size_t used_ = 0;
  Bands handed_;
};

// The special members are defined here, where WorkTable is complete, as the unique_ptr needs for
// destroying it.
ShiftEffectGenerator::ShiftEffectGenerator() : table_(std::make_unique<WorkTable>()) {}
ShiftEffectGenerator::~ShiftEffectGenerator() = default;
ShiftEffectGenerator::ShiftEffectGenerator(ShiftEffectGenerator&&) noexcept = default;
ShiftEffectGenerator& ShiftEffectGenerator::operator=(ShiftEffectGenerator&&) noexcept = default;

void ShiftEffectGenerator::start(int ms) {
  active_ = 1;
  startMs_ = ms;
}

std::shared_ptr<ShiftEffect const> ShiftEffectGenerator::generate(
    int nowMs, int width, int height, std::function<int(uint32_t callerKey)> const& random) {
  if (active_ == 0) return nullptr;
  int64_t const since = static_cast<int64_t>(nowMs) - startMs_;
  // Once the time has run out the generator stays inactive until start is called again.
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

  WorkTable& table = *table_;
  table.reset(pixels);
  int64_t base = 0;
  do {
    // Each pass covers two rows' worth of pixels. Positions beyond the screen are ignored by seed
    // but still use up random numbers.
    for (int64_t p = base; p < base + 2 * w;) {
      table.seed(p);
      // The gaps widen with the step, which thins the effect out: 1 to 11 pixels at step 0, up to
      // 31 at step 10. The minimum of 1 keeps the loop moving when the draw is 0.
      p += std::max<int64_t>(1, nonNegativeMod(random(kPixelGapKey), 2 * step + 12));
    }
    // The added 1 guarantees progress on a draw of 0; the next pass then overlaps this one and can
    // seed the same pixels again.
    base += nonNegativeMod(random(kRowJumpKey), step + 6) * 2 * w + 1;
  } while (base < pixels);
  table.emit(*effect);
  return effect;
}

}  // namespace zalvern::render

#pragma once
// The fade noise: a short screen-space disturbance of horizontal
// displacements. For 2000 ms of game time after `start`, each game step
// `ShiftEffectGenerator::generate` builds a fresh `ShiftEffect` from the time
// since the start: pixels are seeded at random gaps along two-row stretches,
// and each seed pushes the pixel's 16-bit history one place on and hands the
// bit falling out of it to the pixel on its right. Gaps widen as the effect
// ages. The effect is a sparse table: only pixels whose bands differ from
// their untouched default are listed.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zalvern::render {

struct ShiftEffect {
  // A run of history bits of one pixel: the content of pixel `source`,
  // `age` steps back, for the bits set in `mask` (bit 15 the oldest).
  struct Band {
    uint32_t source = 0;
    int8_t age = 0;
    uint16_t mask = 0;

    bool operator==(Band const&) const = default;
  };

  // A listed pixel (y x width + x) and its bands, stored from `firstBand`.
  struct Row {
    int32_t pixel = 0;
    int32_t firstBand = 0;
    int32_t bandCount = 0;

    bool operator==(Row const&) const = default;
  };

  int32_t width = 1;
  std::vector<Row> rows;  // by pixel, ascending
  std::vector<Band> bands;
};

class ShiftEffectGenerator {
 public:
  static constexpr int kDurationMs = 2000;
  // Steps of the effect over its duration: gaps widen with each.
  static constexpr int kSteps = 15;

  ShiftEffectGenerator();
  ~ShiftEffectGenerator();
  ShiftEffectGenerator(ShiftEffectGenerator&&) noexcept;
  ShiftEffectGenerator& operator=(ShiftEffectGenerator&&) noexcept;

  // Starts the effect at game time `ms`; a running effect restarts.
  void start(int ms);
  // The effect at game time `nowMs` over a width x height screen; null when
  // idle, or when the duration has passed (the generator then goes idle).
  std::shared_ptr<ShiftEffect const> generate(int nowMs, int width, int height,
                                              std::function<int(uint32_t callerKey)> const& random);

  bool active() const { return active_ != 0; }
  int startMs() const { return startMs_; }

 private:
  class WorkTable;

  uint8_t active_ = 0;
  int32_t startMs_ = 0;
  // Scratch space of the builds: every build starts from an empty table.
  std::unique_ptr<WorkTable> table_;
};

}  // namespace zalvern::render

#pragma once
// The one source of random numbers of a game session: a linear congruential
// generator whose draws name their call site, with a forced seed and a draw
// override for replays.

#include <cstdint>
#include <functional>
#include <optional>

#include "vm/tag_host.h"

namespace zalvern::game {

class RandomStream : public vm::TagRandomSource {
 public:
  // Call-site key of Tag opcode 0x78.
  static constexpr uint32_t kTagPickKey = 0x41D6D1;
  static constexpr int kPickAttempts = 100000;

  RandomStream() = default;
  // A stream that draws from `state` until it is seeded.
  explicit RandomStream(uint32_t state) : state_(state) {}

  void seed(uint32_t seed);
  // A value from 0 to 32767.
  int next(uint32_t key);
  bool pickDifferent(int32_t& last, int32_t low, int32_t high, int32_t& out) override;

  void setForcedSeed(uint32_t seed) {
    forcedSeed_ = seed;
    hasForcedSeed_ = true;
  }
  void clearForcedSeed() { hasForcedSeed_ = false; }
  bool hasForcedSeed() const { return hasForcedSeed_; }
  uint32_t forcedSeed() const { return forcedSeed_; }
  bool seeded() const { return seeded_; }
  uint32_t state() const { return state_; }

  // Answers a draw by its caller key; no value lets the generator draw.
  std::function<std::optional<int>(uint32_t key)> drawOverride;

 private:
  uint32_t state_ = 0;
  uint32_t forcedSeed_ = 0;
  bool hasForcedSeed_ = false;
  bool seeded_ = false;
};

}  // namespace zalvern::game

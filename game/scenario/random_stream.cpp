/*
 * Produces the session's random draws from one 32-bit state, unless the override answers first,
 * and builds on them a pick that avoids the last result.
 */
#include "game/scenario/random_stream.h"

namespace zalvern::game {

void RandomStream::seed(uint32_t seed) {
  state_ = hasForcedSeed_ ? forcedSeed_ : seed;
  seeded_ = true;
}

int RandomStream::next(uint32_t key) {
  if (drawOverride) {
    if (std::optional<int> const value = drawOverride(key)) return *value;
  }
  if (!seeded_ && hasForcedSeed_) {
    state_ = forcedSeed_;
    seeded_ = true;
  }
  // From state 0 the new state is 2531011, whose bits 16 to 30 give 38. The unsigned wrap-around
  // is part of the sequence.
  state_ = state_ * 214013u + 2531011u;
  return static_cast<int>((state_ >> 16) & 0x7FFF);
}

bool RandomStream::pickDifferent(int32_t& last, int32_t low, int32_t high, int32_t& out) {
  int32_t pick = low;
  if (low != high) {
    int64_t const range = int64_t{high} - low + 1;
    if (range == 0) return false;
    int attempt = 0;
    for (; attempt < kPickAttempts; ++attempt) {
      pick = static_cast<int32_t>(low + next(kTagPickKey) % range);
      if (pick != last) break;
    }
    if (attempt == kPickAttempts) return false;
  }
  last = pick;
  out = pick;
  return true;
}

}  // namespace zalvern::game

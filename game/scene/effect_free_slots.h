#pragma once
// The free records of a fixed pool, handed out lowest index first: a bitset
// of used records with a hint at the lowest word that may hold a free one, so
// taking a record skips whole words of used records instead of walking them.

#include <bit>
#include <cstdint>
#include <vector>

namespace zalvern::game {

class EffectFreeSlots {
 public:
  explicit EffectFreeSlots(int count) : count_(count), words_(static_cast<std::size_t>((count + 63) / 64), 0) {}

  // The lowest free record, now taken; -1 when all are used.
  int take() {
    for (std::size_t w = hint_; w < words_.size(); ++w) {
      if (words_[w] == ~uint64_t{0}) continue;
      int const index = static_cast<int>(w * 64) + std::countr_one(words_[w]);
      if (index >= count_) break;
      words_[w] |= uint64_t{1} << (index % 64);
      hint_ = w;
      return index;
    }
    hint_ = words_.size();
    return -1;
  }
  void release(int index) {
    std::size_t const w = static_cast<std::size_t>(index) / 64;
    words_[w] &= ~(uint64_t{1} << (index % 64));
    if (w < hint_) hint_ = w;
  }
  bool used(int index) const { return (words_[static_cast<std::size_t>(index) / 64] >> (index % 64)) & 1u; }

 private:
  int count_;
  std::vector<uint64_t> words_;
  std::size_t hint_ = 0;
};

}  // namespace zalvern::game

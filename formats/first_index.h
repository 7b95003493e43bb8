#pragma once
// A lookup table built once per file: keys and the index each stands for, in
// one open-addressing hash table. Among equal keys the one added first
// answers, as the first record of a name or id does in the files.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zalvern::formats {

template <typename Key, typename Hash = std::hash<Key>>
class FirstIndex {
 public:
  // Empties the table and makes room for `count` keys without growing; the
  // memory of a larger table is kept for the next use.
  void reset(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    slots_.assign(capacity, Slot{});
    shift_ = 64 - std::countr_zero(capacity);
    count_ = 0;
  }

  // The index `key` stands for: that of its first entry, or `index` when the
  // key is new (it is then added).
  uint32_t add(Key const& key, uint32_t index) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    Slot& slot = slotOf(key);
    if (slot.indexPlusOne == 0) {
      slot = {key, index + 1};
      ++count_;
    }
    return slot.indexPlusOne - 1;
  }

  // The index of the first entry of `key`, if any.
  std::optional<uint32_t> find(Key const& key) const {
    if (slots_.empty()) return std::nullopt;
    Slot const& slot = const_cast<FirstIndex*>(this)->slotOf(key);
    if (slot.indexPlusOne == 0) return std::nullopt;
    return slot.indexPlusOne - 1;
  }

 private:
  struct Slot {
    Key key{};
    uint32_t indexPlusOne = 0;  // 0: empty
  };

  // The first slot to try for `key`: the top bits of its hash times a large
  // odd number, which depend on all its bits (the standard hash of an
  // integer is the integer itself, and the ids of a file may share their low
  // bits).
  std::size_t home(Key const& key) const {
    return static_cast<std::size_t>((uint64_t{Hash{}(key)} * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  // The slot of `key`, or the empty one where it would go.
  Slot& slotOf(Key const& key) {
    std::size_t const mask = slots_.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.indexPlusOne == 0 || slot.key == key) return slot;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size());
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(slots_.size());
    for (Slot const& slot : old) {
      if (slot.indexPlusOne != 0) slotOf(slot.key) = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  int shift_ = 64;
};

}  // namespace zalvern::formats

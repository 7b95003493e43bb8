#pragma once
// A lookup table built once per file: keys and the index each stands for, in
// one sorted array. Among equal keys the one added first answers, as the
// first record of a name or id does in the files.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zalvern::formats {

template <typename Key>
class FirstIndex {
 public:
  void reserve(std::size_t count) { entries_.reserve(count); }
  void add(Key key, uint32_t index) { entries_.push_back({key, index}); }
  // Call once after the last add() and before any find().
  void sort() {
    std::stable_sort(entries_.begin(), entries_.end(), [](Entry const& a, Entry const& b) { return a.key < b.key; });
  }
  // The index of the first entry of `key`, or null.
  uint32_t const* find(Key const& key) const {
    auto const it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](Entry const& e, Key const& k) { return e.key < k; });
    return it != entries_.end() && it->key == key ? &it->index : nullptr;
  }

 private:
  struct Entry {
    Key key;
    uint32_t index;
  };
  std::vector<Entry> entries_;
};

}  // namespace zalvern::formats

#pragma once
// FixedQueue: a first-in first-out queue of at most `Capacity` values held in
// place (a ring over a std::array), so filling and draining it never touches
// the heap. The input queues use it: the game view refills them every step
// and the characters drain them, and a running game must not allocate per
// step. A push onto a full queue is refused and the new value dropped: the
// queue keeps the oldest values, the ones its reader takes first.

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>

namespace zalvern::game {

template <typename T, std::size_t Capacity>
class FixedQueue {
  static_assert(Capacity > 0, "a fixed queue holds at least one value");

 public:
  static constexpr std::size_t kCapacity = Capacity;

  // Walks the values from the oldest to the newest.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T const*;
    using reference = T const&;

    const_iterator() = default;
    const_iterator(FixedQueue const* queue, std::size_t index) : queue_(queue), index_(index) {}
    reference operator*() const { return queue_->at(index_); }
    pointer operator->() const { return &queue_->at(index_); }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator const before = *this;
      ++index_;
      return before;
    }
    bool operator==(const_iterator const& other) const { return index_ == other.index_; }

   private:
    FixedQueue const* queue_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;
  using value_type = T;
  using size_type = std::size_t;

  FixedQueue() = default;
  // The values in order; those past the capacity are dropped.
  FixedQueue(std::initializer_list<T> values) {
    for (T const& value : values) push_back(value);
  }

  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == Capacity; }
  std::size_t size() const { return size_; }
  static constexpr std::size_t capacity() { return Capacity; }

  // The oldest value; only on a queue that is not empty.
  T& front() { return items_[head_]; }
  T const& front() const { return items_[head_]; }

  // Appends `value`; false (and the value dropped) when the queue is full.
  bool push_back(T const& value) {
    if (full()) return false;
    items_[(head_ + size_) % Capacity] = value;
    ++size_;
    return true;
  }
  // Removes the oldest value; nothing on an empty queue.
  void pop_front() {
    if (empty()) return;
    head_ = (head_ + 1) % Capacity;
    --size_;
  }
  void clear() {
    head_ = 0;
    size_ = 0;
  }
  // Replaces the contents with `count` copies of `value` (at most the capacity).
  void assign(std::size_t count, T const& value) {
    clear();
    size_ = std::min(count, Capacity);
    std::fill_n(items_.begin(), size_, value);
  }

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  friend bool operator==(FixedQueue const& a, FixedQueue const& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  T const& at(std::size_t index) const { return items_[(head_ + index) % Capacity]; }

  std::array<T, Capacity> items_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace zalvern::game

#pragma once
// RingQueue: a first-in first-out queue held in a ring over storage that only
// grows. The input queues use it: the game view refills them every step and
// the characters drain them, so once the storage has room for the usual
// refill, filling and draining the queue no longer touch the heap. A push
// onto a full ring doubles the storage, the values keeping their order.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace zalvern::game {

template <typename T>
class RingQueue {
 public:
  // Walks the values from the oldest to the newest.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T const*;
    using reference = T const&;

    const_iterator() = default;
    const_iterator(RingQueue const* queue, std::size_t index) : queue_(queue), index_(index) {}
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
    RingQueue const* queue_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;
  using value_type = T;
  using size_type = std::size_t;

  RingQueue() = default;
  // The values in order.
  RingQueue(std::initializer_list<T> values) {
    reserve(values.size());
    for (T const& value : values) push_back(value);
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // The number of values the storage holds before it has to grow.
  std::size_t capacity() const { return items_.size(); }

  // The oldest value; only on a queue that is not empty.
  T& front() { return items_[head_]; }
  T const& front() const { return items_[head_]; }

  // Appends `value`, growing the storage when the ring is full.
  void push_back(T const& value) {
    if (size_ == items_.size()) reserve(std::max<std::size_t>(2 * items_.size(), 1));
    items_[(head_ + size_) % items_.size()] = value;
    ++size_;
  }
  // Removes the oldest value; nothing on an empty queue.
  void pop_front() {
    if (empty()) return;
    head_ = (head_ + 1) % items_.size();
    --size_;
  }
  // Empties the queue; the storage stays for the next values.
  void clear() {
    head_ = 0;
    size_ = 0;
  }
  // Replaces the contents with `count` copies of `value`.
  void assign(std::size_t count, T const& value) {
    clear();
    reserve(count);
    std::fill_n(items_.begin(), count, value);
    size_ = count;
  }
  // Makes room for `count` values without growing again; the values stay.
  void reserve(std::size_t count) {
    if (count <= items_.size()) return;
    std::vector<T> grown(std::max(count, 2 * items_.size()));
    for (std::size_t i = 0; i < size_; ++i) grown[i] = std::move(items_[(head_ + i) % items_.size()]);
    items_ = std::move(grown);
    head_ = 0;
  }

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  friend bool operator==(RingQueue const& a, RingQueue const& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  T const& at(std::size_t index) const { return items_[(head_ + index) % items_.size()]; }

  std::vector<T> items_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace zalvern::game

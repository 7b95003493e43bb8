#pragma once
// The open instances of the 2D screens, bottom first, as a list that reads
// like a vector of instances. Each instance lives on its own: it keeps its
// place in memory while others open and close around it (a handler that
// runs a script may open a screen), and one whose handler is running can be
// held (share) so that it outlives its own close until the handler returns.
// A copy of the list copies the instances.

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "game/ui/ui_records.h"

namespace zalvern::game {

class ScreenInstances {
 public:
  using Entry = std::shared_ptr<ui::Instance>;

  // Walks the entries as instances.
  template <typename Inner, typename Value>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = ui::Instance;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iterator() = default;
    explicit Iterator(Inner inner) : inner_(inner) {}
    template <typename OtherInner, typename OtherValue>
    Iterator(Iterator<OtherInner, OtherValue> const& other) : inner_(other.base()) {}

    reference operator*() const { return **inner_; }
    pointer operator->() const { return inner_->get(); }
    reference operator[](difference_type n) const { return *inner_[n]; }
    Iterator& operator++() {
      ++inner_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator const before = *this;
      ++inner_;
      return before;
    }
    Iterator& operator--() {
      --inner_;
      return *this;
    }
    Iterator operator--(int) {
      Iterator const before = *this;
      --inner_;
      return before;
    }
    Iterator& operator+=(difference_type n) {
      inner_ += n;
      return *this;
    }
    Iterator& operator-=(difference_type n) {
      inner_ -= n;
      return *this;
    }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(Iterator const& a, Iterator const& b) { return a.inner_ - b.inner_; }
    friend bool operator==(Iterator const& a, Iterator const& b) { return a.inner_ == b.inner_; }
    friend auto operator<=>(Iterator const& a, Iterator const& b) { return a.inner_ <=> b.inner_; }

    Inner base() const { return inner_; }

   private:
    Inner inner_{};
  };
  using iterator = Iterator<std::vector<Entry>::iterator, ui::Instance>;
  using const_iterator = Iterator<std::vector<Entry>::const_iterator, ui::Instance const>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  ScreenInstances() = default;
  ScreenInstances(ScreenInstances const& other) { copyFrom(other); }
  ScreenInstances& operator=(ScreenInstances const& other) {
    if (this != &other) copyFrom(other);
    return *this;
  }
  ScreenInstances(ScreenInstances&&) noexcept = default;
  ScreenInstances& operator=(ScreenInstances&&) noexcept = default;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  ui::Instance& operator[](std::size_t i) { return *entries_[i]; }
  ui::Instance const& operator[](std::size_t i) const { return *entries_[i]; }
  ui::Instance& front() { return *entries_.front(); }
  ui::Instance const& front() const { return *entries_.front(); }
  ui::Instance& back() { return *entries_.back(); }
  ui::Instance const& back() const { return *entries_.back(); }

  iterator begin() { return iterator(entries_.begin()); }
  iterator end() { return iterator(entries_.end()); }
  const_iterator begin() const { return const_iterator(entries_.begin()); }
  const_iterator end() const { return const_iterator(entries_.end()); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // Adds a copy of the instance on top; the reference stays valid while the
  // instance is in the list.
  ui::Instance& push_back(ui::Instance const& instance) {
    entries_.push_back(std::make_shared<ui::Instance>(instance));
    return *entries_.back();
  }
  iterator erase(const_iterator at) { return iterator(entries_.erase(at.base())); }
  void clear() { entries_.clear(); }

  // The entry at i, to hold while its handlers run.
  Entry share(std::size_t i) const { return entries_[i]; }
  // Where that instance is now; none when it has gone.
  std::optional<std::size_t> indexOf(ui::Instance const* instance) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].get() == instance) return i;
    }
    return std::nullopt;
  }

 private:
  void copyFrom(ScreenInstances const& other) {
    entries_.clear();
    entries_.reserve(other.entries_.size());
    for (Entry const& entry : other.entries_) entries_.push_back(std::make_shared<ui::Instance>(*entry));
  }

  std::vector<Entry> entries_;
};

}  // namespace zalvern::game

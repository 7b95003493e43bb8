#pragma once
// Records built by hand in tests: the lists and texts that control files,
// scene scripts and animation banks view (the readers keep theirs in the
// file's arena). A RecordStore keeps copies of them where they stay; a file
// built by hand holds its store as its storage, so that the views live as
// long as the file and its copies.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zalvern::testing {

class RecordStore {
 public:
  template <typename T>
  std::span<T const> keep(std::vector<T> values) {
    auto kept = std::make_shared<std::vector<T> const>(std::move(values));
    std::span<T const> view(*kept);
    kept_.push_back(std::move(kept));
    return view;
  }

  std::string_view keep(std::string text) {
    auto kept = std::make_shared<std::string const>(std::move(text));
    std::string_view view(*kept);
    kept_.push_back(std::move(kept));
    return view;
  }

 private:
  std::vector<std::shared_ptr<void const>> kept_;
};

// The values of a list that records view, to compare with expected values.
template <typename T>
std::vector<std::remove_const_t<T>> valuesOf(std::span<T> list) {
  return {list.begin(), list.end()};
}

}  // namespace zalvern::testing

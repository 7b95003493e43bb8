#pragma once
// A list of messages where each text is kept once: the first report of a text
// adds its entry, in the order of first reports, and every report counts. A
// text that is already known is counted without allocating.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zalvern::game {

class RepeatedMessages {
 public:
  // Counts one report of the text; true when it is the first.
  bool report(std::string_view message);

  // The texts in the order they were first reported.
  std::vector<std::string> const& entries() const { return entries_; }
  // How often the text was reported (0 when never).
  uint64_t occurrences(std::string_view message) const;
  // The reports after the first one (0 when never reported).
  uint64_t repeatsOf(std::string_view message) const;

  bool empty() const { return entries_.empty(); }
  void clear();

 private:
  std::vector<std::string> entries_;
  std::map<std::string, uint64_t, std::less<>> counts_;
};

}  // namespace zalvern::game

/*
 * Counts reports by text in a map and lists each text once, on its first report, so clearing must
 * empty both together.
 */
#include "game/scenario/repeated_messages.h"

namespace zalvern::game {

bool RepeatedMessages::report(std::string_view message) {
  if (auto const found = counts_.find(message); found != counts_.end()) {
    ++found->second;
    return false;
  }
  auto const inserted = counts_.emplace(std::string(message), 1).first;
  entries_.push_back(inserted->first);
  return true;
}

uint64_t RepeatedMessages::occurrences(std::string_view message) const {
  auto const found = counts_.find(message);
  return found == counts_.end() ? 0 : found->second;
}

uint64_t RepeatedMessages::repeatsOf(std::string_view message) const {
  uint64_t const count = occurrences(message);
  // An unknown text gives 0 here too, since 0 - 1 would wrap to the largest unsigned value.
  return count == 0 ? 0 : count - 1;
}

void RepeatedMessages::clear() {
  entries_.clear();
  counts_.clear();
}

}  // namespace zalvern::game

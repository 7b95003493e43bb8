/*
 * Implements a polling wait whose timing the environment can override. lookPacing merges the
 * caller's period with the two variables, and lookUntil sleeps and looks by the result until it
 * has an answer or reaches the deadline. The variables are read anew for each wait.
 */
#include "tests/support/look_pacing.h"

#include <charconv>
#include <cstdlib>
#include <algorithm>
#include <optional>
#include <string_view>
#include <thread>

namespace zalvern::testing {
namespace {

// A whole number of milliseconds from the environment; none when the
// variable is unset or not such a number.
std::optional<std::chrono::milliseconds> environmentMs(char const* name) {
  char const* text = std::getenv(name);
  if (text == nullptr) return std::nullopt;
  std::string_view const value(text);
  long long ms = 0;
  auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
  // The whole text must be used up: "250" is accepted, while "250ms", "-5" and an empty value
  // count as unset.
  if (error != std::errc() || end != value.data() + value.size() || ms < 0) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

}  // namespace

LookPacing lookPacing(std::chrono::milliseconds period) {
  LookPacing pacing{std::chrono::milliseconds(0), period};
  if (auto const first = environmentMs("ZALVERN_TEST_FIRST_LOOK_MS")) pacing.firstLook = *first;
  // A zero period is ignored, because it would make lookUntil spin without sleeping; a zero first
  // look is fine.
  if (auto const every = environmentMs("ZALVERN_TEST_LOOK_MS"); every && every->count() > 0) pacing.period = *every;
  return pacing;
}

bool lookUntil(std::chrono::milliseconds period, std::chrono::seconds timeout,
               std::function<std::optional<bool>()> const& look) {
  LookPacing const pacing = lookPacing(period);
  auto const start = std::chrono::steady_clock::now();
  auto const end = start + timeout;
  auto next = start + pacing.firstLook;
  while (true) {
    // Capping the sleep at the deadline gives a last look there. With quick looks, a 300 ms period
    // and a 1 s timeout, they come at about 0, 300, 600, 900 and 1,000 ms.
    std::this_thread::sleep_until(std::min(next, end));
    // An answer of false also ends the wait; only an empty optional keeps it going.
    if (std::optional<bool> const answer = look()) return *answer;
    auto const now = std::chrono::steady_clock::now();
    // Tested after the look, so even a zero timeout gets one.
    if (now >= end) return false;
    // Counts from the end of the look, so a slow look delays the next one instead of causing a
    // burst.
    next = now + pacing.period;
  }
}

}  // namespace zalvern::testing

#pragma once
// LookPacing: how often the tests' waits look at what they wait for (a
// running program's output, the display's picture, a recording), and how
// late their first look comes. By default each wait looks at once and then
// every few tenths of a second. The environment can slow every wait down,
// as a loaded machine does: ZALVERN_TEST_FIRST_LOOK_MS delays each wait's
// first look, ZALVERN_TEST_LOOK_MS sets the time between looks. A run that
// passes only with quick looks waits for something that does not last.

#include <chrono>
#include <functional>
#include <optional>

namespace zalvern::testing {

struct LookPacing {
  std::chrono::milliseconds firstLook{0};  // after the wait begins
  std::chrono::milliseconds period;        // between two looks
};

// The pacing of a wait that looks every `period` unless the environment
// says otherwise.
LookPacing lookPacing(std::chrono::milliseconds period);

// Looks at what a wait waits for at the times lookPacing(period) gives,
// until `look` answers (true or false) or `timeout` has passed; the last
// look comes at the deadline. False when nothing answered.
bool lookUntil(std::chrono::milliseconds period, std::chrono::seconds timeout,
               std::function<std::optional<bool>()> const& look);

}  // namespace zalvern::testing

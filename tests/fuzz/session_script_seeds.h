#pragma once
// The seed cases of the session-script fuzz target: one that reaches each
// place with an ordinary script, and the inputs that found faults, kept.
// make_fuzz_seeds writes them as the target's seed inputs; the session tests
// replay them. An input whose fault is not mended yet is kept aside: it is
// written beside the seeds (session_script_open), not among them, and the
// session tests replay it only when asked (ZALVERN_OPEN_SEEDS=1).

#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/session_script_case.h"

namespace zalvern::testing::session_script {

struct SeedCase {
  std::string name;  // the seed file's name
  Case c;
  // Whether its script ends by marking that it ran: scenario variable
  // kMarkVariable holds kMark.
  bool marks = false;
  // The fault it finds while that fault is not mended; empty once it is.
  std::string open;
};

inline constexpr int kMarkVariable = 1;
inline constexpr int32_t kMark = 100;

std::vector<SeedCase> seedCases();

// A fault not mended yet, as the cases that come to it: a script run at one
// of its places (any place when none is named) that holds its call, with its
// first value when one is named. Each open seed comes to one of them.
struct OpenFault {
  std::string what;
  std::vector<Place> places;
  uint8_t opcode = 0;
  std::optional<int32_t> firstValue;
};

std::vector<OpenFault> openFaults();

// The open fault that `c` comes to, or null. The tests' bounded run of the
// target (ZALVERN_FUZZ_SKIP_OPEN=1) leaves such cases unrun, so that it stops
// only at a fault that is not known yet; a fault's row goes once it is mended.
OpenFault const* comesToOpenFault(Case const& c);

}  // namespace zalvern::testing::session_script

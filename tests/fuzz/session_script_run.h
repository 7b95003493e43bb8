#pragma once
// Runs a session-script case (session_script_case.h) through a whole
// GameSession over the synthetic game: writes a game whose data runs the
// case's script at its place, starts a session on it, brings the game there
// (the keys a player presses to reach it), then steps a bounded number of
// steps with the keys and pad actions that end screens, pictures and
// dialogues. After every step it checks what is wrong whatever a script
// asked for (a script may hold the player on purpose, so being held is
// never a finding):
//  - the player left in the mode of a taker (a dialogue's, a picture's, a
//    screen's, a scene object's) that no longer holds it, for a second or
//    at the end;
//  - a take of the player whose saved state outlives every take: nothing
//    holds the player, yet a take is still to be given back;
//  - a wake-up that will reach a script that did not ask for it: the pool
//    slot that a screen's close, a move group's end, an area's load or an
//    area transition's next stage sets running holds another script;
//  - a step that does not return within a bound (the process stops);
//  - at the end, an error line that tells of the game's own state rather
//    than of the data (a script run from bytes that are not its own, a
//    dialogue that lost its line, scripts never given back).
// Memory faults are the sanitizers' to report.

#include <string>
#include <vector>

#include "tests/fuzz/session_script_case.h"

namespace zalvern::testing::session_script {

struct Finding {
  int step = 0;  // the step after which it was seen; -1 at the end
  std::string what;
};

struct RunReport {
  bool reached = false;  // the game came to the case's place
  int steps = 0;
  std::vector<Finding> findings;
  std::vector<std::string> errors;  // every error line of the run
  std::vector<int32_t> variables;   // the first scenario variables at the end
};

inline constexpr int kReportedVariables = 3;

// The steps a run takes once the game has come to the case's place.
inline constexpr int kStepsAfterPlace = 90;
// A step that takes longer than this stops the process: the game hangs.
inline constexpr int kStepBoundSeconds = 30;

RunReport runCase(Case const& c);

// The findings as lines, one a finding, with the case.
std::string reportText(Case const& c, RunReport const& report);

}  // namespace zalvern::testing::session_script

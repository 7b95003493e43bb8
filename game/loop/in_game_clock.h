#pragma once
// The in-game clock of the character globals: every 5.0 ticks of dt it moves
// 166 units on, and the day grows by each multiple of the day length the
// clock crosses.

#include <cstdint>

namespace zalvern::game {

struct CharacterGlobals;

inline constexpr float kClockStep = 5.0f;
inline constexpr int kClockAdvance = 166;

// dividend / divisor, or 0 when the divisor is 0 or -1 (the divisors that
// have no safe quotient).
int64_t safeQuotient(int64_t dividend, int64_t divisor);

// One game step of dt ticks.
void advanceInGameClock(CharacterGlobals& globals, float dt);

}  // namespace zalvern::game

#pragma once
// The in-game clock of the character globals: every 5.0 ticks of dt it moves
// 166 units on, and the day counter counts the multiples of the clock divisor
// it crosses.

namespace zalvern::game {

struct CharacterGlobals;

inline constexpr float kClockStep = 5.0f;
inline constexpr int kClockAdvance = 166;

// dividend / divisor, or 0 when the divisor is 0 or -1 (the divisors that
// have no safe quotient).
long long safeQuotient(long long dividend, int divisor);

// One game step of dt ticks.
void advanceInGameClock(CharacterGlobals& globals, float dt);

}  // namespace zalvern::game

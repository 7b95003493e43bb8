/*
 * Advances the clock by at most one step per call, carrying leftover ticks over, and derives the
 * day change from the clock before and after.
 */
#include "game/loop/in_game_clock.h"

#include "game/characters/character_globals.h"

namespace zalvern::game {

int64_t safeQuotient(int64_t dividend, int64_t divisor) {
  if (divisor == 0 || divisor == -1) return 0;
  return dividend / divisor;
}

void advanceInGameClock(CharacterGlobals& globals, float dt) {
  globals.clockAccumulator += dt;
  // Exactly 5.0 still waits; only more than that triggers a step.
  if (!(globals.clockAccumulator > kClockStep)) return;
  globals.clockAccumulator -= kClockStep;
  int64_t const before = globals.clock;
  int64_t const after = before + kClockAdvance;
  // With a day length of 1000, going from 900 to 1066 gives 1 - 0, one new day.
  int64_t const days = safeQuotient(after, globals.dayLength) - safeQuotient(before, globals.dayLength);
  // Added as unsigned so that an overflowing day count wraps around.
  globals.day = static_cast<int32_t>(static_cast<uint32_t>(globals.day) + static_cast<uint32_t>(days));
  globals.clock = after;
}

}  // namespace zalvern::game

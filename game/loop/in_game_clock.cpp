#include "game/loop/in_game_clock.h"

#include <cstdint>

#include "game/characters/character_globals.h"

namespace zalvern::game {

long long safeQuotient(long long dividend, int divisor) {
  if (divisor == 0 || divisor == -1) return 0;
  return dividend / divisor;
}

void advanceInGameClock(CharacterGlobals& globals, float dt) {
  globals.clockAccumulator += dt;
  if (!(globals.clockAccumulator > kClockStep)) return;
  globals.clockAccumulator -= kClockStep;
  long long const before = globals.clock;
  long long const after = before + kClockAdvance;
  int const divisor = globals.clockDivisor;
  long long const days = safeQuotient(after, divisor) - safeQuotient(before, divisor);
  globals.dayCounter = static_cast<int32_t>(static_cast<uint32_t>(globals.dayCounter) + static_cast<uint32_t>(days));
  // The clock wraps like the 32-bit counter it is.
  globals.clock = static_cast<int32_t>(static_cast<uint32_t>(after));
}

}  // namespace zalvern::game

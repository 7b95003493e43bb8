#pragma once
// ShooterStats: what the shooting mode reads and writes of a character's
// statistics (health, ranges, ammunition by weapon, the weapon tables of its
// fire nodes) and the hook through which it hears of every change. The
// session hands the Shooter the character statistics through this port; the
// defaults fail, so a Shooter without statistics reads every stat as missing.

#include <array>
#include <cstdint>
#include <functional>

#include "formats/result.h"

namespace zalvern::game {

class ShooterStats {
 public:
  virtual ~ShooterStats() = default;
  // Stat `stat` of the character in `slot`; `index` picks the element of
  // the indexed stats (35: ammunition by weapon).
  virtual Result<int> GetCharacterStat(int /*slot*/, int stat, int /*index*/) {
    return Failure{"GetCharacterStat: stat " + std::to_string(stat) + " is a pointer or does not exist"};
  }
  // Writes a stat; for stat 35 the element index rides in the upper 16 bits
  // of `value` and the count in the lower 16.
  virtual Result<bool> SetCharacterStat(int slot, int stat, unsigned /*value*/) {
    return Failure{"SetCharacterStat: stat " + std::to_string(stat) + " of slot " + std::to_string(slot) +
                   ": no record or index past the record"};
  }
  // The fire interval, speed value and damage of weapon entry `weapon` (0-3).
  virtual Result<std::array<int16_t, 3>> getWeaponStats(int slot, int /*weapon*/) {
    return Failure{"GetCharacterStat: no record for slot " + std::to_string(slot)};
  }

  // Called after every successful stat change with (slot, stat, value).
  std::function<void(int slot, int stat, unsigned value)> statChanged;
};

}  // namespace zalvern::game

#pragma once
// The character operations of the Tag bytecode as the world and the game's
// other parts reach them: the character host calls, and a character's
// statistics, texts and the objects it takes. The game loop implements them
// over the characters and the scene; the defaults answer as if no character
// were loaded.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "formats/result.h"
#include "vm/tag_host.h"

namespace zalvern::game {

class TagCharacters {
 public:
  virtual ~TagCharacters() = default;

  // One of the character host calls; answers the machine.
  virtual Result<bool> hostCall(vm::TagHostCall const& /*call*/) { return false; }

  // A statistic of the character in a slot; `index` selects the entry of the
  // statistics that have several (21, 22, 34, 35 and 36).
  virtual Result<int> GetCharacterStat(int slot, int /*stat*/, int /*index*/) { return noRecord(slot); }
  // Writes a statistic (stat 35 takes its entry in the high 16 bits).
  virtual Result<bool> SetCharacterStat(int /*slot*/, int /*stat*/, unsigned /*value*/) { return true; }
  // The three weapon-table values of a weapon.
  virtual Result<std::array<int16_t, 3>> getWeaponStats(int slot, int /*weapon*/) { return noRecord(slot); }
  // Loads control file 0, 1 or 2 of a loaded character and starts its
  // control.
  virtual Result<bool> LoadPersoAnimBank(int /*slot*/, int /*bank*/) { return true; }
  // A text field of the character; empty when it has none.
  virtual std::string characterText(int /*slot*/, int /*field*/) { return {}; }
  // Adds what an object holds to the character's statistics.
  virtual void applyObjectToCharacter(int /*slot*/, int /*objectFlags*/, int16_t /*objectType*/,
                                      int16_t /*objectKind*/, int16_t /*amount*/, int16_t /*weaponAmount*/) {}

  // Told after every successful statistic write, with the value as written.
  std::function<void(int slot, int stat, unsigned value)> statChanged;

 protected:
  static Failure noRecord(int slot) { return Failure{"GetCharacterStat: no record for slot " + std::to_string(slot)}; }
};

}  // namespace zalvern::game

#pragma once
// The table of the 2D screens by id (0-36): background bitmap, short name
// (which names the screen's text bank) and the twelve UI sounds of each.

#include <array>
#include <cstdint>

#include "formats/world_names.h"

namespace zalvern::game {

struct I2dScreenInfo {
  // Positions in sounds of the sounds the screen manager plays itself; the
  // other six the screens play.
  enum Sound { kValidate = 0, kBack = 1, kMove = 2, kCloseKey = 3, kPageEnter = 4, kClose = 5 };

  int32_t id = 0;
  char const* bitmap = nullptr;     // null: none
  char const* shortName = nullptr;  // null: none
  int32_t unused1 = 0;
  int32_t unused2 = 0;
  uint32_t flags = 0;
  std::array<int32_t, 12> sounds{};  // -1 none
};

inline constexpr int kI2dScreenCount = 37;

// The row of a screen id; null when there is none. Rows 12-14 (the lock
// screens) take their bitmap and short name from the built-in world names.
I2dScreenInfo const* findI2dScreenInfo(int id);

// The same table with rows 12-14 named from the given record (an empty name
// leaves the field null); those rows point into the record, which must
// outlive the table.
std::array<I2dScreenInfo, kI2dScreenCount> makeI2dScreenTable(formats::WorldNames const& names);

}  // namespace zalvern::game

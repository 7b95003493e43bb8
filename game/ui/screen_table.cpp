/*
 * Builds one row for each 2D screen id and hands rows out by id. makeI2dScreenTable first gives
 * every id an empty row and then overwrites the known ones, drawing on the shared sound sets and,
 * for the lock screens, on the names passed in. findI2dScreenInfo builds the table from the
 * built-in names on its first call and keeps it, so the pointers it returns stay valid until the
 * program's static objects are destroyed. Rows hold plain character pointers and own no text.
 */
#include "game/ui/screen_table.h"

#include "game/ui/world_names_data.h"

namespace zalvern::game {
namespace {

using Sounds = std::array<int32_t, 12>;

// Silence has to be spelled out as -1: a value-initialised array would hold 0, which is a real
// sound, the move sound of kStartMenuSounds.
constexpr Sounds kNoSounds{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Read by the positions of I2dScreenInfo::Sound: validating plays 6, going back 7, moving 5,
// entering a page 14 and closing 15, while the close key at position 3 is silent.
constexpr Sounds kSneakMainSounds{6, 7, 5, -1, 14, 15, -1, -1, -1, -1, -1, -1};
constexpr Sounds kPanelSounds{20, 21, 19, -1, 22, 23, -1, -1, -1, -1, -1, -1};
constexpr Sounds kLiftSounds{28, -1, 27, -1, -1, 29, -1, -1, -1, -1, -1, -1};
constexpr Sounds kSneakSounds{6, 7, 5, -1, 10, 11, -1, -1, -1, -1, -1, -1};
constexpr Sounds kSneakOptionsSounds{6, 7, 5, -1, 10, 11, -1, 13, 8, 9, 12, -1};
constexpr Sounds kFsimSounds{20, 21, 19, -1, 24, -1, -1, 26, -1, -1, -1, -1};
constexpr Sounds kGridLockSounds{36, 37, 35, 37, -1, -1, -1, 38, 39, -1, -1, -1};
constexpr Sounds kWheelLockSounds{31, 32, 30, 32, -1, -1, -1, 34, -1, -1, -1, -1};
constexpr Sounds kSymbolLockSounds{41, -1, 42, -1, -1, -1, -1, 43, -1, -1, -1, -1};
// Shops play their purchase, sale and refusal sounds (16, 17, 18) themselves.
constexpr Sounds kShopSounds{20, 21, 19, -1, 22, 23, -1, 16, 18, 17, -1, -1};
constexpr Sounds kStartMenuSounds{1, 2, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1};
constexpr Sounds kSaveMenuSounds{1, 2, 0, -1, 4, -1, -1, -1, -1, -1, -1, -1};
constexpr Sounds kPauseSounds{1, 2, 0, -1, 3, -1, -1, -1, -1, -1, -1, -1};
constexpr Sounds kOptionsSounds{6, 7, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The two names are stored as pointers, so they must outlive the row; string literals always do.
constexpr I2dScreenInfo row(int id, char const* bitmap, char const* shortName, Sounds const& sounds) {
  I2dScreenInfo info;
  info.id = id;
  info.bitmap = bitmap;
  info.shortName = shortName;
  info.sounds = sounds;
  return info;
}

// The result points into the string itself, so it dangles once the string changes or is destroyed.
// Never pass a temporary.
char const* nameOrNull(std::string const& name) { return name.empty() ? nullptr : name.c_str(); }

}  // namespace

std::array<I2dScreenInfo, kI2dScreenCount> makeI2dScreenTable(formats::WorldNames const& names) {
  std::array<I2dScreenInfo, kI2dScreenCount> table{};
  // Ids 1, 3, 6, 8 and 10 are not overwritten below. They keep this row, so looking them up gives
  // a row with null names, not a null pointer.
  for (int id = 0; id < kI2dScreenCount; ++id) table[id] = row(id, nullptr, nullptr, kNoSounds);
  table[0] = row(0, "sneak.bmp", "Sneak", kSneakMainSounds);
  table[2] = row(2, "Multipla.bmp", "Multip", kPanelSounds);
  table[4] = row(4, "Ascen.bmp", "Lift", kLiftSounds);
  table[5] = row(5, "Ecran36.bmp", "Term", kPanelSounds);
  table[7] = row(7, "sneak.bmp", "Sneak", kSneakSounds);
  table[9] = row(9, "sneak.bmp", "Sneak", kSneakOptionsSounds);
  table[11] = row(11, "Ecran36.bmp", "Fsim", kFsimSounds);
  // Entry i belongs to screen 12 + i, so the wheel lock, at 1, is screen 13. The loop indexes this
  // array by kLockScreens, which therefore must not exceed 3.
  Sounds const lockSounds[3] = {kGridLockSounds, kWheelLockSounds, kSymbolLockSounds};
  for (int i = 0; i < formats::WorldNames::kLockScreens; ++i) {
    formats::LockScreenNames const& lock = names.lockScreens[i];
    table[12 + i] = row(12 + i, nameOrNull(lock.bitmap), nameOrNull(lock.shortName), lockSounds[i]);
  }
  for (int id = 15; id <= 17; ++id) table[id] = row(id, "Ecran36.bmp", "Surv", kPanelSounds);
  table[18] = row(18, "ecran36.bmp", "Arch", kPanelSounds);
  table[19] = row(19, "Ecran36.bmp", "Morg", kPanelSounds);
  for (int id = 20; id <= 28; ++id) table[id] = row(id, "boutiq.bmp", "Buy", kShopSounds);
  table[29] = row(29, "gfxint.bmp", "Menu", kStartMenuSounds);
  table[30] = row(30, "gfxint.bmp", "Save", kSaveMenuSounds);
  table[31] = row(31, "gfxint.bmp", "Pause", kPauseSounds);
  table[32] = row(32, "boutiq.bmp", "Buy", kShopSounds);
  table[33] = row(33, "meca.BMP", "Meca", kNoSounds);
  table[34] = row(34, nullptr, "Shoot", kNoSounds);
  table[35] = row(35, nullptr, "Options", kOptionsSounds);
  table[36] = row(36, "shooting.bmp", "HScore", kNoSounds);
  return table;
}

I2dScreenInfo const* findI2dScreenInfo(int id) {
  // Rows 12-14 point into the built-in names, which live as long as the program.
  static std::array<I2dScreenInfo, kI2dScreenCount> const table = makeI2dScreenTable(builtInWorldNames());
  // Ids are compared rather than used as an index, so a negative id or one above 36 simply finds
  // nothing.
  for (I2dScreenInfo const& info : table) {
    if (info.id == id) return &info;
  }
  return nullptr;
}

}  // namespace zalvern::game

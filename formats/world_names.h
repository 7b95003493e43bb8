#pragma once
// WorldNames: the names of the game world that the engine needs but that are
// not in the game's data files it reads: the month names of the calendar, the
// district names, the fixed place names, the scenes that have a radar map, the
// place name of the screen sounds and the bitmap and text bank of each lock
// screen. They come from a small text table of sections (see world_names.txt
// in game/ui); parseWorldNames turns its text into the record, checking the
// number of rows of each section and the length of each name.

#include <array>
#include <string>
#include <string_view>

#include "formats/result.h"

namespace zalvern::formats {

struct LockScreenNames {
  std::string bitmap;     // background bitmap file of the lock screen
  std::string shortName;  // text bank of the screen; empty: none
};

struct WorldNames {
  static constexpr int kMonths = 13;
  static constexpr int kDistricts = 4;
  static constexpr int kPlaces = 15;
  static constexpr int kRadarScenes = 9;
  static constexpr int kLockScreens = 3;
  // District and place names are kept in 32-byte fields with their NUL.
  static constexpr std::size_t kFieldNameLength = 31;
  static constexpr std::size_t kSoundPlaceLength = 3;

  std::array<std::string, kMonths> months;        // calendar order
  std::array<std::string, kDistricts> districts;  // district numbers 0..3
  std::array<std::string, kPlaces> places;
  std::array<std::string, kRadarScenes> radarScenes;  // radar file = name + ".WRE"
  std::string soundPlace;                             // three letters
  std::array<LockScreenNames, kLockScreens> lockScreens;  // screens 12, 13, 14
};

// The text: lines of UTF-8; blank lines and lines starting with '#' are
// skipped; "[name]" opens a section and each following line is one row of it.
// Sections: months, districts, places, radar scenes, sound place and lock
// screens (rows "bitmap|short name", the short name may be empty). Each
// section appears once with exactly its number of rows. Errors begin
// "World names: line N: ".
Result<WorldNames> parseWorldNames(std::string_view text);

}  // namespace zalvern::formats

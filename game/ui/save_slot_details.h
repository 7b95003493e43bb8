#pragma once
// SaveSlotDetails: what the menus show of one save slot besides its name.

#include <string>

namespace zalvern::game {

struct SaveSlotDetails {
  int day = 0;       // game day at saving
  int time = 0;      // time of day in the world's time units
  std::string text;  // the slot's label; its first 32 bytes are shown
};

}  // namespace zalvern::game

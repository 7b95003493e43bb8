#pragma once
// The game world's calendar and clock as text, and the two lines the start
// and save menus show over their save-slot list: the details line of the
// selected slot (or the prompt) and the quoted title line. A month has 41
// days, a year 13 months; day 0 is the first day of year 7216. A world day
// has 21 hours of 15 minutes of 33 seconds.

#include <functional>
#include <string>

#include "game/ui/save_slot_details.h"

namespace zalvern::game {

// What the slot texts need of one menu; built by StartMenu::slotListView.
struct SlotListView {
  int screen = 29;           // 29 start menu, 30 save menu
  bool textInput = false;    // a game name is being typed
  int selected = -1;         // position in the current game's slots; -1 the game-name row
  int count = 0;             // slots of the current game
  std::string gameName;
  std::string typedName;
  int dayLength = 3600000;   // world time units per day
  std::function<std::string(int)> nameOf;  // the menu's text-bank entry of a number; may be empty
  std::function<SaveSlotDetails const*(std::string const&, int)> details;  // n-th slot of a game, or null
};

inline constexpr int kDaysPerMonth = 41;
inline constexpr int kMonthsPerYear = 13;
inline constexpr int kDaysPerYear = kDaysPerMonth * kMonthsPerYear;
inline constexpr int kFirstYear = 7216;

// "day month year", the month named by the world names table.
std::string gameDateText(int day);
// "h:mm:ss" of a time of day; the time is not reduced to one day.
std::string gameTimeOfDayText(int time, int dayLength);
std::string slotDetailsText(SlotListView const& view);
// The typed name while one is typed on the start menu, else the details,
// framed as "\" text \"".
std::string slotTitleText(SlotListView const& view);

}  // namespace zalvern::game

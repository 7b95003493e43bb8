/*
 * Checks the texts that the save and load lists are made of: a day number as a date, a time as
 * hours, minutes and seconds, and the details and title lines of the selected slot. The slot lines
 * join the other two results to a name, so the last test builds its expected text with
 * gameDateText as well. All inputs are plain values and small callbacks; no screen is opened.
 */
#include "game/ui/game_calendar.h"

#include <gtest/gtest.h>

#include "game/ui/world_names_data.h"

namespace zalvern::game {
namespace {

std::string month(int m) { return builtInWorldNames().months[static_cast<std::size_t>(m)]; }

TEST(GameCalendar, DatesAcrossMonthAndYearEnds) {
  struct Case {
    int day;
    std::string text;
  };
  // A month has 41 days and a year 13 months, 533 days in all, counted from year 7216. Day 532 is
  // 12 x 41 + 40, the last day of month 12. For -1 both divisions give 0 and the remainder is -1,
  // which prints as day 0.
  Case const cases[] = {
      {0, "1 " + month(0) + " 7216"},
      {41, "1 " + month(1) + " 7216"},
      {532, "41 " + month(12) + " 7216"},
      {533, "1 " + month(0) + " 7217"},
      {-1, "0 " + month(0) + " 7216"},  // truncation toward zero
  };
  for (Case const& c : cases) EXPECT_EQ(gameDateText(c.day), c.text) << c.day;
}

TEST(GameCalendar, TimeOfDay) {
  struct Case {
    int time;
    int dayLength;
    char const* text;
  };
  // Each unit is a whole-number division of the one above: 3600000 / 21 = 171428, / 15 = 11428, /
  // 33 = 346. A day of 10394 is one short of 21 x 15 x 33, so its second is 0 and the text is all
  // zeros.
  Case const cases[] = {
      {0, 3600000, "0:00:00"},
      {171428, 3600000, "1:00:00"},  // one hour of 21
      {171428 + 11428 * 2 + 346 * 5, 3600000, "1:02:05"},
      {3600000, 3600000, "21:00:00"},  // not reduced to one day
      {5000, 10394, "0:00:00"},        // seconds of zero units
      {5000, 0, "0:00:00"},
  };
  for (Case const& c : cases) EXPECT_EQ(gameTimeOfDayText(c.time, c.dayLength), c.text) << c.time;
}

TEST(GameCalendar, SlotDetailsAndTitleLines) {
  // The expected name is in capitals and cut to 32 characters, so 8 of the 32 b's are dropped.
  SaveSlotDetails const slot{533, 171428, std::string(8, 'a') + std::string(32, 'b')};  // 40 bytes
  auto nameOf = [](int n) { return "T" + std::to_string(n); };
  auto details = [&slot](std::string const& name, int n) -> SaveSlotDetails const* {
    return name == "Game" && n == 0 ? &slot : nullptr;
  };
  std::string const dated = " - " + gameDateText(533) + " - 1:00:00";
  struct Case {
    int screen;
    bool textInput;
    int selected;
    bool withNames;
    std::string details;
    std::string title;
  };
  Case const cases[] = {
      {29, false, -1, true, "T12 : Game", "\" T12 : Game \""},   // the prompt row
      {30, false, -1, true, "T14 : Game", "\" T14 : Game \""},
      {31, false, -1, true, " : Game", "\"  : Game \""},
      {29, false, -1, false, " : Game", "\"  : Game \""},
      {30, false, 2, true, "T15", "\" T15 \""},                   // the new-save row
      {30, false, 2, false, "", "\"  \""},
      {29, false, 0, true, "AAAAAAAA" + std::string(24, 'B') + dated, "\" AAAAAAAA" + std::string(24, 'B') + dated + " \""},
      {29, false, 1, true, "", "\"  \""},  // no details found
      {29, false, 3, true, "", "\"  \""},  // past the new-save row
      {29, true, 0, true, "AAAAAAAA" + std::string(24, 'B') + dated, "\" ty{p}ed \""},
      {30, true, -1, true, "T14 : Game", "\" T14 : Game \""},  // typing shows only on the start menu
  };
  for (Case const& c : cases) {
    SlotListView view;
    view.screen = c.screen;
    view.textInput = c.textInput;
    view.selected = c.selected;
    // Rows 0 and 1 are saves, 2 is the new-save row and -1 the prompt. Only slot 0 has details, so
    // row 1 covers a failed lookup.
    view.count = 2;
    view.gameName = "Game";
    view.typedName = "ty{p}ed";
    if (c.withNames) view.nameOf = nameOf;
    view.details = details;
    EXPECT_EQ(slotDetailsText(view), c.details) << c.screen << " " << c.selected;
    EXPECT_EQ(slotTitleText(view), c.title) << c.screen << " " << c.selected;
  }
  SlotListView bare;
  bare.selected = 0;
  bare.count = 1;
  EXPECT_EQ(slotDetailsText(bare), "");  // no details function
}

}  // namespace
}  // namespace zalvern::game

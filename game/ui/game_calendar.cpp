/*
 * Turns world day counts and times into text and builds a menu's slot line from them:
 * slotTitleText quotes either the name being typed or the answer of slotDetailsText, which joins a
 * slot's label, date and time of day.
 */
#include "game/ui/game_calendar.h"

#include <fmt/format.h>

#include "game/ui/world_names_data.h"

namespace zalvern::game {
namespace {

constexpr std::size_t kShownLabelBytes = 32;

std::string upperLabel(std::string const& text) {
  std::string out = text.substr(0, kShownLabelBytes);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::string gameDateText(int day) {
  // Day 600 gives month 14 - 13 * 1 = 1, the second name, and reads as day 27 of year 7217.
  int month = day / kDaysPerMonth - kMonthsPerYear * (day / kDaysPerYear);
  if (month < 0) month += kMonthsPerYear;
  auto const& months = builtInWorldNames().months;
  std::string const& name = month >= 0 && month < static_cast<int>(months.size()) ? months[month] : std::string{};
  return fmt::format("{} {} {}", day % kDaysPerMonth + 1, name, day / kDaysPerYear + kFirstYear);
}

std::string gameTimeOfDayText(int time, int dayLength) {
  int const h = dayLength / 21;
  int const m = dayLength / 315;
  int const s = dayLength / 10395;
  // A day length from 0 to 10394 makes s zero, and the divisions below need all three units.
  if (h == 0 || m == 0 || s == 0) return "0:00:00";
  int const inHour = time % h;
  return fmt::format("{}:{:02}:{:02}", time / h, inHour / m, (inHour % m) / s);
}

std::string slotDetailsText(SlotListView const& view) {
  if (view.selected == -1) {
    std::string prompt;
    if (view.nameOf && view.screen == 29) prompt = view.nameOf(12);
    if (view.nameOf && view.screen == 30) prompt = view.nameOf(14);
    return prompt + " : " + view.gameName;
  }
  // The row after the last slot passes the range check below, so it must leave here before details
  // is asked for a slot.
  if (view.selected == view.count) return view.nameOf ? view.nameOf(15) : std::string{};
  if (view.selected < 0 || view.selected > view.count) return {};
  SaveSlotDetails const* d = view.details ? view.details(view.gameName, view.selected) : nullptr;
  if (d == nullptr) return {};
  return upperLabel(d->text) + " - " + gameDateText(d->day) + " - " + gameTimeOfDayText(d->time, view.dayLength);
}

std::string slotTitleText(SlotListView const& view) {
  std::string const& inner = view.screen == 29 && view.textInput ? view.typedName : slotDetailsText(view);
  return "\" " + inner + " \"";
}

}  // namespace zalvern::game

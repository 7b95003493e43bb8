// List groups: a window of consecutive items of a host list shown in the
// group's rows, scrolled by up and down with the cursor kept on the middle row
// while the window can move.

#include <algorithm>

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game::ui {
namespace {

constexpr int kFlagList = 4;
constexpr int kKeepList = -1;

}  // namespace

void System::setList(int group, int first, int list) {
  Group* g = groupAt(group);
  if (g == nullptr) return;
  int const n = memberCount(*g);
  if (list == kFlagList) {
    for (int i = 0; i < n; ++i) {
      setElementFlags(g->members[i], kFlags1 | bit(12), true);
      setElementFlags(g->members[i], kFlags1 | bit(11), false);
    }
  } else {
    if (list != kKeepList) host->setObjectList(list);
    for (int i = 0; i < n; ++i) {
      setElementFlags(g->members[i], kFlags1 | bit(11), true);
      setElementFlags(g->members[i], kFlags1 | bit(12), false);
    }
  }
  if (first != -1 && first < g->count - 1) g->selected = first;
  if (list == kFlagList) {
    g->listLength = host->flagListCount();
  } else {
    HostResult count = host->objectCount();
    g->listLength = count.status == HostResult::kNone ? 0 : std::max(count.value, 0);
  }
  if (first == -1) {
    Element const* top = memberAt(*g, 0);
    first = top == nullptr ? -1 : top->value;
  }
  // A window kept where it was stays there while it shows something; one
  // whose first item the list lost (the last items sold, stored or used from
  // the window's end) moves back over the list's last items, or the items
  // left could be neither seen nor reached.
  if (first > 0 && first >= g->listLength) first = std::max(g->listLength - n, 0);
  showListItems(group, first);
  // Up past empty rows, and past positions outside the rows.
  while (g->selected > 0) {
    Element const* row = memberAt(*g, g->selected);
    if (row != nullptr && row->value != -1) break;
    --g->selected;
  }
  int item = 0;
  if (g->selected >= 0 && n > 0) {
    Element const* row = memberAt(*g, g->selected);
    item = row == nullptr ? -1 : row->value;
  }
  if (item != -1) host->showObject(item);
}

void System::showListItems(int group, int first) {
  Group const* g = groupAt(group);
  if (g == nullptr) return;
  int const base = first == -1 ? 0 : first;
  for (int i = 0; i < memberCount(*g); ++i) {
    Element* row = elementAt(g->members[i]);
    if (row == nullptr) continue;
    int const item = i + base;
    if (item >= g->listLength) {
      row->value = -1;
      row->flags2 |= bit(0);
      row->flags |= bit(2);
      continue;
    }
    row->value = item;
    row->flags2 &= ~(bit(0) | bit(25));
    row->flags &= ~bit(2);
    bool unavailable = false;
    if ((g->flags & bit(15)) != 0 && host->objectCommand(item, 10).status == HostResult::kRefused) unavailable = true;
    if ((g->flags & bit(14)) != 0 && host->objectId(item).value < 1) unavailable = true;
    if ((g->flags & bit(16)) != 0 && host->objectCommand(item, 9).status == HostResult::kRefused) unavailable = true;
    if ((g->flags & bit(17)) != 0 && host->objectStatus(item).status == HostResult::kRefused) unavailable = true;
    if (unavailable) row->flags2 |= bit(25);
  }
}

bool System::scrollListInput(Instance& instance, int group) {
  Group* g = groupAt(group);
  if (g == nullptr) return false;
  int const n = memberCount(*g);
  if (n <= 0) return false;  // no rows: nothing to scroll or show
  auto valueOf = [&](int position) {
    Element const* row = memberAt(*g, position);
    return row == nullptr ? -1 : row->value;
  };
  int const length = g->listLength;
  int const s = g->selected;
  int const f = valueOf(0);
  int const c = valueOf(std::clamp(s, 0, n - 1));
  int const h = n / 2;

  Element* top = memberAt(*g, 0);
  Element* bottom = memberAt(*g, n - 1);
  if (top != nullptr) applyFlagMask(top->flags2, bit(20), n < length && c > h);
  if (bottom != nullptr) applyFlagMask(bottom->flags2, bit(21), n < length && c < length - h - 1);
  int last = 0;
  for (int i = n - 1; i >= 0; --i) {
    if (valueOf(i) != -1) {
      last = i;
      break;
    }
  }

  int const selectedItem = valueOf(s);
  bool moved = false;
  if ((instance.input & kInputUp) != 0) {
    if (f >= 1 && s <= h) {
      showListItems(group, f - 1);
      moved = true;
    } else if (selectedItem > f) {
      g->selected = s - 1;
      moved = true;
    }
  } else if ((instance.input & kInputDown) != 0) {
    if (f + last != length - 1 && s >= h) {
      showListItems(group, f + 1);
      moved = true;
    } else if (selectedItem < f + last) {
      g->selected = s + 1;
      moved = true;
    }
  }
  bool answer = true;
  if (moved) {
    activateSelection(instance, group);
  } else {
    answer = activateSelection(instance, group) == 1;
    if (!answer) return false;
  }
  int item = 0;
  if (g->selected >= 0 && g->count >= 1) item = valueOf(g->selected);
  if (item != -1) host->showObject(item);
  return answer;
}

}  // namespace zalvern::game::ui

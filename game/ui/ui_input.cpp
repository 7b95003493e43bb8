// Handlers, page changes and the input of one step: page rules, validation,
// selection moves and group focus moves.

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game::ui {
namespace {

// Selection and focus moves give up after this many candidates.
constexpr int kMoveAttempts = 256;

bool hasBit(uint32_t word, int n) { return (word & bit(n)) != 0; }

// One step back (-1) or on (+1) over n positions; wraps at the ends unless
// stopAtEnds. A position outside 0..n-1 moves as if it were none (-1).
int stepPosition(int position, int n, int direction, bool stopAtEnds) {
  // Both callers make sure n is above 0, as n = 0 would yield a position with no member behind it.
  // With n = 3, moving on from 2 gives 0, or stays at 2 with stopAtEnds; moving back from none
  // gives 2, or 0 with stopAtEnds.
  if (position < 0 || position >= n) position = -1;
  int next = position + direction;
  if (next < 0) return stopAtEnds ? 0 : n - 1;
  if (next >= n) return stopAtEnds ? n - 1 : 0;
  return next;
}

}  // namespace

// Key 0 stands for "no handler" and is not counted. A key with no usable handler is tallied in
// missingHandlers and answers 0, the same answer as a handler that left the input alone, so
// callers carry on with their default behaviour.
int System::dispatch(uint32_t key, Instance& instance, int argument) {
  if (key == 0) return 0;
  auto it = handlers.find(key);
  if (it != handlers.end() && it->second) return it->second(instance, argument);
  ++missingHandlers[key];
  return 0;
}

void System::enterPage(Instance& instance) {
  Page const* page = pageAt(instance.page);
  if (page == nullptr) return;
  instance.previousPage = -1;
  dispatch(page->enterKey, instance, instance.page);
  // Set after the enter handler has run, so a state written by that handler is replaced here.
  instance.state = Instance::kRunning;
  host->setHeldKeys(kMenuEdgeKeys);
  if (onPageEnter) onPageEnter(instance);
}

// The order matters to the handlers: the leave handler sees targetPage already set while
// instance.page is still the old row, and the enter handler sees both previousPage and page
// updated. The answer is that of the enter handler, 0 when the new row has no page.
int System::goToPage(Instance& instance, int page) {
  instance.targetPage = page;
  if (Page const* current = pageAt(instance.page)) dispatch(current->leaveKey, instance, instance.page);
  instance.previousPage = instance.page;
  instance.page = page;
  Page const* next = pageAt(page);
  return next == nullptr ? 0 : dispatch(next->enterKey, instance, page);
}


void System::update(Instance& instance) {
  Page const* page = pageAt(instance.page);
  if (page == nullptr) return;
  if (!hasBit(page->flags, 3)) {
    handlePageInput(instance, instance.page);
    if (instance.state == Instance::kClosing) {
      // The input may have moved the instance to another page, so the leave handler is taken from
      // the page it is on now, not from the one read at the top.
      if (Page const* current = pageAt(instance.page)) dispatch(current->leaveKey, instance, instance.page);
    }
  }
  if (onUpdate) onUpdate(instance);
}

int System::handlePageInput(Instance& instance, int pageRow) {
  Page const* page = pageAt(pageRow);
  if (page == nullptr) return 0;
  uint32_t const f = page->flags;
  uint32_t const in = instance.input;
  bool const hasBack = page->backPage != -1;
  int result = 0;

  // A transient page is left at once while the instance has the focus.
  if (hasBit(f, 8) && instance.active != 0) {
    // Bit 7 blocks the way to the back page, and bit 4 lets a page without a back page close. The
    // back key below obeys the same two bits.
    if (hasBack && !hasBit(f, 7)) {
      goToPage(instance, page->backPage);
      result = 1;
    } else if (!hasBack && hasBit(f, 4)) {
      instance.state = Instance::kClosing;
      result = 1;
    }
  }
  if (page->focusedGroup < 0 || static_cast<std::size_t>(page->focusedGroup) >= page->groups.size()) return result;
  if ((in & kInputClose) != 0 && hasBit(f, 5)) {
    instance.state = Instance::kClosing;
    result = 1;
  }
  if ((in & kInputBack) != 0) {
    if (!hasBack && hasBit(f, 4)) {
      instance.state = Instance::kClosing;
      return 1;
    }
    if (hasBack && !hasBit(f, 7)) return goToPage(instance, page->backPage);
  } else if (result != 0) {
    // Reached when no back key is down: a step that has already closed or left the page gives its
    // input to no handler.
    return result;
  }
  if (page->inputKey != 0) {
    // The page handler comes first, and an answer other than 0 uses up the input. Only on 0 does
    // the focused group get it, through its own handler or, without one, the built-in up and down
    // moves.
    int answer = dispatch(page->inputKey, instance, pageRow);
    if (answer != 0) return answer;
  }
  // The page may have changed under a handler: read the focused group again.
  page = pageAt(pageRow);
  if (page->focusedGroup < 0 || static_cast<std::size_t>(page->focusedGroup) >= page->groups.size()) return 0;
  int group = page->groups[page->focusedGroup];
  Group const* g = groupAt(group);
  if (g == nullptr) return 0;
  if (g->inputKey != 0) return dispatch(g->inputKey, instance, group);
  return moveSelection(instance, group, kInputUp, kInputDown);
}

int System::activateSelection(Instance& instance, int group) {
  Group const* g = groupAt(group);
  if ((instance.input & kInputValidate) == 0 || g == nullptr || memberCount(*g) <= 0) return 0;
  int row = selectedElement(group);
  Element const* e = elementAt(row);
  if (e == nullptr) return 0;
  // A handler takes precedence over the target page. Elements with bit 6 are passed over on
  // validation because moveSelection already opens their page as soon as they are selected.
  if (e->handlerKey != 0) return dispatch(e->handlerKey, instance, row);
  if (e->targetPage == -1 || hasBit(e->flags, 6) || e->targetPage == instance.page) return 0;
  goToPage(instance, e->targetPage);
  return 1;
}

bool System::skipped(Group const& group, int position) {
  Element const* e = memberAt(group, position);
  return e == nullptr || hasBit(e->flags, 2);
}

// The previous mask wins when both directions are down. With neither down the step is read as a
// possible validation instead. With four members, member 2 skipped and 1 selected, moving on tries
// 2, passes it and stops at 3.
int System::moveSelection(Instance& instance, int group, uint32_t previousMask, uint32_t nextMask) {
  Group* g = groupAt(group);
  if (g == nullptr) return 0;
  int direction = 0;
  if ((instance.input & previousMask) != 0) direction = -1;
  else if ((instance.input & nextMask) != 0) direction = 1;
  else return activateSelection(instance, group);

  int const n = memberCount(*g);
  if (n <= 0) return 1;
  int const before = g->selected;
  bool const stopAtEnds = hasBit(g->flags, 19);
  for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
    g->selected = stepPosition(g->selected, n, direction, stopAtEnds);
    if (!skipped(*g, g->selected)) break;
  }
  // A move that ends where it began, as with a single member or at a stopping end, does not use up
  // the input, so a validation in the same step still counts.
  if (g->selected == before) return activateSelection(instance, group);
  Element const* e = memberAt(*g, g->selected);
  if (e != nullptr && e->targetPage != -1 && hasBit(e->flags, 6) && e->targetPage != instance.page) {
    goToPage(instance, e->targetPage);
  }
  return 1;
}

bool System::moveGroupFocus(Instance& instance, int pageRow, uint32_t previousMask, uint32_t nextMask) {
  Page* page = pageAt(pageRow);
  if (page == nullptr) return false;
  int direction = 0;
  if ((instance.input & previousMask) != 0) direction = -1;
  else if ((instance.input & nextMask) != 0) direction = 1;
  else return false;

  int const n = static_cast<int>(page->groups.size());
  if (n <= 0) return false;
  int const before = page->focusedGroup;
  bool const stopAtEnds = hasBit(page->flags, 19);
  for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
    page->focusedGroup = stepPosition(page->focusedGroup, n, direction, stopAtEnds);
    Group const* g = groupAt(page->groups[page->focusedGroup]);
    // Focus passes over a missing group, one with bit 2, and one whose members are all skipped,
    // since nothing could be selected there.
    if (g == nullptr || hasBit(g->flags, 2)) continue;
    bool usable = false;
    for (int i = 0; i < memberCount(*g) && !usable; ++i) usable = !skipped(*g, i);
    if (usable) break;
  }
  return page->focusedGroup != before;
}

}  // namespace zalvern::game::ui

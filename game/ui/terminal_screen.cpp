/*
 * Runs seven terminal screens through one keypad group, one text box and two pages. Opening a
 * screen stores its id and variant in the instance, labels the keys and enters the main page; from
 * then on the bound handlers move the keypad selection and act on it by variant, so opening has to
 * come first. Choices reach the game through the shared result pointer, written at once by some
 * variants and at closing by screen 5. The reading flags and the last choice outlive a single call
 * and tie choosing, closing and reopening together.
 */
#include "game/ui/terminal_screen.h"

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kMainEnterKey = 0x4AF2B0;
constexpr uint32_t kReadEnterKey = 0x4AF2D0;
constexpr uint32_t kReadLeaveKey = 0x4AF2F0;
constexpr uint32_t kKeypadInputKey = 0x4AF300;
constexpr uint32_t kChooseKey = 0x4AF410;
constexpr int kClosePosition = 10;
constexpr int kCloseDelayMs = 2000;
constexpr int kFlightSimCloseDelayMs = 4500;
constexpr int kChosenSound = 26;
constexpr int kTerminalDelayedClose = 5;
constexpr int kInputPause = 6;

// Keys 0-8 in rows of three, 9 below the middle column, 10 (close) beside 9.
int keypadMove(int p, uint32_t input) {
  // Up from the top row stays put; otherwise it goes back one row, so 4 becomes 1. The close key
  // leads to 9, and 9 to 7.
  if ((input & ui::kInputUp) != 0) {
    if (p == 10) return 9;
    if (p == 9) return 7;
    return p < 3 ? p : p - 3;
  }
  // The whole bottom row, 6 to 8, leads to 9, then 9 to the close key, where down stops.
  if ((input & ui::kInputDown) != 0) {
    if (p >= 6 && p <= 8) return 9;
    if (p == 9) return 10;
    return p == 10 ? p : p + 3;
  }
  // Left and right wrap within a row: left from 3 gives 3 + 5 % 3 = 5, and right from 5 gives 3 +
  // 6 % 3 = 3. Positions 9 and 10 do not move sideways.
  if ((input & ui::kInputLeft) != 0) return p < 9 ? (p / 3) * 3 + (p + 2) % 3 : p;
  if ((input & ui::kInputRight) != 0) return p < 9 ? (p / 3) * 3 + (p + 1) % 3 : p;
  return p;
}

}  // namespace

int terminalIndex(int screenId) {
  switch (screenId) {
    case 5: return 0;
    case 11: return 1;
    case 19: return 2;
    case 18: return 3;
    case 15: return 4;
    case 16: return 5;
    case 17: return 6;
    default: return -1;
  }
}

TerminalScreen::TerminalScreen(ui::System& system, int32_t* result) : system_(&system), result_(result) {
  bindHandlers();
}

// Looks up the rows once and registers handlers that capture this, so the object must stay alive
// as long as the system may call them.
void TerminalScreen::bindHandlers() {
  mainPage_ = system_->pageIndex(kMainPageId);
  readPage_ = system_->pageIndex(kReadPageId);
  keypad_ = system_->groupIndex(kKeypadGroupId);
  display_ = system_->elementIndex(kDisplayElementId);
  system_->bindHandler(kMainEnterKey, [this](ui::Instance&, int) {
    system_->setElementFlags(display_, ui::kFlags2 | ui::bit(7), false);
    system_->host->setHeldKeys(ui::kMenuEdgeKeys);
    return 0;
  });
  system_->bindHandler(kReadEnterKey, [this](ui::Instance&, int) {
    system_->setElementFlags(display_, ui::kFlags2 | ui::bit(7), true);
    // Section -1: the box shows the whole text of the entry.
    if (ui::Element* box = system_->elementAt(display_)) box->textWord |= static_cast<int32_t>(0xFFFF0000u);
    return 0;
  });
  system_->bindHandler(kReadLeaveKey, [this](ui::Instance&, int) {
    system_->host->setHeldKeys(ui::kMenuEdgeKeys);
    return 0;
  });
  system_->bindHandler(kKeypadInputKey, [this](ui::Instance& instance, int) { return moveKeypad(instance); });
  system_->bindHandler(kChooseKey, [this](ui::Instance& instance, int) { return choose(instance); });
}

int TerminalScreen::cursor() const {
  ui::Group const* g = system_->groupAt(keypad_);
  return g == nullptr ? 0 : g->selected;
}

// A call either moves the selection or passes the input on to activation, never both. A press
// against an edge of the keypad counts as no move and so also reaches activateSelection.
int TerminalScreen::moveKeypad(ui::Instance& instance) {
  ui::Group* g = system_->groupAt(keypad_);
  if (g == nullptr) return 0;
  int const before = g->selected;
  int const after = keypadMove(before, instance.input);
  g->selected = after;
  if (ui::Element* box = system_->elementAt(display_)) {
    // The low 16 bits keep the text entry and the high 16 bits take the position as its section:
    // entry 5 at position 3 gives 0x00030005.
    box->textWord = static_cast<int32_t>((static_cast<uint32_t>(box->textWord) & 0xFFFFu) |
                                         (static_cast<uint32_t>(after) << 16));
  }
  if (after != before) return 1;
  return system_->activateSelection(instance, keypad_);
}

// The variant comes from terminalIndex, not from the screen id. A position outside a variant's
// range is ignored with 0; opening the reading page answers 1, and the delayed closes answer 0.
int TerminalScreen::choose(ui::Instance& instance) {
  int const a = cursor();
  auto closeAfter = [&](int ms) {
    if (system_->delayedAction) system_->delayedAction(kTerminalDelayedClose, ms, instance);
  };
  switch (instance.variant) {
    case 0:
      if (a > 4) return 0;
      system_->goToPage(instance, readPage_);
      system_->scrollOffset = 0;
      // Only noted here; close turns the two flags into the result, so leaving the reading page
      // and reading more keys adds to them.
      if (a == 4) readKey4_ = 1;
      if (a == 3) readKey3_ = 1;
      return 1;
    case 1:
      if (a > 2) return 0;
      setValue(a, 6);
      if (system_->playSound) system_->playSound(kChosenSound);
      *result_ = a + 1;
      closeAfter(kFlightSimCloseDelayMs);
      return 0;
    case 2:
      if (a > 4) return 0;
      *result_ = a + 1;
      // Kept so that the next opening of screen 19 starts on this key.
      lastChoice_ = a;
      closeAfter(kCloseDelayMs);
      return 0;
    case 3:
      if (a > 3) return 0;
      system_->goToPage(instance, readPage_);
      system_->scrollOffset = 0;
      // All four keys open the reading page, but only position 2 reports a result.
      if (a == 2) *result_ = 1;
      return 1;
    case 4:
    case 6:
      // Any key closes these two terminals; the result is written only for position 0.
      if (a == 0) *result_ = 1;
      closeAfter(kCloseDelayMs);
      return 0;
    case 5:
      closeAfter(kCloseDelayMs);
      return 0;
    default:
      return 0;
  }
}

// A missing group or a position outside its members is ignored. The label replaces the whole text
// word, so small labels also reset the section in the high bits to 0.
void TerminalScreen::setLabel(int position, int label) {
  ui::Group const* g = system_->groupAt(keypad_);
  if (g == nullptr || position < 0 || position >= system_->memberCount(*g)) return;
  if (ui::Element* key = system_->elementAt(g->members[position])) key->textWord = label;
}

void TerminalScreen::setValue(int position, int value) {
  ui::Group const* g = system_->groupAt(keypad_);
  if (g == nullptr || position < 0 || position >= system_->memberCount(*g)) return;
  if (ui::Element* key = system_->elementAt(g->members[position])) key->value = value;
}

int TerminalScreen::open(ui::Instance& instance, int screenId) {
  instance.screenId = screenId;
  instance.variant = terminalIndex(screenId);
  auto pauseInput = [&] {
    if (system_->delayedAction) system_->delayedAction(kInputPause, kOpeningInputPauseMs, instance);
  };
  switch (screenId) {
    case 5:
      // Position 2, for example, gets value 2 and label 7.
      for (int p = 0; p <= 4; ++p) {
        setValue(p, p);
        setLabel(p, p + 5);
      }
      setLabel(kClosePosition, 10);
      // Cleared at opening, so that close reports only the keys read during this visit.
      readKey3_ = 0;
      readKey4_ = 0;
      pauseInput();
      break;
    case 11:
      for (int p = 0; p <= 2; ++p) setLabel(p, p);
      setLabel(kClosePosition, 3);
      pauseInput();
      break;
    case 15:
      setLabel(kClosePosition, 0);
      break;
    case 18:
      for (int p = 0; p <= 3; ++p) {
        setValue(p, p + 6);
        setLabel(p, p);
      }
      setLabel(kClosePosition, 4);
      break;
    case 19:
      for (int p = 0; p <= 4; ++p) setLabel(p, p);
      setLabel(kClosePosition, 5);
      break;
    default:
      break;
  }
  if (ui::Page* main = system_->pageAt(mainPage_)) main->focusedGroup = 0;
  ui::Group* g = system_->groupAt(keypad_);
  // Every terminal starts on the first key, because the group is shared and still holds the
  // position left by the previous one.
  if (g != nullptr) g->selected = 0;
  instance.page = mainPage_;
  system_->enterPage(instance);
  if (screenId != 19) return 0;
  // Choosing position 3 on screen 19 reports 4 and makes the next opening start on position 3
  // again.
  if (g != nullptr) g->selected = lastChoice_;
  return lastChoice_;
}

void TerminalScreen::close(ui::Instance const& instance) {
  // Key 4 alone gives 1, key 3 alone 2, both 3 and neither 0. For the other screens the result
  // stays as choose left it.
  if (instance.screenId == 5) *result_ = readKey4_ + 2 * readKey3_;
}

}  // namespace zalvern::game

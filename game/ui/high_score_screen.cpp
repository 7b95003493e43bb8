/*
 * Runs the score tables on one screen instance, whose variant is the table shown: open settles the
 * variant and whether input is taken, and the bound handler then steps it round from either end.
 */
#include "game/ui/high_score_screen.h"

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

// Must equal kDelayedCloseKind of I2dScreens, whose delayedAction arms the input pause for other
// kinds.
constexpr int kScoresDelayedClose = 5;

}  // namespace

HighScoreScreen::HighScoreScreen(ui::System& system, Sneak::Host& host) : ui_(&system), host_(&host) {
  page_ = ui_->pageIndex(kPageId);
  ui_->bindHandler(kInputKey, [](ui::Instance& instance, int) {
    if ((instance.input & ui::kInputLeft) != 0) {
      instance.variant = instance.variant - 1 < 0 ? kTableCount - 1 : instance.variant - 1;
    } else if ((instance.input & ui::kInputRight) != 0) {
      instance.variant = instance.variant + 1 >= kTableCount ? 0 : instance.variant + 1;
    } else {
      return 0;
    }
    return 1;
  });
}

int HighScoreScreen::open(ui::Instance& instance, int argument, std::function<void()> const& onClose) {
  instance.page = page_;
  // Comes before delayedAction below: entering a page disarms the instance's own delayed close, so
  // a timer armed earlier would be lost.
  ui_->enterPage(instance);
  switch (instance.variant) {
    case -1:
      instance.variant = 0;
      instance.noInput = 0;
      break;
    case 0:
      instance.noInput = 0;
      break;
    case 1:
    case 2:
    case 3:
      instance.noInput = 1;
      host_->showScreenMessage(instance.screenId, argument == 0 ? 1 : 0);
      if (onClose) onClose();
      if (ui_->delayedAction) ui_->delayedAction(kScoresDelayedClose, kTimedCloseMs, instance);
      break;
    default:
      break;
  }
  return instance.variant;
}

}  // namespace zalvern::game

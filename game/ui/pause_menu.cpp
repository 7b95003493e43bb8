/*
 * Runs the pause screen from opening to closing. The constructor looks up the pages and groups and
 * binds the entry handlers; open prepares both pages and freezes the game through the host. A
 * handler that ends the menu only marks the instance as closing, and the game stays frozen until
 * closed undoes what open did. Each closed call must therefore follow an open, which saved the
 * binding mode it restores.
 */
#include "game/ui/pause_menu.h"

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kResumeKey = 0x4ADF20;
constexpr uint32_t kConfirmEntryKey = 0x4ADF40;
constexpr uint32_t kConfirmEnterKey = 0x4ADF60;
constexpr uint32_t kYesKey = 0x4ADF70;
constexpr uint32_t kNoKey = 0x4ADF90;
constexpr int kResumeEntry = 1;
constexpr int kNoEntry = 2;

}  // namespace

PauseMenu::PauseMenu(ui::System& system, Host& host, uint8_t* paused) : ui_(&system), host_(&host), paused_(paused) {
  bindHandlers();
}

// Most of the handlers capture this, so the menu must stay alive at the same address for as long
// as the system can call them.
void PauseMenu::bindHandlers() {
  pausePage_ = ui_->pageIndex(kPausePageId);
  confirmPage_ = ui_->pageIndex(kConfirmPageId);
  pauseGroup_ = ui_->groupIndex(kPauseGroupId);
  confirmGroup_ = ui_->groupIndex(kConfirmGroupId);
  ui_->bindHandler(kResumeKey, [](ui::Instance& instance, int) {
    instance.state = ui::Instance::kClosing;
    return 1;
  });
  ui_->bindHandler(kConfirmEntryKey, [this](ui::Instance& instance, int) {
    ui_->goToPage(instance, confirmPage_);
    return 1;
  });
  ui_->bindHandler(kConfirmEnterKey, [this](ui::Instance&, int) {
    // Puts the selection back on entry 2, so an earlier choice in this group is not carried over.
    if (ui::Group* g = ui_->groupAt(confirmGroup_)) g->selected = kNoEntry;
    return 0;
  });
  ui_->bindHandler(kYesKey, [this](ui::Instance& instance, int) {
    host_->setSneakReleased();
    instance.state = ui::Instance::kClosing;
    return 1;
  });
  ui_->bindHandler(kNoKey, [this](ui::Instance& instance, int) {
    ui_->goToPage(instance, pausePage_);
    return 1;
  });
}

void PauseMenu::open(ui::Instance& instance, int openCount) {
  // The page, selection and flags are set before enterPage, which is handed the instance with its
  // page already chosen.
  instance.page = pausePage_;
  if (ui::Group* g = ui_->groupAt(pauseGroup_)) g->selected = kResumeEntry;
  ui_->setGroupElementFlags(pauseGroup_, ui::kFlags2 | ui::bit(9), false);
  ui_->setGroupElementFlags(confirmGroup_, ui::kFlags2 | ui::bit(9), false);
  // A drawing bit of both pages: set while the menu is the only open screen.
  for (int row : {pausePage_, confirmPage_}) {
    // With openCount 1 the bit is set; with 2 or more it is cleared.
    if (ui::Page* page = ui_->pageAt(row)) ui::System::setPageFlags(*page, ui::kFlags2 | ui::bit(11), openCount < 2);
  }
  ui_->enterPage(instance);
  if (paused_ != nullptr) *paused_ = 1;
  // Must be read before mode 0 is applied, or the mode to restore would be lost.
  savedBindingMode_ = host_->inputBindingMode();
  host_->applyInputBindings(0);
  host_->pauseClock();
  host_->pauseAudio();
  host_->resetPlayerControl();
  host_->setPlayerControlEnabled(false);
}

void PauseMenu::closed() {
  if (paused_ != nullptr) *paused_ = 0;
  host_->applyInputBindings(savedBindingMode_);
  host_->resumeAudio();
  host_->resumeClock();
  host_->addDelay(kResumeDelayMs);
  host_->clearPauseRequest();
  host_->countPause();
  host_->setPlayerControlEnabled(true);
}

}  // namespace zalvern::game

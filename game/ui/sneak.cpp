#include "game/ui/sneak.h"

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {

Sneak::Sneak(ui::System& system, Host& host) : ui_(&system), host_(&host) { bindHandlers(); }

void Sneak::bindHandlers() {
  ui_->bindHandler(kSideMoveHandler, [this](ui::Instance& instance, int group) {
    return ui_->moveSelection(instance, group, ui::kInputLeft, ui::kInputRight);
  });
}

}  // namespace zalvern::game
